// Host sound devices through SDL, in the two shapes the output drivers
// expect:
// - a looping ring that the program owns and a callback device plays from,
//   with play and write cursors, start, stop and position (the shape of a
//   DirectSound secondary buffer);
// - a queue device that takes whole blocks and reports how many bytes it
//   has consumed, from which finished blocks are known (the shape of
//   waveOut without a callback).
// Both play 16-bit little-endian stereo PCM at the given rate.
#pragma once

#include <cstdint>

// Opens the default output with a ring of ring_bytes (a multiple of 4),
// silent and stopped at position 0. On failure returns false and `error`
// names the failing call's reason.
bool audio_ring_open(uint32_t rate, uint32_t ring_bytes, const char **error);
void audio_ring_close();
bool audio_ring_is_open();
void audio_ring_play();  // starts (or keeps) looping from the play cursor
void audio_ring_stop();  // stops where it is; the device then plays silence
void audio_ring_set_position(uint32_t play);
// Copies bytes into the ring at offset, wrapping at its end.
void audio_ring_write(uint32_t offset, const void *data, uint32_t bytes);
void audio_ring_clear();
// Bytes the device has taken from the ring since it was opened (cursor
// moves only).
uint64_t audio_ring_consumed();
// play: the next byte the device will take; write: the first byte that is
// safe to write (play plus 10 ms); and the consumed count below,
// all read at one moment.
void audio_ring_state(uint32_t *play, uint32_t *write, uint64_t *consumed);
// Sleeps until the consumed count reaches `target` or `timeout_ms` has
// passed; true when it was reached. The device's callback ends the sleep, so
// the waiter wakes once, when the count is there, instead of polling.
bool audio_ring_wait_consumed(uint64_t target, uint32_t timeout_ms);

bool audio_queue_open(uint32_t rate, const char **error);
void audio_queue_close();
bool audio_queue_is_open();
// Appends a block; false (with `error`) when the device refuses it.
bool audio_queue_write(const void *data, uint32_t bytes, const char **error);
// Bytes queued since opening that the device has already taken.
uint64_t audio_queue_consumed();

// A second sound that the devices add to what they play: the ring's
// callback adds it also while the ring is stopped, the queue adds it to
// every block it takes. `source` fills up to `frames` 16-bit stereo frames
// and returns how many it gave; it runs on the device's thread. Null: none.
using AudioExtraSource = uint32_t (*)(int16_t *stereo, uint32_t frames);
void audio_set_extra_source(AudioExtraSource source);

// A square tone of `frequency` Hz for `ms` milliseconds through the open
// device: the ring adds it to what it plays (also while stopped), the queue
// gets it as a block behind what it holds. False when no device is open.
bool audio_tone(uint32_t frequency, uint32_t ms);

// Holds (or releases) the open devices as a stalled sound server would:
// they stop taking samples. For tests of the drivers' stall handling.
void audio_hold_devices(bool hold);

// The SDL audio driver in use ("pulseaudio", "alsa", "disk", "dummy"...), or "".
const char *audio_driver_name();
