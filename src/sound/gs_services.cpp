// Stand-in General Sound services: no card CPU runs yet; the card's
// renderer advances silently by the CPU time of each frame.
#include "sound/gs_services.h"

#include "config/settings.h"

SoundRenderer sound_gs;
GsLevel gs_levels[8];

namespace {
uint64_t cpu_ticks_passed, card_ticks_passed;
}

void init_gs() {}
void gs_reset() {}
void gs_hle_reset() {}
void gs_catch_up() {}
void vs_stop_worker() {}
void release_gs_library() {}

void set_gs_renderer_timings() {
  set_renderer_timings(sound_gs, GS_CLOCK, config.sound_fq);
  cpu_ticks_passed = card_ticks_passed = 0;
}

void gs_frame_start_if_z80() {
  if (config.gs_type == GS_Z80) start_renderer_frame(sound_gs);
}

void flush_gs_frame(uint32_t frame_ticks, uint32_t cpu_clock) {
  if (config.gs_type != GS_Z80 || !cpu_clock) return;
  cpu_ticks_passed += frame_ticks;
  const uint64_t card_now = cpu_ticks_passed * GS_CLOCK / cpu_clock;
  end_renderer_frame(sound_gs, uint32_t(card_now - card_ticks_passed));
  card_ticks_passed = card_now;
}
