// Video mode rules without a display: the output size rule, the output
// depth, the choice of a full-screen mode (the smallest that fits, MinRes,
// the depth, and the refresh rate with [VIDEO] Refresh 0), the mode list
// limit.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "host/temp_state.h"
#include "host/video_mode.h"

namespace {

// compute_picture_size takes only the flags as its argument; border and fastlines come from the
// shared config, and the result is left in temp. The small border turns 256x192 into 320x240, so
// doubling gives 640x480. In these rows fastlines brings the height back to 240 only when
// RF_USE_DRIVER is set together with the blitter or overlay bit.
TEST(OutputSize, FollowsTheBorderTheScaleBitsAndFastlines) {
  struct Row {
    const char *what;
    uint8_t border, fastlines;
    uint32_t flags, width, height;
  } rows[] = {
      {"normal, no border", 0, 0, RF_USE_DRIVER, 256, 192},
      {"normal, small border", 1, 0, RF_USE_DRIVER | RF_BLT, 320, 240},
      {"double, wide border", 2, 0, RF_USE_DRIVER | RF_2X, 768, 600},
      {"double on the blitter", 1, 0, RF_USE_DRIVER | RF_BLT | RF_2X, 640, 480},
      {"double, fastlines, blitter: lines stretched", 1, 1, RF_USE_DRIVER | RF_BLT | RF_2X, 640, 240},
      {"double, fastlines, overlay", 1, 1, RF_USE_DRIVER | RF_OVERLAY | RF_2X, 640, 240},
      {"double, fastlines, GDI: not stretched", 1, 1, RF_USE_DRIVER | RF_GDI | RF_2X, 640, 480},
      {"double, fastlines, no driver bit", 1, 1, RF_BLT | RF_2X, 640, 480},
      {"triple", 1, 0, RF_3X, 960, 720},
      {"quad", 0, 0, RF_4X, 1024, 768},
      {"chunky 64x48", 1, 0, RF_64X48, 64, 48},
      {"chunky 128x96", 1, 0, RF_128X96, 128, 96},
      {"640x480 whatever the border", 2, 0, RF_640X480 | RF_2X, 640, 480},
  };
  for (const Row &r : rows) {
    config.border = r.border;
    config.fastlines = r.fastlines;
    compute_picture_size(r.flags);
    EXPECT_EQ(r.width, temp.out_width) << r.what;
    EXPECT_EQ(r.height, temp.out_height) << r.what;
  }
  // config outlives this test, so fastlines goes back to 0 before another test computes a size.
  config.fastlines = 0;
}

// An explicit RF_16BPP or RF_32BPP wins over the desktop depth, also together with RF_GDI. RF_BLT
// follows the desktop, RF_OVERLAY gives 16 on a 32-bit desktop, and RF_GDI alone gives 8 until
// RF_RESAMPLER raises it to 32.
TEST(OutputDepth, ByDriverBitsAndTheDesktop) {
  struct Row {
    uint32_t flags, desktop, depth;
  } rows[] = {
      {0, 32, 8},
      {RF_16BPP, 32, 16},
      {RF_32BPP, 16, 32},
      {RF_OVERLAY, 32, 16},
      {RF_BLT, 32, 32},
      {RF_BLT, 16, 16},
      {RF_D3D, 32, 32},
      {RF_GDI, 32, 8},
      {RF_GDI | RF_RESAMPLER, 16, 32},
      {RF_GDI | RF_32BPP, 16, 32},
  };
  for (const Row &r : rows) EXPECT_EQ(r.depth, output_depth(r.flags, r.desktop)) << std::hex << r.flags;
}

// The entries are not in size order, so taking the first one that fits would fail: 800x600 stands
// before the smaller 640x480. The two 640x480 16-bit entries differ only in rate, which the
// Refresh 0 row depends on.
const DisplayModeInfo listed[] = {
    {800, 600, 16, 100}, {1280, 1024, 32, 85}, {640, 480, 16, 60},  {640, 480, 16, 75},
    {640, 480, 32, 60},  {512, 384, 16, 120},  {1024, 768, 16, 70}, {320, 240, 8, 70},
};

// A mode fits when it is at least as large as the request, has min_lines or more lines and, unless
// any_depth is set, the same depth; the smallest such mode wins. A non-zero refresh goes into the
// result even if it is not listed: 512x384 is listed only at 120 Hz, yet the first row gets 75.
TEST(DisplayModeChoice, SmallestFittingModeOfTheDepth) {
  struct Row {
    const char *what;
    uint32_t width, height, bpp;
    bool any_depth;
    uint32_t min_lines, refresh;
    uint32_t mode_w, mode_h, rate;
  } rows[] = {
      {"512x384 at 16 bits", 512, 384, 16, false, 0, 75, 512, 384, 75},
      {"MinRes 480 skips the 384-line mode", 512, 384, 16, false, 480, 75, 640, 480, 75},
      {"only the 32-bit modes count", 600, 400, 32, false, 0, 60, 640, 480, 60},
      {"any depth with 640x480", 640, 480, 0, true, 0, 60, 640, 480, 60},
      {"Refresh given is used as it is", 640, 480, 16, false, 0, 72, 640, 480, 72},
      // The 800x600 entry (100 Hz) is the best until the 640x480 one comes;
      // the rate must come from the chosen 640x480 16-bit entries only.
      {"Refresh 0: highest rate of the chosen size and depth", 600, 400, 16, false, 0, 0, 640, 480, 75},
      {"Refresh 0 on the 16-bit 1024x768", 900, 700, 16, false, 0, 0, 1024, 768, 70},
  };
  for (const Row &r : rows) {
    DisplayModeInfo chosen{};
    ASSERT_TRUE(choose_display_mode(listed, std::size(listed), r.width, r.height, r.bpp, r.any_depth, r.min_lines,
                                    r.refresh, chosen))
        << r.what;
    EXPECT_EQ(r.mode_w, chosen.width) << r.what;
    EXPECT_EQ(r.mode_h, chosen.height) << r.what;
    EXPECT_EQ(r.rate, chosen.refresh) << r.what;
  }
}

// 1600x1200 exceeds the largest entry, 1280x1024; no entry has 24 bits; and a count of 0 means an
// empty list although the pointer is valid.
TEST(DisplayModeChoice, NothingFitsWhenTooLargeOrNoModeListed) {
  DisplayModeInfo chosen{};
  EXPECT_FALSE(choose_display_mode(listed, std::size(listed), 1600, 1200, 32, false, 0, 0, chosen));
  EXPECT_FALSE(choose_display_mode(listed, std::size(listed), 640, 480, 24, false, 0, 0, chosen));
  EXPECT_FALSE(choose_display_mode(listed, 0, 320, 240, 8, false, 0, 0, chosen));
}

// The mode list is global, so its count is zeroed before filling and again at the end. A refused
// mode must leave the count at the limit.
TEST(DisplayModeList, HoldsAtMost512Modes) {
  display_mode_count = 0;
  for (size_t i = 0; i < MAX_DISPLAY_MODES; ++i) ASSERT_TRUE(add_display_mode({640, 480, 8, uint32_t(i)}));
  EXPECT_FALSE(add_display_mode({800, 600, 8, 60}));
  EXPECT_EQ(MAX_DISPLAY_MODES, display_mode_count);
  display_mode_count = 0;
}

TEST(RenderDriverTable, KeysAndFlagsInTableOrder) {
  const char *keys[] = {"ddraw", "ddrawh", "ddrawt", "gdi", "ovr", "blt", "d3d"};
  const uint32_t flags[] = {0, RF_16BPP, RF_32BPP, RF_GDI, RF_OVERLAY, RF_BLT, RF_D3D};
  for (unsigned i = 0; i < RENDER_DRIVER_COUNT; ++i) {
    EXPECT_STREQ(keys[i], render_drivers[i].key);
    EXPECT_EQ(flags[i], render_drivers[i].flags);
    EXPECT_EQ(nullptr, render_drivers[i].renderer);
  }
  // The entry just past RENDER_DRIVER_COUNT exists and has a null key, so a walk over the table
  // can stop there.
  EXPECT_EQ(nullptr, render_drivers[RENDER_DRIVER_COUNT].key);
  EXPECT_STREQ("hardware 3d", render_drivers[6].title);
}

}  // namespace
