// The per-frame sound flow: every renderer's frame start, the frame end of
// every source in a fixed order, and the mixer that takes from mix_ring the
// samples all active sources have finished (optionally removing the DC
// offset) into frame_samples. Also the timing set-up that every reset,
// pause, dialog and settings change repeats.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

// Starts the frame of every active renderer at the CPU time of the frame start.
void sound_frame_start();
// Ends the frame of every renderer; the samples land in frame_samples and
// their byte count in spbsize. With sound off only the tape and General
// Sound advance and the previous frame's samples stay.
void flush_sound_frame();

// The frame's packed 16-bit stereo samples (left in the low half), as bytes
// in PCM order for the outputs and the recorder, and as words.
extern uint32_t frame_sample_words[MIX_RING_SIZE];
extern uint8_t* frame_samples;
extern uint32_t spbsize;

// The CPU clock the sound runs by: [ULA] int x config.frame.
uint32_t sound_cpu_clock();
// Restarts every renderer, the chips' clocks, the mixer and the ring.
void apply_sound_timings();
// The end of the modal-dialog pattern: a fresh write-ahead guard for the
// output and apply_sound_timings.
void restart_sound();
void apply_gs_timings();
// [AY] "STEREO.<name>" of config.stereo_index into config.stereo.
void read_stereo_preset();

// The chips the [AY] Scheme uses: 0, 1 or 2.
unsigned active_ay_chips();

// Per AY chip: output (A left, A right, B left, B right, C left, C right) by
// volume level 0-31 (defined with the chips, ay_chip.h).
extern uint32_t ay_volume_table[2][6][32];
