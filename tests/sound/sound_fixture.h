// Test support for the chip and frame tests: a sound set-up where one chip
// tick is exactly one output sample (AY clock 8 x 44,100; CPU clock 50 x
// 70,560 = 80 t-states per sample), so that levels change on sample
// boundaries and every sample is (level before + level after) / 2.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "sound/ay_chip.h"
#include "sound/gs_services.h"
#include "sound/saa1099.h"
#include "sound/sound_frame.h"
#include "sound/sound_sources.h"
#include "sound/ym2203.h"

namespace sound_test {

constexpr uint32_t FRAME_T = 70560;
constexpr uint32_t SAMPLES_PER_FRAME = 882;

// 16-entry style volume levels: index 2v and 2v + 1 both give v x 200.
inline const uint32_t* test_levels() {
  static uint32_t levels[32];
  for (unsigned j = 0; j < 32; ++j) levels[j] = (j / 2) * 200;
  return levels;
}
// With this volume a coefficient of 100 gives the level itself.
constexpr uint32_t UNIT_VOLUME = 196605;

inline int16_t left_of(uint32_t w) { return int16_t(w & 0xFFFF); }
inline int16_t right_of(uint32_t w) { return int16_t(w >> 16); }

// Upward crossings of `threshold` by the left channel.
inline size_t rising_crossings(const std::vector<uint32_t>& s, int threshold = 0) {
  size_t n = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if (left_of(s[i - 1]) < threshold && left_of(s[i]) >= threshold) n++;
  return n;
}

inline void write_reg(SoundChip& chip, uint8_t reg, uint8_t value, uint32_t t = 0) {
  chip.selected = reg;
  ay_write(chip, t, value);
}

class ExactSound : public ::testing::Test {
 protected:
  void SetUp() override {
    config.int_fq = 50;
    config.frame = FRAME_T;
    config.sound_fq = 44100;
    config.ay_fq = 8 * 44100;
    config.saa_fq = 256 * 44100;
    config.gs_type = GS_NONE;
    config.reject_dc = 0;
    config.sound_filter = 0;
    config.ay_scheme = AY_SCHEME_DEFAULT;
    config.ay_chip = CHIP_YM;
    config.mic_in_vol = 0;
    temp.sound_off = 0;
    comp.frame_start_t = 0;
    cpu.t = 0;
    free_fm_chips();
    ay_chips[0] = SoundChip{};
    ay_chips[1] = SoundChip{};
    sound_dac = SoundRenderer{};
    sound_tape = SoundRenderer{};
    dac_beeper = dac_mic = dac_covox_fb = dac_covox_dd = dac_sd_left = dac_sd_right = 0;
    set_tables({100, 0, 0, 0, 0, 0}, {0, 100, 0, 0, 0, 0});
    apply_sound_timings();
  }
  void TearDown() override {
    config.reject_dc = 1;
    temp.sound_off = 0;
  }

  static void set_tables(std::vector<int32_t> chip0, std::vector<int32_t> chip1) {
    ay_build_volume_table(ay_chips[0], UNIT_VOLUME, test_levels(), chip0.data());
    ay_build_volume_table(ay_chips[1], UNIT_VOLUME, test_levels(), chip1.data());
  }

  // Runs frames (each starting at cpu.t 0 and FRAME_T t-states long); the
  // callback writes at the frame's start. Returns every frame's samples.
  static std::vector<std::vector<uint32_t>> run_frames(int n, const std::function<void(int)>& writes = {}) {
    std::vector<std::vector<uint32_t>> frames;
    for (int f = 0; f < n; ++f) {
      cpu.t = 0;
      sound_frame_start();
      if (writes) writes(f);
      cpu.t = FRAME_T;
      flush_sound_frame();
      comp.frame_start_t += FRAME_T;
      frames.emplace_back(frame_sample_words, frame_sample_words + spbsize / 4);
    }
    return frames;
  }

  static std::vector<uint32_t> joined(const std::vector<std::vector<uint32_t>>& frames) {
    std::vector<uint32_t> all;
    for (const auto& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
  }
};

}  // namespace sound_test
