// The [AY] "STEREO.<name>" preset read by the reset: six coefficients;
// those that do not scan keep their previous values, and a missing key gives
// the ABC default.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings.h"
#include "sound/sound_frame.h"

namespace {

namespace fs = std::filesystem;

TEST(StereoPreset, ScansSixCoefficientsAndKeepsWhatDoesNotScan) {
  // The process id keeps test runs going on at the same time from sharing one file.
  const fs::path ini = fs::temp_directory_path() / ("vantor_stereo_" + std::to_string(::getpid()) + ".ini");
  {
    std::ofstream out(ini);
    out << "[AY]\nSTEREO.full=1,2,3,4,5,6\nSTEREO.short=7,8,x\n";
  }
  char saved_path[sizeof ini_path];
  std::memcpy(saved_path, ini_path, sizeof ini_path);
  // The path, names and count are globals shared with other tests, so they are saved here and put
  // back at the end. The checks between are EXPECTs, which do not return early, so the restoring
  // code is reached.
  const char* saved_names[3] = {stereo_preset_names[0], stereo_preset_names[1], stereo_preset_names[2]};
  const uint32_t saved_count = stereo_preset_count;
  std::snprintf(ini_path, sizeof ini_path, "%s", ini.c_str());
  stereo_preset_names[0] = "full";
  stereo_preset_names[1] = "short";
  stereo_preset_names[2] = "missing";
  stereo_preset_count = 3;

  struct Case {
    uint8_t index;
    int32_t expected[6];
  };
  // The order matters, because each round starts from the coefficients of the one before. "7,8,x"
  // stops scanning at the x, so 3, 4, 5, 6 remain from the first preset; the missing key then
  // replaces all six.
  for (Case c : {Case{0, {1, 2, 3, 4, 5, 6}}, Case{1, {7, 8, 3, 4, 5, 6}}, Case{2, {100, 10, 66, 66, 10, 100}}}) {
    config.stereo_index = c.index;
    read_stereo_preset();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(config.stereo[i], c.expected[i]) << "preset " << int(c.index) << " #" << i;
  }

  std::memcpy(ini_path, saved_path, sizeof ini_path);
  for (int i = 0; i < 3; ++i) stereo_preset_names[i] = saved_names[i];
  stereo_preset_count = saved_count;
  fs::remove(ini);
}

}  // namespace
