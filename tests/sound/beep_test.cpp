// Whole program: OpenSE BASIC's BEEP 1,0 (middle C) toggles the beeper with
// a period of about 13,357 t-states, so its sound must come out at
// Frame x int / 13,357 Hz, both in the frames' samples and played through
// SDL's disk audio driver into a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "host/sound_out.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "machine/zx_input.h"
#include "screen/screen_tables.h"
#include "sound/sound_frame.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

// Frequency of the longest stretch of regular rising crossings of the
// signal's mean; 0 when there is none.
double measured_frequency(const std::vector<int16_t>& s, double rate) {
  double mean = 0;
  for (int16_t v : s) mean += v;
  mean /= double(s.size());
  std::vector<size_t> rises;
  bool high = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!high && s[i] > mean + 50) {
      high = true;
      rises.push_back(i);
    } else if (high && s[i] < mean - 50) {
      high = false;
    }
  }
  // Keep the crossings of the tone itself: drop gaps far longer than the
  // typical one (the silence before and after).
  if (rises.size() < 3) return 0;
  std::vector<size_t> gaps;
  for (size_t i = 1; i < rises.size(); ++i) gaps.push_back(rises[i] - rises[i - 1]);
  std::vector<size_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const size_t typical = sorted[sorted.size() / 2];
  size_t best_first = 0, best_count = 0, first = 0, count = 0;
  for (size_t i = 0; i < gaps.size(); ++i) {
    if (gaps[i] <= typical * 3 / 2) {
      if (!count) first = i;
      if (++count > best_count) best_count = count, best_first = first;
    } else {
      count = 0;
    }
  }
  if (best_count < 10) return 0;
  return double(best_count) * rate / double(rises[best_first + best_count] - rises[best_first]);
}

class BeepInBasic : public ShippedMachineTest {
 protected:
  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_beep_"));
    boot_shipped_settings([] { config.sound_output = null_output_frame; });
    temp.sound_off = 0;
    for (int i = 0; i < 300; ++i) emulate_frame();  // boot to the editor
  }
  void TearDown() override {
    release_sound_output();
    clear_paste_text(input);
    ShippedMachineTest::TearDown();
  }

  static void type(const char* text) {
    paste_text_utf8(input, text);
    for (int frames = 0; input.typer_state != TYPER_NORMAL && frames < 1000; ++frames) emulate_frame();
  }
  static double expected_hz() { return double(config.frame) * config.int_fq / 13357.0; }
};

TEST_F(BeepInBasic, MiddleCInTheFrameSamples) {
  type("BEEP 1,0\n");
  std::vector<int16_t> left;
  for (int f = 0; f < 80; ++f) {
    emulate_frame();
    for (uint32_t i = 0; i < spbsize / 4; ++i) left.push_back(int16_t(frame_sample_words[i] & 0xFFFF));
  }
  const double hz = measured_frequency(left, config.sound_fq);
  EXPECT_NEAR(hz, expected_hz(), expected_hz() * 0.01);
  RecordProperty("measured_hz", std::to_string(hz));
  EXPECT_NEAR(expected_hz(), 268.3, 0.1);  // the shipped 71,680 t-states at 50 frames a second
}

TEST_F(BeepInBasic, MiddleCThroughTheDiskAudioDriverAtTheFrameRate) {
  const fs::path raw = folder / "beep.raw";
  const char* saved_driver = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = saved_driver ? saved_driver : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  config.sound_output = wave_output_frame;
  init_sound_output();
  ASSERT_EQ(config.sound_output, wave_output_frame);

  type("BEEP 1,0");  // typed unpaced; the line runs once Enter is taken
  paste_text_utf8(input, "\n");
  uint64_t queued = 0;
  const auto start = std::chrono::steady_clock::now();
  constexpr int FRAMES = 75;
  for (int f = 0; f < FRAMES; ++f) {
    emulate_frame();
    config.sound_output();
    queued += spbsize;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  while (sound_output_consumed() < queued) usleep(2000);
  release_sound_output();
  if (driver.empty()) unsetenv("SDL_AUDIODRIVER");
  else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);

  std::ifstream in(raw, std::ios::binary);
  std::vector<int16_t> left;
  int16_t pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) left.push_back(pair[0]);
  ASSERT_GE(left.size(), queued / 4);
  const double hz = measured_frequency(left, config.sound_fq);
  EXPECT_NEAR(hz, expected_hz(), expected_hz() * 0.01);
  RecordProperty("measured_hz", std::to_string(hz));
  RecordProperty("seconds", std::to_string(seconds));
  // Paced by the device: 75 frames take about 1.5 s less the queue's lead.
  EXPECT_GT(seconds, 1.2);
  EXPECT_LT(seconds, 3.0);
}

TEST_F(BeepInBasic, SoundOffRunsUnpaced) {
  config.sound_enabled = 0;
  config.sound_output = wave_output_frame;
  init_sound_output();
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < 250; ++f) host_loop_pass(&exit_flag);  // 5 s of emulated time
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.5);
  EXPECT_EQ(sound_output_consumed(), 0u);
  config.sound_enabled = 1;
}

}  // namespace
