// The seven render drivers on the headless video driver: each presents the
// picture the filter draws (read back from the window), the drivers switch
// among each other both ways, a minimised window presents nothing, and a
// mode change asked for from inside a renderer waits for the unlock.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "host/present.h"
#include "host_fixture.h"
#include "platform/dialog_view.h"
#include "screen/renderers.h"

using namespace host_test;

namespace {

struct DriverCase {
  const char *name;
  uint32_t driver;
  uint32_t filter;
  unsigned tolerance;  // per channel: 16-bit layouts are widened by the platform, not by *8
  bool fullscreen;
};

const DriverCase driver_cases[] = {
    {"ddraw_8bpp", DRIVER_DDRAW, FILTER_NORMAL, 0, true},
    {"ddrawh_16bpp", DRIVER_DDRAWH, FILTER_NORMAL, 7, true},
    {"ddrawt_32bpp", DRIVER_DDRAWT, FILTER_NORMAL, 0, true},
    {"gdi", DRIVER_GDI, FILTER_NORMAL, 0, false},
    {"gdi_double", DRIVER_GDI, FILTER_DOUBLE, 0, false},
    {"overlay", DRIVER_OVR, FILTER_NORMAL, 7, false},
    {"blitter", DRIVER_BLT, FILTER_NORMAL, 0, false},
    {"blitter_double", DRIVER_BLT, FILTER_DOUBLE, 0, false},
    {"d3d", DRIVER_D3D, FILTER_NORMAL, 0, false},
};

void PrintTo(const DriverCase &c, std::ostream *os) { *os << c.name; }

// Where the image sits in the window: centred in a full-screen mode, at the
// image offset for GDI, filling the client for the scaling drivers (whose
// client is the image size at window scale 1).
void image_origin(const DriverCase &c, uint32_t &x, uint32_t &y) {
  if (c.fullscreen) {
    x = (temp.mode_width - temp.out_width) / 2;
    y = temp.surface_y;
  } else {
    x = temp.image_x;
    y = temp.image_y;
  }
}

class RenderDriver : public ::testing::TestWithParam<DriverCase> {
 protected:
  void TearDown() override { close_host(); }
};

TEST_P(RenderDriver, ShowsWhatTheFilterDraws) {
  const DriverCase &c = GetParam();
  open_host(c.filter, c.driver, 7);
  EXPECT_EQ(c.fullscreen, config.full_scr != 0);
  present_frame();
  const Picture shown = shown_picture();
  ASSERT_FALSE(shown.xrgb.empty()) << video_last_error();
  if (c.fullscreen) {
    ASSERT_EQ(temp.mode_width, shown.width) << "the mode-sized surface is shown unscaled";
    ASSERT_EQ(temp.mode_height, shown.height);
  }
  const Picture expected = rendered_picture();
  std::set<uint32_t> colours(expected.xrgb.begin(), expected.xrgb.end());
  ASSERT_GT(colours.size(), 8u) << "a picture that shows misplaced pixels";
  uint32_t x0 = 0, y0 = 0;
  image_origin(c, x0, y0);
  std::string first;
  EXPECT_EQ(0u, mismatches(shown, expected, x0, y0, c.tolerance, &first))
      << first << " (image " << temp.out_width << "x" << temp.out_height << " at " << x0 << "," << y0 << ")";
}

// The window shows what the filter draws after each change too. A picture
// drawn from the cells alone is drawn again only when they change, and
// GDI then copies just the changed rows: a change in the first rows, the
// last ones, one row in the middle or everywhere must land where a full
// drawing puts it.
TEST_P(RenderDriver, ChangedCellsReachTheWindowWhereverTheyAre) {
  const DriverCase &c = GetParam();
  open_host(c.filter, c.driver, 7);
  present_frame();
  const size_t row_bytes = temp.src_width / 4;
  struct Change {
    const char *what;
    uint32_t first, rows;
  };
  const Change changes[] = {{"first row", 0, 1},
                            {"one middle row", 101, 1},
                            {"a text line", 64, 8},
                            {"last rows", temp.src_height - 3, 3},
                            {"everything", 0, temp.src_height}};
  uint32_t x0 = 0, y0 = 0;
  image_origin(c, x0, y0);
  unsigned seed = 100;
  for (const Change &change : changes) {
    std::vector<uint8_t> rows(size_t(change.rows) * row_bytes);
    std::mt19937 rng(++seed);
    for (uint8_t &b : rows) b = uint8_t(rng());
    std::memcpy(video_buffer + change.first * row_bytes, rows.data(), rows.size());
    present_frame();
    std::string first;
    EXPECT_EQ(0u, mismatches(shown_picture(), rendered_picture(), x0, y0, c.tolerance, &first))
        << change.what << ": " << first;
  }
}

// A place changed and then changed back must show both times: after a
// change the window is known to show the changed cells, not the ones
// before. Each change is made after the clearing frames, when the window is
// drawn from the changed rows alone.
TEST_P(RenderDriver, CellsChangedBackReachTheWindow) {
  const DriverCase &c = GetParam();
  open_host(c.filter, c.driver, 7);
  for (int i = 0; i < 4; ++i) present_frame();
  const size_t row_bytes = temp.src_width / 4;
  struct Place {
    const char *what;
    uint32_t first, rows;
  };
  const Place places[] = {{"first row", 0, 1},
                          {"one middle row", 101, 1},
                          {"last rows", temp.src_height - 3, 3},
                          {"everything", 0, temp.src_height},
                          {"a middle row after everything", 37, 1}};
  uint32_t x0 = 0, y0 = 0;
  image_origin(c, x0, y0);
  unsigned seed = 200;
  for (const Place &place : places) {
    uint8_t *cells = video_buffer + place.first * row_bytes;
    const std::vector<uint8_t> before(cells, cells + size_t(place.rows) * row_bytes);
    std::mt19937 rng(++seed);
    for (size_t i = 0; i < before.size(); ++i) cells[i] = uint8_t(rng());
    for (const char *step : {"changed", "changed back"}) {
      present_frame();
      std::string first;
      EXPECT_EQ(0u, mismatches(shown_picture(), rendered_picture(), x0, y0, c.tolerance, &first))
          << place.what << ", " << step << ": " << first;
      std::memcpy(cells, before.data(), before.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllDrivers, RenderDriver, ::testing::ValuesIn(driver_cases),
                         [](const ::testing::TestParamInfo<DriverCase> &i) { return std::string(i.param.name); });

TEST(RenderDriverSetUp, DepthLayoutAndConverterFollowTheDriver) {
  struct Row {
    uint32_t driver;
    uint32_t bpp;
    ScreenshotConverter converter;
  } rows[] = {
      {DRIVER_DDRAW, 8, convert_pal8_to_rgb24},    {DRIVER_DDRAWH, 16, convert_rgb565_to_rgb24},
      {DRIVER_DDRAWT, 32, convert_rgb32_to_rgb24}, {DRIVER_GDI, 8, convert_pal8_to_rgb24},
      {DRIVER_OVR, 16, convert_rgb565_to_rgb24},   {DRIVER_BLT, 32, convert_rgb32_to_rgb24},
      {DRIVER_D3D, 32, convert_rgb32_to_rgb24},
  };
  open_host(FILTER_NORMAL, DRIVER_GDI);
  for (const Row &r : rows) {
    switch_driver(r.driver);
    EXPECT_EQ(r.bpp, temp.out_bpp) << render_drivers[r.driver].key;
    EXPECT_EQ(r.converter, screenshot_converter) << render_drivers[r.driver].key;
    if (r.bpp == 16) {
      EXPECT_EQ(0u, temp.pixel16) << render_drivers[r.driver].key;
    }
  }
  close_host();
}

TEST(RenderDriverSetUp, SwitchingBetweenSurfaceAndRendererDriversWorksBothWays) {
  // GDI and the blitter draw on the window's own surface, the overlay and
  // Direct3D through a renderer; the window takes one or the other.
  const uint32_t order[] = {DRIVER_GDI, DRIVER_D3D, DRIVER_BLT, DRIVER_OVR, DRIVER_GDI, DRIVER_D3D, DRIVER_GDI};
  open_host(FILTER_NORMAL, DRIVER_GDI, 3);
  for (uint32_t d : order) {
    switch_driver(d);
    present_frame();
    const Picture shown = shown_picture();
    ASSERT_FALSE(shown.xrgb.empty()) << render_drivers[d].key << ": " << video_last_error();
    const unsigned tolerance = temp.out_bpp == 16 ? 7 : 0;
    EXPECT_EQ(0u, mismatches(shown, rendered_picture(), temp.image_x, temp.image_y, tolerance))
        << "after switching to " << render_drivers[d].key;
  }
  close_host();
}

TEST(RenderDriverSetUp, VideoMemoryDriverRunsFullScreenEvenWhenWindowed) {
  open_host(FILTER_NORMAL, DRIVER_DDRAWH);
  EXPECT_EQ(1, config.full_scr);
  EXPECT_GE(temp.mode_width, temp.out_width);
  EXPECT_EQ((temp.mode_width - temp.out_width) * 16 / 16, temp.surface_x) << "bytes of a 16-bit line";
  EXPECT_EQ((temp.mode_height - temp.out_height) / 2, temp.surface_y);
  close_host();
}

TEST(Presentation, MinimisedBlitterAndD3dPresentNothing) {
  for (uint32_t d : {DRIVER_BLT, DRIVER_D3D}) {
    open_host(FILTER_NORMAL, d, 5);
    present_frame();
    const Picture before = shown_picture();
    screen_test::random_picture(video_buffer, 99);
    temp.minimized = 1;
    window_layout_changed();
    present_frame();  // no error, nothing drawn
    temp.minimized = 0;
    window_layout_changed();
    const Picture after = shown_picture();
    EXPECT_EQ(before.xrgb, after.xrgb) << render_drivers[d].key;
    close_host();
  }
}

// Unchanged cells leave the window alone (nothing is drawn on it: its
// content count stays); whatever may have replaced its picture has it drawn
// again: an expose, a move or a resize (the layout change they run), an
// expose while a dialog runs, other code drawing on it.
TEST(Presentation, TheWindowIsDrawnAgainOnlyWhenItsPictureMayBeGone) {
  for (uint32_t d : {DRIVER_GDI, DRIVER_BLT, DRIVER_D3D}) {
    SCOPED_TRACE(render_drivers[d].key);
    open_host(FILTER_DOUBLE, d, 21);
    present_frame();
    present_frame();  // the clearing frames after the mode set-up are over
    auto drawn_by = [](const std::function<void()> &step) {
      const uint32_t before = window_content_epoch();
      step();
      return window_content_epoch() != before;
    };
    auto shows_the_picture = [] {
      return mismatches(shown_picture(), rendered_picture(), temp.image_x, temp.image_y, 0) == 0;
    };
    EXPECT_FALSE(drawn_by(present_frame)) << "same cells";
    window_layout_changed();
    EXPECT_TRUE(drawn_by(present_frame)) << "after a layout change";
    EXPECT_TRUE(drawn_by(dialog_view_foreign_expose)) << "uncovered under a dialog";
    if (d != DRIVER_D3D) {
      window_surface_fill({0, 0, 64, 64}, 0xFF00FF);
      present_frame();
      EXPECT_TRUE(shows_the_picture()) << "after a drawing over it";
    }
    // NoFlic mixes in the previous picture: such filters draw every frame.
    config.noflic = 1;
    EXPECT_TRUE(drawn_by(present_frame)) << "NoFlic";
    config.noflic = 0;
    EXPECT_TRUE(drawn_by(present_frame)) << "the first frame after NoFlic";
    EXPECT_TRUE(shows_the_picture());
    close_host();
  }
}

// New colours with the same cells: the 8-bit GDI picture through its
// palette, the 32-bit blitter's through the colour tables.
TEST(Presentation, NewColoursAreShownAtOnce) {
  for (uint32_t d : {DRIVER_GDI, DRIVER_BLT}) {
    SCOPED_TRACE(render_drivers[d].key);
    open_host(FILTER_NORMAL, d, 23);
    present_frame();
    present_frame();
    const Picture before = shown_picture();
    PalettePreset &p = palette_presets[config.palette_index];
    std::swap(p.matrix[0], p.matrix[1]);  // red follows another channel
    build_palette();
    present_frame();
    const Picture after = shown_picture();
    EXPECT_NE(before.xrgb, after.xrgb);
    EXPECT_EQ(0u, mismatches(after, rendered_picture(), temp.image_x, temp.image_y, 0));
    close_host();
  }
}

TEST(Presentation, GdiMarginsAreBlackAndTheImageCentred) {
  open_host(FILTER_NORMAL, DRIVER_GDI, 11);
  window_set_client_size(int(temp.out_width + 40), int(temp.out_height + 20));
  window_layout_changed();
  EXPECT_EQ(20u, temp.image_x);
  EXPECT_EQ(10u, temp.image_y);
  window_surface_fill({0, 0, int(temp.client_width), int(temp.client_height)}, 0xFFFFFF);
  present_frame();
  const Picture shown = shown_picture();
  EXPECT_EQ(0u, mismatches(shown, rendered_picture(), 20, 10, 0));
  for (uint32_t x : {0u, 19u, temp.out_width + 20, temp.client_width - 1}) EXPECT_EQ(0u, shown.at(x, 50)) << x;
  for (uint32_t y : {0u, 9u, temp.out_height + 10, temp.client_height - 1}) EXPECT_EQ(0u, shown.at(100, y)) << y;
  close_host();
}

TEST(Presentation, OverlayClearsWithTheBlackOfItsOwnFormat) {
  EXPECT_EQ(0u, overlay_clear_value(0));
  EXPECT_EQ(0u, overlay_clear_value(1));
  EXPECT_EQ(0x80008000u, overlay_clear_value(2));
  uint8_t area[3][12];
  std::memset(area, 0xAA, sizeof area);
  fill_clear_area(&area[0][0], 12, 3, 16, 2, 0x80008000u);  // 3 pixels -> 2 words
  for (unsigned i = 0; i < 8; i += 4) {
    EXPECT_EQ(0x00, area[0][i]);
    EXPECT_EQ(0x80, area[0][i + 1]);
  }
  EXPECT_EQ(0xAA, area[0][8]) << "only whole words of the width";
  EXPECT_EQ(0xAA, area[2][0]) << "only the given lines";
  fill_clear_area(&area[0][0], 12, 0, 16, 2, 0);
  EXPECT_EQ(0xAA, area[0][8]);
}

// A renderer that asks for a new mode while the presenter holds its surface.
uint32_t width_seen_after_request;
void renderer_changing_mode(uint8_t *surface, int32_t pitch) {
  render_normal(surface, pitch);
  temp.render_flags = (temp.render_flags & ~RF_2X) | RF_2X;
  set_video_mode();
  width_seen_after_request = temp.out_width;
}

TEST(Presentation, ModeChangeFromInsideARendererWaitsForTheUnlock) {
  open_host(FILTER_NORMAL, DRIVER_BLT);
  const uint32_t before = temp.out_width;
  const FilterRecord saved = filters[FILTER_NORMAL];
  filters[FILTER_NORMAL].renderer = renderer_changing_mode;
  present_frame();
  filters[FILTER_NORMAL] = saved;
  EXPECT_EQ(before, width_seen_after_request) << "the surface being drawn must stay as it is";
  EXPECT_FALSE(host_video.mode_change_pending);
  EXPECT_EQ(2 * before, temp.out_width) << "applied after the unlock";
  present_frame();
  EXPECT_EQ(0u, mismatches(shown_picture(), rendered_picture(), 0, 0, 0));
  close_host();
}

}  // namespace
