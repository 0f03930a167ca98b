// The sound output drivers. After every emulated frame the host loop calls
// config.sound_output, one of ds_output_frame (the host sound device through
// a looping ring, [SOUND] SoundDrv "ds"), wave_output_frame (a queue of
// whole-frame blocks, "wave"), null_output_frame (anything else) or
// clock_output_frame (after the device of "ds" or "wave" failed to open).
// The first two block until the output has room: that wait is what paces
// the emulation at the machine's frame rate; the clock's output is silent
// and waits for the host clock instead. The first three are declared with
// the settings (config/settings.h).
#pragma once

#include <cstdint>

// The write-ahead guard of the ring driver in bytes: 2000 after start-up,
// every pause and every window drag; raised to the largest gap between its
// play and write cursors ever seen.
constexpr int32_t DS_GUARD_START = 2000;
extern int32_t ds_guard;

// The ring: 2 seconds of 16-bit stereo at 44.1 kHz.
constexpr uint32_t DS_BUFFER_SIZE = 352800;

// Byte offset in the ring of the next frame's sound.
extern uint32_t ds_offset;

// Opens the device of the routine in config.sound_output (from init_host);
// a failure prints the reason and leaves clock_output_frame there.
void init_sound_output();
// No sound: waits until the frame's time at [ULA] int frames a second has
// passed on the host clock (at once with a rate of 0).
void clock_output_frame();
// Closes whatever init_sound_output opened (from release_host).
void release_sound_output();
// Stops and silences the ring device; the clock's pacing starts its count
// afresh with the next frame.
void stop_sound();

// The dialogs' beep: a 300 Hz tone of 100 ms through the open sound device;
// silent when none is open. beeps_played counts the calls.
void play_beep();
extern uint32_t beeps_played;

// The waveOut-like ring of blocks: [SOUND] SoundBuffer blocks, at most
// SoundBuffer - 1 queued. A ring of one block would always be full, so 1
// counts as 2.
uint32_t wave_ring_blocks();

// What the pacing measurements read: bytes the open device has taken.
uint64_t sound_output_consumed();
