// Tape player entry points; images and playing arrive with the tape issue.
#include "storage/tape_player.h"

#include "machine/machine_state.h"

bool tape_is_playing() { return comp.tape.play_ptr != nullptr; }
bool tape_stream_loaded() { return false; }
void play_tape() {}
void stop_tape() {}
uint32_t sample_tape_level() { return comp.tape.level; }
void reset_tape_player() {
  comp.tape.play_ptr = nullptr;
  comp.tape.block_index = 0;
  comp.tape.next_edge = 0x7FFFFFFFFFFFFFFFull;
  comp.tape.level = 0xFFFFFFFFu;
}
void free_tape() { reset_tape_player(); }
void tape_load_trap() {}
void skip_busy_loops() {}
