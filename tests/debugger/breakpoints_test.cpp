// "bpx.ini": the lines the reader takes and skips, the text the writer makes
// for both CPUs, and when the file is written back at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "config/test_folder.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_services.h"
#include "machine/main_cpu.h"
#include "sound/gsz80.h"

namespace {

class BreakpointFile : public ::testing::Test {
 protected:
  TestFolder folder;
  std::string saved_program;

  void SetUp() override {
    saved_program = program_path();
    // bpx.ini is looked for beside the program, so a program path inside the test folder moves the
    // file there. The program itself need not exist.
    set_program_path(folder.file("vantor").c_str());
    clear_maps();
    // The flag is global and decides whether save_breakpoints writes. False is the state of a run
    // that has not read the file.
    bpx_file_ok = false;
  }
  void TearDown() override {
    clear_maps();
    bpx_file_ok = false;
    set_program_path(saved_program.c_str());
  }
  // Wipes the marks of both CPUs, one byte for each of the 65536 addresses, and the debug path
  // flags that reading breakpoints raises.
  static void clear_maps() {
    std::memset(cpu.access_map, 0, 0x10000);
    std::memset(gscpu.access_map, 0, 0x10000);
    cpu.debug_path = gscpu.debug_path = 0;
  }
  // Every address of the map that has `bit`, as runs.
  static std::string marked(const uint8_t *map) {
    std::string text;
    for (const AddressRun &r : address_runs(map, AM_BPR | AM_BPW | AM_BPX)) {
      char line[32];
      std::snprintf(line, sizeof line, "%04X-%04X:%02X ", unsigned(r.start), unsigned(r.end), r.bits);
      text += line;
    }
    return text;
  }
};

TEST_F(BreakpointFile, LinesTakenAndSkipped) {
  // Numbers follow the C prefixes: 0x for hex, a leading 0 for octal (0100 is 64, so 0040),
  // otherwise decimal. A range is taken or dropped as a whole: 0xFFF0-0x10005 marks nothing, not
  // even the part that fits.
  const struct {
    const char *line;
    const char *cpu0, *cpu1;  // the marks left
  } cases[] = {
      {"x0=32768", "8000-8000:40 ", ""},
      {"x0=0x8000", "8000-8000:40 ", ""},
      {"x0=0X8000\n", "8000-8000:40 ", ""},
      {"x0=0100", "0040-0040:40 ", ""},  // octal
      {"r1=0x4000-0x4003", "", "4000-4003:10 "},
      {"w0=16384-16385", "4000-4001:20 ", ""},
      {"x0= 0x8000", "8000-8000:40 ", ""},
      {"x 0=0x8000", "8000-8000:40 ", ""},
      {"x0=0x8000-", "8000-8000:40 ", ""},  // no end: the start alone
      {"x0=0x8000 and more", "8000-8000:40 ", ""},
      {"x0=0x9000-0x8000", "", ""},  // end below start
      {"x0=0xFFFF", "FFFF-FFFF:40 ", ""},
      {"x2=0x8000", "", ""},
      {"y0=0x8000", "", ""},
      {"X0=0x8000", "", ""},
      {"x0=-5", "", ""},
      {"x0", "", ""},
      {"x0=", "", ""},
      {"x0=zz", "", ""},
      {"x=0x8000", "", ""},
      {"", "", ""},
      {"x0=0x10000", "", ""},  // past the map
      {"x0=0xFFF0-0x10005", "", ""},
      {"x0=4294967296", "", ""},
      {"x0=99999999999999999999999", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    clear_maps();
    apply_breakpoint_text(c.line, std::strlen(c.line));
    EXPECT_EQ(marked(cpu.access_map), c.cpu0);
    EXPECT_EQ(marked(gscpu.access_map), c.cpu1);
    EXPECT_EQ(cpu.debug_path != 0, *c.cpu0 != 0) << "the debug path follows the map";
  }
}

TEST_F(BreakpointFile, WrittenPerCpuAndLetterInRuns) {
  for (unsigned a = 0x4000; a <= 0x4003; ++a) cpu.access_map[a] |= AM_BPX;
  gscpu.access_map[0x4000] |= AM_BPR;
  // CPU 0 comes first although its letter sorts after r; within a CPU the order is r, w, x, and
  // then by address.
  EXPECT_EQ(breakpoint_file_text(), "x0=0x4000-0x4003\nr1=0x4000\n");

  clear_maps();
  // Two kinds on one address make two lines, one under r0 and one under x0. AM_EXEC is not a
  // breakpoint, so the text has no trace of it.
  cpu.access_map[0x8000] = AM_BPX | AM_BPR | AM_EXEC;
  cpu.access_map[0x8001] = AM_BPW;
  cpu.access_map[0x0000] = AM_BPW;
  cpu.access_map[0xFFFF] = AM_BPW;
  gscpu.access_map[0x0010] = AM_BPX;
  EXPECT_EQ(breakpoint_file_text(), "r0=0x8000\nw0=0x0000\nw0=0x8001\nw0=0xFFFF\nx0=0x8000\nx1=0x0010\n");
  // What is written reads back to the same breakpoints.
  const std::string text = breakpoint_file_text();
  clear_maps();
  apply_breakpoint_text(text.data(), text.size());
  EXPECT_EQ(breakpoint_file_text(), text);
}

TEST_F(BreakpointFile, ReadAtStartWrittenAtExitLineForLine) {
  // x2 names a CPU that does not exist, so that line is lost in the round trip, and decimal 32768
  // comes back as 0x8000.
  folder.write("bpx.ini", "x0=32768\nx2=0x8000\nr1=0x4000-0x4003\n");
  load_breakpoints();
  EXPECT_TRUE(bpx_file_ok);
  EXPECT_TRUE(cpu.debug_path);
  EXPECT_TRUE(gscpu.debug_path);
  save_breakpoints();
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8000\nr1=0x4000-0x4003\n")
      << "the skipped line is gone, the rest in the writer's order";
  // Nothing is left beside it.
  unsigned files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(BreakpointFile, MissingFileIsWrittenAtExit) {
  load_breakpoints();
  // A missing file counts as read: there is nothing to lose, so the save at exit may create it.
  EXPECT_TRUE(bpx_file_ok);
  EXPECT_FALSE(cpu.debug_path);
  cpu.access_map[0x8005] |= AM_BPX;
  save_breakpoints();
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8005\n");
}

TEST_F(BreakpointFile, NotWrittenUnlessItWasReadOrMissing) {
  // A run that never read it (a fatal error during start-up).
  folder.write("bpx.ini", "x0=0x8000\n");
  cpu.access_map[0x1234] |= AM_BPX;
  // load_breakpoints has not run, so the flag is still false from SetUp and the mark at 1234 must
  // not replace the file.
  save_breakpoints();
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8000\n");

  // A name that is there but cannot be opened (a link to itself: no user
  // can read through it, root included).
  std::filesystem::remove(folder.file("bpx.ini"));
  std::filesystem::create_symlink("bpx.ini", folder.file("bpx.ini"));
  clear_maps();
  load_breakpoints();
  // The link exists but opening it fails, which is not the same as a missing file: the flag stays
  // false and the save leaves the name alone.
  EXPECT_FALSE(bpx_file_ok);
  save_breakpoints();
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("bpx.ini")));
}

TEST_F(BreakpointFile, AFolderThatCannotBeWrittenLosesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes any folder";
  folder.write("bpx.ini", "x0=0x8000\n");
  load_breakpoints();
  cpu.access_map[0x9000] |= AM_BPX;
  // Without write permission on the folder no file can be created or renamed in it, though the
  // mode of bpx.ini itself is unchanged.
  chmod(folder.path().c_str(), 0555);
  save_breakpoints();
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(folder.read("bpx.ini"), "x0=0x8000\n");
}

TEST_F(BreakpointFile, LongLinesReachTheReaderInPieces) {
  // 120 characters: the first 99 are one line, the rest the next.
  std::string line = "x0=0x1000" + std::string(90, ' ') + "x0=0x2000" + std::string(20, ' ') + "\nx0=0x3000\n";
  // The first entry takes 9 characters and its padding 90, which fills the 99 exactly, so
  // x0=0x2000 starts the second piece and is read as a line of its own.
  folder.write("bpx.ini", line);
  load_breakpoints();
  EXPECT_EQ(breakpoint_file_text(), "x0=0x1000\nx0=0x2000\nx0=0x3000\n");
  clear_maps();
  apply_breakpoint_text(line.data(), line.size());
  EXPECT_EQ(breakpoint_file_text(), "x0=0x1000\nx0=0x2000\nx0=0x3000\n") << "the buffer reader takes the same pieces";
}

}  // namespace
