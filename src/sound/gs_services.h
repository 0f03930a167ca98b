// The General Sound card as the machine core and the frame mixer drive it:
// start-up, reset with the machine, catching the card's CPU up to the main
// CPU's time, and the card's renderer sound_gs (24 MHz card ticks). The card
// itself is not built yet: its renderer runs silently in step with the CPU
// so that the mixer, which counts it with [SOUND] GSTYPE Z80, is not held
// back.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

void init_gs();
void gs_reset();      // the Z80-level card
void gs_hle_reset();  // the high-level (library) model
void gs_catch_up();
void vs_stop_worker();  // the VS1001 stream thread
void release_gs_library();  // frees the playback library when it was loaded

constexpr uint32_t GS_CLOCK = 24000000;
extern SoundRenderer sound_gs;

// sound_gs at GS_CLOCK and [SOUND] Fq (part of apply_sound_timings).
void set_gs_renderer_timings();
// The card's frame start, with [SOUND] GSTYPE Z80.
void gs_frame_start_if_z80();
// The card's frame end (frame_ticks CPU t-states long, CPU clock cpu_clock).
void flush_gs_frame(uint32_t frame_ticks, uint32_t cpu_clock);

// The card's channel levels as the sound level indicator shows them: a bar
// of `level` pixels (15 at most) in ink `colour`. All zero until a card
// model writes them.
struct GsLevel {
  uint32_t level;
  uint32_t colour;
};
extern GsLevel gs_levels[8];
