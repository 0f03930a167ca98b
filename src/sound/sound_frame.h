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
void read_stereo_preset();
// Re-reads the selected volume preset and rebuilds both AY chips' volume tables.
void ay_build_volume_tables();
