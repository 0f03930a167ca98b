// The port-driven sound levels: beeper, tape output (mic), the two Covox
// converters and the Soundrive sums. The port writer stores the levels and
// calls update_dac_levels before changing any of them while sound is on;
// the DAC renderer that would mix them is not built yet.
#pragma once

#include <cstdint>

extern uint32_t dac_beeper;
extern uint32_t dac_mic;
extern uint32_t dac_covox_fb;
extern uint32_t dac_covox_dd;
extern uint32_t dac_sd_left;
extern uint32_t dac_sd_right;

// Hands the current sum of the levels to the DAC renderer at cpu.t.
void update_dac_levels();
