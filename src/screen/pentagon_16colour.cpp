// The Pentagon's 16-colour screen (port EFF7 bit 0): 256 x 192 pixels of
// four bits, two per byte, read at display time from the screen page and the
// page below it, shifted by the scroll counters the CPU loops keep. The
// border comes from the cell picture through the border-only routines; at
// double size NoFlic blends with the 32 KB kept from the previous picture.
#include <cstring>

#include "machine/main_cpu.h"
#include "screen/mode_pixels.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

constexpr unsigned WINDOW_BYTES = 2 * PAGE_SIZE;  // the page below and the screen page

// Byte position p of a row (four per 8-pixel column c) as an offset into the
// 32 KB window from the page below: c there, c in the screen page, then the
// same two at 0x2000.
struct Pix16cOffsets {
  uint32_t at[128];
  constexpr Pix16cOffsets() : at() {
    for (unsigned c = 0; c < 32; ++c) {
      at[4 * c] = c;
      at[4 * c + 1] = PAGE_SIZE + c;
      at[4 * c + 2] = 0x2000 + c;
      at[4 * c + 3] = PAGE_SIZE + 0x2000 + c;
    }
  }
};
constexpr Pix16cOffsets pix16c_offsets;

// Row shift A and byte shift B of this picture, and of the previous one.
struct Shift {
  uint8_t rows, bytes;
};
Shift current_shift() { return {eff7_counters[0], eff7_counters[2]}; }
Shift previous_shift() { return {eff7_counters[1], eff7_counters[3]}; }

inline unsigned byte_at(const uint8_t* window, unsigned y, unsigned p, Shift s) {
  return window[line_offsets[(y + s.rows) & 0xFF] + pix16c_offsets.at[(p + s.bytes) & 0x7F]];
}

// The counters are consumed once per displayed picture.
void latch_counters() {
  eff7_counters[1] = eff7_counters[0];
  eff7_counters[0] = 0;
  eff7_counters[3] = eff7_counters[2];
  eff7_counters[2] = 0;
}

const uint8_t* screen_window() { return page_below_screen(1); }

template <unsigned BPP>
void picture_1x(uint8_t* dest, ptrdiff_t step) {
  const uint8_t* window = screen_window();
  const Shift s = current_shift();
  for (unsigned y = 0; y < 192; ++y, dest += step) {
    uint8_t* out = dest;
    for (unsigned p = 0; p < 128; ++p) out = put_pix16c_1x<BPP>(out, byte_at(window, y, p, s));
  }
}

// One output row of picture row y blended with the same row of the previous
// picture, each pixel half this and half that.
template <unsigned BPP>
void noflic_row(uint8_t* out, unsigned k, unsigned y, const uint8_t* window, Shift s, Shift ps) {
  const auto& t = color_tables;
  for (unsigned p = 0; p < 128; ++p) {
    const unsigned c = byte_at(window, y, p, s), q = byte_at(frame_ring, y, p, ps);
    if constexpr (BPP == 8) {
      store32(out, (t.pix16c[k][c][0] & 0x0F0F0F0Fu) | (t.pix16c[k][q][0] & 0xF0F0F0F0u));
      out += 4;
    } else {
      for (unsigned j = 0; j < 2; ++j) {
        const uint32_t v = t.pix16c_half[k][c][j] + t.pix16c_half[k][q][j];
        store32(out, v);
        if constexpr (BPP == 32) store32(out + 4, v);
        out += BPP == 16 ? 4 : 8;
      }
    }
  }
}

template <unsigned BPP>
void picture_2x(const PictureRows& rows) {
  const uint8_t* window = screen_window();
  const Shift s = current_shift(), ps = previous_shift();
  for_each_row(rows, 192, [&](uint8_t* out, unsigned k, unsigned y) {
    if (config.noflic) return noflic_row<BPP>(out, k, y, window, s, ps);
    for (unsigned p = 0; p < 128; ++p) out = put_pix16c_2x<BPP>(out, k, byte_at(window, y, p, s));
  });
}

// The top-left pixel of a `width`-pixel picture centred across the output,
// border_top rows down (twice that on a doubled output); `pitch` becomes the
// step between picture rows.
uint8_t* picture_origin(uint8_t* surface, int32_t& pitch, unsigned width) {
  uint8_t* dest = surface + (temp.out_width - width) * temp.out_bpp / 16;
  if (output_doubled()) {
    dest += 2 * ptrdiff_t(temp.border_top) * pitch;
    pitch = one_row_pitch(pitch);
  } else {
    dest += ptrdiff_t(temp.border_top) * pitch;
  }
  return dest;
}

}  // namespace

void render_16colour_1x(uint8_t* surface, int32_t pitch) {
  uint8_t* dest = picture_origin(surface, pitch, 256);
  draw_zx_border_1x(surface, pitch);
  with_depth(temp.out_bpp, [&](auto depth) { picture_1x<decltype(depth)::value>(dest, pitch); });
  latch_counters();
}

void render_16colour_2x(uint8_t* surface, int32_t pitch) {
  int32_t step = pitch;
  uint8_t* dest = picture_origin(surface, step, 512);
  draw_zx_border_2x(surface, pitch);
  with_depth(temp.out_bpp, [&](auto depth) { picture_2x<decltype(depth)::value>(doubled_rows(dest, pitch)); });
  if (config.noflic) std::memcpy(frame_ring, screen_window(), WINDOW_BYTES);
  latch_counters();
}
