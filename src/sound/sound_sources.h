// The digital sound sources: the port-driven converter levels (beeper, tape
// output, the two Covox converters, the Soundrive sums), mixed into the
// renderer sound_dac, and the tape input signal in sound_tape. The port
// writer stores a level and calls update_dac_levels before changing any of
// them while sound is on; the tape player hands each tape edge to
// tape_sound_edge.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

extern uint32_t dac_beeper;    // [SOUND] BeeperVol while port FE bit 4 is set
extern uint32_t dac_mic;       // [SOUND] MicOutVol while port FE bit 3 is set
extern uint32_t dac_covox_fb;  // byte x CovoxFBVol / 256
extern uint32_t dac_covox_dd;  // byte x CovoxDDVol / 256
extern uint32_t dac_sd_left;   // (channel 0 + 1) x SDVol >> 8
extern uint32_t dac_sd_right;  // (channel 2 + 3) x SDVol >> 8

extern SoundRenderer sound_dac;   // CPU clock, the frame's sound time
extern SoundRenderer sound_tape;  // CPU clock, the frame's sound time

// Hands the current sum of the levels to sound_dac at cpu.t.
void update_dac_levels();

// A tape edge at t CPU t-states after the sound frame's start (cpu.t -
// temp.sound_frame_t; the caller drops edges before it). `level` is the
// tape level before the edge (0 or all ones): the tape sound from the edge
// on is [SOUND] MicInVol AND that level. Nothing while sound is off.
void tape_sound_edge(uint32_t t, uint32_t level);
