// `vantor prog.tap` as a user runs it: the built program in a folder of its
// own with the shipped INI, LOAD "" typed through the host's key script,
// a quick save (F5) and the window closed. The BASIC program proves it ran
// by a POKE that the quick-saved snapshot shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../config/test_folder.h"

namespace {

bool have(const char *tool)
{
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(CommandLine, TapeNamedOnTheCommandLineLoadsThroughTheTrap)
{
  if (!std::filesystem::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic missing";
  if (!have("zmakebas")) GTEST_SKIP() << "zmakebas missing";
  TestFolder f;
  std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", f.file("vantor"));
  std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", f.file("vantor.ini"));
  f.write("p.bas", "10 POKE 40000,123\n");
  ASSERT_EQ(run_command("cd '" + f.path() + "' && zmakebas -n prog -a 10 -o prog.tap p.bas").exit_code, 0);

  // L O A D space " " Enter, each held 2 polls and released 6 (the ROM takes
  // the second quote only after it saw the key up for five frames), then
  // the close box once the program has had time to run.
  std::string script;
  unsigned poll = 150;
  for (const char *key : {"L", "O", "A", "D", "Space", "'", "'", "Return"}) {
    if (std::string(key) == "'") {
      script += std::to_string(poll) + " Right Ctrl down\n";
      script += std::to_string(poll + 1) + " P down\n";
      script += std::to_string(poll + 3) + " P up\n";
      script += std::to_string(poll + 3) + " Right Ctrl up\n";
    } else {
      script += std::to_string(poll) + " " + key + " down\n";
      script += std::to_string(poll + 2) + " " + key + " up\n";
    }
    poll += 10;
  }
  script += std::to_string(poll + 100) + " F5 down\n";
  script += std::to_string(poll + 102) + " F5 up\n";
  script += std::to_string(poll + 120) + " close\n";
  f.write("keys.txt", script);

  setenv("VANTOR_KEY_SCRIPT", f.file("keys.txt").c_str(), 1);
  const RunResult r = run_until_interrupted(f.path(), f.file("vantor"), {"prog.tap"}, "\x01never", 60000);
  unsetenv("VANTOR_KEY_SCRIPT");
  ASSERT_NE(r.exit_code, -1) << "the program did not end:\n" << r.output;
  EXPECT_EQ(r.output.find("error loading"), std::string::npos) << r.output;
  const std::string sna = f.read("qsave1.sna");
  ASSERT_GE(sna.size(), 49179u) << "no quick save:\n" << r.output;
  // 40000 lies in the second 16 KB part (page 2 at 0x8000).
  EXPECT_EQ(uint8_t(sna[27 + 16384 + (40000 - 32768)]), 123) << "the loaded program did not run:\n" << r.output;
}

}  // namespace
