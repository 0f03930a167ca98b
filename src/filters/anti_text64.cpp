// The Anti-Text64 renderer: the paper at twice its size, cut into text rows
// of config.font_height lines; every 4-pixel half cell that the font trie
// recognises is drawn as its 8-pixel PC glyph, every other one as its pixels
// doubled. With [VIDEO] PixelScroll the text rows' phase is searched anew in
// every frame. The border comes from Screen generation's routines, only with
// [VIDEO] Update.
#include <cstddef>
#include <cstring>

#include "config/settings.h"
#include "filters/font_trie.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/mode_pixels.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

inline constexpr unsigned PAPER_LINES = 192, HALF_CELLS = 64;

// Where the paper's lines are read: lines past the picture (with no bottom
// border) read as blank paper, so no stale bytes below the picture take part.
struct PaperSource {
  const uint8_t* first;  // the paper's first cell
  size_t row_bytes;
  unsigned lines;  // paper lines that lie inside the picture
  const uint8_t* line(unsigned l) const {
    static const uint8_t blank[HALF_CELLS] = {};
    return l < lines ? first + l * row_bytes : blank;
  }
};

PaperSource paper_source(const uint8_t* first) {
  const unsigned below = temp.src_height > temp.border_top ? temp.src_height - temp.border_top : 0;
  return {first, temp.src_width / 4, below};
}

// Walks the 64 columns of the text row that begins on paper line `start`:
// each entry goes one level down per line, and after h lines is a leaf.
void walk_row(const PaperSource& src, unsigned start, uint32_t leaves[HALF_CELLS]) {
  const unsigned h = font_trie.height;
  for (unsigned i = 0; i < HALF_CELLS; ++i) leaves[i] = font_trie.root;
  for (unsigned j = 0; j < h; ++j) {
    const uint8_t* cells = src.line(start + j);
    for (unsigned c = 0; c < 32; ++c) {
      const unsigned b = cells[2 * c];
      leaves[2 * c] = font_trie_node(leaves[2 * c])[b >> 4];
      leaves[2 * c + 1] = font_trie_node(leaves[2 * c + 1])[b & 15];
    }
  }
}

// The paper line on which the first text row begins: the phase whose rows
// recognise the most half cells; ties go to the smaller phase.
unsigned search_phase(const PaperSource& src) {
  const unsigned h = font_trie.height;
  unsigned best = 0, best_score = 0;
  uint32_t leaves[HALF_CELLS];
  for (unsigned p = 0; p < h; ++p) {
    unsigned score = 0;
    for (unsigned s = p; s < PAPER_LINES; s += h) {
      walk_row(src, s, leaves);
      for (unsigned i = 0; i < HALF_CELLS; ++i) score += leaves[i] != 0;
    }
    if (score > best_score) best = p, best_score = score;
  }
  return best;
}

// Eight output pixels of a recognised half cell (one glyph row) and of an
// unrecognised one (its 4 pixels doubled), in the cell's colour byte `c`.
template <unsigned BPP>
inline uint8_t* put_glyph_row(uint8_t* out, unsigned c, unsigned g) {
  const auto& t = color_tables;
  if constexpr (BPP == 8) {
    // A glyph is drawn in the colours of 0xF0, whatever the cell's.
    store32(out, t.nibble8[0][0xF0][g >> 4]);
    store32(out + 4, t.nibble8[0][0xF0][g & 15]);
    return out + 8;
  } else if constexpr (BPP == 16) {
    for (unsigned k = 0; k < 4; ++k) store32(out + 4 * k, t.pair[0][c][(g >> (6 - 2 * k)) & 3]);
    return out + 16;
  } else {
    const uint32_t paper = t.paper_ink32[0][0][c], ink = t.paper_ink32[0][1][c];
    for (unsigned k = 0; k < 8; ++k) store32(out + 4 * k, (g >> (7 - k)) & 1 ? ink : paper);
    return out + 32;
  }
}
template <unsigned BPP>
inline uint8_t* put_half_doubled(uint8_t* out, unsigned c, unsigned n) {
  const auto& t = color_tables;
  if constexpr (BPP == 8) {
    store32(out, t.pair[0][c][n >> 2]);
    store32(out + 4, t.pair[0][c][n & 3]);
    return out + 8;
  } else if constexpr (BPP == 16) {
    for (unsigned k = 0; k < 4; ++k) store32(out + 4 * k, t.paper_ink16[0][(n >> (3 - k)) & 1][c]);
    return out + 16;
  } else {
    for (unsigned k = 0; k < 4; ++k) {
      const uint32_t v = t.paper_ink32[0][(n >> (3 - k)) & 1][c];
      store32(out + 8 * k, v);
      store32(out + 8 * k + 4, v);
    }
    return out + 32;
  }
}

// One output row of the 32 paper cells of source line `cells`, through the
// row of leaves; `glyph_row` is the row of every recognised glyph to draw.
template <unsigned BPP>
void draw_text64_row(uint8_t* out, const uint8_t* cells, const uint32_t* leaves, unsigned glyph_row) {
  for (unsigned c = 0; c < 32; ++c) {
    const unsigned pixels = cells[2 * c], colour = cells[2 * c + 1];
    for (unsigned half = 0; half < 2; ++half) {
      const uint8_t* glyph = font_trie_glyph(leaves[2 * c + half]);
      const unsigned nibble = half ? pixels & 15 : pixels >> 4;
      out = glyph ? put_glyph_row<BPP>(out, colour, glyph[glyph_row]) : put_half_doubled<BPP>(out, colour, nibble);
    }
  }
}

// The body of one depth: two output rows per source line (glyph rows 2i and
// 2i + 1 of the 8x16 or 8x14 font), or with FAST one (glyph row i of the 8x8
// font) `step` bytes apart. Draws (K + 1) x h source lines from the paper's
// top, K the whole text rows below line 192, the first `phase` lines and the
// last h - phase with no glyph; lines past the surface are left out.
template <unsigned BPP, bool FAST>
void draw_text64(uint8_t* dest, ptrdiff_t step, const uint8_t* src_first, unsigned phase) {
  const PaperSource src = paper_source(src_first);
  const unsigned h = font_trie.height;
  const unsigned rows = (PAPER_LINES - 1) / h;  // K
  const ptrdiff_t advance = FAST ? step : 2 * step;
  // Surface rows below the paper's top: a source line takes two (two-row
  // bodies) or one at every m-th row (fast ones).
  const unsigned m = output_doubled() ? 2 : 1;
  const unsigned room = temp.out_height > temp.border_top * m ? temp.out_height - temp.border_top * m : 0;
  unsigned lines_fit = FAST ? (room + m - 1) / m : room / 2;
  if (lines_fit > src.lines) lines_fit = src.lines;

  static const uint32_t none[HALF_CELLS] = {};
  uint32_t leaves[HALF_CELLS];
  unsigned line = 0;
  auto draw_line = [&](const uint32_t* row_leaves, unsigned i) {
    if (line < lines_fit) {
      uint8_t* out = dest + ptrdiff_t(line) * advance;
      const uint8_t* cells = src.line(line);
      if (FAST) {
        draw_text64_row<BPP>(out, cells, row_leaves, i);
      } else {
        draw_text64_row<BPP>(out, cells, row_leaves, 2 * i);
        draw_text64_row<BPP>(out + step, cells, row_leaves, 2 * i + 1);
      }
    }
    ++line;
  };
  auto text_row = [&]() {
    walk_row(src, line, leaves);
    for (unsigned i = 0; i < h; ++i) draw_line(leaves, i);
  };
  if (phase == 0) text_row();
  else
    for (unsigned i = 0; i < phase; ++i) draw_line(none, i);
  for (unsigned k = 0; k < rows; ++k) text_row();
  if (phase)
    for (unsigned i = phase; i < h; ++i) draw_line(none, i);
}

}  // namespace

void draw_text64_row32(uint8_t* out, const uint8_t* cells, const uint32_t* leaves, unsigned glyph_row) {
  draw_text64_row<32>(out, cells, leaves, glyph_row);
}
void draw_text64_32(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) { draw_text64<32, false>(d, s, src, p); }
void draw_text64_32_fast(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) {
  draw_text64<32, true>(d, s, src, p);
}
void draw_text64_16(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) { draw_text64<16, false>(d, s, src, p); }
void draw_text64_16_fast(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) {
  draw_text64<16, true>(d, s, src, p);
}
void draw_text64_8(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) { draw_text64<8, false>(d, s, src, p); }
void draw_text64_8_fast(uint8_t* d, ptrdiff_t s, const uint8_t* src, unsigned p) { draw_text64<8, true>(d, s, src, p); }

void render_anti_text64(uint8_t* surface, int32_t pitch) {
  using Body = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, unsigned);
  const unsigned bpp = temp.out_bpp;
  Body body = nullptr;
  if (bpp == 8) body = config.fastlines ? draw_text64_8_fast : draw_text64_8;
  if (bpp == 16) body = config.fastlines ? draw_text64_16_fast : draw_text64_16;
  if (bpp == 32) body = config.fastlines ? draw_text64_32_fast : draw_text64_32;
  if (!body) return;
  const unsigned m = output_doubled() ? 2 : 1;
  uint8_t* dest = surface + ptrdiff_t(temp.border_top) * m * pitch + temp.border_left * bpp / 4;
  const ptrdiff_t step = config.fastlines && m == 2 ? 2 * ptrdiff_t(pitch) : pitch;
  const uint8_t* src = video_buffer + size_t(temp.border_top) * (temp.src_width / 4) + temp.border_left / 4;
  const unsigned phase = config.pixel_scroll ? search_phase(paper_source(src)) : 0;
  draw_zx_border_2x(surface, pitch);
  body(dest, step, src, phase);
}
