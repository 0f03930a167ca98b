// The per-frame entry points of the sound subsystem that the machine core
// calls, and the timing and volume set-up that resets repeat. The renderers
// are not built yet: these bodies keep the calls in place and produce a
// silent, empty frame.
#pragma once

#include <cstdint>

// Starts the frame of every sound renderer at the CPU time of the frame start.
void sound_frame_start();
// Ends the frame of every renderer; the samples land in frame_samples and
// their byte count in spbsize.
void flush_sound_frame();

extern uint8_t* frame_samples;
extern uint32_t spbsize;

void apply_sound_timings();
void apply_gs_timings();
// [AY] "STEREO.<name>" of config.stereo_index into config.stereo.
void read_stereo_preset();

// Per AY chip: output (A left, A right, B left, B right, C left, C right) by
// volume level 0-31.
extern uint32_t ay_volume_table[2][6][32];
