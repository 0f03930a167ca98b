// Border-only routines: only the border area is drawn, the paper is left for
// the caller, and the strip width is restored afterwards.
#include <gtest/gtest.h>

#include "screen/renderers.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

// Checks border-only routines by drawing into a surface pre-filled with 0xC3 bytes, so an
// unwritten pixel can be told from a drawn one. Each case ties a routine to its horizontal scale,
// depth and scan flag, and the parameterised test turns these into the surface size and the
// expected value of each output pixel. The plain tests after it pin exact byte offsets, the
// borderless picture and the last row written. reset_screen() comes first in each test, because
// the sizes in temp and the picture buffer are read after it.
struct BorderCase {
  const char* name;
  RendererFn draw;
  unsigned scale, bpp;
  bool scan;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const BorderCase& c, std::ostream* os) { *os << c.name; }

class BorderOnly : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BorderOnly, DrawsTheBorderAndLeavesThePaperAlone) {
  const BorderCase c = GetParam();
  reset_screen(1, c.bpp);
  random_picture(video_buffer, 21);
  const unsigned w = temp.src_width, h = temp.src_height, s = c.scale;
  // Only the scan routines double the height: 2x8 turns 320 x 240 into 640 x 240, 2x8s into 640 x
  // 480.
  const unsigned rows_per_row = c.scan ? 2 : 1;
  Surface out(w * s, h * rows_per_row, c.bpp, 0xC3);
  c.draw(out.data(), out.pitch);
  EXPECT_EQ(temp.src_width, w) << "src_width restored";
  uint32_t untouched = 0;
  std::memset(&untouched, 0xC3, 4);
  // The filler is cut to one pixel, 0xC3 at 8 bits and 0xC3C3 at 16. Depth 32 skips the mask, as
  // shifting a 32-bit value by 32 is undefined.
  if (c.bpp < 32) untouched &= (1u << c.bpp) - 1;
  for (unsigned y = 0; y < h * rows_per_row; ++y)
    for (unsigned x = 0; x < w * s; ++x) {
      const unsigned sy = y / rows_per_row, sx = x / s;
      const bool paper =
          sy >= temp.border_top && sy < temp.border_top + 192 && sx >= temp.border_left && sx < temp.border_left + 256;
      const uint32_t got = out.at(x, y);
      if (paper) {
        ASSERT_EQ(got, untouched) << c.name << " paper (" << x << "," << y << ") touched";
        continue;
      }
      // In scan cases the odd output rows are the dimmed copies, at scan_intens percent; even rows
      // stay at 100.
      const unsigned scan = (c.scan && (y & 1)) ? config.scan_intens : 100;
      const uint32_t want = expected_plain(index_at(video_buffer, sx, sy), c.bpp, scan);
      ASSERT_EQ(got, want) << c.name << " (" << x << "," << y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(AllNine, BorderOnly,
                         ::testing::Values(BorderCase{"1x8", draw_border_1x_8, 1, 8, false},
                                           BorderCase{"1x16", draw_border_1x_16, 1, 16, false},
                                           BorderCase{"1x32", draw_border_1x_32, 1, 32, false},
                                           BorderCase{"2x8", draw_border_2x_8, 2, 8, false},
                                           BorderCase{"2x8s", draw_border_2x_8_scan, 2, 8, true},
                                           BorderCase{"2x16", draw_border_2x_16, 2, 16, false},
                                           BorderCase{"2x16s", draw_border_2x_16_scan, 2, 16, true},
                                           BorderCase{"2x32", draw_border_2x_32, 2, 32, false},
                                           BorderCase{"2x32s", draw_border_2x_32_scan, 2, 32, true}),
                         [](const auto& info) { return std::string("x") + info.param.name; });

TEST(BorderOnlySmall, RightStripOfAPaperRowAt1x32) {
  reset_screen(1, 32);
  std::memset(video_buffer, 0, picture_bytes());
  Surface out(320, 240, 32, 0xC3);
  draw_border_1x_32(out.data(), out.pitch);
  const uint8_t* row = out.data() + 100 * out.pitch;
  // Left strip: bytes 0-127; paper 128-1151; right strip 1152-1279.
  EXPECT_EQ(row[127], 0);
  EXPECT_EQ(row[128], 0xC3);
  EXPECT_EQ(row[1151], 0xC3);
  EXPECT_EQ(row[1152], 0);
  EXPECT_EQ(row[1279], 0);
}

TEST(BorderOnlyNone, WithoutABorderNothingIsDrawn) {
  reset_screen(0, 32);
  Surface out(256, 192 * 2, 32, 0xC3);
  draw_border_2x_32_scan(out.data(), out.pitch);
  EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == 0xC3; }));
}

TEST(BorderOnlyScan, WritesTwiceTheRowsWithTheBorderOnlySettingOn) {
  reset_screen(1, 8);
  config.border_only = 1;
  // The raster table is rebuilt after border_only changes, so that drawing sees the new setting.
  build_raster_table();
  std::memset(video_buffer, 0, picture_bytes());
  // The one spare row, 480, catches an overrun. Column 300 is source column 150, above which lies
  // paper, but row 479 is in the bottom border and so must be written.
  Surface out(640, 481, 8, 0xC3);
  draw_border_2x_8_scan(out.data(), out.pitch);
  EXPECT_EQ(out.at(300, 479), 0u) << "row 2 x 240 - 1 is written";
  EXPECT_EQ(out.at(300, 480), 0xC3u) << "and no row further";
}

}  // namespace
