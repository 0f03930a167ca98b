// The monitor screen's redraw, the information panels and the mouse.
#include "debugger/info_panels.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/debug_services.h"
#include "debugger/disasm_panel.h"
#include "debugger/memory_panel.h"
#include "debugger/monitor.h"
#include "debugger/register_panel.h"
#include "host/host_input.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "platform/dialog_model.h"
#include "screen/ray.h"
#include "sound/ay_chip.h"
#include "storage/wd1793.h"

// Rebuilds the monitor's character screen from the machine's state and turns clicks and commands
// into changes of that state. redraw_monitor() lays the background, then the panels write over it.
// Drawing has side effects: the ports panel records the extra paging port that monitor_set_himem()
// later writes to, and the AY panel may reset the chip selection. Cell positions are repeated in
// the panels, in the prompts that edit in place and in the mouse hit test, so moving a panel means
// changing them all.
uint32_t watch_view;
uint32_t watch_addr[3] = {0x4000, 0x8000, 0xC000};
int32_t himem_port = -1;
uint8_t himem_value;

namespace {

constexpr uint8_t BACKGROUND_CHAR = 0xB1;
constexpr uint8_t BACKGROUND_ATTR = 0x50;
constexpr uint8_t TITLE_ATTR = 0x59;
constexpr uint8_t VALUE_ATTR = 0x40;
constexpr uint8_t LABEL_ATTR = 0x47;
constexpr uint8_t WARNING_ATTR = 0x20;
constexpr uint8_t HIGHLIGHT_ATTR = 0x41;  // blue ink on the values' green
constexpr uint8_t FRAME_COLOUR = 1;

// The watch panel's box.
constexpr unsigned WATCH_X = 34, WATCH_Y = 1, WATCH_W = 37, WATCH_H = 13;

uint8_t byte_at(Z80Cpu &c, uint32_t address) { return *c.get_mem_ptr(address & 0xFFFF); }

// The line fills its 37 cells exactly: a label of 5 characters, 8 bytes of 3 cells each at 5 to
// 28, then the same bytes as characters at 29 to 36. The label must supply 5 bytes, as they are
// copied without looking for its end.
void draw_watch_line(Z80Cpu &c, unsigned row, const char *label, uint32_t address) {
  static const char hex[] = "0123456789ABCDEF";
  char line[WATCH_W + 1];
  std::memcpy(line, label, 5);
  for (unsigned i = 0; i < 8; ++i) {
    // byte_at() masks the address, so a line that starts at FFFC goes on with 0000 after FFFF.
    const uint8_t b = byte_at(c, address + i);
    line[5 + 3 * i] = hex[b >> 4];
    line[6 + 3 * i] = hex[b & 15];
    line[7 + 3 * i] = ' ';
    line[29 + i] = b ? char(b) : '.';
  }
  line[WATCH_W] = 0;
  print_at(WATCH_X, row, line, VALUE_ATTR);
}

void draw_watch_panel() {
  static const char *const titles[3] = {"watches", "screen memory", "ray-painted"};
  print_at(WATCH_X, 0, titles[watch_view < 3 ? watch_view : 0], TITLE_ATTR);
  if (comp.machine_flags & MF_DOS_PORTS) print_at(68, 0, "DOS", WARNING_ATTR);
  add_frame(WATCH_X, WATCH_Y, WATCH_W, WATCH_H, FRAME_COLOUR);
  if (watch_view == 1 || watch_view == 2) {
    // Transparent attributes leave the box to the painter's picture, and the return below keeps
    // the watch lines from covering it.
    for (unsigned y = WATCH_Y; y < WATCH_Y + WATCH_H; ++y) fill_attr(WATCH_X, y, WATCH_W, ATTR_TRANSPARENT);
    return;
  }
  Z80Cpu &c = shown_cpu();
  const struct {
    const char *name;
    uint32_t value;
  } registers[10] = {{"PC", c.pc.w}, {"SP", c.sp.w}, {"BC", c.bc.w},      {"DE", c.de.w},      {"HL", c.hl.w},
                     {"IX", c.ix.w}, {"IY", c.iy.w}, {"BC'", c.bc_alt.w}, {"DE'", c.de_alt.w}, {"HL'", c.hl_alt.w}};
  char label[8];
  for (unsigned i = 0; i < 10; ++i) {
    std::snprintf(label, sizeof label, "%3s: ", registers[i].name);
    draw_watch_line(c, WATCH_Y + i, label, registers[i].value);
  }
  // The 10 register lines and these 3 make up WATCH_H; monitor_set_watch() prompts on these same
  // rows.
  for (unsigned i = 0; i < 3; ++i) {
    std::snprintf(label, sizeof label, "%04X ", unsigned(watch_addr[i] & 0xFFFF));
    draw_watch_line(c, WATCH_Y + 10 + i, label, watch_addr[i]);
  }
}

void draw_stack_panel() {
  static const struct {
    const char *label;
    int offset;
  } lines[10] = {{"-2", -2}, {"SP", 0},   {"+2", 2},   {"+4", 4},   {"+6", 6},
                 {"+8", 8},  {"+A", 0xA}, {"+C", 0xC}, {"+E", 0xE}, {"10", 0x10}};
  Z80Cpu &c = shown_cpu();
  print_at(72, 11, "stack", TITLE_ATTR);
  add_frame(72, 12, 7, 10, FRAME_COLOUR);
  char text[16];
  for (unsigned i = 0; i < 10; ++i) {
    // With SP at 0000 the "-2" line wraps round to FFFE, through the mask in byte_at().
    const uint32_t at = uint32_t(c.sp.w + lines[i].offset);
    // Words lie low byte first, so the byte at + 1 is printed first: 34 12 in memory shows as
    // 1234.
    std::snprintf(text, sizeof text, "%s:%02X%02X", lines[i].label, byte_at(c, at + 1), byte_at(c, at));
    print_at(72, 12 + i, text, VALUE_ATTR);
  }
}

void draw_ay_panel() {
  if (config.ay_scheme == AY_SCHEME_NONE) return;
  const char *title;
  if (config.ay_scheme == AY_SCHEME_DEFAULT || config.ay_scheme == AY_SCHEME_PSEUDO) {
    // These schemes show a single chip, so the selection goes back to 0 and a switch by
    // monitor_switch_ay() lasts only until the next redraw.
    comp.ay_select = 0;
    title = "AY:";
  } else {
    title = comp.ay_select ? "AY1" : "AY0";
  }
  print_at(28, 28, title, TITLE_ATTR);
  add_frame(31, 28, 48, 1, FRAME_COLOUR);
  const SoundChip &chip = ay_chips[comp.ay_select & 1];
  char text[4];
  // A register takes 3 cells, its own digit and two for the value, so 16 of them fill the frame's
  // 48 cells.
  for (unsigned r = 0; r < 16; ++r) {
    std::snprintf(text, sizeof text, "%X", r);
    print_at(31 + 3 * r, 28, text, 0x4F);
    std::snprintf(text, sizeof text, "%02X", chip.regs[r]);
    print_at(32 + 3 * r, 28, text, r == chip.selected ? HIGHLIGHT_ATTR : VALUE_ATTR);
  }
}

void draw_pages_panel() {
  Z80Cpu &c = shown_cpu();
  print_at(72, 22, "pages", TITLE_ATTR);
  add_frame(72, 23, 7, 4, FRAME_COLOUR);
  char text[16];
  for (unsigned w = 0; w < 4; ++w) {
    std::snprintf(text, sizeof text, "%u:", w);
    print_at(72, 23 + w, text, LABEL_ATTR);
    // The question marks stay when the CPU has no page_name function. The cut at 5 characters
    // keeps a longer name inside the frame, whose last column is 78.
    std::snprintf(text, sizeof text, "?????");
    if (c.page_name) c.page_name(w, text);
    text[5] = 0;
    // The highlight tells that writes to this window do not land in the memory that reads come
    // from.
    print_at(74, 23 + w, text, bank_read[w] != bank_write[w] ? HIGHLIGHT_ATTR : VALUE_ATTR);
  }
}

// The 7FFD lock bit does nothing on a 1 MB Pentagon, nor on a Profi whose
// DFFD bit 4 is set.
bool paging_lock_in_force() {
  if (!(comp.latch_7ffd & 0x20)) return false;
  if (config.model == MODEL_PENTAGON && config.ram_size == 1024) return false;
  if (config.model == MODEL_PROFI && (comp.latch_dffd & 0x10)) return false;
  return true;
}

void draw_ports_panel() {
  print_at(72, 0, "ports", TITLE_ATTR);
  add_frame(72, 1, 7, 4, FRAME_COLOUR);
  char text[16];
  std::snprintf(text, sizeof text, "  FE:%02X", comp.latch_fe);
  print_at(72, 1, text, VALUE_ATTR);
  std::snprintf(text, sizeof text, "7FFD:%02X", comp.latch_7ffd);
  print_at(72, 2, text, paging_lock_in_force() ? WARNING_ATTR : VALUE_ATTR);
  // Picks the model's extra paging port and the latch holding its value. Both go into globals
  // because monitor_set_himem() works from what was last drawn; -1 makes it do nothing and gives
  // this line to the CMOS index.
  switch (config.model) {
    case MODEL_SCORPION:
    case MODEL_PROFSCORP:
    case MODEL_KAY:
    case MODEL_PLUS3: himem_port = 0x1FFD, himem_value = comp.latch_1ffd; break;
    case MODEL_PROFI: himem_port = 0xDFFD, himem_value = comp.latch_dffd; break;
    case MODEL_ATM450: himem_port = 0xFDFD, himem_value = comp.latch_fdfd; break;
    case MODEL_ATM710:
    case MODEL_ATM3: himem_port = int32_t(comp.atm_77_addr & 0xFFFF), himem_value = comp.latch_77; break;
    case MODEL_QUORUM: himem_port = 0x0000, himem_value = comp.latch_quorum_00; break;
    default: himem_port = -1; break;
  }
  if (himem_port >= 0) std::snprintf(text, sizeof text, "%04X:%02X", unsigned(himem_port), himem_value);
  else std::snprintf(text, sizeof text, "cmos:%02X", comp.cmos_index);
  print_at(72, 3, text, VALUE_ATTR);
  std::snprintf(text, sizeof text, "EFF7:%02X", comp.latch_eff7);
  print_at(72, 4, text, VALUE_ATTR);
}

void draw_beta_panel() {
  // With the interface switched off its registers are still shown, but in the label colour.
  const uint8_t a = config.beta128 ? VALUE_ATTR : LABEL_ATTR;
  print_at(72, 5, "beta128", TITLE_ATTR);
  add_frame(72, 6, 7, 5, FRAME_COLOUR);
  char text[16];
  std::snprintf(text, sizeof text, "CD:%02X%02X", fdc.cmd, fdc.data);
  print_at(72, 6, text, a);
  std::snprintf(text, sizeof text, "STAT:%02X", fdc.status);
  print_at(72, 7, text, a);
  std::snprintf(text, sizeof text, "SECT:%02X", fdc.sector);
  print_at(72, 8, text, a);
  // The first number is the head position of the selected drive, or 0 when there is none; the
  // second is the controller's own track register.
  std::snprintf(text, sizeof text, "T:%02X/%02X", fdc.drive ? fdc.drive->head_cyl : 0, fdc.track);
  print_at(72, 9, text, a);
  std::snprintf(text, sizeof text, "S:%02X/%02X", fdc.system, fdc.rqs);
  print_at(72, 10, text, a);
}

void draw_time_panel() {
  Z80Cpu &c = shown_cpu();
  print_at(1, 28, "time delta:", LABEL_ATTR);
  add_frame(1, 28, 26, 1, FRAME_COLOUR);
  char text[32];
  const int64_t delta = c.t_since_stop ? int64_t(c.t_since_stop()) : 0;
  // Right-aligned in 14 cells, the number ends at column 25, just before the "t" at 26.
  std::snprintf(text, sizeof text, "%14" PRId64, delta);
  print_at(12, 28, text, VALUE_ATTR);
  print_at(26, 28, "t", LABEL_ATTR);
}

// The field of reg_fields at a screen cell, -1 for none: a field covers
// its row + 1 from its column + 1, 4 cells wide for a word, 2 for a byte
// and 1 for the others.
int reg_field_at(unsigned column, unsigned row) {
  for (unsigned i = 0; i < REG_FIELD_COUNT; ++i) {
    const RegField &f = reg_fields[i];
    const unsigned width = f.kind == REG_KIND_WORD ? 4 : f.kind == REG_KIND_BYTE ? 2 : 1;
    if (row == f.row + 1u && column >= f.column + 1u && column < f.column + 1u + width) return int(i);
  }
  return -1;
}

void right_click_menu() {
  if (debug_panel == PANEL_DISASM) {
    if (run_menu_dialog({"breakpoint"}) != 0) return;
    Z80Cpu &s = shown_cpu();
    // The flag is flipped, so the same command sets a breakpoint at the cursor and removes it
    // again.
    if (s.access_map) s.access_map[s.dbg_cursor & 0xFFFF] ^= AM_BPX;
    return;
  }
  // The other panels have no commands of their own.
  run_menu_dialog({"I don't know", "what to place", "to menu, so", "No Stuff Here"});
}

}  // namespace

void redraw_monitor() {
  std::memset(debug_screen.chars, BACKGROUND_CHAR, sizeof debug_screen.chars);
  std::memset(debug_screen.attrs, BACKGROUND_ATTR, sizeof debug_screen.attrs);
  // The panels below add their frames afresh, so without this reset they would pile up from one
  // redraw to the next.
  debug_screen.frame_count = 0;
  draw_register_panel();
  draw_disasm_panel();
  draw_memory_panel();
  draw_watch_panel();
  draw_stack_panel();
  draw_ay_panel();
  draw_pages_panel();
  draw_ports_panel();
  draw_beta_panel();
  draw_time_panel();
}

// A click packs x into bits 0 to 15, y into bits 16 to 30 and the right button into bit 31. The
// selection is made first and the menu opens last, so a right click on a disassembly line moves
// the cursor there before a breakpoint can be toggled.
void handle_monitor_click() {
  const uint32_t click = host_input.last_click;
  host_input.last_click = 0;
  const uint32_t x = click & 0xFFFF, y = (click >> 16) & 0x7FFF;
  // Unsigned: clicks left of or above the picture land far outside.
  const uint32_t column = (x - temp.image_x) / 8, row = (y - temp.image_y) / 16;
  Z80Cpu &s = shown_cpu();
  if (row >= 6 && row <= 26 && column >= 1 && column <= 32) {
    debug_panel = PANEL_DISASM;
    // Row 6 shows the first disassembly line, so a click on row 9 picks shown_lines[3].
    s.dbg_cursor = int32_t(s.shown_lines[row - 6]);
    ++clear_frames;
    s.dbg_column = column <= 5 ? 0 : column <= 16 ? 1 : 2;
  }
  if (row <= 14 || column < 34) {
    if (row >= 1 && row <= 4 && column >= 1 && column <= 32) {
      debug_panel = PANEL_REGISTERS;
      ++clear_frames;
      // A click between the fields still selects the panel but leaves reg_field as it was.
      const int field = reg_field_at(column, row);
      if (field >= 0) reg_field = uint32_t(field);
    }
  } else if (column <= 70) {
    click_memory_panel(column, row - MEM_PANEL_Y);
  }
  if (click & 0x80000000u) right_click_menu();
}

void monitor_cycle_watch_view() { watch_view = (watch_view + 1) % 3; }

// The view goes back to the watches, since the other two do not show the lines being edited. Each
// pass redraws first, so an address just entered is visible at the next prompt. Cancelling keeps
// the addresses entered so far.
void monitor_set_watch() {
  watch_view = 0;
  for (unsigned i = 0; i < 3; ++i) {
    redraw_monitor();
    const int32_t value = prompt_hex4(WATCH_X, WATCH_Y + 10 + i, watch_addr[i]);
    if (value < 0) return;
    watch_addr[i] = uint32_t(value);
  }
}

void monitor_switch_ay() { comp.ay_select ^= 1; }

// The value is stored straight in the latch instead of going through port_out(), so the lock bit
// is not tested here. The banks must be set again afterwards for the new latch to take effect.
void monitor_set_bank() {
  const int32_t value = prompt_hex2(77, 2, comp.latch_7ffd);
  if (value < 0) return;
  comp.latch_7ffd = uint8_t(value);
  if (config.model == MODEL_IGROSOFT) set_banks_igrosoft();
  else set_banks();
}

void monitor_set_himem() {
  if (himem_port < 0) return;
  const int32_t value = prompt_hex2(77, 3, himem_value);
  if (value < 0) return;
  // Unlike monitor_set_bank(), this is a real port write, so its effect is whatever the machine's
  // port handling makes of it.
  port_out(uint32_t(himem_port), uint8_t(value));
}
