// The register panel.
#include "debugger/register_panel.h"

#include <cstdio>

#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/info_panels.h"
#include "debugger/memory_panel.h"
#include "debugger/monitor.h"
#include "host/host_input.h"
#include "host/main_window.h"
#include "machine/z80_cpu.h"

// Draws, navigates and edits the registers from one table, in which a field's index is its
// identity. The cursor actions follow the left, right, up and down indices stored in each row, and
// a field at an edge names itself, so inserting a row means renumbering them. Rows 18 to 25 must
// stay flag bits 7 down to 0, since draw_register_panel addresses them as 18 + n. Values pass
// through reg_value and set_reg_value; bit 7 of R lives apart in r_hi, so drawing joins it into
// ir.l and editing splits it off again.
const RegField reg_fields[REG_FIELD_COUNT] = {
    {RegId::A, REG_KIND_BYTE, 3, 0, 0, 1, 0, 2},
    {RegId::F, REG_KIND_BYTE, 5, 0, 0, 5, 1, 2},
    {RegId::BC, REG_KIND_WORD, 3, 1, 2, 6, 0, 3},
    {RegId::DE, REG_KIND_WORD, 3, 2, 3, 7, 2, 4},
    {RegId::HL, REG_KIND_WORD, 3, 3, 4, 8, 3, 4},
    {RegId::AF2, REG_KIND_WORD, 11, 0, 1, 9, 5, 6},
    {RegId::BC2, REG_KIND_WORD, 11, 1, 2, 10, 5, 7},
    {RegId::DE2, REG_KIND_WORD, 11, 2, 3, 11, 6, 8},
    {RegId::HL2, REG_KIND_WORD, 11, 3, 4, 12, 7, 8},
    {RegId::SP, REG_KIND_WORD, 19, 0, 5, 13, 9, 10},
    {RegId::PC, REG_KIND_WORD, 19, 1, 6, 10, 9, 11},
    {RegId::IX, REG_KIND_WORD, 19, 2, 7, 15, 10, 12},
    {RegId::IY, REG_KIND_WORD, 19, 3, 8, 18, 11, 12},
    {RegId::I, REG_KIND_BYTE, 28, 0, 9, 14, 13, 16},
    {RegId::R, REG_KIND_BYTE, 30, 0, 13, 14, 14, 17},
    {RegId::IM, REG_KIND_IM, 26, 2, 11, 16, 13, 20},
    {RegId::IFF1, REG_KIND_FLIPFLOP, 30, 2, 15, 17, 13, 24},
    {RegId::IFF2, REG_KIND_FLIPFLOP, 31, 2, 16, 17, 14, 25},
    {RegId::F, REG_KIND_FLAG + 7, 24, 3, 12, 19, 15, 18},
    {RegId::F, REG_KIND_FLAG + 6, 25, 3, 18, 20, 15, 19},
    {RegId::F, REG_KIND_FLAG + 5, 26, 3, 19, 21, 15, 20},
    {RegId::F, REG_KIND_FLAG + 4, 27, 3, 20, 22, 15, 21},
    {RegId::F, REG_KIND_FLAG + 3, 28, 3, 21, 23, 15, 22},
    {RegId::F, REG_KIND_FLAG + 2, 29, 3, 22, 24, 16, 23},
    {RegId::F, REG_KIND_FLAG + 1, 30, 3, 23, 25, 16, 24},
    {RegId::F, REG_KIND_FLAG + 0, 31, 3, 24, 25, 17, 25},
};

// An index into reg_fields; it starts at 0, the A field.
uint32_t reg_field;

namespace {

// The same registers in a CPU and in its saved RegisterBlock.
template <class Regs>
uint32_t reg_value(const Regs &r, RegId id) {
  // Works for both types because RegisterBlock uses the CPU's member names; a register added here
  // must exist under the same name in both.
  switch (id) {
    case RegId::A: return r.af.h;
    case RegId::F: return r.af.l;
    case RegId::BC: return r.bc.w;
    case RegId::DE: return r.de.w;
    case RegId::HL: return r.hl.w;
    case RegId::AF2: return r.af_alt.w;
    case RegId::BC2: return r.bc_alt.w;
    case RegId::DE2: return r.de_alt.w;
    case RegId::HL2: return r.hl_alt.w;
    case RegId::SP: return r.sp.w;
    case RegId::PC: return r.pc.w;
    case RegId::IX: return r.ix.w;
    case RegId::IY: return r.iy.w;
    case RegId::I: return r.ir.h;
    // Refresh counts only the low seven bits, so bit 7 comes from r_hi: ir.l = 0x12 with r_hi =
    // 0x80 reads as 0x92.
    case RegId::R: return (r.ir.l & 0x7Fu) | r.r_hi;
    case RegId::IM: return r.im;
    case RegId::IFF1: return r.iff1;
    case RegId::IFF2: return r.iff2;
  }
  return 0;
}

void set_reg_value(Z80Cpu &c, RegId id, uint32_t v) {
  const uint16_t w = uint16_t(v);
  const uint8_t b = uint8_t(v);
  switch (id) {
    case RegId::A: c.af.h = b; break;
    case RegId::F: c.af.l = b; break;
    case RegId::BC: c.bc.w = w; break;
    case RegId::DE: c.de.w = w; break;
    case RegId::HL: c.hl.w = w; break;
    case RegId::AF2: c.af_alt.w = w; break;
    case RegId::BC2: c.bc_alt.w = w; break;
    case RegId::DE2: c.de_alt.w = w; break;
    case RegId::HL2: c.hl_alt.w = w; break;
    case RegId::SP: c.sp.w = w; break;
    case RegId::PC: c.pc.w = w; break;
    case RegId::IX: c.ix.w = w; break;
    case RegId::IY: c.iy.w = w; break;
    case RegId::I: c.ir.h = b; break;
    // Sets only the low byte of IR; r_hi follows at the end of edit_reg_field, and until then
    // reg_value still returns the old bit 7.
    case RegId::R: c.ir.l = b; break;
    case RegId::IM: c.im = b; break;
    case RegId::IFF1: c.iff1 = b; break;
    case RegId::IFF2: c.iff2 = b; break;
  }
}

// The bits of a field that count, used for display, comparison and input alike; a flip-flop falls
// to the default of one bit.
uint32_t kind_mask(uint8_t kind) {
  switch (kind) {
    case REG_KIND_WORD: return 0xFFFF;
    case REG_KIND_BYTE: return 0xFF;
    case REG_KIND_IM: return 3;
    default: return 1;
  }
}

uint8_t field_attribute(unsigned row, bool active, bool changed) {
  // The selected field stands out only while the panel is active, and a change then adds bit 3 for
  // bright ink: selected and changed gives 0x38, changed in an inactive panel 0x0F.
  uint8_t a = active ? 0x17 : 0x07;
  if (active && row == reg_field) a = 0x30;
  if (changed) a |= 0x08;
  return a;
}

}  // namespace

void draw_register_panel() {
  Z80Cpu &c = shown_cpu();
  const RegisterBlock &prev = prev_regs[c.cpu_index & 1];
  const bool active = debug_panel == PANEL_REGISTERS;
  const uint8_t a = active ? 0x17 : 0x07;
  // Prints the labels with stars as placeholders, which the values then cover. The positions must
  // agree with reg_fields: BC has column 3, row 1, so its value goes to (4, 2), right behind
  // "bc:".
  print_at(1, 1, "af:**** af'**** sp:**** ir: ****", a);
  print_at(1, 2, "bc:**** bc'**** pc:**** t:******", a);
  print_at(1, 3, "de:**** de'**** ix:**** im?,i:**", a);
  print_at(1, 4, "hl:**** hl'**** iy:**** ########", a);
  char text[16];
  // A halted CPU with interrupts disabled cannot be woken by a maskable interrupt, so this warning
  // takes the six places of the T-state counter.
  if (c.halted && !c.iff1) {
    print_at(27, 2, "DiHALT", active ? 0x1A : 0x0A);
  } else {
    std::snprintf(text, sizeof text, "%6d", int(c.t));
    print_at(27, 2, text, a);
  }
  // Drawing changes the CPU here: ir.l receives the complete R. edit_reg_field relies on it,
  // because it takes r_hi from bit 7 of ir.l whichever field was edited.
  c.ir.l = c.r();
  for (unsigned row = 0; row < REG_FIELD_COUNT; ++row) {
    const RegField &f = reg_fields[row];
    // Flags appear as letters, not digits, and are drawn by the second loop.
    if (f.kind >= REG_KIND_FLAG) continue;
    const uint32_t mask = kind_mask(f.kind);
    const uint32_t value = reg_value(c, f.reg) & mask;
    const bool changed = value != (reg_value(prev, f.reg) & mask);
    std::snprintf(text, sizeof text,
                  f.kind == REG_KIND_WORD   ? "%04X"
                  : f.kind == REG_KIND_BYTE ? "%02X"
                                            : "%X",
                  unsigned(value));
    print_at(f.column + 1u, f.row + 1u, text, field_attribute(row, active, changed));
  }
  // Both strings run from bit 7 to bit 0, and bits 5 and 3 show a dot when clear. F = 0x41 prints
  // as "sZ.h.pnC".
  static constexpr char set_letters[] = "SZ5H3PNC";
  static constexpr char clear_letters[] = "sz.h.pnc";
  for (unsigned n = 0; n < 8; ++n) {
    const unsigned bit = 7 - n;
    const bool on = (c.af.l >> bit) & 1;
    const bool changed = on != bool((prev.af.l >> bit) & 1);
    const char letter[2] = {on ? set_letters[n] : clear_letters[n], 0};
    print_at(25 + n, 4, letter, field_attribute(18 + n, active, changed));
  }
  print_at(1, 0, "regs", 0x59);
  add_frame(1, 1, 32, 4, 1);
}

void edit_reg_field() {
  // select_reg_field may just have moved the selection, so the highlight is painted before the
  // editor waits for input. The redraw also refreshes ir.l for the last line of this function.
  redraw_monitor();
  if (window_active) paint_debug_screen();
  Z80Cpu &c = shown_cpu();
  const RegField &f = reg_fields[reg_field % REG_FIELD_COUNT];
  switch (f.kind) {
    case REG_KIND_FLIPFLOP: set_reg_value(c, f.reg, reg_value(c, f.reg) ? 0 : 1); break;
    // Cycles 0, 1, 2 and back to 0, so the mode 3 that the two-bit mask would allow is never set.
    case REG_KIND_IM: c.im = uint8_t((c.im + 1) % 3); break;
    case REG_KIND_BYTE:
    case REG_KIND_WORD: {
      // The digit that opened the editor goes back into the queue, so that edit_line receives it
      // as its first key.
      if (is_hex_digit_key(host_input.last_event)) repost_last_key();
      const bool word = f.kind == REG_KIND_WORD;
      std::snprintf(edit_buffer, sizeof edit_buffer, word ? "%04X" : "%02X",
                    unsigned(reg_value(c, f.reg) & kind_mask(f.kind)));
      // A false return leaves the register as it was, as does text in which sscanf finds no hex
      // number.
      if (!edit_line(f.column + 1u, f.row + 1u, word ? 4 : 2, true)) break;
      unsigned value = 0;
      if (std::sscanf(edit_buffer, "%x", &value) == 1) set_reg_value(c, f.reg, value & kind_mask(f.kind));
      break;
    }
    // Flag kinds carry their bit number: kind 37 less 30 is bit 7, so S is flipped with 0x80.
    default: c.af.l = uint8_t(c.af.l ^ (1u << (f.kind - REG_KIND_FLAG))); break;
  }
  // Runs after every kind of edit, since a new R value has reached only ir.l so far.
  c.r_hi = c.ir.l & 0x80;
}

// The modulo keeps the lookup inside the table whatever reg_field holds.
void reg_left() { reg_field = reg_fields[reg_field % REG_FIELD_COUNT].left; }
void reg_right() { reg_field = reg_fields[reg_field % REG_FIELD_COUNT].right; }
void reg_up() { reg_field = reg_fields[reg_field % REG_FIELD_COUNT].up; }
void reg_down() { reg_field = reg_fields[reg_field % REG_FIELD_COUNT].down; }
void reg_edit() { edit_reg_field(); }

void select_reg_field(unsigned row, bool forget_key) {
  reg_field = row;
  if (forget_key) host_input.last_event = 0;
  edit_reg_field();
}

void reg_code_jump() {
  const RegField &f = reg_fields[reg_field % REG_FIELD_COUNT];
  // Only 16-bit fields hold an address; on any other field the jump does nothing.
  if (f.kind != REG_KIND_WORD) return;
  Z80Cpu &c = shown_cpu();
  debug_panel = PANEL_DISASM;
  // Top and cursor get the same address, so the target becomes the first line of the disassembly.
  c.dbg_top = c.dbg_cursor = int32_t(reg_value(c, f.reg));
}

void reg_data_jump() {
  const RegField &f = reg_fields[reg_field % REG_FIELD_COUNT];
  if (f.kind != REG_KIND_WORD) return;
  Z80Cpu &c = shown_cpu();
  debug_panel = PANEL_MEMORY;
  // The memory panel has other views too, so the plain memory view is chosen for the address to
  // make sense.
  mem_view = MV_MEMORY;
  c.mem_cursor = int32_t(reg_value(c, f.reg));
}
