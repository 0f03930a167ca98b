// Read, written and executed marks of the access map as stripes.
#include "screen/memband_led.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "screen/status.h"

namespace {

// Turns the access map of the CPU picked by debug_cpu into rows of stripes. Each row ORs the marks
// of all addresses behind a pixel into one byte, then splits that byte into read, written and
// executed bits for the cells. The row painter looks the map up by itself and leaves it unchanged.
// The full pass therefore clears the marks after its last row; clearing earlier would blank the
// rows still to come.
const uint8_t* shown_access_map() {
  if (debug_cpu >= 2) return nullptr;
  const Z80Cpu* c = cpu_by_index[debug_cpu];
  return c ? c->access_map : nullptr;
}

// A value other than 64, 128 or 256 counts as 512, so a row spans 8, 16, 32 or 64 KB and whole
// rows fill the map exactly.
uint32_t band_bpp() {
  const uint32_t b = config.band_bpp;
  return b == 64 || b == 128 || b == 256 ? b : 512;
}

}  // namespace

void draw_memband_row(CellPlace at, uint32_t address) {
  const uint8_t* map = shown_access_map();
  if (!map) return;
  const uint32_t per_pixel = band_bpp();
  char text[8];
  std::snprintf(text, sizeof text, "%02X", (address >> 8) & 0xFF);
  print_osd_text(at, text, 11, 0);

  // Eight marks at a time (a pixel stands for 64 addresses or more).
  uint8_t marks[128];
  // The mask bounds the start alone: 128 x per_pixel bytes are read from here, so that many must
  // remain in the map.
  const uint8_t* m = map + (address & 0xFFFF);
  for (unsigned i = 0; i < 128; ++i) {
    uint64_t any = 0;
    for (uint32_t j = 0; j < per_pixel; j += 8) {
      uint64_t eight;
      std::memcpy(&eight, m + j, 8);
      any |= eight;
    }
    // Folds the eight bytes into the lowest, each mark keeping its bit position.
    any |= any >> 32;
    any |= any >> 16;
    any |= any >> 8;
    marks[i] = uint8_t(any);
    m += per_pixel;
  }
  for (unsigned k = 0; k < 16; ++k) {
    uint8_t read = 0, written = 0, executed = 0;
    for (unsigned j = 0; j < 8; ++j) {
      const uint8_t mark = marks[8 * k + j];
      const uint8_t bit = uint8_t(0x80 >> j);
      if (mark & AM_READ) read |= bit;
      if (mark & AM_WRITE) written |= bit;
      if (mark & AM_EXEC) executed |= bit;
    }
    // The frame lines carry a tick of paper every 32 pixels.
    const uint8_t frame = k == 4 || k == 8 || k == 12 ? 0x7F : 0xFF;
    const CellPlace cell = at.at(2 + int32_t(k), 0);
    const uint8_t rows[8][2] = {{frame, 0x9B},   {read, 0x1C},     {read, 0x1C},     {written, 0x1A},
                                {written, 0x1A}, {executed, 0x1F}, {executed, 0x1F}, {frame, 0x9B}};
    for (int32_t r = 0; r < 8; ++r) put_cell(cell.at(0, r), rows[r][0], rows[r][1]);
  }
  // The high byte of the row's last address: from 0x2000 at 64 addresses a pixel the end is
  // 0x3FFF, shown as 3F.
  std::snprintf(text, sizeof text, "%02X", ((address + 128 * per_pixel - 1) >> 8) & 0xFF);
  print_osd_text(at.at(18, 0), text, 11, 2);
  for (int32_t r = 0; r < 8; ++r) {
    or_cell_pixels(at.at(1, r), 0x01);
    or_cell_pixels(at.at(18, r), 0x80);
  }
}

void draw_memband() {
  Z80Cpu* c = debug_cpu < 2 ? cpu_by_index[debug_cpu] : nullptr;
  if (!c || !c->access_map) return;
  CellPlace at = cell_place(temp.led_cells[LED_MEMBAND]);
  const uint32_t row_span = 128 * band_bpp();
  for (uint32_t address = 0; address < 0x10000; address += row_span) {
    draw_memband_row(at, address);
    at.row += 10;
  }
  // The marks start afresh for the next frame, except those the ripper
  // collects; the breakpoint bits stay.
  const uint64_t keep = 0x0101010101010101ull * uint8_t(rip_flags | 0xF8);
  uint8_t* map = c->access_map;
  for (unsigned a = 0; a < 0x10000; a += 8) {
    uint64_t eight;
    std::memcpy(&eight, map + a, 8);
    // With rip_flags 0 each byte of the mask is 0xF8, which clears bits 0 to 2 and nothing else.
    eight &= keep;
    std::memcpy(map + a, &eight, 8);
  }
}
