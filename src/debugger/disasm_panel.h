// The monitor's disassembly panel: 21 lines of the shown CPU's code from
// dbg_top, with the cursor line, the PC line, execution breakpoints and the
// branch the instruction at PC will take; the "cpu." actions that move and
// use it, and the edit command of its cursor line (cpu.asm: an address, hex
// bytes or one assembled instruction).
#pragma once

#include <cstdint>

inline constexpr unsigned DISASM_PANEL_LINES = 21;
inline constexpr unsigned CODE_HISTORY_SIZE = 32;
inline constexpr unsigned CODE_BOOKMARKS = 8;

// The line (0-20) that shows dbg_cursor, -1 when none does.
extern int32_t disasm_cursor_line;
// The instruction at the cursor: its text without labels and up to five of
// its bytes in hex (cpu.asm's default texts).
extern char cursor_insn_text[64];
extern char cursor_insn_bytes[11];

struct CodePosition {
  int32_t cursor;
  int32_t top;  // -1: an empty entry
};
// Newest first; shared by both CPUs.
extern CodePosition code_history[CODE_HISTORY_SIZE];
extern CodePosition code_bookmarks[CODE_BOOKMARKS];

void draw_disasm_panel();
// cpu.asm for a letter A-Y typed on the panel (input.last_event); true when
// it took the key.
bool start_inline_asm();
void push_code_history();

// The "cpu." actions (cpu.here is monitor_run_to_cursor).
void cpu_find_pc();
void cpu_find_text();
void cpu_find_code();
void cpu_goto();
void cpu_toggle_bpx();
void cpu_asm();
void cpu_set_pc();
void cpu_up();
void cpu_down();
void cpu_left();
void cpu_right();
void cpu_page_down();
void cpu_page_up();
void cpu_back();
void cpu_context();
void cpu_data_jump();
void cpu_toggle_labels();
void cpu_import_labels();
void save_code_bookmark(unsigned n);
void restore_code_bookmark(unsigned n);
template <unsigned N>
void cpu_save() {
  save_code_bookmark(N);
}
template <unsigned N>
void cpu_rest() {
  restore_code_bookmark(N);
}
