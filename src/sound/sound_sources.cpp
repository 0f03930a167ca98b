// Converter levels and the tape signal; see sound_sources.h.
#include "sound/sound_sources.h"

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"

uint32_t dac_beeper;
uint32_t dac_mic;
uint32_t dac_covox_fb;
uint32_t dac_covox_dd;
uint32_t dac_sd_left;
uint32_t dac_sd_right;

SoundRenderer sound_dac;
SoundRenderer sound_tape;

void update_dac_levels() {
  // All converters share one renderer; only the Soundrive differs by side.
  const uint32_t s = dac_beeper + dac_mic + dac_covox_fb + dac_covox_dd;
  set_levels_at(sound_dac, cpu.t - temp.sound_frame_t, s + dac_sd_left, s + dac_sd_right);
}

void tape_sound_edge(uint32_t t, uint32_t level) {
  if (temp.sound_off) return;
  const uint32_t v = config.mic_in_vol & level;
  set_levels_at(sound_tape, t, v, v);
}
