// The SAA1099 sound chip's two ports (register select, data) and its
// renderer. The chip's generators are not emulated yet: the register file
// is kept and the renderer runs silently in step with the others, so that
// the frame mixer, which always counts it, is never held back.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

struct Saa1099Chip {
  SoundRenderer renderer;
  uint8_t selected = 0;     // 5-bit register select
  uint8_t regs[32] = {};
  uint32_t tick_rate = 31250;  // [SAA1099] Fq / 256
  uint32_t cpu_clock = 3500000;
  uint64_t chip_ticks_passed = 0;
  uint64_t cpu_ticks_passed = 0;
};

extern Saa1099Chip saa;

void saa_write_address(uint8_t value);
// Data write at CPU time t (0 while sound is off).
void saa_write_data(uint32_t t, uint8_t value);

void saa_set_timings(uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate);
void saa_start_frame();
// The chip's frame end for a frame of frame_ticks CPU t-states.
void flush_saa_frame(uint32_t frame_ticks);
