// The five chunky filters and their workers.
#include "filters/chunky.h"

#include <cstring>

#include "config/settings.h"
#include "filters/filter_scratch.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/ray.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"

// Turns the displayed ZX screen page into a small image of one colour per chunk, then shows that
// image at its own size or enlarged by blending. The render functions, except the true-colour one,
// let choose_chunky_routine pick a 4x4 or a 2x2 worker, and the worker rebuilds the image before
// it copies or interpolates it. That order matters because the image lies in filter_scratch, which
// the AdvMAME and bilinear filters also write. Between frames `chunky` keeps the automatic choice
// and its frame count.
ChunkyState chunky;

void reset_chunky_state() { chunky = ChunkyState{}; }

namespace {

uint32_t* image() { return reinterpret_cast<uint32_t*>(filter_scratch); }

// Returns the top pixel line of a character cell; its other seven lines follow 256 bytes apart.
// Third 1, row 2, column 3 begins at 2048 + 64 + 3 = 2115, and its second line is at 2371.
const uint8_t* cell_pixels(unsigned third, unsigned row, unsigned column) {
  return temp.screen_page + third * 2048 + row * 32 + column;
}
// Attributes are stored linearly, so the third and row simply join into a row number 0 to 23:
// third 1, row 2, column 3 is at 6144 + 10 * 32 + 3 = 6467.
uint8_t cell_attribute(unsigned third, unsigned row, unsigned column) {
  return temp.screen_page[6144 + (third * 8 + row) * 32 + column];
}

// The automatic chunk size: 4x4 for screens of fewer than four attribute
// values (text), 2x2 for colourful ones; chosen on the first frame, renewed
// every 8th frame and on every frame while the layout settles.
void choose_chunky_routine(ChunkyWorker for_4x4, ChunkyWorker for_2x2, uint8_t* surface, int32_t pitch) {
  // A fixed size returns before the cache is read or written, so the automatic choice and its
  // frame count stay as they were.
  if (config.chunk_size == 2) return for_2x2(surface, pitch);
  if (config.chunk_size == 4) return for_4x4(surface, pitch);
  // The order of the tests matters: the counter advances only when a routine is cached and
  // clear_frames is zero. The cached routine runs without being compared with the two arguments,
  // so it must belong to the current filter.
  if (chunky.routine && clear_frames == 0 && ++chunky.frames % 8 != 0) return chunky.routine(surface, pitch);
  // Counts distinct attribute bytes, not colours: two cells that differ in a single attribute bit
  // already count as two.
  bool seen[256] = {};
  unsigned distinct = 0;
  for (unsigned i = 0; i < 768; ++i) {
    const uint8_t a = temp.screen_page[6144 + i];
    distinct += !seen[a];
    seen[a] = true;
  }
  chunky.routine = distinct < 4 ? for_4x4 : for_2x2;
  chunky.routine(surface, pitch);
}

// The overlay and the 32-bit blitter show the chunk image at its own size. A
// surface of the other size is first set up again, and this frame shows
// nothing.
bool surface_fits(uint32_t size_flag) {
  if (temp.render_flags & size_flag) return true;
  temp.render_flags = (temp.render_flags & ~(RF_64X48 | RF_128X96)) | size_flag;
  video_mode_setter();
  return false;
}

// Each 32-bit word covers two neighbouring chunks, the low half taken from the first one's colour
// and the high half from the second's. A row of 64 chunks thus becomes 32 words, or 128 bytes; the
// repeated last entry is left out.
void copy_overlay(uint8_t* surface, int32_t pitch, unsigned row_entries, unsigned rows) {
  const unsigned chunks = row_entries - 1;
  for (unsigned r = 0; r < rows; ++r) {
    const uint32_t* src = image() + r * row_entries;
    uint8_t* dest = surface + ptrdiff_t(r) * pitch;
    for (unsigned m = 0; m < chunks / 2; ++m)
      store32(dest + 4 * m, (src[2 * m] & 0xFFFF) | (src[2 * m + 1] & 0xFFFF0000u));
  }
}

void copy_hw32(uint8_t* surface, int32_t pitch, unsigned row_entries, unsigned rows) {
  // Clips to the surface, and the minus one keeps the repeated last entry of each row off the
  // display.
  const unsigned width = temp.out_width < row_entries - 1 ? temp.out_width : row_entries - 1;
  const unsigned height = temp.out_height < rows ? temp.out_height : rows;
  for (unsigned r = 0; r < height; ++r)
    std::memcpy(surface + ptrdiff_t(r) * pitch, image() + r * row_entries, size_t(width) * 4);
}

void draw_chunky_overlay_4x4(uint8_t* surface, int32_t pitch) {
  build_chunk_image_4x4();
  if (surface_fits(RF_64X48)) copy_overlay(surface, pitch, CHUNK_ROW_4X4, CHUNK_ROWS_4X4);
}
void draw_chunky_overlay_2x2(uint8_t* surface, int32_t pitch) {
  build_chunk_image_2x2();
  if (surface_fits(RF_128X96)) copy_overlay(surface, pitch, CHUNK_ROW_2X2, CHUNK_ROWS_2X2);
}
void draw_chunky_hw32_4x4(uint8_t* surface, int32_t pitch) {
  build_chunk_image_4x4();
  if (surface_fits(RF_64X48)) copy_hw32(surface, pitch, CHUNK_ROW_4X4, CHUNK_ROWS_4X4);
}
void draw_chunky_hw32_2x2(uint8_t* surface, int32_t pitch) {
  build_chunk_image_2x2();
  if (surface_fits(RF_128X96)) copy_hw32(surface, pitch, CHUNK_ROW_2X2, CHUNK_ROWS_2X2);
}

// The interpolating workers. The 16-bit ones blend packed colours whose low
// bits are masked off first, so that the shifted sum cannot carry from one
// channel into the next; the true-colour one blends each channel.
template <unsigned N>
struct Blend16 {
  // One bit per channel is cleared for each bit of SHIFT, so the division leaves no remainder to
  // fall into the channel below.
  static constexpr uint32_t MASK = N == 2 ? 0xFEFEFEu : N == 4 ? 0xFCFCFCu : 0xF8F8F8u;
  static constexpr unsigned SHIFT = N == 2 ? 1 : N == 4 ? 2 : 3;
  static uint32_t mix(uint32_t a, uint32_t b, unsigned wb) {
    // The weights add up to N, so equal colours give back their masked value. With N = 4 and wb =
    // 1, channels FF and 00 give (FC * 3) >> 2 = BD.
    return ((a & MASK) * (N - wb) + (b & MASK) * wb) >> SHIFT;
  }
};
struct BlendTrue {
  // The weights are eighths, so this blend fits only an enlargement of 8. Each channel is divided
  // separately and needs no mask, so FF blended with FF stays FF.
  static uint32_t mix(uint32_t a, uint32_t b, unsigned wb) {
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 24; shift += 8)
      out |= ((((a >> shift) & 0xFF) * (8 - wb) + ((b >> shift) & 0xFF) * wb) >> 3) << shift;
    return out;
  }
};

// Packs a row of xRGB colours into the surface: two 16-bit pixels a word, or
// the three colour bytes of each 32-bit pixel (the fourth byte untouched).
void store_row16(uint8_t* dest, const uint32_t* row, unsigned count) {
  const bool rgb565 = temp.pixel16 == 0;
  // Takes pixels in pairs, so `count` must be even; the left pixel goes into the low half of the
  // word. Colour FF8040 becomes FC08 in the 5-6-5 layout and 7E08 in the 5-5-5 one.
  for (unsigned x = 0; x < count; x += 2) {
    uint32_t word = 0;
    for (unsigned h = 0; h < 2; ++h) {
      const uint32_t v = row[x + h], r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      word |= (rgb565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3) << (16 * h);
    }
    store32(dest + 2 * x, word);
  }
}
void store_row_true(uint8_t* dest, const uint32_t* row, unsigned count) {
  for (unsigned x = 0; x < count; ++x) std::memcpy(dest + 4 * x, &row[x], 3);
}

// Draws the chunk image enlarged n times (chunks * n = 256 * s pixels across,
// s the picture scale) with the border first when [VIDEO] Update is on.
template <unsigned N, class Blend>
void draw_interpolated(uint8_t* surface, int32_t pitch, unsigned row_entries, unsigned rows, unsigned scale,
                       bool true_colour) {
  if (config.update) {
    if (scale == 1) draw_border_1x_16(surface, pitch);
    else if (true_colour)
      config.fastlines ? draw_border_2x_32(surface, 2 * pitch) : draw_border_2x_32_scan(surface, pitch);
    else config.fastlines ? draw_border_2x_16(surface, 2 * pitch) : draw_border_2x_16_scan(surface, pitch);
  }
  const unsigned width = 256 * scale, chunks = row_entries - 1;
  uint8_t* origin =
      surface + ptrdiff_t(temp.border_top * scale) * pitch + temp.border_left * scale * (true_colour ? 4 : 2);
  // `a` holds the widened previous chunk row and `b` the current one. As `a` starts at zero, the
  // first N output lines run from black towards the first chunk row.
  uint32_t a[512] = {}, b[512], out[512];
  for (unsigned r = 0; r < rows; ++r) {
    const uint32_t* c = image() + r * row_entries;
    // For the last chunk, c[k + 1] is the repeated entry, so the right edge stays flat instead of
    // blending into the next row's first chunk.
    for (unsigned k = 0; k < chunks; ++k)
      for (unsigned x = 0; x < N; ++x) b[N * k + x] = Blend::mix(c[k], c[k + 1], x);
    for (unsigned y = 0; y < N; ++y) {
      for (unsigned x = 0; x < width; ++x) out[x] = Blend::mix(a[x], b[x], y);
      uint8_t* dest = origin + ptrdiff_t(N * r + y) * pitch;
      true_colour ? store_row_true(dest, out, width) : store_row16(dest, out, width);
    }
    std::memcpy(a, b, sizeof a);
  }
}

void draw_chunky16_lowres_4x4(uint8_t* surface, int32_t pitch) {
  build_chunk_image_4x4();
  draw_interpolated<4, Blend16<4>>(surface, pitch, CHUNK_ROW_4X4, CHUNK_ROWS_4X4, 1, false);
}
void draw_chunky16_lowres_2x2(uint8_t* surface, int32_t pitch) {
  build_chunk_image_2x2();
  draw_interpolated<2, Blend16<2>>(surface, pitch, CHUNK_ROW_2X2, CHUNK_ROWS_2X2, 1, false);
}
void draw_chunky16_hires_4x4(uint8_t* surface, int32_t pitch) {
  build_chunk_image_4x4();
  // 64 chunks times 8 give the 512 pixels that scale 2 asks for; the 2x2 worker gets there with
  // 128 times 4.
  draw_interpolated<8, Blend16<8>>(surface, pitch, CHUNK_ROW_4X4, CHUNK_ROWS_4X4, 2, false);
}
void draw_chunky16_hires_2x2(uint8_t* surface, int32_t pitch) {
  build_chunk_image_2x2();
  draw_interpolated<4, Blend16<4>>(surface, pitch, CHUNK_ROW_2X2, CHUNK_ROWS_2X2, 2, false);
}

}  // namespace

const uint32_t* chunk_image() { return image(); }

void build_chunk_image_4x4() {
  uint32_t* img = image();
  for (unsigned t = 0; t < 3; ++t)
    for (unsigned j = 0; j < 8; ++j) {
      // Each character row gives two chunk rows, so third 1, row 2 starts at chunk row 20.
      const unsigned row = (8 * t + j) * 2;
      for (unsigned k = 0; k < 32; ++k) {
        const uint8_t* p = cell_pixels(t, j, k);
        const auto& colours = chunky_colors[cell_attribute(t, j, k)];
        for (unsigned half = 0; half < 2; ++half) {
          uint32_t s = 0;
          // Adds the table entries of four pixel lines, 0 to 3 or 4 to 7, as whole words. Both
          // chunks are summed at once: bits 8-15 select the left colour, bits 0-7 the right one.
          for (unsigned i = 0; i < 4; ++i) s += chunk_counts_4x4[p[256 * (4 * half + i)]];
          uint32_t* out = img + (row + half) * CHUNK_ROW_4X4 + 2 * k;
          out[0] = colours[(s >> 8) & 0xFF];
          out[1] = colours[s & 0xFF];
        }
      }
      for (unsigned half = 0; half < 2; ++half)
        img[(row + half) * CHUNK_ROW_4X4 + 64] = img[(row + half) * CHUNK_ROW_4X4 + 63];
    }
}

void build_chunk_image_2x2() {
  uint32_t* img = image();
  for (unsigned t = 0; t < 3; ++t)
    for (unsigned j = 0; j < 8; ++j) {
      const unsigned row = (8 * t + j) * 4;
      for (unsigned k = 0; k < 32; ++k) {
        const uint8_t* p = cell_pixels(t, j, k);
        const auto& colours = chunky_colors[cell_attribute(t, j, k)];
        for (unsigned m = 0; m < 4; ++m) {
          // Two pixel lines make one chunk row, and the sum carries four chunks, one in each byte,
          // with the leftmost in the top byte.
          const uint32_t s = chunk_counts_2x2[p[256 * 2 * m]] + chunk_counts_2x2[p[256 * (2 * m + 1)]];
          uint32_t* out = img + (row + m) * CHUNK_ROW_2X2 + 4 * k;
          for (unsigned q = 0; q < 4; ++q) out[q] = colours[(s >> (24 - 8 * q)) & 0xFF];
        }
      }
      for (unsigned m = 0; m < 4; ++m) img[(row + m) * CHUNK_ROW_2X2 + 128] = img[(row + m) * CHUNK_ROW_2X2 + 127];
    }
}

void render_chunky_overlay(uint8_t* surface, int32_t pitch) {
  choose_chunky_routine(draw_chunky_overlay_4x4, draw_chunky_overlay_2x2, surface, pitch);
}
void render_chunky_hw32(uint8_t* surface, int32_t pitch) {
  choose_chunky_routine(draw_chunky_hw32_4x4, draw_chunky_hw32_2x2, surface, pitch);
}
void render_chunky16_lowres(uint8_t* surface, int32_t pitch) {
  choose_chunky_routine(draw_chunky16_lowres_4x4, draw_chunky16_lowres_2x2, surface, pitch);
}
void render_chunky16_hires(uint8_t* surface, int32_t pitch) {
  choose_chunky_routine(draw_chunky16_hires_4x4, draw_chunky16_hires_2x2, surface, pitch);
}
// Calls its worker steps directly, so neither config.chunk_size nor the cached routine affects it.
void render_chunky4x4_truecolor(uint8_t* surface, int32_t pitch) {
  build_chunk_image_4x4();
  draw_interpolated<8, BlendTrue>(surface, pitch, CHUNK_ROW_4X4, CHUNK_ROWS_4X4, 2, true);
}
