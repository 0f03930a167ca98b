// ATM-Turbo control ports, palette and RAM line swap (see atm.h).
#include "machine/atm.h"

#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "screen/frame.h"
#include "screen/palette.h"

// Applies writes to the ATM control ports by comparing the new byte with the latched one and
// acting on the bits that changed: RAM line order, video mode and paging. A mode change converts
// cpu.t into a raster line and a position in it, then rewrites atm_lines from there down, leaving
// the lines above as they were unless the ZX mode is involved. The old mode is read from
// comp.latch_77, so the latch must be updated after the switch. Palette writes go to the entry
// selected by the border colour and mark the palette dirty.
uint8_t atm_palette[16];

namespace {

constexpr uint32_t LINE_T = 224;        // t-states per raster line
constexpr uint32_t FETCH_FIRST_X = 32;  // the line's fetch window: x = 32..191
constexpr uint32_t FETCH_END_X = 192;
constexpr uint32_t FIRST_PICTURE_LINE = 56;
constexpr uint8_t MODE_ZX = 3;
constexpr uint8_t MODE_TEXT = 6;

// Address bits 5-7 and 8-10 exchanged; its own inverse.
constexpr unsigned swapped_line(unsigned k) { return (k & 0x1F) | ((k >> 3) & 0xE0) | ((k << 3) & 0x700); }

// The ZX screen is involved: the whole picture area follows the ZX layout.
void set_zx_screen_lines(uint32_t mode) {
  // Eight lines share an offset and the next eight start 64 further: 448 for the first group, 1920
  // for the last. The lines from 248 on continue with 1984.
  for (uint32_t j = 0; j < 192; j++) atm_lines[FIRST_PICTURE_LINE + j] = {448 + 8 * (j & ~7u), mode};
  for (uint32_t n = 248; n < 256; n++) atm_lines[n] = {1984, mode};
}

// Text mode involved, after the line's fetch has begun: the rest of the
// line is fetched in the old mode, the following lines start from the
// offset reached, carried over for a second switch on the same line.
void switch_text_mid_line(uint32_t n, uint32_t x, uint8_t m, uint8_t o) {
  // The entry of line n itself is not changed here, so a second switch on that line must add the
  // carry to find the real position.
  uint32_t f = atm_lines[n].offset;
  uint32_t a = 0;
  if (n == atm_switch_line) {
    f += atm_switch_carry;
    a = atm_switch_carry_late;
  } else {
    atm_switch_line = n;
    atm_switch_carry = atm_switch_carry_late = 0;
  }
  uint32_t rest;
  if (x < FETCH_END_X) {
    // Four t-states per byte, rounded down to a group of 8 bytes out of the line's 40. At x = 100
    // this is 68 / 4 = 17, so k = 16 and 24 bytes remain.
    const uint32_t k = ((x - FETCH_FIRST_X) / 4) & ~7u;
    f += k;
    rest = 40 - k;
  } else {
    f += 40;
    rest = 0;
    if (o == MODE_TEXT) f &= ~0x38u;
  }
  const uint32_t s = f + a;
  uint32_t d;
  if (m == MODE_TEXT) {
    uint32_t base;
    if ((s & 0x20) && (n & 7) < 4) {
      base = s + 64;
      d = 64;
    } else {
      base = s;
      d = 0;
    }
    base += rest;
    for (uint32_t line = n + 1; line < 256; line++) {
      if ((line & 7) == 0) base += 64;
      atm_lines[line] = {base, MODE_TEXT};
    }
  } else {
    // From text with offset 448 and x = 100, s is 464. Bit 5 is clear, so base is 528 and the next
    // line starts at 528 + 24 = 552, the one after at 592.
    const uint32_t base = (s & 0x20) ? s : s + 64;
    d = (s & 0x20) ? 0 : 64;
    for (uint32_t line = n + 1, i = 0; line < 256; line++, i++) atm_lines[line] = {base + rest + 40 * i, m};
  }
  if (x < FETCH_END_X) atm_switch_carry += d;
  else atm_switch_carry_late += d;
}

// Text mode involved, before the line's fetch (or above the picture).
void switch_text_before_line(uint32_t n, uint8_t m) {
  uint32_t f = atm_lines[n].offset;
  if (m == MODE_TEXT) {
    // With offset 488 on the third line of a group, line n moves to 552. The lines below drop bits
    // 3-5 and use 512 until the next multiple of 8 adds 64.
    if ((f & 0x20) && (n & 7) < 4) {
      f += 64;
      atm_lines[n].offset = f;
    }
    atm_lines[n].mode = MODE_TEXT;
    f &= ~0x38u;
    for (uint32_t line = n + 1; line < 256; line++) {
      if ((line & 7) == 0) f += 64;
      atm_lines[line] = {f, MODE_TEXT};
    }
  } else {
    if (!(f & 0x20)) {
      f += 64;
      atm_lines[n].offset = f;
    }
    atm_lines[n].mode = m;
    for (uint32_t line = n + 1; line < 256; line++) atm_lines[line] = {f, m};
  }
}

}  // namespace

void switch_atm_video_mode(uint8_t value) {
  const uint8_t m = value & 7;
  const uint8_t o = comp.latch_77 & 7;
  // Assumes cpu.t counts from the start of the frame.
  uint32_t n = cpu.t / LINE_T;
  const uint32_t x = cpu.t % LINE_T;

  if (o == MODE_ZX || m == MODE_ZX) {
    set_zx_screen_lines(m);
    return;
  }
  if (o != MODE_TEXT && m != MODE_TEXT) {
    // A line whose fetch has begun keeps its old mode; the change starts on the next one.
    if (x >= FETCH_FIRST_X) n++;
    for (uint32_t line = n; line < 256; line++) atm_lines[line].mode = m;
    return;
  }
  if (n >= 256) return;
  if (n >= FIRST_PICTURE_LINE && x >= FETCH_FIRST_X) switch_text_mid_line(n, x, m, o);
  else switch_text_before_line(n, m);
}

void write_atm_port77(uint32_t address, uint8_t value) {
  const uint8_t d = comp.latch_77 ^ value;
  if ((d & 1) && config.atm_mem_swap && config.ram_size) swap_ram_lines();
  // Bit 0 belongs to the mode and also triggers the line swap, so one write can do both. This call
  // needs the old latch, while apply_banks needs the new one.
  if (d & 7) switch_atm_video_mode(value);
  comp.latch_77 = value;
  comp.atm_77_addr = address;
  cpu.atm_int_enable = (value >> 5) & 1;
  apply_banks();
}

// Bit 6 swaps the RAM lines and bit 7 changes the paging, each only when it flips, because a
// repeated swap would undo itself.
void write_atm450_control(uint8_t value) {
  const uint8_t old = comp.atm450_ctrl[0];
  comp.atm450_ctrl[0] = value;
  if (((old ^ value) & 0x40) && config.atm_mem_swap) swap_ram_lines();
  if ((old ^ value) & 0x80) apply_banks();
}

void write_atm_palette(uint8_t value) {
  const uint8_t i = comp.border_attr & 0x0F;
  // The raw byte is kept for reading back, since palette_map holds the translated value.
  atm_palette[i] = value;
  comp.palette_map[i] = uint8_t(atm_palette_map[value]);
  temp.palette_dirty = 1;
}

uint8_t read_atm_palette() { return atm_palette[comp.border_attr & 0x0F]; }

void load_atm_palette() {
  std::memcpy(comp.palette_map, default_palette_map, sizeof comp.palette_map);
  temp.palette_dirty = 1;
}

void swap_ram_lines() {
  // RamSize counts in KB, so 1024 gives 512 blocks; the clamp keeps the loop inside the RAM array.
  size_t blocks = size_t(config.ram_size) / 2;
  if (blocks > RAM_PAGES * PAGE_SIZE / 2048) blocks = RAM_PAGES * PAGE_SIZE / 2048;
  uint8_t old[2048];
  for (size_t b = 0; b < blocks; b++) {
    uint8_t *block = ram + b * 2048;
    std::memcpy(old, block, sizeof old);
    // Reads from the copy because the exchange runs both ways: byte 0x020 comes from 0x100 and
    // byte 0x100 from 0x020.
    for (unsigned k = 0; k < 2048; k++) block[k] = old[swapped_line(k)];
  }
}
