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
  std::string run(const std::vector<std::pair<unsigned, const char *>> &keys) {
    std::string script;
    for (const auto &[poll, name] : keys)
      script += std::to_string(poll) + " " + name + " down\n" + std::to_string(poll + 2) + " " + name + " up\n";
    folder.write("keys.txt", script);
    const RunResult r = run_command("cd " + folder.path() +
                                    " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VANTOR_KEY_SCRIPT=keys.txt "
                                    "VANTOR_MONITOR_GRID=grid.txt timeout 60 ./vantor");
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

}  // namespace
