// The memory panel, its editing and its searches.
#include "debugger/memory_panel.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/info_panels.h"
#include "host/console.h"
#include "host/host_input.h"
#include "host/main_window.h"
#include "screen/ray.h"
#include "sound/gs.h"
#include "storage/disk_images.h"
#include "storage/wd1793.h"

// Shows twelve lines of the byte space that mem_view selects, and moves, edits and searches in it.
// Drawing, typing and searching all reach their bytes through mem_byte_ptr, which for a disk view
// first makes disk_view match the chosen drive and track. The cursor and the top offset belong to
// the shown CPU and may lie outside the view after a move; draw_memory_panel wraps them and brings
// the top back to the cursor. A lookup in the sector view leaves its sector in sector_index,
// sector_number and sector_start, which the header, the CRC update and the sector prompt read
// right afterwards.
uint8_t mem_view = MV_MEMORY;
uint32_t mem_size = 0x10000;
uint8_t mem_text;
uint8_t mem_dump;
uint32_t mem_line_bytes = 8;
uint32_t view_cycle;
uint32_t disk_drive;
uint32_t disk_track;
TrackView disk_view;
uint8_t find_pattern[4] = {0xF3, 0, 0, 0};
// A zero mask byte matches anything, so the initial pattern and mask find a single F3 whatever
// follows it.
uint8_t find_mask[4] = {0xFF, 0, 0, 0};
char find_string[9];

namespace {

constexpr uint8_t PROMPT_ATTR = 0x50, PROMPT_TITLE_ATTR = 0xD0, NOT_FOUND_ATTR = 0x52;

// The sector of the sector view that the last byte looked up lies in: its
// place in the track's list, its number and where its data starts in the
// view (the header shows them, also after the track went away).
uint32_t sector_index, sector_number, sector_start;

bool is_disk_view() { return mem_view == MV_DISK_RAW || mem_view == MV_DISK_SECTORS; }

FloppyDrive &shown_drive() { return fdc.drives[disk_drive & 3]; }

// The track data select_track would point a view at, or null.
const uint8_t *track_now(const FloppyDrive &d, unsigned cyl, unsigned side) {
  // The tests run from the drive to the track, so the arrays are indexed with a cylinder and side
  // inside their bounds. The track prompt accepts any two hex digits, and this is where a number
  // past the disk's end turns into "no track".
  if (!d.track_memory || cyl >= d.cylinders || cyl >= MAX_CYLS || side >= 2 || !d.track_len[cyl][side]) return nullptr;
  return d.track_data[cyl][side];
}

// A sector without data counts as zero bytes. mem_byte_ptr and mem_disk_goto add up lengths by the
// same rule; if one of them differed, offsets would land in the wrong sector.
uint32_t sector_data_total() {
  uint32_t n = 0;
  for (uint32_t i = 0; i < disk_view.count; ++i) n += disk_view.sectors[i].data ? disk_view.sectors[i].data_len : 0;
  return n;
}

// Points disk_view at the shown track: afresh with `reread` (the drawing,
// so that what the controller wrote shows), else only when the drive's
// disk or track is no longer the one the view holds.
void select_disk_track(bool reread) {
  FloppyDrive &d = shown_drive();
  // The low bit is the side: track 15 hex (21) is cylinder 10, side 1.
  const unsigned cyl = disk_track >> 1, side = disk_track & 1;
  const uint32_t parse = mem_view == MV_DISK_SECTORS;
  const uint8_t *now = track_now(d, cyl, side);
  // Compares everything the view was built from, including the data pointer and length, so a
  // changed disk is noticed even when drive and track numbers stayed the same. This keeps the call
  // cheap enough to be made for each byte looked up.
  const bool stale = disk_view.drive != &d || disk_view.cyl != cyl || disk_view.side != side ||
                     disk_view.parsed != parse || disk_view.data != now ||
                     (now && disk_view.length != d.track_len[cyl][side]);
  if (reread || stale) {
    invalidate_view(disk_view);
    select_track(disk_view, &d, cyl, side, int(parse));
  }
}

// mem_size for the view as it is now.
void update_mem_size(bool reread = false) {
  switch (mem_view) {
    case MV_CMOS: mem_size = 256; return;
    case MV_NVRAM: mem_size = 2048; return;
    case MV_DISK_RAW:
    case MV_DISK_SECTORS:
      select_disk_track(reread);
      // A missing track gives size 0, which callers test before they move, write or divide by the
      // size.
      if (!disk_view.data) mem_size = 0;
      else mem_size = mem_view == MV_DISK_RAW ? disk_view.length : sector_data_total();
      return;
    default: mem_size = 0x10000; return;
  }
}

uint32_t line_length() { return mem_dump ? 32 : 8; }

// Wraps the cursor and top into the view.
void wrap_cursor(Z80Cpu &s) {
  s.mem_cursor = wrap_mem_address(s.mem_cursor);
  s.mem_top = wrap_mem_address(s.mem_top);
}

// Distance from a to b forward in the view.
uint32_t view_distance(int64_t a, int64_t b) {
  if (!mem_size) return 0;
  const int64_t n = mem_size;
  return uint32_t(((b - a) % n + n) % n);
}

// One line of the panel: hex (address, 8 bytes, their characters) or dump
// (address, 32 characters). A zero byte shows as '.'.
void format_mem_line(int64_t start, uint32_t length, char *out) {
  static const char hex[] = "0123456789ABCDEF";
  std::snprintf(out, 6, "%04X ", unsigned(wrap_mem_address(start)));
  for (uint32_t k = 0; k < length; ++k) {
    const uint8_t *p = mem_byte_ptr(start + k);
    const uint8_t b = p ? *p : 0;
    // Only the zero byte is replaced, because a zero would end the string that print_at gets.
    const char shown = b ? char(b) : '.';
    if (length == 32) {
      out[5 + k] = shown;
      continue;
    }
    // Eight bytes take three cells each from cell 5, up to cell 28, and their characters fill 29
    // to 36. A dump line fills 5 to 36 instead, so both layouts end at MEM_LINE_CELLS.
    // draw_mem_lines and click_memory_panel count with the same cells.
    out[5 + 3 * k] = hex[b >> 4];
    out[6 + 3 * k] = hex[b & 15];
    out[7 + 3 * k] = ' ';
    out[29 + k] = shown;
  }
  out[MEM_LINE_CELLS] = 0;
}

// Draws the 12 lines; the column of the cursor's cell, or -1 (with `line`
// unset) when the cursor is on none of them.
int draw_mem_lines(const Z80Cpu &s, uint8_t attribute, unsigned &cursor_line) {
  const uint32_t length = line_length();
  int cursor_column = -1;
  char text[MEM_LINE_CELLS + 8];
  for (unsigned n = 0; n < MEM_PANEL_LINES; ++n) {
    const int64_t start = wrap_mem_address(int64_t(s.mem_top) + int64_t(n) * length);
    format_mem_line(start, length, text);
    print_at(MEM_PANEL_X, MEM_PANEL_Y + n, text, attribute);
    const uint32_t k = view_distance(start, s.mem_cursor);
    // A small view repeats within the panel: 256 bytes of CMOS in 32-byte lines fill 8 lines, and
    // the last 4 show its start again. The first line that holds the cursor wins, so one cell is
    // marked.
    if (cursor_column >= 0 || k >= length) continue;
    cursor_line = n;
    if (length == 32) cursor_column = int(MEM_PANEL_X + 5 + k);
    else if (mem_text) cursor_column = int(MEM_PANEL_X + 29 + k);
    else cursor_column = int(MEM_PANEL_X + 5 + 3 * k + (s.mem_low_nibble ? 1 : 0));
  }
  return cursor_column;
}

void draw_track_not_found(uint8_t attribute) {
  char blank[MEM_LINE_CELLS + 1];
  std::memset(blank, ' ', MEM_LINE_CELLS);
  blank[MEM_LINE_CELLS] = 0;
  for (unsigned n = 0; n < MEM_PANEL_LINES; ++n)
    print_at(MEM_PANEL_X, MEM_PANEL_Y + n, n == 6 ? "          track not found            " : blank, attribute);
}

void draw_header(const Z80Cpu &s) {
  char text[64];
  const char letter = char('A' + (disk_drive & 3));
  if (mem_view == MV_DISK_RAW) {
    // mem_disk_goto edits the fields of this text in place, at cells 5, 12 and 20 of the panel. A
    // change to the wording before a field must move its prompt too.
    std::snprintf(text, sizeof text, "disk %c, trk %02X, offs %04X", letter, unsigned(disk_track),
                  unsigned(s.mem_cursor));
  } else if (mem_view == MV_DISK_SECTORS) {
    // Looked up again for the cursor; without a track the last one found.
    if (mem_size) mem_byte_ptr(s.mem_cursor);
    std::snprintf(text, sizeof text, "disk %c, trk %02X, sec %02X[%02X], offs %04X", letter, unsigned(disk_track),
                  unsigned(sector_index), unsigned(sector_number), unsigned(s.mem_cursor - sector_start) & 0xFFFF);
  } else {
    const char *name = mem_view == MV_CMOS ? "cmos" : mem_view == MV_NVRAM ? "nvram" : "memory";
    std::snprintf(text, sizeof text, "%s: %04X gsdma: %06X", name, unsigned(s.mem_cursor), unsigned(gs.gsdma));
  }
  print_at(MEM_PANEL_X, MEM_PANEL_Y - 1, text, 0x59);
}

// The cursor one line further, scrolling the panel when it left the lines.
void scroll_when_needed(Z80Cpu &s) {
  if (mem_size && view_distance(s.mem_top, s.mem_cursor) / mem_line_bytes >= MEM_PANEL_LINES)
    s.mem_top += int32_t(mem_line_bytes);
}

// The moves do nothing while the view has no bytes.
bool can_move() {
  update_mem_size();
  return mem_size != 0;
}

void show_not_found(bool clear_second_line) {
  print_at(11, 12, "  not found   ", NOT_FOUND_ATTR);
  // The code search has its mask on row 13, which must be blanked under the message; the text
  // search has nothing there.
  if (clear_second_line) print_at(11, 13, "             ", NOT_FOUND_ATTR);
  if (window_active) paint_debug_screen();
  wait_monitor_key();
}

uint32_t pattern_word(const uint8_t *bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Edits a 32-bit hex field prefilled with `bytes` (first byte in the top
// digits); false on Escape. The value read is shown back in the field.
bool edit_pattern_field(unsigned x, unsigned y, uint8_t *bytes) {
  std::snprintf(edit_buffer, sizeof edit_buffer, "%08X", unsigned(pattern_word(bytes)));
  if (!edit_line(x, y, 8, true)) return false;
  // Starts from the old bytes, so a field without a readable digit leaves them as they were.
  // Digits count from the right: a text of just CD gives the bytes 00 00 00 CD.
  uint32_t value = pattern_word(bytes);
  read_hex_text(edit_buffer, value);
  for (unsigned k = 0; k < 4; ++k) bytes[k] = uint8_t(value >> (24 - 8 * k));
  char text[12];
  std::snprintf(text, sizeof text, "%08X", unsigned(value));
  print_at(x, y, text, PROMPT_ATTR);
  return true;
}

int32_t search_view(int32_t from, const uint8_t *pattern, const uint8_t *mask, unsigned n) {
  // The size must be current before the start is wrapped and passed on. With no bytes in the view
  // find_masked has nothing to try and gives -1.
  update_mem_size();
  const int64_t at = find_masked([](uint32_t o) { return mem_byte_ptr(o); }, mem_size, uint32_t(wrap_mem_address(from)),
                                 pattern, mask, n);
  return int32_t(at);
}

// Asks for a hex value in a field of the header; false on Escape, `value`
// kept when nothing readable was typed.
bool prompt_header_field(unsigned x, unsigned digits, uint32_t &value) {
  std::snprintf(edit_buffer, sizeof edit_buffer, "%0*X", int(digits), unsigned(value));
  if (!edit_line(x, MEM_PANEL_Y - 1, digits, true)) return false;
  read_hex_text(edit_buffer, value);
  return true;
}

}  // namespace

bool read_hex_text(const char *text, uint32_t &value) {
  while (*text == ' ' || *text == '\t') ++text;
  uint32_t v = 0;
  bool any = false;
  for (;; ++text) {
    const char c = *text;
    unsigned digit;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else break;
    // Digits past the eighth push the first ones out at the top, so the last eight count.
    v = v << 4 | digit;
    any = true;
  }
  if (any) value = v;
  return any;
}

// The fixed views have power-of-two sizes, so a mask also wraps negative offsets: -1 becomes FFFF
// in memory. A disk view can have any length and needs the remainder, where -1 in 6250 bytes
// becomes 6249. It uses mem_size as it stands, so a caller working on a disk view must have
// updated it, and size 0 gives offset 0 instead of a division by zero.
int32_t wrap_mem_address(int64_t offset) {
  switch (mem_view) {
    case MV_MEMORY: return int32_t(offset & 0xFFFF);
    case MV_CMOS: return int32_t(offset & 0xFF);
    case MV_NVRAM: return int32_t(offset & 0x7FF);
    default: {
      if (!mem_size) return 0;
      const int64_t n = mem_size;
      return int32_t((offset % n + n) % n);
    }
  }
}

uint8_t *mem_byte_ptr(int64_t offset) {
  switch (mem_view) {
    case MV_MEMORY: return shown_cpu().get_mem_ptr(uint32_t(offset) & 0xFFFF);
    case MV_CMOS: return &cmos_ram[offset & 0xFF];
    case MV_NVRAM: return &nvram[offset & 0x7FF];
    default: break;
  }
  update_mem_size();
  if (!mem_size) return nullptr;
  const uint32_t o = uint32_t(wrap_mem_address(offset));
  if (mem_view == MV_DISK_RAW) return disk_view.data + o;
  // Walks the sectors in list order as if their data were joined. With 256-byte sectors, offset
  // 180 hex passes the first one and returns byte 80 hex of the second, leaving sector_index 1 and
  // sector_start 100 hex.
  uint32_t start = 0;
  for (uint32_t i = 0; i < disk_view.count; ++i) {
    SectorHeader &h = disk_view.sectors[i];
    const uint32_t length = h.data ? h.data_len : 0;
    if (o < start + length) {
      sector_index = i;
      sector_number = h.r;
      sector_start = start;
      return h.data + (o - start);
    }
    start += length;
  }
  // The wrapped offset is below the sum of the same lengths, so the loop finds its sector unless
  // the view and its size disagree.
  fatal_error("internal diskeditor error");
}

void write_mem_byte(int64_t offset, uint8_t value) {
  uint8_t *p = mem_byte_ptr(offset);
  // An unchanged byte returns before the drive is marked, so retyping the same value does not make
  // a disk count as modified.
  if (!p || *p == value) return;
  *p = value;
  if (!is_disk_view()) return;
  FloppyDrive &d = *disk_view.drive;
  if (mem_view == MV_DISK_RAW) {
    d.modified |= 2;
  } else {
    d.modified |= 1;
    // sector_index was set by the lookup at the top of this function, so no other lookup may come
    // between them. The raw view leaves CRC bytes alone, as they are part of what it edits.
    rewrite_data_crc(disk_view, disk_view.sectors[sector_index]);
  }
  // The controller's own view of the track has the old CRC results.
  invalidate_view(d.view);
}

void draw_memory_panel() {
  Z80Cpu &s = shown_cpu();
  // Dump lines have no hex digits to type into, so text mode is switched on here and stays on
  // after the dump is left.
  if (mem_dump) mem_text = 1;
  mem_line_bytes = line_length();
  const uint8_t attribute = debug_panel == PANEL_MEMORY ? 0x17 : 0x07;
  update_mem_size(true);
  if (!mem_size) {
    draw_track_not_found(attribute);
  } else {
    wrap_cursor(s);
    unsigned line = 0;
    int column = draw_mem_lines(s, attribute, line);
    // The cursor left the lines, by a step up or a jump for example. The top moves to the cursor's
    // offset rounded down to a whole line, which puts the cursor on the first line of the second
    // drawing.
    if (column < 0) {
      s.mem_top = s.mem_cursor - int32_t(uint32_t(s.mem_cursor) % mem_line_bytes);
      column = draw_mem_lines(s, attribute, line);
    }
    if (column >= 0 && debug_panel == PANEL_MEMORY) fill_attr(unsigned(column), MEM_PANEL_Y + line, 1, 0x30);
  }
  draw_header(s);
  add_frame(MEM_PANEL_X, MEM_PANEL_Y, MEM_LINE_CELLS, MEM_PANEL_LINES, 1);
}

// Steps by digit in hex mode: from the high digit it goes to the low digit of the byte before,
// from the low digit to the high one of the same byte. It needs no scrolling, since the drawing
// moves the top when the cursor passes above it.
void mem_left() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  if (mem_text) {
    --s.mem_cursor;
  } else if (!s.mem_low_nibble) {
    --s.mem_cursor;
    s.mem_low_nibble = 1;
  } else {
    s.mem_low_nibble = 0;
  }
}

void mem_right() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  if (mem_text) {
    ++s.mem_cursor;
  } else if (!s.mem_low_nibble) {
    s.mem_low_nibble = 1;
  } else {
    ++s.mem_cursor;
    s.mem_low_nibble = 0;
  }
  scroll_when_needed(s);
}

void advance_mem_cursor() { mem_right(); }

void mem_up() {
  if (can_move()) shown_cpu().mem_cursor -= int32_t(mem_line_bytes);
}

void mem_down() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  s.mem_cursor += int32_t(mem_line_bytes);
  scroll_when_needed(s);
}

void mem_page_up() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  s.mem_cursor -= int32_t(MEM_PANEL_LINES * mem_line_bytes);
  // The top moves by the same amount as the cursor, 96 bytes or 384 in dump lines, so the cursor
  // keeps its place on the panel.
  s.mem_top -= int32_t(MEM_PANEL_LINES * mem_line_bytes);
}

void mem_page_down() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  s.mem_cursor += int32_t(MEM_PANEL_LINES * mem_line_bytes);
  s.mem_top += int32_t(MEM_PANEL_LINES * mem_line_bytes);
}

void mem_switch_text() { mem_text ^= 1; }

// Lines start at the top line's offset, which need not be a multiple of
// their length.
void mem_line_start() {
  if (!can_move()) return;
  Z80Cpu &s = shown_cpu();
  const uint32_t into = view_distance(s.mem_top, s.mem_cursor);
  // With the top at 3 and the cursor at 0D, the distance is 10, 2 bytes into the second line, so
  // the cursor goes to 0B.
  s.mem_cursor = wrap_mem_address(int64_t(s.mem_top) + into - into % mem_line_bytes);
  s.mem_low_nibble = 0;
}

void mem_line_end() {
  if (!can_move()) return;
  mem_line_start();
  Z80Cpu &s = shown_cpu();
  s.mem_cursor = wrap_mem_address(int64_t(s.mem_cursor) + mem_line_bytes - 1);
  s.mem_low_nibble = 1;
}

void mem_cursor_to(uint32_t value) { shown_cpu().mem_cursor = int32_t(value); }

void mem_show_memory() { mem_view = MV_MEMORY; }
void mem_show_raw_track() { mem_view = MV_DISK_RAW; }
void mem_show_sectors() { mem_view = MV_DISK_SECTORS; }

void monitor_toggle_dump() {
  mem_dump ^= 1;
  // Set at once rather than at the next drawing, because the moves use it in between.
  mem_line_bytes = mem_dump ? 32 : 8;
}

void monitor_switch_dump() {
  // The cycle numbers are the MV_ values themselves, so a new view needs its value next in that
  // row and a larger divisor here.
  view_cycle = (view_cycle + 1) % 5;
  mem_view = uint8_t(view_cycle);
}

void mem_goto() {
  Z80Cpu &s = shown_cpu();
  std::snprintf(edit_buffer, sizeof edit_buffer, "%04X", unsigned(s.mem_top));
  if (!edit_line(MEM_PANEL_X, MEM_PANEL_Y, 4, true)) return;
  uint32_t v = 0;
  if (!read_hex_text(edit_buffer, v)) return;
  // The top is rounded down to a whole line and the cursor takes the exact address: 8005 gives top
  // 8000 and cursor 8005.
  s.mem_top = int32_t(v - v % mem_line_bytes);
  s.mem_cursor = int32_t(v);
}

int32_t find_code(int32_t from) {
  clear_box(10, 10, 16, 5, PROMPT_ATTR);
  print_at(10, 10, "   find data    ", PROMPT_TITLE_ATTR);
  char text[24];
  std::snprintf(text, sizeof text, "code: %08X", unsigned(pattern_word(find_pattern)));
  print_at(11, 12, text, PROMPT_ATTR);
  std::snprintf(text, sizeof text, "mask: %08X", unsigned(pattern_word(find_mask)));
  print_at(11, 13, text, PROMPT_ATTR);
  // Escape in either field ends the search without a message. A pattern already confirmed is kept
  // when the mask is then cancelled.
  if (!edit_pattern_field(17, 12, find_pattern)) return -1;
  if (!edit_pattern_field(17, 13, find_mask)) return -1;
  const int32_t at = search_view(from, find_pattern, find_mask, 4);
  if (at < 0) show_not_found(true);
  return at;
}

int32_t find_text(int32_t from) {
  std::snprintf(edit_buffer, sizeof edit_buffer, "%s", find_string);
  clear_box(10, 10, 16, 4, PROMPT_ATTR);
  print_at(10, 10, "  find string   ", PROMPT_TITLE_ATTR);
  print_at(11, 12, "text:", PROMPT_ATTR);
  if (!edit_line(17, 12, 8, false)) return -1;
  // The field holds 8 characters.
  std::memcpy(find_string, edit_buffer, sizeof find_string - 1);
  find_string[sizeof find_string - 1] = 0;
  const unsigned n = unsigned(std::strlen(find_string));
  int32_t at;
  // An empty text would match at every offset, so it is taken as a step to the next byte, without
  // a search.
  if (!n) {
    update_mem_size();
    at = mem_size ? wrap_mem_address(int64_t(from) + 1) : -1;
  } else {
    static const uint8_t all[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    at = search_view(from, reinterpret_cast<const uint8_t *>(find_string), all, n);
  }
  if (at < 0) show_not_found(false);
  return at;
}

void mem_find_code() {
  Z80Cpu &s = shown_cpu();
  const int32_t at = find_code(s.mem_cursor);
  if (at >= 0) s.mem_cursor = at;
}

void mem_find_text() {
  Z80Cpu &s = shown_cpu();
  const int32_t at = find_text(s.mem_cursor);
  if (at >= 0) s.mem_cursor = at;
}

void mem_disk_goto() {
  if (!is_disk_view()) return;
  for (;;) {
    std::snprintf(edit_buffer, sizeof edit_buffer, "%c", char('A' + (disk_drive & 3)));
    if (!edit_line(MEM_PANEL_X + 5, MEM_PANEL_Y - 1, 1, true)) return;
    // Asks again until the letter is A to D; Escape leaves the loop with the drive unchanged.
    if (edit_buffer[0] >= 'A' && edit_buffer[0] <= 'D') break;
  }
  disk_drive = uint32_t(edit_buffer[0] - 'A');
  redraw_monitor();
  if (!prompt_header_field(MEM_PANEL_X + 12, 2, disk_track)) return;
  if (mem_view != MV_DISK_SECTORS) return;
  redraw_monitor();
  // A track without sectors has none to choose.
  if (!mem_size) return;
  Z80Cpu &s = shown_cpu();
  mem_byte_ptr(s.mem_cursor);
  uint32_t index = sector_index;
  do {
    if (!prompt_header_field(MEM_PANEL_X + 20, 2, index)) return;
  } while (index >= disk_view.count);
  uint32_t start = 0;
  for (uint32_t i = 0; i < index; ++i) start += disk_view.sectors[i].data ? disk_view.sectors[i].data_len : 0;
  s.mem_cursor = int32_t(start);
}

bool memory_panel_takes_key() {
  update_mem_size();
  // With nothing to edit the key is refused, leaving it to the caller.
  if (!mem_size) return false;
  Z80Cpu &s = shown_cpu();
  if (mem_text) {
    const uint8_t c = host_input.last_char;
    if (c < 0x20 || c > 0x7F) return false;
    write_mem_byte(s.mem_cursor, c);
    advance_mem_cursor();
    return true;
  }
  const uint32_t key = host_input.last_event;
  if (!is_hex_digit_key(key)) return false;
  const uint8_t digit = uint8_t(key <= '9' ? key - '0' : key - 'A' + 10);
  const uint8_t *p = mem_byte_ptr(s.mem_cursor);
  const uint8_t b = p ? *p : 0;
  // Replaces one digit and keeps the other. Typing A then 5 over 3C writes AC, moves to the low
  // digit, then writes A5 and moves to the next byte.
  write_mem_byte(s.mem_cursor, s.mem_low_nibble ? uint8_t((b & 0xF0) | digit) : uint8_t((b & 0x0F) | digit << 4));
  advance_mem_cursor();
  return true;
}

void click_memory_panel(unsigned column, unsigned line) {
  debug_panel = PANEL_MEMORY;
  ++clear_frames;
  Z80Cpu &s = shown_cpu();
  if (mem_dump) {
    if (column >= 39 && column <= 70) s.mem_cursor = s.mem_top + int32_t(line * 32 + (column - 39));
    return;
  }
  if (column >= 39 && column <= 62) {
    // Each byte has two digit cells and a blank. Column 43 is 4 cells in: remainder 1 and quotient
    // 1, the low digit of the line's second byte.
    const unsigned nibble = (column - 39) % 3;
    if (nibble == 2) return;  // the blank between two bytes
    s.mem_low_nibble = int32_t(nibble);
    mem_text = 0;
    s.mem_cursor = s.mem_top + int32_t(line * 8 + (column - 39) / 3);
  } else if (column >= 63 && column <= 70) {
    mem_text = 1;
    s.mem_cursor = s.mem_top + int32_t(line * 8 + (column - 63));
  }
}
