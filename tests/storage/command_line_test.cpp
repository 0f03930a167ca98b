// `vantor prog.tap` as a user runs it: the built program in a folder of its
// own with the shipped INI, LOAD "" typed through the host's key script,
// a quick save (F5) and the window closed. The BASIC program proves it ran
// by a POKE that the quick-saved snapshot shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "typed_load.h"

namespace {

bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(CommandLine, TapeNamedOnTheCommandLineLoadsThroughTheTrap) {
  if (!std::filesystem::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic missing";
  if (!have("zmakebas")) GTEST_SKIP() << "zmakebas missing";
  TestFolder f;
  std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", f.file("vantor"));
  std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", f.file("vantor.ini"));
  f.write("p.bas", "10 POKE 40000,123\n");
  ASSERT_EQ(run_command("cd '" + f.path() + "' && zmakebas -n prog -a 10 -o prog.tap p.bas").exit_code, 0);

  // LOAD "", then the quick save and the close box once the program has had
  // time to run.
  unsigned poll;
  std::string script = typed_load_keys(poll);
  script += std::to_string(poll + 100) + " F5 down\n";
  script += std::to_string(poll + 102) + " F5 up\n";
  script += std::to_string(poll + 120) + " close\n";
  const RunResult r = run_with_tape(f, "prog.tap", script);
  ASSERT_NE(r.exit_code, -1) << "the program did not end:\n" << r.output;
  EXPECT_EQ(r.output.find("error loading"), std::string::npos) << r.output;
  const std::string sna = f.read("qsave1.sna");
  ASSERT_GE(sna.size(), 49179u) << "no quick save:\n" << r.output;
  // 40000 lies in the second 16 KB part (page 2 at 0x8000).
  EXPECT_EQ(uint8_t(sna[27 + 16384 + (40000 - 32768)]), 123) << "the loaded program did not run:\n" << r.output;
}

}  // namespace
