// Pixel writers shared by the pictures drawn straight from video memory (the
// Pentagon, ATM-Turbo and Profi modes): the depth dispatch, a byte of eight
// pixels through a colour table at one or two output pixels per pixel, a run
// of cells, a 16-colour byte, the rows of a doubled picture and the RAM pages
// around the screen page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"

template <unsigned BPP>
using Depth = std::integral_constant<unsigned, BPP>;

// Calls f(Depth<BPP>{}) for 8, 16 or 32 bits per pixel; false for any other
// depth (nothing is drawn then).
template <class F>
bool with_depth(unsigned bpp, F&& f) {
  switch (bpp) {
    case 8: f(Depth<8>{}); return true;
    case 16: f(Depth<16>{}); return true;
    case 32: f(Depth<32>{}); return true;
  }
  return false;
}

// Table shapes, each for one row kind:
// - one pixel per pixel: nibble8 (8 bpp, [c][16]), pair (16 bpp, [c][4]),
//   paper/ink 32 (32 bpp, paper at [c], ink at [256 + c]);
// - two pixels per pixel: pair (8 bpp), paper/ink 16 (16 bpp), paper/ink 32
//   (32 bpp, each value written twice).
// Row kind k of the member for the depth.
template <unsigned BPP, class T8, class T16, class T32>
const uint32_t* by_depth(const T8& t8, const T16& t16, const T32& t32, unsigned k) {
  if constexpr (BPP == 8) return &t8[k][0][0];
  else if constexpr (BPP == 16) return &t16[k][0][0];
  else return &t32[k][0][0];
}
template <unsigned BPP>
const uint32_t* single_table(unsigned k) {
  const auto& t = color_tables;
  return by_depth<BPP>(t.nibble8, t.pair, t.paper_ink32, k);
}
template <unsigned BPP>
const uint32_t* doubled_table(unsigned k) {
  const auto& t = color_tables;
  return by_depth<BPP>(t.pair, t.paper_ink16, t.paper_ink32, k);
}
// The attribute-indexed tables of the hi-res, text and Profi pictures, in the
// one-pixel-per-pixel shape.
template <unsigned BPP>
const uint32_t* attr16_table(unsigned k) {
  const auto& t = color_tables.attr16;
  return by_depth<BPP>(t.nibble8, t.pair, t.paper_ink32, k);
}
// Mode 7's attribute colours, two pixels per pixel.
template <unsigned BPP>
const uint32_t* atm_doubled_table(unsigned k) {
  const auto& t = color_tables;
  return by_depth<BPP>(t.atm_pair8, t.atm_paper_ink16, t.atm_paper_ink32, k);
}

// Eight pixels of `bits`, bit 7 leftmost, in colour c of a single table;
// returns the byte after them.
template <unsigned BPP>
inline uint8_t* put_byte(uint8_t* out, const uint32_t* table, unsigned c, unsigned bits) {
  if constexpr (BPP == 8) {
    const uint32_t* e = table + 16 * c;
    store32(out, e[bits >> 4]);
    store32(out + 4, e[bits & 15]);
    return out + 8;
  } else if constexpr (BPP == 16) {
    const uint32_t* e = table + 4 * c;
    for (unsigned g = 0; g < 4; ++g) store32(out + 4 * g, e[(bits >> (6 - 2 * g)) & 3]);
    return out + 16;
  } else {
    const uint32_t paper = table[c], ink = table[256 + c];
    for (unsigned j = 0; j < 8; ++j) {
      const uint32_t m = 0u - ((bits >> (7 - j)) & 1);
      store32(out + 4 * j, (ink & m) | (paper & ~m));
    }
    return out + 32;
  }
}

// The same eight pixels at two output pixels each, from a doubled table.
template <unsigned BPP>
inline uint8_t* put_byte_doubled(uint8_t* out, const uint32_t* table, unsigned c, unsigned bits) {
  if constexpr (BPP == 8) {
    const uint32_t* e = table + 4 * c;
    for (unsigned g = 0; g < 4; ++g) store32(out + 4 * g, e[(bits >> (6 - 2 * g)) & 3]);
    return out + 16;
  } else {
    const uint32_t paper = table[c], ink = table[256 + c];
    for (unsigned j = 0; j < 8; ++j) {
      const uint32_t m = 0u - ((bits >> (7 - j)) & 1);
      const uint32_t v = (ink & m) | (paper & ~m);
      if constexpr (BPP == 16) {
        store32(out + 4 * j, v);
      } else {
        store32(out + 8 * j, v);
        store32(out + 8 * j + 4, v);
      }
    }
    return out + (BPP == 16 ? 32 : 64);
  }
}

// `count` cells of video_buffer (pixel byte, colour byte) through a single
// or doubled table.
template <unsigned BPP, bool DOUBLED>
inline uint8_t* put_cells(uint8_t* out, const uint8_t* cells, unsigned count, const uint32_t* table) {
  for (unsigned i = 0; i < count; ++i, cells += 2)
    out =
        DOUBLED ? put_byte_doubled<BPP>(out, table, cells[1], cells[0]) : put_byte<BPP>(out, table, cells[1], cells[0]);
  return out;
}

// A 16-colour byte (two pixels of four bits) at two output pixels per pixel,
// or at one (the right pixel in the high half of its word at 16 bpp, as at
// every odd output column).
template <unsigned BPP>
inline uint8_t* put_pix16c_2x(uint8_t* out, unsigned k, unsigned b) {
  const uint32_t* w = color_tables.pix16c[k][b];
  if constexpr (BPP == 8) {
    store32(out, w[0]);
    return out + 4;
  } else if constexpr (BPP == 16) {
    store32(out, w[0]);
    store32(out + 4, w[1]);
    return out + 8;
  } else {
    store32(out, w[0]);
    store32(out + 4, w[0]);
    store32(out + 8, w[1]);
    store32(out + 12, w[1]);
    return out + 16;
  }
}
template <unsigned BPP>
inline uint8_t* put_pix16c_1x(uint8_t* out, unsigned b) {
  const uint32_t* w = color_tables.pix16c[0][b];
  if constexpr (BPP == 8) {
    out[0] = uint8_t(w[0]);
    out[1] = uint8_t(w[0] >> 16);
    return out + 2;
  } else if constexpr (BPP == 16) {
    store16(out, uint16_t(w[0]));
    store16(out + 2, uint16_t(w[1] >> 16));
    return out + 4;
  } else {
    store32(out, w[0]);
    store32(out + 4, w[1]);
    return out + 8;
  }
}

// The output is twice the source frame's height (a doubled size filter).
inline bool output_doubled() { return temp.out_height > temp.src_height; }
// The row pitch of a one-row-per-line picture: every second surface row
// when the output is doubled and fastlines skips the scanline rows.
inline int32_t one_row_pitch(int32_t pitch) { return output_doubled() && config.fastlines ? 2 * pitch : pitch; }

// Where the lines of a doubled picture go: line l at first + l x step, and
// without fastlines its scanline row (row kind 1) one pitch below.
struct PictureRows {
  uint8_t* first;
  ptrdiff_t step;
  int32_t pitch;
  bool scan;
};
inline PictureRows doubled_rows(uint8_t* first, int32_t pitch) {
  const bool scan = !config.fastlines;
  return {first, scan ? 2 * ptrdiff_t(pitch) : ptrdiff_t(one_row_pitch(pitch)), pitch, scan};
}
// Calls row(out, row kind, line) for the rows of `lines` lines.
template <class Row>
void for_each_row(const PictureRows& r, unsigned lines, Row&& row) {
  for (unsigned l = 0; l < lines; ++l) {
    uint8_t* out = r.first + ptrdiff_t(l) * r.step;
    row(out, 0u, l);
    if (r.scan) row(out + r.pitch, 1u, l);
  }
}

// The RAM page n pages below the displayed screen page (5 or 7).
inline const uint8_t* page_below_screen(unsigned n) { return ram_page(page_index(temp.screen_page) - n); }
