// The single exit path: a fatal error raised while the exit runs must not
// run the releases and file writes a second time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/settings.h"
#include "host/console.h"
#include "machine/exit_path.h"

namespace fs = std::filesystem;

namespace {

TEST(ExitPath, FatalErrorDuringTheExitEndsAtOnce) {
  const fs::path folder = fs::temp_directory_path() / ("vantor_exit_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  set_program_path((folder / "vantor").c_str());
  EXPECT_EXIT(
      {
        dup2(2, 1);
        cmos_file_ok = 1;
        exiting = 1;  // as if exit_emulator were already running
        fatal_error("second failure");
      },
      ::testing::ExitedWithCode(1), "^error: second failure\n$");
  // The re-entered exit wrote nothing.
  EXPECT_FALSE(fs::exists(folder / "CMOS"));
  fs::remove_all(folder);
}

TEST(ExitPath, NormalEndSaysGoodbyeAndWritesTheImages) {
  const fs::path folder = fs::temp_directory_path() / ("vantor_exit2_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  set_program_path((folder / "vantor").c_str());
  EXPECT_EXIT(
      {
        dup2(2, 1);
        cmos_file_ok = nvram_file_ok = 1;
        request_exit();
      },
      ::testing::ExitedWithCode(0), "\nsee you later!\n$");
  EXPECT_EQ(fs::file_size(folder / "CMOS"), 256u);
  EXPECT_EQ(fs::file_size(folder / "NVRAM"), 2048u);
  fs::remove_all(folder);
}

}  // namespace
