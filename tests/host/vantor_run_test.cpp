// The real program, headless (SDL's dummy video and audio drivers), driven
// by a key script: it starts with the shipped INI, the close box ends it,
// typed keys reach OpenSE BASIC, and the screenshot and exit hot keys write
// their file and end the run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../config/test_folder.h"
#include "config/key_bindings.h"

namespace {

namespace fs = std::filesystem;

bool action_bound(const char *name) {
  for (const ActionRecord *a = main_actions; a->name; ++a)
    if (std::strcmp(a->name, name) == 0) return a->handler != nullptr;
  return false;
}

class VantorHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    ini = folder.read_source("res/vantor.ini");
  }
  // Replaces the value of the first `key=` line.
  void set_ini(const std::string &key, const std::string &value) {
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(std::string::npos, at) << key;
    const size_t end = ini.find('\n', at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
  }
  RunResult run(const std::string &script, int seconds = 60) {
    folder.write("vantor.ini", ini);
    folder.write("keys.txt", script);
    return run_command("cd " + folder.path() +
                       " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VANTOR_KEY_SCRIPT=keys.txt timeout " +
                       std::to_string(seconds) + " ./vantor");
  }
  struct Folder : TestFolder {
    std::string read_source(const std::string &name) const {
      std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/" + name, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
  } folder;
  std::string ini;
};

// Key presses as a user types them: each key held three polls.
std::string type_keys(unsigned &poll, std::initializer_list<const char *> keys) {
  std::string s;
  for (const char *k : keys) {
    s += std::to_string(poll) + " " + k + " down\n";
    s += std::to_string(poll + 3) + " " + k + " up\n";
    poll += 6;
  }
  return s;
}

TEST_F(VantorHeadless, StartsWithTheShippedIniAndTheCloseBoxEndsIt) {
  set_ini("Enabled", "0");  // no sound: no pacing, the run is quick
  const RunResult r = run("40 close\n");
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("gfx: ")) << r.output;
  EXPECT_NE(std::string::npos, r.output.find("see you later!")) << r.output;
}

TEST_F(VantorHeadless, BadKeyScriptIsReportedAndTheRunGoesOn) {
  set_ini("Enabled", "0");
  // Refused whole, so nothing closes the window: the run is cut short.
  const RunResult r = run("1 NoSuchKey down\n40 close\n", 2);
  EXPECT_NE(std::string::npos, r.output.find("key script line 1: unknown key 'NoSuchKey'")) << r.output;
}

TEST_F(VantorHeadless, ScreenshotKeyWritesThePngAndTheExitKeyEndsTheRun) {
  if (!action_bound("main.screenshot") || !action_bound("main.exit"))
    GTEST_SKIP() << "the hot-key actions are not bound in this build";
  set_ini("Enabled", "0");
  unsigned poll = 100;
  std::string script = type_keys(poll, {"PrintScreen"});
  script += type_keys(poll, {"F10"});
  const RunResult r = run(script);
  EXPECT_EQ(0, r.exit_code) << r.output;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, folder.file("sshot000000.png").c_str())) << r.output;
  EXPECT_EQ(640u, image.width) << "Double size of the small border";
  EXPECT_EQ(480u, image.height);
  png_image_free(&image);
}

TEST_F(VantorHeadless, SaveVideoKeyWritesNumberedFramesUntilPressedAgain) {
  if (!action_bound("main.savevideo") || !action_bound("main.exit"))
    GTEST_SKIP() << "the hot-key actions are not bound in this build";
  set_ini("Enabled", "0");
  set_ini("ScrShot", "scr");
  std::string script = "100 Left Alt down\n102 PrintScreen down\n104 PrintScreen up\n106 Left Alt up\n";
  script += "130 Left Alt down\n132 PrintScreen down\n134 PrintScreen up\n136 Left Alt up\n";
  unsigned poll = 160;
  script += type_keys(poll, {"F10"});
  const RunResult r = run(script);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_TRUE(fs::exists(folder.file("video000000.scr"))) << r.output;
  EXPECT_TRUE(fs::exists(folder.file("video000020.scr")));
  EXPECT_FALSE(fs::exists(folder.file("video000040.scr"))) << "stopped by the second press";
  EXPECT_FALSE(fs::exists(folder.file("sshot000000.scr"))) << "Alt+PrintScreen is not the screenshot key";
  EXPECT_EQ(6912u, fs::file_size(folder.file("video000000.scr")));
}

TEST_F(VantorHeadless, TypedKeysReachBasic) {
  if (!action_bound("main.screenshot") || !action_bound("main.exit"))
    GTEST_SKIP() << "the hot-key actions are not bound in this build";
  set_ini("Enabled", "0");
  set_ini("ScrShot", "scr");
  unsigned poll = 150;  // OpenSE BASIC is up by then
  std::string script = type_keys(poll, {"P", "R", "I", "N", "T", "Space", "2"});
  // '+' is Symbol Shift + K: Symbol Shift held over the K.
  script += std::to_string(poll) + " Left Ctrl down\n";
  poll += 2;
  script += type_keys(poll, {"K"});
  script += std::to_string(poll) + " Left Ctrl up\n";
  poll += 3;
  script += type_keys(poll, {"2", "Return"});
  poll += 50;
  script += type_keys(poll, {"PrintScreen", "F10"});
  const RunResult r = run(script);
  EXPECT_EQ(0, r.exit_code) << r.output;
  const std::string scr = folder.read("sshot000000.scr");
  ASSERT_EQ(6912u, scr.size()) << r.output;
  // The answer is printed in the top-left character cell in the ROM's font.
  std::ifstream rom("/usr/share/spectrum-roms/opense.rom", std::ios::binary);
  if (!rom) GTEST_SKIP() << "no OpenSE ROM";
  const std::string font(std::istreambuf_iterator<char>(rom), {});
  ASSERT_GE(font.size(), 0x4000u);
  for (unsigned row = 0; row < 8; ++row)
    EXPECT_EQ(uint8_t(font[0x3D00 + ('4' - 0x20) * 8 + row]), uint8_t(scr[row * 256])) << "pixel row " << row;
}

}  // namespace
