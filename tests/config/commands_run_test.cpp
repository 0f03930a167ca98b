// The built program on a real X server (Xvfb), driven by a key script: hot
// keys of the shipped INI reach their commands in a window of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

class CommandsOnXvfb : public ::testing::Test {
 protected:
  TestFolder folder;
  std::string ini;

  void SetUp() override {
    if (std::getenv("VANTOR_TESTS_NO_X")) GTEST_SKIP() << "no window tests in this run (VANTOR_TESTS_NO_X)";
    if (run_command("command -v xvfb-run").exit_code != 0) GTEST_SKIP() << "xvfb-run is not installed";
    fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    ini.assign(std::istreambuf_iterator<char>(in), {});
    set_ini("Enabled", "0");  // no sound card and no pacing
  }
  void set_ini(const std::string &key, const std::string &value) {
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(std::string::npos, at) << key;
    const size_t end = ini.find('\n', at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  }
  // The time limit is on the program itself (inside xvfb-run), so a run that
  // never reaches its exit key is ended rather than left behind.
  RunResult run(const std::string &script) {
    folder.write("vantor.ini", ini);
    folder.write("keys.txt", script);
    return run_command("cd " + folder.path() +
                       " && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VANTOR_KEY_SCRIPT=keys.txt timeout -s KILL 90 "
                       "xvfb-run -a timeout -s KILL 60 ./vantor");
  }
};

// Each key (or chord) held for three polls, the next one six polls later.
std::string chord(unsigned &poll, std::initializer_list<const char *> keys) {
  std::string s;
  for (const char *k : keys) s += std::to_string(poll) + " " + k + " down\n";
  for (const char *k : keys) s += std::to_string(poll + 3) + " " + k + " up\n";
  poll += 6;
  return s;
}

TEST_F(CommandsOnXvfb, WindowSizeQuickSaveAndExitFromTheirKeys) {
  unsigned poll = 100;
  std::string script = chord(poll, {"Left Alt", "2"});  // main.size2
  script += chord(poll, {"F5"});                        // main.qsave1
  script += chord(poll, {"F10"});                       // main.exit
  const RunResult r = run(script);
  ASSERT_EQ(0, r.exit_code) << r.output;
  ASSERT_TRUE(fs::exists(folder.file("qsave1.sna"))) << r.output;
  const auto size = fs::file_size(folder.file("qsave1.sna"));
  EXPECT_TRUE(size == 49179u || size == 131103u) << size << " bytes is no SNA";
}

}  // namespace
