// Shared set-up of the display-filter tests: a filter row applied as the
// program applies it (headless), a fixture picture with diagonals, lone
// pixels, uniform areas and border cells, and a canvas whose rows are wider
// than the output and framed by sentinel bytes, so that a write outside the
// output shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../screen/screen_fixture.h"
#include "config/filter_names.h"
#include "screen/filters.h"

namespace filter_test {

using namespace screen_test;

inline uint32_t row_of(const char* key) {
  for (uint32_t i = 0; filters[i].renderer; ++i)
    if (std::strcmp(filters[i].key, key) == 0) return i;
  ADD_FAILURE() << "no filter row " << key;
  return 0;
}

// The screen set-up of screen_fixture.h, then the filter row `key` applied
// with the output depth `bpp` (and 16-bit layout `pixel16`).
inline void apply_filter(const char* key, unsigned bpp, unsigned border = 1, unsigned pixel16 = 0) {
  reset_screen(border, bpp);
  temp.pixel16 = pixel16;
  config.filter_index = row_of(key);
  apply_video_filter();
  // Headless mode keeps the depth it is given unless the row fixes it.
  temp.out_bpp = bpp;
  temp.pixel16 = pixel16;
  build_palette();
}

// Every kind of cell a filter must treat right: a one-pixel diagonal, lone
// pixels, uniform ink and paper areas, the border's blank cells around the
// paper, and random cells with random colours (bright ones included).
inline void fixture_picture(uint8_t* picture, unsigned seed) {
  std::mt19937 rng(seed);
  const unsigned cells = temp.src_width / 8, rows = temp.src_height;
  const unsigned left = temp.border_left / 8, top = temp.border_top;
  for (unsigned y = 0; y < rows; ++y)
    for (unsigned i = 0; i < cells; ++i) {
      uint8_t* cell = picture + y * (temp.src_width / 4) + 2 * i;
      const bool border = y < top || y >= top + 192 || i < left || i >= left + 32;
      const unsigned region = (i - left) / 4;
      if (border) {
        cell[0] = 0;
        cell[1] = uint8_t(0x11 * (1 + (y / 40) % 7));
      } else if (region == 0) {  // a diagonal running through four cells
        cell[0] = ((y - top) / 8) % 4 == i - left ? uint8_t(0x80 >> ((y - top) % 8)) : 0;
        cell[1] = 0x07;
      } else if (region == 1) {  // lone pixels
        cell[0] = (y % 7 == 3 && i % 2) ? 0x10 : 0;
        cell[1] = 0x1E;
      } else if (region == 2) {  // uniform areas
        cell[0] = (y / 16) % 2 ? 0xFF : 0x00;
        cell[1] = 0x4C;
      } else {
        cell[0] = uint8_t(rng());
        cell[1] = uint8_t(rng());
      }
    }
}

// An output of `width` x `height` pixels inside a larger block: every row
// has spare bytes after the output, and whole spare rows lie above and
// below. Everything starts as the sentinel 0xA5.
struct Canvas {
  unsigned width, height, bpp;
  int32_t pitch;
  static constexpr unsigned MARGIN_ROWS = 3, MARGIN_BYTES = 48;
  std::vector<uint8_t> bytes;

  Canvas(unsigned w, unsigned h, unsigned bits)
      : width(w),
        height(h),
        bpp(bits),
        pitch(int32_t(w * bits / 8 + 2 * MARGIN_BYTES)),
        bytes(size_t(pitch) * (h + 2 * MARGIN_ROWS), 0xA5) {}
  uint8_t* origin() { return bytes.data() + size_t(pitch) * MARGIN_ROWS + MARGIN_BYTES; }
  uint32_t at(unsigned x, unsigned y) const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + size_t(pitch) * (MARGIN_ROWS + y) + MARGIN_BYTES + x * (bpp / 8), bpp / 8);
    return v;
  }
  // Whether byte `i` of the block lies in the output rectangle
  // [x0, x1) x [y0, y1) (in pixels).
  bool inside(size_t i, unsigned x0, unsigned y0, unsigned x1, unsigned y1) const {
    const long row = long(i / size_t(pitch)) - long(MARGIN_ROWS), col = long(i % size_t(pitch)) - long(MARGIN_BYTES);
    const long bytes_per = bpp / 8;
    return row >= long(y0) && row < long(y1) && col >= long(x0) * bytes_per && col < long(x1) * bytes_per;
  }
  // The number of sentinel bytes outside the rectangle that were written.
  size_t written_outside(unsigned x0, unsigned y0, unsigned x1, unsigned y1) const {
    size_t n = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != 0xA5 && !inside(i, x0, y0, x1, y1)) ++n;
    return n;
  }
  size_t written_outside() const { return written_outside(0, 0, width, height); }
};

// Compares every pixel of the canvas with `want(x, y)`; reports the first
// five that differ.
template <class Want>
void expect_pixels(const Canvas& c, const std::string& name, Want want) {
  unsigned bad = 0;
  for (unsigned y = 0; y < c.height && bad < 5; ++y)
    for (unsigned x = 0; x < c.width && bad < 5; ++x) {
      const uint32_t got = c.at(x, y), expected = want(x, y);
      if (got != expected) {
        ++bad;
        ADD_FAILURE() << name << ": pixel (" << x << "," << y << ") is 0x" << std::hex << got << ", want 0x"
                      << expected;
      }
    }
}

inline uint16_t rgb555(uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

}  // namespace filter_test
