// Port-driven sound levels; the DAC renderer arrives with the sound issue.
#include "sound/sound_sources.h"

uint32_t dac_beeper;
uint32_t dac_mic;
uint32_t dac_covox_fb;
uint32_t dac_covox_dd;
uint32_t dac_sd_left;
uint32_t dac_sd_right;

void update_dac_levels() {}
