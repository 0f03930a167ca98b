// Tape player entry points; images and playing arrive with the tape issue.
#include "storage/tape_player.h"

TapePlayer tape;

bool tape_stream_loaded() { return false; }
void play_tape() {}
void stop_tape() {}
uint32_t sample_tape_level() { return tape.level; }
void reset_tape_player() {
  tape.play_ptr = nullptr;
  tape.block_index = 0;
  tape.next_edge = 0x7FFFFFFFFFFFFFFFull;
  tape.level = 0xFFFFFFFFu;
}
