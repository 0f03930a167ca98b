// The Anti-Text64 renderer against a model of its rules that knows no trie:
// each half cell is found by a linear search of the pattern list (normal
// shapes first, then inverse ones), the phase by scoring every phase the same
// way, and every output pixel is coloured by the depth's rule. The target has
// a wide pitch and sentinel margins; with Update off nothing but the drawn
// paper lines may change, with Update on the border is the border routine's.
#include <map>
#include <vector>

#include "anti_text64_model.h"
#include "filter_fixture.h"
#include "filters/font_trie.h"
#include "screen/pc_font.h"
#include "screen/renderers.h"

namespace {

using namespace filter_test;
using anti_text64_test::Model;

struct Case {
  unsigned bpp, pixel16;
  unsigned fast;  // 0 off, 2 fastlines on a doubled surface, 1 on a surface as tall as the picture
  unsigned height;
  bool pixel_scroll, update;
  unsigned border;
};

std::string name_of(const Case& c) {
  return std::to_string(c.bpp) + (c.bpp == 16 ? (c.pixel16 ? "(555)" : "(565)") : "") + " bpp, fast " +
         std::to_string(c.fast) + ", height " + std::to_string(c.height) + (c.pixel_scroll ? ", PixelScroll" : "") +
         (c.update ? ", Update" : "") + ", border " + std::to_string(c.border);
}

uint32_t colour_of(unsigned idx, const Case& c) {
  if (c.bpp == 16 && c.pixel16) return rgb555(rgb_of_index(idx));
  return expected_plain(idx, c.bpp);
}

// A half cell's 4-pixel shape written into the paper at line l0.
void put_shape(unsigned l0, unsigned hc, const uint8_t* rows, unsigned m) {
  for (unsigned r = 0; r < 8 && l0 + r < 192; ++r) {
    uint8_t* cell = Model::paper_cell(l0 + r, hc / 2);
    const unsigned n = (rows[r] ^ m) & 15;
    cell[0] = uint8_t(hc % 2 ? (cell[0] & 0xF0) | n : (cell[0] & 0x0F) | n << 4);
  }
}

// 64-column text in rows beginning on lines first, first + 8, ...: shapes of
// the built-in list with random colours per cell, some inverse, and random
// pixels in a few half cells; the lines above the first row are noise.
void text_picture(unsigned first, unsigned seed) {
  std::mt19937 rng(seed);
  fixture_picture(video_buffer, seed);
  unsigned count = 0;
  while (builtin_glyph_patterns[count].code) ++count;
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned c = 0; c < 32; ++c) {
      uint8_t* cell = Model::paper_cell(l, c);
      cell[1] = uint8_t(rng());
      if (l >= first) cell[0] = 0;
    }
  for (unsigned l0 = first; l0 + 8 <= 192; l0 += 8)
    for (unsigned hc = 0; hc < 64; ++hc) {
      const unsigned kind = rng() % 16;
      if (kind == 0) {
        uint8_t noise[8];
        for (auto& n : noise) n = uint8_t(rng());
        put_shape(l0, hc, noise, 0);
      } else if (kind > 2) {
        put_shape(l0, hc, builtin_glyph_patterns[rng() % count].rows, kind == 3 ? 15 : 0);
      }
    }
}

class AntiText64 : public ::testing::Test {
 protected:
  void TearDown() override { glyph_patterns = builtin_glyph_patterns; }

  static void set_up(const Case& c) {
    apply_filter("text", c.bpp, c.border, c.pixel16);
    config.font_height = c.height;
    config.fastlines = c.fast != 0;
    config.pixel_scroll = c.pixel_scroll;
    config.update = c.update;
    if (c.fast == 1) temp.out_height = temp.src_height;
    build_font_trie();
  }

  // Renders into a sentinel canvas and checks every byte of it against the
  // model; `phase_out` receives the model's phase.
  static void check(const Case& c, unsigned* phase_out = nullptr) {
    SCOPED_TRACE(name_of(c));
    Model model(c.height, c.fast != 0);
    const unsigned phase = c.pixel_scroll ? model.phase() : 0;
    if (phase_out) *phase_out = phase;
    Canvas canvas(temp.out_width, temp.out_height, c.bpp), border(temp.out_width, temp.out_height, c.bpp);
    if (c.update) draw_zx_border_2x(border.origin(), border.pitch);
    render_anti_text64(canvas.origin(), canvas.pitch);
    EXPECT_EQ(canvas.written_outside(), 0u);

    const unsigned m = temp.out_height > temp.src_height ? 2 : 1;
    const unsigned x0 = 2 * temp.border_left, y0 = temp.border_top * m;
    const unsigned picture_lines = temp.src_height - temp.border_top;
    const unsigned lines = std::min(model.lines_drawn(), picture_lines);
    const std::vector<const uint8_t*> glyphs = model.glyphs(lines, phase);
    expect_pixels(canvas, name_of(c), [&](unsigned x, unsigned y) -> uint32_t {
      if (x < x0 || x >= x0 + 512 || y < y0) return border.at(x, y);
      unsigned l, sub = 0;
      if (!c.fast) {
        l = (y - y0) / 2, sub = (y - y0) % 2;
      } else {
        if ((y - y0) % m) return border.at(x, y);
        l = (y - y0) / m;
      }
      if (l >= lines) return border.at(x, y);
      return colour_of(model.index_at(glyphs.data(), l, sub, x - x0, phase, c.fast != 0, c.bpp == 8), c);
    });
  }
};

TEST_F(AntiText64, EveryDepthHeightAndLineModeMatchesTheModel) {
  const struct { unsigned bpp, pixel16; } depths[] = {{8, 0}, {16, 0}, {16, 1}, {32, 0}};
  unsigned n = 0;
  for (const auto& d : depths)
    for (unsigned fast : {0u, 2u, 1u})
      for (unsigned h = 5; h <= 8; ++h)
        for (bool scroll : {false, true}) {
          const Case c{d.bpp, d.pixel16, fast, h, scroll, (n++ % 3) != 0, 1};
          set_up(c);
          text_picture(3, n);
          check(c);
        }
}

TEST_F(AntiText64, TextFromLine3IsFoundAtPhase3AndPlainPaperAtPhase0) {
  Case c{32, 0, 0, 8, true, false, 1};
  set_up(c);
  text_picture(3, 7);
  unsigned phase = 99;
  check(c, &phase);
  EXPECT_EQ(phase, 3u);

  // Nothing recognisable: phase 0, and the paper is a plain doubled picture.
  c.pixel_scroll = true;
  set_up(c);
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned cc = 0; cc < 32; ++cc) Model::paper_cell(l, cc)[0] = (l + cc) % 2 ? 0xFF : 0x00;
  check(c, &phase);
  EXPECT_EQ(phase, 0u);
}

TEST_F(AntiText64, APhaseTieGoesToTheSmallerPhase) {
  // The same text row once at phase 2 and once at phase 5, each character
  // recognised only where it was put.
  Case c{16, 0, 0, 8, true, true, 1};
  set_up(c);
  bool tied = false;
  for (const GlyphPattern* p = builtin_glyph_patterns; p->code && !tied; ++p) {
    for (unsigned l = 0; l < 192; ++l)
      for (unsigned cc = 0; cc < 32; ++cc) Model::paper_cell(l, cc)[0] = 0;
    for (unsigned hc = 0; hc < 64; hc += 3) {
      put_shape(2 + 8 * 4, hc, p->rows, 0);
      put_shape(5 + 8 * 15, hc, p->rows, 0);
    }
    Model model(8, false);
    tied = model.score(2) > 0 && model.score(2) == model.score(5) && model.phase() == 2;
  }
  ASSERT_TRUE(tied);
  unsigned phase = 99;
  check(c, &phase);
  EXPECT_EQ(phase, 2u);
}

TEST_F(AntiText64, WithoutABorderTheLinesPastThePictureAreClippedAndReadAsBlank) {
  for (unsigned h : {5u, 7u})
    for (unsigned bpp : {8u, 32u})
      for (unsigned fast : {0u, 2u}) {
        const Case c{bpp, 0, fast, h, true, true, 0};
        set_up(c);
        text_picture(1, h + bpp);
        // Stale bytes below the picture must not take part.
        std::memset(video_buffer + picture_bytes(), 0xFF, 8 * 64);
        check(c);
      }
  // At height 7 the last text row begins on line 189: a '"' there is
  // recognised only when the four lines below the picture read as blank.
  const Case c{32, 0, 0, 7, false, false, 0};
  set_up(c);
  const GlyphPattern* quote = builtin_glyph_patterns;
  while (quote->code != '"') ++quote;
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned cc = 0; cc < 32; ++cc) Model::paper_cell(l, cc)[0] = 0;
  for (unsigned hc = 0; hc < 64; ++hc) put_shape(189, hc, quote->rows, 0);
  std::memset(video_buffer + picture_bytes(), 0xFF, 8 * 64);
  check(c);
}

TEST_F(AntiText64, InverseTextShowsTheInvertedGlyphAndEightBitsUseColourF0) {
  Case c{8, 0, 0, 8, false, false, 1};
  set_up(c);
  const GlyphPattern& a = builtin_glyph_patterns[0];
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned cc = 0; cc < 32; ++cc) Model::paper_cell(l, cc)[0] = 0, Model::paper_cell(l, cc)[1] = 0x16;
  put_shape(0, 0, a.rows, 15);
  put_shape(0, 1, a.rows, 0);
  check(c);
  // The inverse one is the glyph in paper on ink: its first row's bits are
  // the font's flipped.
  Canvas canvas(temp.out_width, temp.out_height, 32);
  c.bpp = 32;
  set_up(c);
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned cc = 0; cc < 32; ++cc) Model::paper_cell(l, cc)[0] = 0, Model::paper_cell(l, cc)[1] = 0x16;
  put_shape(0, 0, a.rows, 15);
  render_anti_text64(canvas.origin(), canvas.pitch);
  const unsigned x0 = 2 * temp.border_left, y0 = 2 * temp.border_top;
  for (unsigned row = 0; row < 16; ++row)
    for (unsigned bit = 0; bit < 8; ++bit) {
      const bool font_ink = (pc_font_8x16[a.code * 16 + row] >> (7 - bit)) & 1;
      EXPECT_EQ(canvas.at(x0 + bit, y0 + row), rgb_of_index(font_ink ? 1 : 6)) << row << "," << bit;
    }
}

}  // namespace
