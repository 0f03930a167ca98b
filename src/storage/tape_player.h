// The tape player (the `comp` field `tape`): the tape input level of port
// FE and its catch-up to now, the auto-start, the ROM load trap and the
// busy-loop skipper. Tape images and their pulse streams are not built yet,
// so no tape is ever loaded, nothing plays and the level stays all ones.
#pragma once

#include <cstdint>

struct TapePlayer {
  uint64_t next_edge = 0x7FFFFFFFFFFFFFFFull;  // time of the next level change
  const uint8_t *play_ptr = nullptr;           // null while stopped
  const uint8_t *end_ptr = nullptr;
  uint32_t block_index = 0;
  uint32_t level = 0xFFFFFFFFu;                // 0 or all ones
};

bool tape_is_playing();
// A pulse stream is loaded (the tape can be started).
bool tape_stream_loaded();
void play_tape();
void stop_tape();
// Takes every edge strictly before now and returns the level.
uint32_t sample_tape_level();
void reset_tape_player();
void free_tape();
void tape_load_trap();
void skip_busy_loops();
