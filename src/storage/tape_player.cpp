// The tape player: edges are taken lazily, whenever someone asks for the
// level, always in increasing time.
#include "storage/tape_player.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "screen/status.h"
#include "sound/sound_sources.h"
#include "storage/tape_image.h"

int64_t tape_led_base_t = TAPE_LED_RESTART;
TapePlayer &tape_player = comp.tape;

namespace {

void show_status(const char *text) {
  std::snprintf(status_text, STATUS_TEXT_SIZE, "%s", text);
  status_frames = 40;
}

uint64_t now() { return comp.frame_start_t + cpu.t; }

// The top two address bits pick one of four 16K windows: 0x8005 is offset 5 in window 2.
uint8_t read_window(uint16_t a) { return bank_read[a >> 14][a & 0x3FFF]; }

}  // namespace

bool tape_stream_loaded() { return !tape_image.stream.empty(); }

// Starts at the block in block_index, or at the start of the stream if the index is out of range.
// The first edge is due at once, so the next later sample flips the level and takes the first
// pulse.
void play_tape() {
  if (tape_image.stream.empty()) return;
  TapePlayer &tp = comp.tape;
  const uint8_t *base = tape_image.stream.data();
  uint32_t offset = 0;
  if (tp.block_index < tape_image.blocks.size()) offset = tape_image.blocks[tp.block_index].stream_offset;
  tp.play_ptr = base + offset;
  tp.end_ptr = base + tape_image.stream.size();
  tp.next_edge = now();
  tp.level = 0xFFFFFFFFu;
  tape_led_base_t = TAPE_LED_RESTART;
  show_status("tape started");
}

// Picks the last block that starts at or before the play position. Of several entries with the
// same offset the last wins, and without a play position the index stays as it is.
void find_tape_block() {
  TapePlayer &tp = comp.tape;
  if (tp.play_ptr) {
    const size_t pos = size_t(tp.play_ptr - tape_image.stream.data());
    for (size_t i = 0; i < tape_image.blocks.size(); ++i)
      if (tape_image.blocks[i].stream_offset <= pos) tp.block_index = uint32_t(i);
  }
  tape_led_base_t = TAPE_LED_RESTART;
}

void stop_tape() {
  TapePlayer &tp = comp.tape;
  // Has to come before play_ptr is cleared, since it derives the block from it. After a stop
  // marker the pointer is already past the marker, so the next play goes on with what follows.
  find_tape_block();
  const char *message = "tape stopped";
  if (tp.play_ptr && tp.play_ptr == tp.end_ptr) {
    tp.block_index = 0;
    message = "end of tape";
  }
  tp.play_ptr = nullptr;
  tp.next_edge = TAPE_NO_EDGE;
  tp.level = 0xFFFFFFFFu;
  show_status(message);
}

namespace {

// The next pulse of the stream into `d`; at the end of the stream or at a
// stop marker the tape is stopped instead and there is none.
bool next_pulse(TapePlayer &tp, uint32_t &d) {
  if (tp.play_ptr >= tp.end_ptr) {
    tp.play_ptr = tp.end_ptr;  // so that stopping says "end of tape"
    stop_tape();
    return false;
  }
  // The pointer moves before the marker test, so a stop marker is consumed and does not stop the
  // tape again on restart.
  d = tape_image.pulses[*tp.play_ptr++];
  if (d == TAPE_STOP_MARKER) {
    stop_tape();
    return false;
  }
  return true;
}

}  // namespace

// Catches up on all edges that are due before now, and may stop the tape on the way. Each pass
// reports the edge with the level that ends there, flips it and sets the time of the next edge.
uint32_t sample_tape_level() {
  TapePlayer &tp = comp.tape;
  const uint64_t t_now = now();
  while (tp.next_edge < t_now) {
    // The sound renderer applies [SOUND] MicInVol and the sound-off test.
    const int64_t t = int64_t(tp.next_edge - comp.frame_start_t) - int64_t(temp.sound_frame_t);
    if (t >= 0) tape_sound_edge(uint32_t(t), tp.level);
    tp.level = ~tp.level;
    uint32_t d;
    // stop_tape() has then already set the idle level and cleared the next edge, so adding a
    // duration here would spoil both states.
    if (!next_pulse(tp, d)) break;
    tp.next_edge += d;
  }
  return tp.level;
}

void reset_tape_player() {
  comp.tape.play_ptr = nullptr;
  comp.tape.block_index = 0;
  comp.tape.next_edge = TAPE_NO_EDGE;
  comp.tape.level = 0xFFFFFFFFu;
}

// The pointers into the stream are stale after the clear, so the reset must follow directly.
void free_tape() {
  tape_image.clear();
  reset_tape_player();
}

namespace {

// The trap leaves the guest at one of these two addresses: failed when a byte cannot be read in
// full, loaded after the checksum byte.
constexpr uint32_t TRAP_FAILED = 0x05E2;
constexpr uint32_t TRAP_LOADED = 0x05DF;

// One byte from the pulse stream, two codes a bit; false at the end of the
// stream or a stop marker (the tape is then stopped).
bool trap_read_byte(uint8_t &out) {
  TapePlayer &tp = comp.tape;
  unsigned value = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (tp.play_ptr >= tp.end_ptr) {
      tp.play_ptr = tp.end_ptr;
      return false;
    }
    const uint32_t d = tape_image.pulses[*tp.play_ptr];
    if (d == TAPE_STOP_MARKER) {
      ++tp.play_ptr;
      return false;
    }
    // Only the first pulse of each pair decides the bit. With the standard durations, 855 gives 0
    // and 1710 gives 1; other timings are split at the same 1240.
    value = value << 1 | (d > 1240 ? 1 : 0);
    // A single code left at the end is stepped over alone, so the pointer never passes end_ptr.
    tp.play_ptr += tp.end_ptr - tp.play_ptr >= 2 ? 2 : 1;
  }
  out = uint8_t(value);
  return true;
}

}  // namespace

// Loads a block by reading codes directly instead of waiting for edges: play_ptr moves on, while
// next_edge is left alone. If the tape ends before a sync pulse, the guest's registers stay
// untouched.
void tape_load_trap() {
  TapePlayer &tp = comp.tape;
  if (!tp.play_ptr) return;
  for (;;) {
    uint32_t d;
    if (!next_pulse(tp, d)) return;
    // The standard sync pulse of 667 passes, while pilot (2168), data (855 and 1710) and pauses
    // are skipped. Starting inside a data block therefore finds the next block.
    if (d <= 770) break;  // the first sync pulse
  }
  if (tp.play_ptr < tp.end_ptr) ++tp.play_ptr;  // the second sync pulse

  uint8_t byte = 0;
  if (!trap_read_byte(byte)) {  // the flag byte, dropped
    stop_tape();
    cpu.pc.w = TRAP_FAILED;
    return;
  }
  do {
    if (!trap_read_byte(byte)) {
      stop_tape();
      cpu.pc.w = TRAP_FAILED;
      return;
    }
    cpu.hl.l = byte;
    // Bytes are stored as they arrive, so a load that fails halfway leaves the earlier ones in
    // memory and the registers advanced.
    main_debug_write(cpu.ix.w, byte);
    cpu.ix.w = uint16_t(cpu.ix.w + 1);
    cpu.de.w = uint16_t(cpu.de.w - 1);
  } while (cpu.de.w);
  if (!trap_read_byte(byte)) {  // the checksum, not checked
    stop_tape();
    cpu.pc.w = TRAP_FAILED;
    return;
  }
  cpu.hl.l = byte;
  cpu.af.l |= Z80_CF;
  cpu.pc.w = TRAP_LOADED;
  cpu.bc.w = 0xB001;
  cpu.hl.h = 0;
}

namespace {

enum class LoopKind { DecA, Djnz, DecAJp, CountUp, CountDown };

// `t_states` is the cost of one pass, and `mask` picks the bit that is compared for an edge. Each
// pattern must end with E, or matches() would run past the array.
struct BusyLoop {
  int bytes[16];  // -1 = any byte, -2 = end of pattern
  LoopKind kind;
  uint8_t mask;
  uint8_t t_states;
};

constexpr int X = -1, E = -2;
const BusyLoop busy_loops[] = {
    {{0x3D, 0x20, 0xFD, 0xA7, E}, LoopKind::DecA, 0, 16},
    {{0x10, 0xFE, E}, LoopKind::Djnz, 0, 13},
    {{0x3D, 0xC2, X, X, E}, LoopKind::DecAJp, 0, 14},
    {{0x04, 0xC8, 0x3E, X, 0xDB, 0xFE, 0x1F, 0xD0, 0xA9, 0xE6, 0x20, 0x28, 0xF3, E}, LoopKind::CountUp, 0x20, 59},
    {{0x04, 0xC8, 0x3E, X, 0xDB, 0xFE, 0xCB, 0x1F, 0xA9, 0xE6, 0x20, 0x28, 0xF3, E}, LoopKind::CountUp, 0x20, 58},
    {{0x04, 0xC8, 0x3E, X, 0xDB, 0xFE, 0x1F, 0x00, 0xA9, 0xE6, 0x20, 0x28, 0xF3, E}, LoopKind::CountUp, 0x20, 58},
    {{0x04, 0xC8, 0x3E, X, 0xDB, 0xFE, 0xA9, 0xE6, 0x40, 0xD8, 0x00, 0x28, 0xF3, E}, LoopKind::CountUp, 0x40, 59},
    {{0x04, 0xC8, 0x3E, X, 0xDB, 0xFE, 0x1F, 0xA9, 0xE6, 0x20, 0x28, 0xF4, E}, LoopKind::CountUp, 0x20, 54},
    {{0x04, 0x20, 0x03, X, X, X, 0xDB, X, 0x1F, 0xC8, 0xA9, 0xE6, 0x20, 0x28, 0xF1, E}, LoopKind::CountUp, 0x20, 59},
    {{0x3E, X, 0xDB, 0xFE, 0xA9, 0xE6, 0x40, 0x20, X, 0x05, 0x20, 0xF4, E}, LoopKind::CountDown, 0x40, 52},
};

bool matches(const BusyLoop &loop, uint16_t pc) {
  for (int i = 0; loop.bytes[i] != E; ++i)
    if (loop.bytes[i] != X && read_window(uint16_t(pc + i)) != loop.bytes[i]) return false;
  // The two address bytes are wildcards in the pattern, so the jump is checked here: only one back
  // to pc itself is a loop.
  if (loop.kind == LoopKind::DecAJp) return (read_window(uint16_t(pc + 2)) | read_window(uint16_t(pc + 3)) << 8) == pc;
  return true;
}

}  // namespace

// Called with pc at the start of a loop; at most one pattern is applied, and pc is not moved.
void skip_busy_loops() {
  const uint16_t pc = cpu.pc.w;
  for (const BusyLoop &loop : busy_loops) {
    if (!matches(loop, pc)) continue;
    switch (loop.kind) {
      case LoopKind::DecA:
      case LoopKind::DecAJp:
        // All passes but the last are charged at once, and the guest runs that one itself. A
        // counter of 5 adds 4 * 16 = 64 for DecA; a counter of 0 stands for 256 passes, so the
        // byte wraps to 255.
        cpu.t += uint32_t(uint8_t(cpu.af.h - 1)) * loop.t_states;
        cpu.af.h = 1;
        break;
      case LoopKind::Djnz:
        cpu.t += uint32_t(uint8_t(cpu.bc.h - 1)) * loop.t_states;
        cpu.bc.h = 1;
        break;
      case LoopKind::CountUp:
      case LoopKind::CountDown: {
        const bool up = loop.kind == LoopKind::CountUp;
        // Stops one step short of the counter's wrap to 0, so that the guest's own code detects
        // the timeout.
        const uint8_t end = up ? 0xFF : 0x01;
        while (cpu.bc.h != end) {
          sample_tape_level();
          // An edge ends the skipping before the counter moves, so the guest's own read sees it
          // with the right count.
          if ((comp.tape.level ^ cpu.bc.l) & loop.mask) break;
          cpu.bc.h = uint8_t(cpu.bc.h + (up ? 1 : -1));
          cpu.t += loop.t_states;
        }
        break;
      }
    }
    return;
  }
}
