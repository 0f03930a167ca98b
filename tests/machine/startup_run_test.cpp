// The built program's spine: it boots the shipped configuration, runs until
// Ctrl+C, and ends through the exit path; files named on the command line
// that fail to load are reported and (with no one to ask) emulation goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/test_folder.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Spine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", folder.file("vantor.ini"));
  }
  TestFolder folder;
};

TEST_F(Spine, CtrlCEndsThroughTheExitPath) {
  RunResult r = run_until_interrupted(folder.path(), folder.file("vantor"), {}, "ini: ");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "\nsee you later!\n")) << r.output;
  // CMOS and NVRAM were missing: created anew next to the program.
  EXPECT_EQ(folder.read("CMOS").size(), 256u);
  EXPECT_EQ(folder.read("NVRAM").size(), 2048u);
}

TEST_F(Spine, FailedCommandLineFilesAreReported) {
  RunResult r =
      run_until_interrupted(folder.path(), folder.file("vantor"), {"missing.sna", "-i", "vantor.ini"}, "error loading");
  EXPECT_TRUE(contains(r.output, "error loading <missing.sna>")) << r.output;
  EXPECT_FALSE(contains(r.output, "error loading <vantor.ini>")) << r.output;  // the INI switch's name
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

}  // namespace
