// The four size renderers against an independent model of every output
// pixel: a random cell picture is drawn at each size and depth and each
// output pixel is compared with the colour the cell rules give it.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "screen/renderers.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

// Draws random cell pictures through the 1x to 4x renderers and checks the output pixels. The
// parameterised tests take one of these cases, set the shared globals with reset_screen, fill
// video_buffer (and frame_ring for the blend), render into a padded Surface and compare through a
// lambda that maps an output pixel back to its source pixel. reset_screen wipes config and several
// comp and temp fields, so a test changes settings after it and calls build_palette again where
// the colours depend on them. The single tests cover fast lines, alternating blends, packed 16-bit
// pixels, other depths and negative pitches.
struct SizeCase {
  const char* name;
  RendererFn render;
  unsigned scale;
  unsigned bpp;
  unsigned border;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Every pixel of an output `s` times the source size against `want(x, y)`;
// the first five that differ are reported with their source pixel.
template <class Want>
void expect_every_pixel(const Surface& out, unsigned w, unsigned h, unsigned s, const char* name, Want want) {
  // Both loop conditions look at this count, so the fifth mismatch ends the row and the scan
  // together. ADD_FAILURE does not return, which lets the scan and the caller's later checks go
  // on.
  unsigned bad = 0;
  for (unsigned y = 0; y < h * s && bad < 5; ++y)
    for (unsigned x = 0; x < w * s && bad < 5; ++x) {
      const uint32_t expected = want(x, y);
      const uint32_t got = out.at(x, y);
      if (got != expected) {
        ++bad;
        ADD_FAILURE() << name << " pixel (" << x << "," << y << ") of source (" << x / s << "," << y / s << "): got 0x"
                      << std::hex << got << " want 0x" << expected;
      }
    }
}

class PlainRenderers : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PlainRenderers, EveryOutputPixelShowsItsSourcePixel) {
  const SizeCase c = GetParam();
  reset_screen(c.border, c.bpp);
  // The seed differs for each scale and depth, from 18 for 1x8 to 51 for 4x32, yet is fixed, so a
  // failing case shows the same picture on the next run.
  random_picture(video_buffer, 7 + c.scale * 3 + c.bpp);
  const unsigned w = temp.src_width, h = temp.src_height, s = c.scale;
  Surface out(w * s, h * s, c.bpp);
  c.render(out.data(), out.pitch);
  expect_every_pixel(out, w, h, s, c.name, [&](unsigned x, unsigned y) {
    const unsigned idx = index_at(video_buffer, x / s, y / s);
    // Only the doubled size has scanline rows.
    const unsigned scan = (s == 2 && (y & 1)) ? config.scan_intens : 100;
    // At 8 bpp a plain pixel is its index in both nibbles and a scanline pixel the bare index:
    // colour 5 gives 0x55 on even rows and 0x05 on odd rows of the doubled size. At 16 and 32 bpp
    // the odd rows hold the colour at 66 % instead.
    return expected_plain(idx, c.bpp, scan);
  });
  // Nothing is written to the right of the picture.
  EXPECT_EQ(out.bytes[size_t(w * s * c.bpp / 8)], 0xA5);
}

// Borders 0, 1 and 2 are mixed in so that the suite also meets sources 256 and 384 pixels wide,
// not just 320.
INSTANTIATE_TEST_SUITE_P(
    AllSizesAndDepths, PlainRenderers,
    ::testing::Values(SizeCase{"1x8", render_normal, 1, 8, 1}, SizeCase{"1x16", render_normal, 1, 16, 1},
                      SizeCase{"1x32", render_normal, 1, 32, 2}, SizeCase{"2x8", render_double, 2, 8, 1},
                      SizeCase{"2x16", render_double, 2, 16, 0}, SizeCase{"2x32", render_double, 2, 32, 1},
                      SizeCase{"3x8", render_triple, 3, 8, 1}, SizeCase{"3x16", render_triple, 3, 16, 1},
                      SizeCase{"3x32", render_triple, 3, 32, 2}, SizeCase{"4x8", render_quad, 4, 8, 0},
                      SizeCase{"4x16", render_quad, 4, 16, 1}, SizeCase{"4x32", render_quad, 4, 32, 1}),
    [](const auto& info) { return std::string("x") + info.param.name; });

// The blend of this and the previous frame: at 8 bpp the palette index
// current + 16 x previous, at 32 bpp the sum of the halved colours.
class NoFlicRenderers : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NoFlicRenderers, BlendWithThePreviousPictureAndKeepTheCurrentOne) {
  const SizeCase c = GetParam();
  reset_screen(c.border, c.bpp);
  config.noflic = 1;
  // The blend needs its own colours, and reset_screen built the palette with noflic still off.
  build_palette();
  random_picture(video_buffer, 11);
  random_picture(frame_ring, 12);
  // Both pictures are copied before the render, because it overwrites frame_ring with the current
  // picture and the comparison needs the old one.
  std::vector<uint8_t> previous(frame_ring, frame_ring + picture_bytes());
  std::vector<uint8_t> current(video_buffer, video_buffer + picture_bytes());
  const unsigned w = temp.src_width, h = temp.src_height, s = c.scale;
  Surface out(w * s, h * s, c.bpp);
  c.render(out.data(), out.pitch);
  expect_every_pixel(out, w, h, s, c.name, [&](unsigned x, unsigned y) -> uint32_t {
    const unsigned cur = index_at(current.data(), x / s, y / s), prev = index_at(previous.data(), x / s, y / s);
    const unsigned scan = (s == 2 && (y & 1)) ? config.scan_intens : 100;
    // Index 2 now and index 5 before give 2 + 16 x 5 = 0x52.
    if (c.bpp == 8) return cur + 16 * prev;  // with NoFlic the 8-bit scanline rows are not darkened
    // The mask drops the lowest bit of each byte before the shift, so no bit slides into the
    // channel below: 191 becomes 95 and 254 becomes 127. Two halves add up to at most 254, so the
    // sum cannot carry either.
    auto half = [](uint32_t v) { return (v & 0xFEFEFEFEu) >> 1; };
    return half(rgb_of_index(cur, scan)) + half(rgb_of_index(prev, scan));
  });
  EXPECT_TRUE(std::equal(current.begin(), current.end(), frame_ring)) << "slot 0 holds the current picture";
}

// The lambda above knows 8 and 32 bpp; a 16-bpp case would be judged by the 32-bit formula, so
// that depth has its own test below.
INSTANTIATE_TEST_SUITE_P(
    SizesAndDepths, NoFlicRenderers,
    ::testing::Values(SizeCase{"1x8", render_normal, 1, 8, 1}, SizeCase{"1x32", render_normal, 1, 32, 1},
                      SizeCase{"2x8", render_double, 2, 8, 1}, SizeCase{"2x32", render_double, 2, 32, 2},
                      SizeCase{"3x8", render_triple, 3, 8, 1}, SizeCase{"3x32", render_triple, 3, 32, 1},
                      SizeCase{"4x8", render_quad, 4, 8, 1}, SizeCase{"4x32", render_quad, 4, 32, 0}),
    [](const auto& info) { return std::string("x") + info.param.name; });

TEST(NoFlic16, HalvedRgb565ColoursAreAddedWithoutCarries) {
  reset_screen(1, 16);
  config.noflic = 1;
  build_palette();
  random_picture(video_buffer, 3);
  random_picture(frame_ring, 4);
  std::vector<uint8_t> current(video_buffer, video_buffer + picture_bytes());
  std::vector<uint8_t> previous(frame_ring, frame_ring + picture_bytes());
  Surface out(temp.src_width, temp.src_height, 16);
  render_normal(out.data(), out.pitch);
  // 0xF7DE clears bits 0, 5 and 11, the lowest of blue, green and red, so the shift moves nothing
  // into a neighbouring field. White 0xFFFF becomes 0x7BEF, and two of them add up to 0xF7DE.
  auto half565 = [](uint32_t rgb) { return uint32_t((rgb565(rgb) & 0xF7DE) >> 1); };
  for (unsigned y = 0; y < temp.src_height; y += 7)
    for (unsigned x = 0; x < temp.src_width; ++x) {
      uint32_t want = half565(rgb_of_index(index_at(current.data(), x, y))) +
                      half565(rgb_of_index(index_at(previous.data(), x, y)));
      ASSERT_EQ(out.at(x, y), want) << x << "," << y;
    }
}

// The surface starts as 0x5A bytes so that an untouched pixel can be told from a drawn one. Column
// 17 is the right half of source pixel 8, the first pixel of the second cell.
TEST(DoubleSize, FastlinesWritesEveryOtherRowOfADoubledOutput) {
  reset_screen(1, 32, RF_USE_DRIVER | RF_2X);
  config.fastlines = 1;
  random_picture(video_buffer, 5);
  Surface out(temp.src_width * 2, temp.src_height * 2, 32, 0x5A);
  render_double(out.data(), out.pitch);
  for (unsigned y = 0; y < temp.out_height; ++y) {
    if (y & 1) {
      ASSERT_EQ(out.at(17, y), 0x5A5A5A5Au) << "odd row " << y << " keeps what the surface held";
    } else {
      ASSERT_EQ(out.at(17, y), expected_plain(index_at(video_buffer, 8, y / 2), 32));
    }
  }
}

// When the output is no taller than the source, output row y shows source row y, not y / 2. The
// surface has just src_height rows, so a step of two rows would run past its end.
TEST(DoubleSize, FastlinesOnASingleHeightOutputWritesRowsOneAfterAnother) {
  reset_screen(1, 32);
  config.fastlines = 1;
  // Set after reset_screen, which runs the video mode setter and may set the output size anew.
  temp.out_height = temp.src_height;
  random_picture(video_buffer, 6);
  Surface out(temp.src_width * 2, temp.src_height, 32);
  render_double(out.data(), out.pitch);
  for (unsigned y = 0; y < temp.src_height; ++y)
    ASSERT_EQ(out.at(101, y), expected_plain(index_at(video_buffer, 50, y), 32)) << y;
}

// Frame 0 puts the current picture on the upper row of each doubled pair and the previous one on
// the lower; frame 1 does the reverse.
TEST(DoubleSize, AltNoFlicTradesRowsEveryFrame) {
  reset_screen(1, 32);
  config.noflic = config.alt_noflic = 1;
  build_palette();
  random_picture(video_buffer, 8);
  random_picture(frame_ring, 9);
  std::vector<uint8_t> current(video_buffer, video_buffer + picture_bytes());
  std::vector<uint8_t> previous(frame_ring, frame_ring + picture_bytes());
  for (uint32_t frames : {0u, 1u}) {
    comp.frames = frames;
    // The ring is refilled for each pass, so both start from the same previous picture whatever
    // the first render left there.
    std::memcpy(frame_ring, previous.data(), previous.size());
    Surface out(temp.src_width * 2, temp.src_height * 2, 32);
    render_double(out.data(), out.pitch);
    const uint8_t* upper = frames ? previous.data() : current.data();
    const uint8_t* lower = frames ? current.data() : previous.data();
    for (unsigned y = 0; y < temp.src_height; y += 5)
      for (unsigned x = 0; x < temp.src_width; x += 3) {
        // Full row-kind-0 colours on both rows: no scanline darkening.
        ASSERT_EQ(out.at(2 * x, 2 * y), rgb_of_index(index_at(upper, x, y))) << frames;
        // The opposite corner of the 2 x 2 block, so that both rows and both columns are read.
        ASSERT_EQ(out.at(2 * x + 1, 2 * y + 1), rgb_of_index(index_at(lower, x, y))) << frames;
      }
  }
}

TEST(TripleSize, Yuy2PixelsTakeTheHalfOfTheirOutputColumn) {
  reset_screen(1, 16);
  // reset_screen clears pixel16, so it is set afterwards and the palette built again.
  temp.pixel16 = 2;
  build_palette();
  std::memset(video_buffer, 0, picture_bytes());
  video_buffer[0] = 0x40;  // source pixel 1 is ink
  video_buffer[1] = 0x0A;  // ink bright red on black
  Surface out(temp.src_width * 3, temp.src_height * 3, 16);
  render_triple(out.data(), out.pitch);
  // The table entry is a 32-bit word that holds two 16-bit pixels, the low half for even output
  // columns and the high half for odd ones. A tripled source pixel may start on an odd column, so
  // the half follows the output column and not the position inside the tripled pixel.
  const uint32_t word = color_tables.paper_ink16[0][1][0x0A];
  // With equal halves the three checks below could not tell the right order from the wrong one.
  ASSERT_NE(word & 0xFFFF, word >> 16) << "YUY2 halves differ (U and V)";
  // Source pixel 1 covers output columns 3, 4, 5: high, low, high.
  EXPECT_EQ(out.at(3, 0), word >> 16);
  EXPECT_EQ(out.at(4, 0), word & 0xFFFF);
  EXPECT_EQ(out.at(5, 0), word >> 16);
}

TEST(NormalSize, OtherDepthsDrawNothingButNoFlicStillCopiesThePicture) {
  reset_screen(1, 32);
  config.noflic = 1;
  // Only the depth the renderer looks at changes; the Surface stays at 32 bpp and serves as a
  // marked block of memory.
  temp.out_bpp = 24;
  random_picture(video_buffer, 10);
  std::memset(frame_ring, 0, VIDEO_BUFFER_SIZE);
  Surface out(temp.src_width, temp.src_height, 32, 0x77);
  render_normal(out.data(), out.pitch);
  EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == 0x77; }));
  EXPECT_EQ(0, std::memcmp(frame_ring, video_buffer, 19200)) << "320 x 240 / 4 bytes";
  EXPECT_EQ(frame_ring[19200], 0) << "and not a byte more";
}

// The expander gets no width argument, so the width has to come from the current mode. The row has
// 60 bytes to spare, so one cell too many, 16 bytes, would still land inside the vector and change
// byte 640.
TEST(Expanders, TwoTimesEightBitConvertsSrcWidthPixels) {
  reset_screen(1, 8);
  std::vector<uint8_t> row(700, 0xEE);
  expand_cells_2x_8(row.data(), video_buffer, &color_tables.pair[0][0][0]);
  EXPECT_NE(row[639], 0xEE);
  EXPECT_EQ(row[640], 0xEE) << "320 pixels doubled are 640 bytes";
}

}  // namespace

namespace {

TEST(NormalSize, NoFlicShowsTheBlendEvenInThe16ColourMode) {
  reset_screen(1, 8);
  config.noflic = 1;
  build_palette();
  comp.latch_eff7 = 1;
  std::memset(video_buffer, 0, picture_bytes());
  std::memset(frame_ring, 0, picture_bytes());
  video_buffer[1] = 0x50;  // cell 0 now: paper 5
  frame_ring[0] = 0xFF;
  frame_ring[1] = 0x02;  // before: ink 2
  Surface out(temp.src_width, temp.src_height, 8);
  render_normal(out.data(), out.pitch);
  // The latch is a global, so it is cleared as soon as the render is over.
  comp.latch_eff7 = 0;
  // Paper 5 now and ink 2 before give 5 + 16 x 2 = 0x25 for the eight pixels of the cell.
  for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, 0), 0x25u) << x;
}

}  // namespace

namespace {

// Bottom-up surfaces pass the last row and a negative pitch.
TEST(AllSizes, NegativePitchDrawsRowsUpwards) {
  for (RendererFn render : {render_normal, render_double, render_triple, render_quad}) {
    reset_screen(1, 32);
    random_picture(video_buffer, 31);
    const unsigned s = render == render_normal ? 1 : render == render_double ? 2 : render == render_triple ? 3 : 4;
    const unsigned w = temp.src_width * s, h = temp.src_height * s;
    Surface out(w, h, 32);
    // Drawn row y lies at memory row h - 1 - y. At the doubled size h is 480 and drawn row 1 lands
    // in row 478: the darkened rows follow the drawing order, not the parity in memory.
    render(out.data() + size_t(h - 1) * out.pitch, -out.pitch);
    // Strides of 37 and 11 share no factor with 2, 3 or 4, so the samples reach each position
    // inside a magnified pixel and both kinds of scanline row.
    for (unsigned y = 0; y < h; y += 37)
      for (unsigned x = 0; x < w; x += 11) {
        const unsigned scan = (s == 2 && (y & 1)) ? config.scan_intens : 100;
        ASSERT_EQ(out.at(x, h - 1 - y), expected_plain(index_at(video_buffer, x / s, y / s), 32, scan))
            << s << "x (" << x << "," << y << ")";
      }
  }
}

}  // namespace
