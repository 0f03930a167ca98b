// The ATM-Turbo text pictures, double size only. The 80 x 25 text mode
// takes characters from the screen page and attributes from the page four
// below it, glyphs from atm_font. Mode 7 shows 32 x 6 character bytes of the
// screen page, each its own ZX attribute (flash included), every character
// row four times over.
#include "config/settings.h"
#include "screen/atm_screen.h"
#include "screen/mode_pixels.h"
#include "screen/renderers.h"

namespace {

constexpr unsigned PAIRS = 40;
constexpr uint32_t HALF = 0x2000, HALF_MASK = 0x1FFF;
constexpr uint32_t MODE7_CODES = 0x1840;
constexpr unsigned MODE7_LINES = 192, MODE7_WIDTH = 512;

template <unsigned BPP>
void text_row(uint8_t* out, unsigned k, const AtmVideo& v, const uint8_t* font_slice, uint32_t offset) {
  const uint32_t* table = attr16_table<BPP>(k);
  for (unsigned i = 0; i < PAIRS; ++i) {
    const uint32_t o = (offset + i) & HALF_MASK;
    // The odd column's attribute lies one byte further on than its character.
    out = put_byte<BPP>(out, table, v.a[HALF + o], font_slice[v.s[o]]);
    out = put_byte<BPP>(out, table, v.a[o + 1], font_slice[v.s[HALF + o]]);
  }
}

template <unsigned BPP>
void mode7_picture(const PictureRows& rows) {
  const uint8_t* codes = temp.screen_page + MODE7_CODES;
  for_each_row(rows, MODE7_LINES, [&](uint8_t* out, unsigned k, unsigned n) {
    const uint8_t* row = codes + 32 * (n / 32);
    const uint8_t* glyphs = atm_font + 256 * (n & 7);
    const uint32_t* table = atm_doubled_table<BPP>(k);
    // Column c shows byte c + 1 of the row, the last column byte 0.
    for (unsigned c = 0; c < 32; ++c) {
      const unsigned code = row[(c + 1) & 31];
      out = put_byte_doubled<BPP>(out, table, code, glyphs[code]);
    }
  });
}

}  // namespace

void draw_atm_text_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset) {
  const AtmVideo v = atm_video();
  const uint8_t* font_slice = atm_font + 256 * (line & 7);
  with_depth(temp.out_bpp, [&](auto depth) {
    draw_atm_line_rows(surface, pitch, line, 640, !config.fastlines, [&](uint8_t* out, unsigned k) {
      text_row<decltype(depth)::value>(out, k, v, font_slice, offset);
    });
  });
}

void render_atm_text_2x(uint8_t* surface, int32_t pitch) {
  const unsigned f = output_doubled() ? 2 : 1;
  const unsigned y0 = temp.src_height > 200 ? f * ((temp.src_height - MODE7_LINES) / 2) : 0;
  uint8_t* dest = surface + ptrdiff_t(y0) * pitch + (temp.out_width - MODE7_WIDTH) * temp.out_bpp / 16;
  draw_zx_border_2x(surface, pitch);
  with_depth(temp.out_bpp, [&](auto depth) { mode7_picture<decltype(depth)::value>(doubled_rows(dest, pitch)); });
}
