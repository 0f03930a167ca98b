// Shared set-up of the indicator tests: the screen tests' Pentagon picture
// with [LEDS] leds on and every indicator off, the indicators' state as at
// start, a counter and a clock of the test's own, placement through the INI
// position words, and readers that take the cells apart again (text by the
// on-screen font, bar lengths, inks).
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/zx_input.h"
#include "screen/indicators.h"
#include "screen/kbd_ay_led.h"
#include "screen/pc_font.h"
#include "screen/picture_cells.h"
#include "screen/status.h"
#include "screen/time_led.h"
#include "screen_fixture.h"
#include "sound/ay_chip.h"
#include "sound/gs_services.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"
#include "storage/wd93trk.h"

namespace indicator_test {

// The test's time-stamp counter: 1,000,000 ticks a second, moved by hand.
inline constexpr uint64_t TEST_HZ = 1000000;
inline uint64_t test_tsc_now = 0;
inline uint64_t test_tsc() { return test_tsc_now; }
inline std::tm test_time_now{};
inline std::tm test_time() { return test_time_now; }

inline void reset_indicators(unsigned border = 1) {
  screen_test::reset_screen(border, 32);
  config.leds = 1;
  config.int_fq = 50;
  config.band_bpp = 512;
  temp.cpu_hz = TEST_HZ;
  cpu.frame_t = 71680;
  cpu.t = 0;
  cpu.halt_t = 0;
  fps = 0;
  fps_frames = 1;
  fps_tsc = 0;
  indicator_tsc = 0;
  test_tsc_now = 0;
  test_time_now = std::tm{};
  set_indicator_sources(test_tsc, test_time);
  time_led_text[0] = 0;
  time_led_tsc = 0;
  kbd_led_flags = 0xFFFFFFFFu;
  std::memset(kbd_led_volumes, 0, sizeof kbd_led_volumes);
  status_text[0] = 0;
  status_frames = 0;
  init_input();
  ay_chips[0] = SoundChip{};
  ay_chips[1] = SoundChip{};
  std::memset(gs_levels, 0, sizeof gs_levels);
  std::memset(watch_enabled, 0, sizeof watch_enabled);
  trace_ram_banks = trace_rom_banks = 0;
  rip_flags = 0;
  debug_cpu = 0;
  std::memset(bank_trace, 0, sizeof bank_trace);
  fdc_led_seek = fdc_led_format = fdc_led_write = fdc_led_read = 0;
  comp.tape = TapePlayer{};
  tape_image.clear();
  tape_led_base_t = TAPE_LED_RESTART;
}

// Switches an indicator on at INI position (x, y) and rebuilds the geometry,
// which places it.
inline void place(unsigned led, int x, int y) {
  const std::string value = "1:" + std::to_string(x) + "," + std::to_string(y);
  config.led_positions[led] = parse_led_position(value.c_str());
  build_raster_table();
}

inline CellPlace place_of(unsigned led) { return cell_place(temp.led_cells[led]); }

inline void fill_picture(uint8_t pixels, uint8_t colours) {
  for (size_t i = 0; i < picture_bytes(); i += 2) {
    video_buffer[i] = pixels;
    video_buffer[i + 1] = colours;
  }
}

inline const uint8_t* cell_at(CellPlace p) { return picture_cell(p); }
inline unsigned ink_at(CellPlace p) { return cell_at(p)[1] & 15u; }
inline unsigned pixel_at(unsigned x, unsigned y) {
  const uint8_t* c = video_buffer + y * (temp.src_width / 4) + 2 * (x / 8);
  return (c[0] >> (7 - x % 8)) & 1;
}

// The lit pixels of a two-cell bar row from the left, or -1 when the lit
// pixels are not one run from the left edge.
inline int bar_at(CellPlace p) {
  const unsigned bits = unsigned(cell_at(p)[0]) << 8 | cell_at(p.at(1, 0))[0];
  int n = 0;
  while (n < 16 && (bits & (0x8000u >> n))) ++n;
  return (bits & (0xFFFFu >> n)) ? -1 : n;
}

// `count` characters printed from pixel `shift` of the cell at `p`, read
// back through the on-screen font ('?' for a pattern that is no printable
// character).
inline std::string text_at(CellPlace p, unsigned shift, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    const unsigned x0 = unsigned(p.col) * 8 + shift + 6 * unsigned(i);
    uint8_t rows[8];
    for (unsigned r = 0; r < 8; ++r) {
      rows[r] = 0;
      for (unsigned k = 0; k < 6; ++k) rows[r] |= uint8_t(pixel_at(x0 + k, unsigned(p.row) + r) << (7 - k));
    }
    unsigned c = 32;
    while (c < 127 && std::memcmp(rows, osd_font + 8 * c, 8) != 0) ++c;
    s += c < 127 ? char(c) : '?';
  }
  return s;
}

}  // namespace indicator_test
