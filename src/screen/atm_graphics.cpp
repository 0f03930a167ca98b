// The ATM-Turbo graphics lines: 16-colour (320 pixels of four bits, two per
// byte, the Pentagon 16-colour byte format) and hi-res (640 pixels, one
// attribute per eight). Byte column i of a line reads the same offset in the
// four 8 KB halves of video memory.
#include <initializer_list>

#include "screen/atm_screen.h"
#include "screen/mode_pixels.h"

namespace {

constexpr unsigned COLUMNS = 40;
constexpr uint32_t HALF = 0x2000, HALF_MASK = 0x1FFF;

template <unsigned BPP, bool DOUBLED>
void ega_row(uint8_t* out, unsigned k, const AtmVideo& v, uint32_t offset) {
  for (unsigned i = 0; i < COLUMNS; ++i) {
    const uint32_t o = (offset + i) & HALF_MASK;
    for (unsigned b : {v.a[o], v.s[o], v.a[HALF + o], v.s[HALF + o]})
      out = DOUBLED ? put_pix16c_2x<BPP>(out, k, b) : put_pix16c_1x<BPP>(out, b);
  }
}

template <unsigned BPP>
void hires_row(uint8_t* out, unsigned k, const AtmVideo& v, uint32_t offset) {
  const uint32_t* table = attr16_table<BPP>(k);
  for (unsigned i = 0; i < COLUMNS; ++i) {
    const uint32_t o = (offset + i) & HALF_MASK;
    out = put_byte<BPP>(out, table, v.a[o], v.s[o]);
    out = put_byte<BPP>(out, table, v.a[HALF + o], v.s[HALF + o]);
  }
}

}  // namespace

void draw_atm_ega_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset) {
  const AtmVideo v = atm_video();
  with_depth(temp.out_bpp, [&](auto depth) {
    draw_atm_line_rows(surface, pitch, line, 640, !config.fastlines,
                       [&](uint8_t* out, unsigned k) { ega_row<decltype(depth)::value, true>(out, k, v, offset); });
  });
}

void draw_atm_ega_line_1x(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset) {
  const AtmVideo v = atm_video();
  with_depth(temp.out_bpp, [&](auto depth) {
    draw_atm_line_rows(surface, pitch, line, 320, false,
                       [&](uint8_t* out, unsigned k) { ega_row<decltype(depth)::value, false>(out, k, v, offset); });
  });
}

void draw_atm_hires_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset) {
  const AtmVideo v = atm_video();
  with_depth(temp.out_bpp, [&](auto depth) {
    draw_atm_line_rows(surface, pitch, line, 640, !config.fastlines,
                       [&](uint8_t* out, unsigned k) { hires_row<decltype(depth)::value>(out, k, v, offset); });
  });
}
