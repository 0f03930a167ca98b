// The monitor's memory panel: 12 lines of one of five byte spaces (the
// shown CPU's memory, the raw bytes of a disk track, the data of that
// track's sectors one after another, the CMOS and the NVRAM) as hex or
// dump lines, edited by typed digits or characters; its "mem." actions, the
// code and text searches, and the two actions that switch its line layout
// and its byte space from every panel. Edits of a track mark the drive
// changed, and in the sector view keep the sector's data CRC good.
#pragma once

#include <cstdint>

#include "debugger/monitor.h"
#include "machine/z80_cpu.h"
#include "storage/wd93trk.h"

enum : uint8_t { MV_MEMORY = 0, MV_DISK_RAW = 1, MV_DISK_SECTORS = 2, MV_CMOS = 3, MV_NVRAM = 4 };

inline constexpr unsigned MEM_PANEL_X = 34, MEM_PANEL_Y = 15, MEM_PANEL_LINES = 12, MEM_LINE_CELLS = 37;

extern uint8_t mem_view;
// Bytes of the view; 0 while a disk view has no track (or no sectors).
extern uint32_t mem_size;
extern uint8_t mem_text;         // typing characters instead of hex digits
extern uint8_t mem_dump;         // 32-character dump lines
extern uint32_t mem_line_bytes;  // 8, or 32 with mem_dump
// "mon.switchdump" keeps its own place in its cycle of the five views.
extern uint32_t view_cycle;
// The track the disk views show: drive 0-3 (A-D), cylinder x 2 + side.
extern uint32_t disk_drive;
extern uint32_t disk_track;
extern TrackView disk_view;
// The last code and mask of "mem.findcode" (first byte first) and the last
// text of "mem.findtext".
extern uint8_t find_pattern[4];
extern uint8_t find_mask[4];
extern char find_string[9];

void draw_memory_panel();
// The byte at an offset of the view, null when it has none.
uint8_t *mem_byte_ptr(int64_t offset);
int32_t wrap_mem_address(int64_t offset);
// Writes through the view; nothing when the byte is already the value.
void write_mem_byte(int64_t offset, uint8_t value);
void advance_mem_cursor();
// The searches with their prompts, forward from `from` (never at it); the
// offset found or -1.
int32_t find_code(int32_t from);
int32_t find_text(int32_t from);

// A key no memory action took: a typed character or hex digit written at
// the cursor. True when the panel took it.
bool memory_panel_takes_key();
// A click on a cell of the panel's lines (line 0-11 and more below them).
void click_memory_panel(unsigned column, unsigned line);

// The first offset after `from` (wrapping in a view of `size` bytes, `from`
// itself never tested) whose `n` bytes match pattern under mask, or -1.
// `byte_at(offset)` gives a byte or null; offsets are passed wrapped.
template <class ByteAt>
int64_t find_masked(ByteAt byte_at, uint32_t size, uint32_t from, const uint8_t *pattern, const uint8_t *mask,
                    unsigned n) {
  for (uint32_t i = 1; i < size; ++i) {
    const uint32_t at = uint32_t((uint64_t(from) + i) % size);
    unsigned k = 0;
    for (; k < n; ++k) {
      const uint8_t *b = byte_at(uint32_t((uint64_t(at) + k) % size));
      if (!b || (*b & mask[k]) != (pattern[k] & mask[k])) break;
    }
    if (k == n) return at;
  }
  return -1;
}
// The value of a hex text as "%x" reads it: leading blanks skipped, digits
// up to the first other character; false when no digit came.
bool read_hex_text(const char *text, uint32_t &value);

// The "mem." actions and the two shared ones.
void mem_left();
void mem_right();
void mem_up();
void mem_down();
void mem_page_up();
void mem_page_down();
void mem_switch_text();
void mem_line_start();
void mem_line_end();
void mem_find_text();
void mem_find_code();
void mem_goto();
void mem_show_memory();
void mem_show_raw_track();
void mem_show_sectors();
void mem_disk_goto();
void monitor_toggle_dump();
void monitor_switch_dump();
// "mem.pc" ... "mem.iy": the cursor to a register of the shown CPU.
void mem_cursor_to(uint32_t value);
template <Z80Reg Z80Cpu::*Reg>
void mem_to_register() {
  mem_cursor_to((shown_cpu().*Reg).w);
}
