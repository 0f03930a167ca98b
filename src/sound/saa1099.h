// The Philips SAA1099: six square-wave channels with stereo amplitudes, two
// noise generators and two envelope generators (for channels 2 and 5), on a
// register select port and a data port. It runs lazily, tick by tick at
// [SAA1099] Fq / 256, like the AY chips: a data write first runs it to the
// write's moment, the frame end to the frame's end; every change of its
// mixed level goes to its own renderer.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

struct SaaChannel {
  uint32_t frequency = 0;  // 8 bits
  uint32_t freq_enable = 0, noise_enable = 0;
  uint32_t octave = 0;                   // 0..7
  uint32_t amp_left = 0, amp_right = 0;  // from saa_amplitudes
  uint32_t amp_nibble_left = 0, amp_nibble_right = 0;
  uint32_t env_left = 16, env_right = 16;  // envelope factors 0..16
  double counter = 0, toggle_rate = 0;
  uint32_t level = 0;  // bit 0: the square wave
};

struct SaaNoise {
  double counter = 0, rate = 0;
  uint32_t lfsr = 0;
};

struct Saa1099Chip {
  uint32_t noise_params[2] = {};
  uint32_t env_enable[2] = {};
  uint32_t env_reverse[2] = {}, env_reverse_next[2] = {};
  uint32_t env_mode[2] = {}, env_mode_next[2] = {};
  uint32_t env_bits[2] = {};
  uint32_t env_ext_clock[2] = {}, env_ext_clock_next[2] = {};
  uint32_t env_step[2] = {};
  uint8_t env_pending[2] = {};
  uint32_t all_enable = 0;
  uint32_t sync = 0;
  uint32_t selected = 0;
  SaaChannel channels[6];
  SaaNoise noise[2];
  double tick_rate_f = 31250.0;
  SoundRenderer renderer;
  uint32_t tick_rate = 31250;  // [SAA1099] Fq / 256
  uint32_t cpu_clock = 3500000;
  uint64_t chip_ticks_passed = 0;
  uint64_t cpu_ticks_passed = 0;
  uint32_t tick = 0;  // chip ticks run in the current frame
};

extern Saa1099Chip saa;

// Register select; selecting 24 or 25 clocks the externally clocked
// envelope generators.
void saa_write_address(uint8_t value);
// Data write at CPU time t (0 while sound is off: no catch-up).
void saa_write_data(uint32_t t, uint8_t value);

void saa_set_timings(uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate);
void saa_start_frame();
// The chip's frame end for a frame of frame_ticks CPU t-states.
void flush_saa_frame(uint32_t frame_ticks);
