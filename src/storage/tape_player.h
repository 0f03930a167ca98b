// The tape player (the `comp` field `tape`): the tape input level of port
// FE caught up to now, the auto-start check's entry points, the ROM load
// trap that decodes a standard block straight into memory, and the skipper
// of the loaders' busy loops while sound is off.
#pragma once

#include <cstdint>

struct TapePlayer {
  uint64_t next_edge = 0x7FFFFFFFFFFFFFFFull;  // time of the next level change
  const uint8_t *play_ptr = nullptr;           // next code; null while stopped
  const uint8_t *end_ptr = nullptr;
  uint32_t block_index = 0;      // where the next start begins
  uint32_t level = 0xFFFFFFFFu;  // 0 or all ones
};

inline constexpr uint64_t TAPE_NO_EDGE = 0x7FFFFFFFFFFFFFFFull;

// The time the LOAD indicator reckons the current block from; starting and
// stopping the tape set it to TAPE_LED_RESTART so that it reckons afresh.
inline constexpr int64_t TAPE_LED_RESTART = -2100000000;
extern int64_t tape_led_base_t;

// comp.tape, reachable here without the machine state's header (which
// includes this one).
extern TapePlayer &tape_player;

// Asked before every instruction by the CPU loop, so both stay inline; pass
// comp.tape where the machine state is at hand.
inline bool tape_playing_now(const TapePlayer &tp) { return tp.play_ptr != nullptr; }
inline bool tape_is_playing() { return tape_playing_now(tape_player); }
// A pulse stream is loaded (the tape can be started).
bool tape_stream_loaded();
void play_tape();
void stop_tape();
// Takes every edge strictly before now and returns the level.
uint32_t sample_tape_level();
void reset_tape_player();
// Sets block_index to the last block starting at or before the play position.
void find_tape_block();
// Forgets the tape image and rewinds the player.
void free_tape();
// At PC 0x056B with traps on: loads one standard block from the pulses.
void tape_load_trap();
// With sound off: jumps over recognised delay and edge-waiting loops.
void skip_busy_loops();
