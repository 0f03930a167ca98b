// The real program, headless, with the shipped INI and OpenSE BASIC: Escape
// opens the monitor, F7 steps, F10 ends the run. The grid file that
// VANTOR_MONITOR_GRID names holds the screen of the last paint.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/test_folder.h"
#include "support/monitor_grid.h"

#include <iterator>

namespace {

namespace fs = std::filesystem;

class MonitorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic is not installed";
    fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    fs::copy_file(std::string(VANTOR_BIN_DIR) + "/sos.l", folder.file("sos.l"));
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    std::string ini(std::istreambuf_iterator<char>(in), {});
    const size_t at = ini.find("\nEnabled=");
    ini.replace(at + 1, ini.find('\n', at + 1) - at - 1, "Enabled=0");  // no sound: the run is quick
    folder.write("vantor.ini", ini);
  }
  // Runs the program with keys pressed at these polls (each held two polls);
  // the grid it left.
  std::string run(const std::vector<std::pair<unsigned, const char *>> &keys, const std::string &args = "") {
    std::string script;
    for (const auto &[poll, name] : keys)
      script += std::to_string(poll) + " " + name + " down\n" + std::to_string(poll + 2) + " " + name + " up\n";
    folder.write("keys.txt", script);
    const RunResult r = run_command("cd " + folder.path() +
                                    " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VANTOR_KEY_SCRIPT=keys.txt "
                                    "VANTOR_MONITOR_GRID=grid.txt timeout 60 ./vantor" +
                                    (args.empty() ? "" : " " + args));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("see you later!"), std::string::npos) << r.output;
    return folder.read("grid.txt");
  }
  TestFolder folder;
};

unsigned hex_at(const std::string &row, size_t at) { return unsigned(std::stoul(row.substr(at, 4), nullptr, 16)); }

// The disassembly row with the PC line's attribute.
int pc_row() {
  for (unsigned y = 6; y < 27; ++y)
    if (debug_screen.attrs[y * DEBUG_COLUMNS + 10] == 0x70) return int(y);
  return -1;
}

TEST_F(MonitorRun, EscapeOpensTheMonitorF7StepsF10Ends) {
  ASSERT_TRUE(monitor_grid::load(run({{150, "Escape"}, {170, "F10"}}))) << "no monitor screen painted";
  const unsigned pc = hex_at(monitor_grid::row(2), 20);
  EXPECT_EQ(monitor_grid::row(5).substr(1, 6), "Z80(0)");
  EXPECT_EQ(pc_row(), 6) << "the PC on the top line";
  EXPECT_EQ(hex_at(monitor_grid::row(6), 1), pc);
  const unsigned next = hex_at(monitor_grid::row(7), 1);

  ASSERT_TRUE(monitor_grid::load(run({{150, "Escape"}, {160, "F7"}, {170, "F10"}})));
  const unsigned stepped = hex_at(monitor_grid::row(2), 20);
  EXPECT_NE(stepped, pc) << "F7 moved the PC";
  EXPECT_EQ(hex_at(monitor_grid::row(6), 1), pc) << "the same run up to the monitor, the same top line";
  const int row = pc_row();
  ASSERT_GE(row, 6);
  EXPECT_EQ(hex_at(monitor_grid::row(unsigned(row)), 1), stepped) << "the PC line follows the PC";
  if (row == 7) {
    EXPECT_EQ(stepped, next);
  }
}

// A 48K snapshot of fixtures/out_counter.asm at 0x8000: interrupts off, SP
// at 0xFF00 with the start on the stack.
std::string counter_snapshot() {
  std::ifstream in(std::string(VANTOR_FIXTURE_DIR) + "/out_counter.bin", std::ios::binary);
  const std::string program(std::istreambuf_iterator<char>(in), {});
  std::string sna(27 + 49152, '\0');
  sna[23] = 0x00, sna[24] = char(0xFF);  // SP
  sna[25] = 1;                           // IM 1
  sna[26] = 7;                           // border
  sna.replace(27 + 0x4000, program.size(), program);
  sna[27 + 0xFF00 - 0x4000] = 0x00, sna[27 + 0xFF01 - 0x4000] = char(0x80);
  return program.empty() ? std::string() : sna;
}

TEST_F(MonitorRun, BreakpointFileBesideTheProgramStopsTheSnapshotAndIsWrittenBack) {
  const std::string sna = counter_snapshot();
  if (sna.empty()) GTEST_SKIP() << "the pasmo fixture is missing (pasmo not installed?)";
  folder.write("prog.sna", sna);
  folder.write("bpx.ini", "x0=0x8005\n");
  ASSERT_TRUE(monitor_grid::load(run({{20, "F10"}}, "prog.sna"))) << "no monitor screen painted";
  EXPECT_EQ(hex_at(monitor_grid::row(2), 20), 0x8005u) << "pc: the loop top";
  EXPECT_EQ(monitor_grid::row(6).substr(1, 4), "8005") << "on the top line";
  EXPECT_EQ(monitor_grid::row(6).substr(17, 10), "out  (c),a");
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8005\n") << "written back line for line";

  // A decimal address is read as one, a third CPU's line is dropped.
  folder.write("bpx.ini", "x0=32768\nx2=0x8000\n");
  ASSERT_TRUE(monitor_grid::load(run({{20, "F10"}}, "prog.sna")));
  EXPECT_EQ(hex_at(monitor_grid::row(2), 20), 0x8000u);
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8000\n");
}

}  // namespace
