// The disassembly panel, its actions and the edit command of its lines.
#include "debugger/disasm_panel.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "debugger/assembler.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/debug_services.h"
#include "debugger/disassembler.h"
#include "debugger/labels.h"
#include "debugger/memory_panel.h"
#include "debugger/monitor.h"
#include "host/host_input.h"
#include "machine/z80_cpu.h"

// Shows the selected CPU's code as a window of disassembled lines and carries out the commands on
// it: moves, jumps, edits, breakpoints, bookmarks and searches. The draw walks the instructions
// from dbg_top, records each line's address in shown_lines and keeps the cursor instruction's text
// and bytes. The commands work from what the last draw left there, so those that need the lines of
// a new top or of changed code draw again before reading them. A position is a cursor and a top
// address in the CPU object, which the history and the bookmarks copy.
int32_t disasm_cursor_line = -1;
char cursor_insn_text[64];
// Five bytes at two digits each, plus the terminator.
char cursor_insn_bytes[11];
// Entry 0 is the newest, and a top of -1 marks an empty entry.
CodePosition code_history[CODE_HISTORY_SIZE] = {
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
    {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
};
CodePosition code_bookmarks[CODE_BOOKMARKS] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                               {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};

namespace {

constexpr unsigned kPanelColumn = 1;
constexpr unsigned kPanelRow = 6;
constexpr unsigned kLineWidth = 32;
// The three edit columns of a line: where each field starts, its length.
constexpr unsigned kFieldStart[3] = {0, 5, 16};
// The fields are the address, the code bytes and the instruction text, with one blank between
// them: 0 + 4 + 1 = 5, 5 + 10 + 1 = 16, and 16 + 16 fills the 32 cells.
constexpr unsigned kFieldLength[3] = {4, 10, 16};
constexpr unsigned kMarkColumn = 31;
// Four digits from here put the arrow after them at 27 + 4 = 31, the mark column.
constexpr unsigned kIndirectColumn = 27;

enum : uint8_t { CHAR_ARROW_UP = 0x18, CHAR_ARROW_DOWN = 0x19, CHAR_TARGET = 0x11 };

// Makes the address both the cursor and the top line of the panel.
void set_position(Z80Cpu &s, int32_t address) { s.dbg_cursor = s.dbg_top = address; }

// The edit column in 0-2; the moves only count it up and down.
unsigned edit_column(const Z80Cpu &s) { return unsigned(((s.dbg_column % 3) + 3) % 3); }

// Writes over a line that is already printed and highlighted, and keeps its paper, so it must run
// after both.
void draw_branch_marks(Z80Cpu &s, unsigned line, unsigned address, bool active) {
  const uint32_t branch = s.branch_info;
  if (!(branch & BR_TARGET)) return;
  const unsigned y = kPanelRow + line;
  const unsigned target = branch & 0xFFFF;
  // True when the highlighted instruction field lies under the marks; the arrow then changes its
  // ink.
  const bool cursor_text = active && s.dbg_column == 2 && int32_t(address) == s.dbg_cursor;
  if (address == s.pc.w) {
    // A branch to the PC itself counts as upward.
    const char arrow = char(target <= s.pc.w ? CHAR_ARROW_UP : CHAR_ARROW_DOWN);
    const uint8_t ink = cursor_text ? 13 : 2;
    if (branch & BR_INDIRECT) {
      char text[8];
      std::snprintf(text, sizeof text, "%04X%c", target, arrow);
      print_keep_paper(kPanelColumn + kIndirectColumn, y, text, ink);
    } else {
      const char text[2] = {arrow, 0};
      print_keep_paper(kPanelColumn + kMarkColumn, y, text, ink);
    }
  }
  // When a branch targets itself, this mark lands on the arrow's cell and replaces it.
  if (address == target) {
    const char text[2] = {char(CHAR_TARGET), 0};
    print_keep_paper(kPanelColumn + kMarkColumn, y, text, 13);
  }
}

// The shown line of the cursor for a page move: the highest of lines 0-19,
// else 20, else 0.
unsigned page_cursor_line(const Z80Cpu &s) {
  for (int i = 19; i >= 0; --i)
    if (int32_t(s.shown_lines[i]) == s.dbg_cursor) return unsigned(i);
  return int32_t(s.shown_lines[20]) == s.dbg_cursor ? 20 : 0;
}

// Gives -1 when the cursor is outside the panel or inside an instruction rather than at the start
// of a shown line.
int shown_line_of_cursor(const Z80Cpu &s) {
  for (unsigned i = 0; i < DISASM_PANEL_LINES; ++i)
    if (int32_t(s.shown_lines[i]) == s.dbg_cursor) return int(i);
  return -1;
}

// The next shown line; from the last one the top moves on by a line.
void move_cursor_down(Z80Cpu &s) {
  const int line = shown_line_of_cursor(s);
  if (line < 0) return;
  // shown_lines has one entry more than the panel has lines: the address after the last one. That
  // entry is stored without wrapping, so 0x10000 must be masked to 0 here.
  s.dbg_cursor = int32_t(s.shown_lines[line + 1] & 0xFFFF);
  if (line == int(DISASM_PANEL_LINES) - 1) s.dbg_top = int32_t(s.shown_lines[1]);
}

// The last four consecutive hex digits of the cursor's instruction, or -1.
int32_t address_in_cursor_text() {
  const size_t n = std::strlen(cursor_insn_text);
  // i is lowered before the body runs, so the first test is at n - 4: for "JP 8000", n is 7, i
  // starts at 4 and the test begins at the 8. Text shorter than four characters skips the loop.
  for (size_t i = n >= 4 ? n - 4 + 1 : 0; i-- > 0;) {
    bool hex = true;
    for (size_t k = 0; k < 4 && hex; ++k) hex = std::isxdigit(static_cast<unsigned char>(cursor_insn_text[i + k]));
    if (!hex) continue;
    unsigned value = 0;
    std::sscanf(cursor_insn_text + i, "%4x", &value);
    return int32_t(value);
  }
  return -1;
}

// Pairs of hex digits into bytes; false for any other character or an odd
// digit left over.
bool parse_hex_bytes(const char *text, uint8_t *out, unsigned &count) {
  count = 0;
  for (const char *p = text; *p; p += 2) {
    const int hi = hex_digit_value(p[0]);
    // An odd last digit gives -1 and returns here, before the step of two could carry p past the
    // terminator.
    const int lo = p[1] ? hex_digit_value(p[1]) : -1;
    if (hi < 0 || lo < 0) return false;
    out[count++] = uint8_t(hi << 4 | lo);
  }
  return true;
}

void write_code(Z80Cpu &s, unsigned address, const uint8_t *bytes, unsigned count) {
  // Each byte asks for its own pointer, so the write does not rely on neighbouring addresses being
  // adjacent in host memory, and it wraps from 0xFFFF to 0.
  for (unsigned i = 0; i < count; ++i) *s.get_mem_ptr((address + i) & 0xFFFF) = bytes[i];
}

}  // namespace

void draw_disasm_panel() {
  Z80Cpu &s = shown_cpu();
  // Commands may leave values outside 16 bits; cpu_page_down, for one, can store a top past
  // 0xFFFF.
  s.dbg_cursor &= 0xFFFF;
  s.dbg_top &= 0xFFFF;
  // The left and right commands count without limit, and the count is folded here: one step left
  // of column 0 is -1, which becomes 2.
  s.dbg_column = int32_t(edit_column(s));
  const unsigned pc = s.pc.w;
  // Must be set before the lines are drawn, since draw_branch_marks reads it for each of them.
  s.branch_info = analyse_branch(s);
  s.next_pc = (pc + instruction_length(s, pc)) & 0xFFFF;
  const bool active = debug_panel == PANEL_DISASM;
  // Stays -1 if no shown line starts at the cursor.
  disasm_cursor_line = -1;

  unsigned address = unsigned(s.dbg_top);
  for (unsigned i = 0; i < DISASM_PANEL_LINES; ++i) {
    s.shown_lines[i] = address;
    char line[DISASM_LINE_SIZE + kLineWidth];
    const unsigned length = format_disasm_line(s, address, line);
    const size_t used = std::strlen(line);
    // Every line is filled or cut to 32 cells, so nothing of the previous draw remains to its
    // right.
    if (used < kLineWidth) std::memset(line + used, ' ', kLineWidth - used);
    line[kLineWidth] = 0;
    uint8_t attribute = active ? 0x17 : 0x07;
    if (address == pc) attribute = 0x70;
    // A breakpoint changes the ink alone, so the PC line keeps its paper: 0x70 becomes 0x72, and
    // an active 0x17 becomes 0x12.
    if (s.access_map && (s.access_map[address] & AM_BPX)) attribute = uint8_t((attribute & 0xF8) | 2);
    const unsigned y = kPanelRow + i;
    print_at(kPanelColumn, y, line, attribute);
    if (int32_t(address) == s.dbg_cursor) {
      disasm_cursor_line = int32_t(i);
      if (active) {
        const unsigned column = unsigned(s.dbg_column);
        fill_attr(kPanelColumn + kFieldStart[column], y, kFieldLength[column], 0x30);
      }
    }
    draw_branch_marks(s, i, address, active);
    // The address after the last line goes into the extra entry, where cpu_page_down and
    // move_cursor_down find it.
    if (i + 1 < DISASM_PANEL_LINES) address = (address + length) & 0xFFFF;
    else s.shown_lines[DISASM_PANEL_LINES] = address + length;
  }

  uint8_t code[DISASM_CODE_BYTES];
  copy_code(s, unsigned(s.dbg_cursor), code);
  // The cursor's instruction is decoded separately because it may not be among the shown lines.
  // The returned pointer is just past the instruction, so the difference is its length; the text
  // is left in disasm_text and copied at once.
  const unsigned length = unsigned(disassemble(code, unsigned(s.dbg_cursor), false) - code);
  std::snprintf(cursor_insn_text, sizeof cursor_insn_text, "%s", disasm_text);
  char *p = cursor_insn_bytes;
  for (unsigned i = 0; i < length && i < 5; ++i) p += std::sprintf(p, "%02X", code[i]);
  *p = 0;

  char title[16];
  std::snprintf(title, sizeof title, "Z80(%u)", unsigned(debug_cpu));
  print_at(1, 5, title, 0x59);
  std::snprintf(title, sizeof title, "%04hX", s.last_jump_pc);
  print_at(9, 5, title, 0x59);
  add_frame(kPanelColumn, kPanelRow, kLineWidth, DISASM_PANEL_LINES, 1);
}

bool start_inline_asm() {
  const uint32_t key = host_input.last_event;
  // Z and all other keys return false. The accepted letter is not lost, since cpu_asm posts it
  // again as the first character typed.
  if (key < 'A' || key > 'Y') return false;
  cpu_asm();
  return true;
}

void push_code_history() {
  const Z80Cpu &s = shown_cpu();
  // Runs from the oldest end so that each entry is copied before it is overwritten; the oldest one
  // drops out.
  for (unsigned i = CODE_HISTORY_SIZE - 1; i > 0; --i) code_history[i] = code_history[i - 1];
  code_history[0] = CodePosition{s.dbg_cursor, s.dbg_top};
}

void cpu_find_pc() { set_position(shown_cpu(), shown_cpu().pc.w); }

void cpu_goto() {
  Z80Cpu &s = shown_cpu();
  const int32_t address = prompt_hex4(kPanelColumn, kPanelRow, uint32_t(s.dbg_top));
  // Address 0 is a valid answer, so only a negative result means cancelled.
  if (address >= 0) set_position(s, address);
}

void cpu_toggle_bpx() {
  Z80Cpu &s = shown_cpu();
  if (s.access_map) s.access_map[s.dbg_cursor & 0xFFFF] ^= AM_BPX;
}

void cpu_asm() {
  Z80Cpu &s = shown_cpu();
  const unsigned column = edit_column(s);
  switch (column) {
    case 0: std::snprintf(edit_buffer, sizeof edit_buffer, "%04X", unsigned(s.dbg_cursor & 0xFFFF)); break;
    case 1: std::snprintf(edit_buffer, sizeof edit_buffer, "%s", cursor_insn_bytes); break;
    default: std::snprintf(edit_buffer, sizeof edit_buffer, "%s", cursor_insn_text); break;
  }
  // Enter edits the text already there. Any other key starts with an empty field and is posted
  // again, so that edit_line receives it as input.
  if (host_input.last_event != KEY_ENTER) {
    edit_buffer[0] = 0;
    repost_last_key();
  }
  // With the cursor off the shown lines this is -1, and the field is placed on the top line.
  const unsigned line = disasm_cursor_line > 0 ? unsigned(disasm_cursor_line) : 0;
  const unsigned x = kPanelColumn + kFieldStart[column];
  const unsigned y = kPanelRow + line;
  const unsigned cursor = unsigned(s.dbg_cursor & 0xFFFF);
  for (;;) {
    // Text that does not parse or assemble comes back to this point with the buffer intact, so the
    // user can correct it or cancel.
    if (!edit_line(x, y, kFieldLength[column], column < 2)) return;
    // The address field moves the view and writes no memory.
    if (column == 0) {
      push_code_history();
      unsigned top = unsigned(s.dbg_top);
      std::sscanf(edit_buffer, "%x", &top);
      s.dbg_top = s.dbg_cursor = int32_t(top & 0xFFFF);
      // Steps the top back by as many instructions as there are lines above the field, to keep the
      // new address near the row where it was typed.
      for (unsigned i = 0; i < line; ++i) s.dbg_top = int32_t(prev_instruction_addr(s, unsigned(s.dbg_top)));
      return;
    }
    if (column == 1) {
      if (!edit_buffer[0]) return;
      // The field holds 10 digits, so at most 5 bytes arrive.
      uint8_t bytes[8];
      unsigned count = 0;
      if (!parse_hex_bytes(edit_buffer, bytes, count)) continue;
      write_code(s, cursor, bytes, count);
      return;
    }
    const unsigned count = assemble_line(edit_buffer, cursor);
    if (!count) continue;
    write_code(s, cursor, asm_output, count);
    // The new instruction may differ in length, so the line addresses are rebuilt before the
    // cursor moves. Putting three bytes over a one-byte instruction at 8000 moves the next line
    // from 8001 to 8003.
    draw_disasm_panel();
    move_cursor_down(s);
    return;
  }
}

void cpu_set_pc() {
  Z80Cpu &s = shown_cpu();
  s.pc.w = uint16_t(s.dbg_cursor);
}

void cpu_up() {
  Z80Cpu &s = shown_cpu();
  const int line = shown_line_of_cursor(s);
  if (line > 0) {
    s.dbg_cursor = int32_t(s.shown_lines[line - 1]);
    return;
  }
  // From the top line, or with the cursor on no shown line, the preceding instruction becomes both
  // top and cursor.
  set_position(s, int32_t(prev_instruction_addr(s, unsigned(s.dbg_cursor))));
}

void cpu_down() { move_cursor_down(shown_cpu()); }

void cpu_left() { shown_cpu().dbg_column--; }
void cpu_right() { shown_cpu().dbg_column++; }

void cpu_page_down() {
  Z80Cpu &s = shown_cpu();
  // The row is taken before the redraw replaces shown_lines; the cursor then goes to the same row
  // of the new page.
  const unsigned b = page_cursor_line(s);
  s.dbg_top = int32_t(s.shown_lines[DISASM_PANEL_LINES]);
  draw_disasm_panel();
  s.dbg_cursor = int32_t(s.shown_lines[b]);
}

void cpu_page_up() {
  Z80Cpu &s = shown_cpu();
  const unsigned b = page_cursor_line(s);
  // Z80 instructions vary in length, so a page up is a series of single steps back, not a
  // subtraction.
  for (unsigned i = 0; i < DISASM_PANEL_LINES; ++i) s.dbg_top = int32_t(prev_instruction_addr(s, unsigned(s.dbg_top)));
  draw_disasm_panel();
  s.dbg_cursor = int32_t(s.shown_lines[b]);
}

void save_code_bookmark(unsigned n) {
  const Z80Cpu &s = shown_cpu();
  code_bookmarks[n % CODE_BOOKMARKS] = CodePosition{s.dbg_cursor, s.dbg_top};
}

void restore_code_bookmark(unsigned n) {
  const CodePosition mark = code_bookmarks[n % CODE_BOOKMARKS];
  // An empty slot returns before the push, so the history gains no entry for a jump that does not
  // happen.
  if (mark.top < 0) return;
  push_code_history();
  Z80Cpu &s = shown_cpu();
  s.dbg_cursor = mark.cursor;
  s.dbg_top = mark.top;
}

void cpu_back() {
  if (code_history[0].top < 0) return;
  Z80Cpu &s = shown_cpu();
  s.dbg_cursor = code_history[0].cursor;
  s.dbg_top = code_history[0].top;
  // Closes the gap left by the entry just used. The position being left is not stored, so there is
  // no way forward again.
  for (unsigned i = 0; i + 1 < CODE_HISTORY_SIZE; ++i) code_history[i] = code_history[i + 1];
  code_history[CODE_HISTORY_SIZE - 1] = CodePosition{-1, -1};
}

void cpu_context() {
  const int32_t address = address_in_cursor_text();
  if (address < 0) return;
  // Saved only once an address is found, so cpu_back returns to this instruction.
  push_code_history();
  set_position(shown_cpu(), address);
}

void cpu_data_jump() {
  const int32_t address = address_in_cursor_text();
  if (address < 0) return;
  // The code position stays as it is, so nothing goes into the history.
  debug_panel = PANEL_MEMORY;
  mem_view = MV_MEMORY;
  shown_cpu().mem_cursor = address;
}

namespace {

// A search of the memory panel over the CPU's memory, whatever the panel
// shows; the cursor line moves to the find.
void find_from_cursor(int32_t (*find)(int32_t)) {
  Z80Cpu &s = shown_cpu();
  const uint8_t view = mem_view;
  // The search follows mem_view, so it is switched for the call and put back whatever the result.
  mem_view = MV_MEMORY;
  const int32_t at = find(s.dbg_cursor);
  mem_view = view;
  // A negative result leaves the position alone.
  if (at >= 0) set_position(s, at);
}

}  // namespace

void cpu_find_text() { find_from_cursor(find_text); }
void cpu_find_code() { find_from_cursor(find_code); }

void cpu_toggle_labels() {
  show_labels = !show_labels;
  draw_disasm_panel();
}

void cpu_import_labels() { import_labels_menu(); }
