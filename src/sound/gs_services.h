// The General Sound card as the machine core and the frame mixer drive it:
// start-up, reset with the machine, catching the card's CPU up to the main
// CPU's time (gsz80), the card's frame, its renderer sound_gs (24 MHz card
// ticks) and the level indicators it fills.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

void init_gs();
void gs_reset();      // the Z80-level card
void gs_hle_reset();  // the high-level (library) model
// Runs the card CPU up to the machine CPU's present moment.
void gs_catch_up();
// The music module the high-level card has loaded (the settings page's
// "save mod"): its first byte in card memory and its length; null and 0
// while it holds none.
struct GsModule {
  const uint8_t *data = nullptr;
  uint32_t size = 0;
};
GsModule gs_loaded_module();

constexpr uint32_t GS_CLOCK = 24000000;
extern SoundRenderer sound_gs;

// One General Sound level indicator: a bar of `level` pixels (15 at most)
// in ink `colour`.
struct GsLevel {
  uint32_t level;
  uint32_t colour;
};
// Records 0-3 are the Z80-level card's channels; the high-level model fills
// 0-5; 6 and 7 stay 0.
extern GsLevel gs_levels[8];

// sound_gs at GS_CLOCK and [SOUND] Fq (part of apply_sound_timings).
void set_gs_renderer_timings();
// The card's frame start, with [SOUND] GSTYPE Z80.
void gs_frame_start_if_z80();
// The card's frame end, for a frame of frame_ticks machine t-states: the
// card runs to the end and sound_gs's frame ends there. With the high-level
// model: its level indicators.
void flush_gs_frame(uint32_t frame_ticks);
