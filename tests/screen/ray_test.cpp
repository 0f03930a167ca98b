// The beam schedule and the ray painter: segment ends for the default
// timings, split border cells, 4TBorder steps, clamping, indicator cells,
// the floating bus, frame start/finish and the flash phase.
#include <gtest/gtest.h>

#include "screen/frame.h"
#include "screen/ray.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

uint8_t* cell_at(unsigned x, unsigned y) { return video_buffer + y * (temp.src_width / 4) + 2 * (x / 8); }

// The t-state at which the beam paints picture pixel (x, y).
uint32_t beam_t(unsigned x, unsigned y) {
  return config.paper + (int(y) - int(temp.border_top)) * config.line + (int(x) - int(temp.border_left)) / 2;
}

void start_frame() {
  begin_video_frame();
  ASSERT_EQ(ray.painted_t, 0u);
}

TEST(RasterTable, DefaultTimingsWithTheSmallBorder) {
  reset_screen(1);
  EXPECT_EQ(temp.border_left, 32u);
  EXPECT_EQ(temp.border_top, 24u);
  EXPECT_EQ(temp.border_right, 32u);
  EXPECT_EQ(temp.border_bottom, 24u);
  EXPECT_EQ(raster_table[0].t_end, 12597u);
  // Rows 0-23 are two records each; the first paper row follows.
  const RasterRecord* r = raster_table + 1 + 2 * 24;
  EXPECT_EQ(r[0].t_end, 17989u);
  EXPECT_EQ(r[0].next_or_attr, RAY_PAPER);
  EXPECT_EQ(r[1].t_end, 18117u);
  EXPECT_EQ(r[1].dest, video_buffer + 24 * 80 + 8);
  EXPECT_EQ(r[1].next_or_attr, 0x1800u);
  EXPECT_EQ(r[2].t_end, 18133u);
  EXPECT_EQ(r[3].t_end, 18197u);
  // The last record is a gap the painter never runs past.
  EXPECT_EQ(raster_table[1 + 2 * 48 + 4 * 192 - 1].t_end, 0x7FFFFFFFu);
}

TEST(RasterTable, ClampsTimingsAndKeepsBorderOnlyToOneBit) {
  reset_screen(1);
  config.frame = 100;
  config.line = 50;
  config.border_only = 3;
  build_raster_table();
  EXPECT_EQ(config.frame, 2000u);
  EXPECT_EQ(cpu.frame_t, 2000u);
  EXPECT_EQ(config.line, 128u);
  EXPECT_EQ(config.border_only, 1u);
  EXPECT_EQ(temp.border_bottom, 240u - 24u);
  for (unsigned i = 1; i < 2 * 240; i += 2) ASSERT_EQ(raster_table[i].next_or_attr, RAY_GAP) << "no paper rows";
}

TEST(RasterTable, RowsBeforeTStateZeroEndAtZeroAndArePaintedFirst) {
  reset_screen(1);
  config.paper = 1000;
  build_raster_table();
  EXPECT_EQ(raster_table[0].t_end, 0u);
  EXPECT_EQ(raster_table[1].t_end, 0u);
  comp.border_attr = 2;
  start_frame();
  paint_ray_to(1);
  EXPECT_EQ(cell_at(0, 0)[1], 0x22) << "row 0 painted at the first call";
}

TEST(RasterTable, IndicatorCellsCountFromTheEdgesAndStayInsideThePicture) {
  reset_screen(1);
  auto word = [](int x, int y, bool on = true) {
    return (on ? 0x80000000u : 0) | (uint32_t(y) & 0x7FFF) << 16 | (uint32_t(x) & 0xFFFF);
  };
  config.led_positions[LED_AY] = word(-8, 3);
  config.led_positions[LED_PERF] = word(16, -8);
  config.led_positions[LED_LOAD] = word(16, 8, false);
  config.led_positions[LED_INPUT] = word(400, 10);  // beyond the right edge
  config.led_positions[LED_TIME] = word(10, 2000);  // below the picture
  config.led_positions[LED_OSW] = word(-1000, 0);
  build_raster_table();
  EXPECT_EQ(temp.led_cells[LED_AY], video_buffer + 3 * 80 + 78) << "last cell of row 3";
  EXPECT_EQ(temp.led_cells[LED_PERF], video_buffer + 232 * 80 + 4);
  EXPECT_EQ(temp.led_cells[LED_LOAD], nullptr);
  EXPECT_EQ(temp.led_cells[LED_INPUT], nullptr);
  EXPECT_EQ(temp.led_cells[LED_TIME], nullptr);
  EXPECT_EQ(temp.led_cells[LED_OSW], nullptr);
}

// A border change 0-3 t-states into a cell; the pixel byte shows how many
// pixels kept the old colour (as ink) before the new one (as paper).
TEST(RayPainter, BorderChangesInsideACellSplitIt) {
  const struct {
    uint32_t into;
    uint8_t pixels;
    uint8_t colours;
  } cases[] = {{0, 0x00, 0x55}, {1, 0xC0, 0x52}, {2, 0xF0, 0x52}, {3, 0xFC, 0x52}};
  for (const auto& c : cases) {
    reset_screen(1);
    comp.border_attr = 2;
    start_frame();
    const uint32_t t = beam_t(0, 10) + 4 * 5 + c.into;  // cell 5 of row 10
    paint_ray_to(t);
    comp.border_attr = 5;
    paint_ray_to(t + 100);
    EXPECT_EQ(cell_at(40, 10)[0], c.pixels) << c.into;
    EXPECT_EQ(cell_at(40, 10)[1], c.colours) << c.into;
    EXPECT_EQ(cell_at(32, 10)[1], 0x22) << "cells before keep the old colour";
    EXPECT_EQ(cell_at(48, 10)[1], 0x55) << "cells after take the new one";
  }
}

TEST(RayPainter, FourTBorderMovesChangesToEightPixelSteps) {
  reset_screen(1);
  config.border_4t = 1;
  config.paper = 17988;  // rows start on a multiple of 4 t-states
  build_raster_table();
  comp.border_attr = 1;
  start_frame();
  const uint32_t t = beam_t(0, 5) + 4 * 7 + 1;
  paint_ray_to(t);  // painted to (t + 6) & ~3: cell 8 begins
  EXPECT_EQ(ray.painted_t, (t + 6) & ~3u);
  comp.border_attr = 6;
  paint_ray_to(t + 40);
  EXPECT_EQ(cell_at(7 * 8, 5)[1], 0x11);
  EXPECT_EQ(cell_at(8 * 8, 5)[0], 0x00) << "no split cell";
  EXPECT_EQ(cell_at(8 * 8, 5)[1], 0x66);
}

TEST(RayPainter, PaperCellsComeFromScreenMemoryThroughAttrColors) {
  reset_screen(1);
  uint8_t* page = ram_page(5);
  std::memset(page, 0, 6912);
  page[line_offsets[9] + 3] = 0x81;
  page[attr_offsets[9] + 3] = 0x4A;  // bright, paper 1, ink 2
  start_frame();
  paint_ray_to(beam_t(32 + 3 * 8 + 8, 24 + 9));
  EXPECT_EQ(cell_at(32 + 24, 24 + 9)[0], 0x81);
  EXPECT_EQ(cell_at(32 + 24, 24 + 9)[1], 0x9A);
}

TEST(RayPainter, DoesNothingWhilePaintingIsOff) {
  reset_screen(1);
  temp.frame_skipped = 1;
  begin_video_frame();
  EXPECT_EQ(ray.painted_t, RAY_OFF);
  EXPECT_EQ(temp.paint_page, nullptr);
  std::memset(video_buffer, 0x33, picture_bytes());
  paint_ray_to(70000);
  EXPECT_EQ(video_buffer[0], 0x33);
  EXPECT_EQ(ray.painted_t, RAY_OFF);
}

TEST(FloatingBus, ReturnsTheAttributeBeingFetchedInPaperElse0xFF) {
  reset_screen(1);
  uint8_t* page = ram_page(5);
  for (unsigned i = 0; i < 768; ++i) page[0x1800 + i] = uint8_t(i * 7 + 1);
  start_frame();
  const uint32_t row_start = config.paper + 2 * config.line;  // paper row 2
  const struct {
    uint32_t t;
    int value;
  } cases[] = {
      {row_start - 8, 0xFF},                // left border
      {row_start, 0x1800 + 0},              // cell 0 of attribute row 0
      {row_start + 4 * 5 + 2, 0x1800 + 5},  // cell 5
      {row_start + 127, 0x1800 + 31},       // last cell
      {row_start + 130, 0xFF},              // right border
      {row_start + 200, 0xFF},              // gap
  };
  for (const auto& c : cases) {
    cpu.t = c.t;
    const uint8_t got = read_floating_bus();
    const int want = c.value == 0xFF ? 0xFF : page[c.value];
    EXPECT_EQ(got, want) << "t " << c.t;
  }
  cpu.t = 0;
}

TEST(FrameFinish, AFrameWithoutChangesIsDrawnAtOnceInTheFinalBorderColour) {
  reset_screen(1);
  uint8_t* page = ram_page(5);
  std::memset(page, 0xAA, 6144);
  std::memset(page + 6144, 0x38, 768);
  start_frame();
  comp.border_attr = 4;  // changed without painting: only the final colour shows
  finish_video_frame();
  EXPECT_EQ(cell_at(0, 0)[1], 0x44);
  EXPECT_EQ(cell_at(319, 239)[1], 0x44);
  EXPECT_EQ(cell_at(32, 24)[0], 0xAA);
  EXPECT_EQ(cell_at(32, 24)[1], 0x70);
}

TEST(FrameFinish, PaintsTheRestOfAFrameThatWasPaintedDuring) {
  reset_screen(1);
  comp.border_attr = 1;
  start_frame();
  paint_ray_to(beam_t(0, 100));
  comp.border_attr = 3;
  finish_video_frame();
  EXPECT_EQ(ray.painted_t, 0x7FFFFFFFu);
  EXPECT_EQ(cell_at(0, 99)[1], 0x11);
  EXPECT_EQ(cell_at(0, 100)[1], 0x33);
  EXPECT_EQ(cell_at(319, 239)[1], 0x33);
}

TEST(FrameFinish, BorderOnlyMakesEveryCellABorderCell) {
  reset_screen(2);
  config.border_only = 1;
  build_raster_table();
  std::memset(ram_page(5), 0xFF, 6912);
  comp.border_attr = 6;
  start_frame();
  finish_video_frame();
  for (size_t i = 0; i < picture_bytes(); i += 2) {
    ASSERT_EQ(video_buffer[i], 0) << i;
    ASSERT_EQ(video_buffer[i + 1], 0x66) << i;
  }
}

// A frame with nothing new takes its cells from the last whole drawing; any
// change between two such frames must still show in the second.
TEST(FrameFinish, AnIdleFrameAfterAWholeDrawingShowsWhatChangedSince) {
  struct Case {
    const char* name;
    void (*change)(uint8_t* page);
    void (*check)();
  };
  const Case cases[] = {
      {"pixel byte", [](uint8_t* page) { page[0] = 0x81; }, [] { EXPECT_EQ(cell_at(32, 24)[0], 0x81); }},
      {"last pixel byte", [](uint8_t* page) { page[6143] = 0x3C; },
       [] { EXPECT_EQ(cell_at(32 + 255, 24 + 191)[0], 0x3C); }},
      {"attribute", [](uint8_t* page) { page[6144] = 0x07; }, [] { EXPECT_EQ(cell_at(32, 24)[1], 0x07); }},
      {"last attribute", [](uint8_t* page) { page[6911] = 0x07; },
       [] { EXPECT_EQ(cell_at(32 + 255, 24 + 191)[1], 0x07); }},
      {"border", [](uint8_t*) { comp.border_attr = 2; },
       [] {
         EXPECT_EQ(cell_at(0, 0)[1], 0x22);
         EXPECT_EQ(cell_at(319, 239)[1], 0x22);
       }},
      {"flash phase",
       [](uint8_t* page) {
         page[6144] = 0xB9;
         finish_video_frame();  // drawn in the first phase
         comp.frames = 16;
         begin_video_frame();
       },
       [] { EXPECT_EQ(cell_at(32, 24)[1], 0x17); }},
      {"cells drawn over", [](uint8_t*) { std::memset(video_buffer, 0xFF, 4); },
       [] {
         EXPECT_EQ(video_buffer[0], 0);
         EXPECT_EQ(video_buffer[3], 0x55);
       }},
      {"multicolour table",
       [](uint8_t* page) {
         page[0x2000] = 0x07;
         comp.latch_eff7 = 0x20;
         refresh_raster_table();
       },
       [] { EXPECT_EQ(cell_at(32, 24)[1], 0x07); }},
      {"multicolour attribute",
       [](uint8_t* page) {
         comp.latch_eff7 = 0x20;
         refresh_raster_table();
         finish_video_frame();
         page[0x2000 + 6143] = 0x07;
       },
       [] { EXPECT_EQ(cell_at(32 + 255, 24 + 191)[1], 0x07); }},
      {"border only",
       [](uint8_t*) {
         config.border_only = 1;
         build_raster_table();
         begin_video_frame();
       },
       [] { EXPECT_EQ(cell_at(32, 24)[0], 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_screen(1);
    clear_frames = 0;
    uint8_t* page = ram_page(5);
    std::memset(page, 0xAA, 0x4000);
    std::memset(page + 6144, 0x38, 768);
    std::memset(page + 0x2000, 0x38, 6144);
    comp.border_attr = 5;
    for (int frame = 0; frame < 2; ++frame) {
      start_frame();
      finish_video_frame();
    }
    ASSERT_EQ(cell_at(32, 24)[0], 0xAA);
    c.change(page);
    finish_video_frame();
    c.check();
  }
}

TEST(FrameStart, ProfiHiResWithoutUpdateLeavesThePainterOffAtDoubleSize) {
  reset_screen(1);
  config.model = MODEL_PROFI;
  config.update = 0;
  config.filter_index = 1;  // Double size, the one filter that draws the Profi picture
  comp.latch_dffd = 0x80;
  std::memset(video_buffer, 0x12, picture_bytes());
  begin_video_frame();
  EXPECT_EQ(ray.painted_t, RAY_OFF);
  finish_video_frame();
  EXPECT_EQ(video_buffer[100], 0x12) << "the finish draws nothing";
}

// The other filters show the ZX screen in the Profi hi-res mode: it must go
// on being painted rather than freeze. So must the ATM frame that has no
// border, where the ATM picture does not fit.
TEST(FrameStart, TheZxScreenShownInPlaceOfAModeIsStillPainted) {
  // Profi hi-res, or the ATM 16-colour mode, without Update.
  auto painting = [](uint32_t model, unsigned border) {
    reset_screen(border);
    config.model = model;
    config.update = 0;
    config.filter_index = 0;
    comp.latch_dffd = 0x80;
    comp.latch_77 = 0;
    begin_video_frame();
    return ray.painted_t != RAY_OFF;
  };
  EXPECT_TRUE(painting(MODEL_PROFI, 1)) << "Profi at normal size";
  EXPECT_TRUE(painting(MODEL_ATM710, 0)) << "ATM without a border";
  EXPECT_FALSE(painting(MODEL_ATM710, 1)) << "with the small border the ATM picture is drawn from memory";
}

TEST(FrameStart, AtmLineTableFollowsTheVideoMode) {
  reset_screen(1);
  config.model = MODEL_ATM710;
  comp.latch_77 = 6;  // text
  begin_video_frame();
  EXPECT_EQ(atm_lines[100].offset, 768u);
  EXPECT_EQ(atm_lines[100].mode, 6u);
  comp.latch_77 = 0;
  begin_video_frame();
  EXPECT_EQ(atm_lines[100].offset, 1760u);
  EXPECT_EQ(atm_lines[10].offset, 0u);
  EXPECT_NE(ray.painted_t, RAY_OFF) << "Update keeps the border painted";
}

// Attribute 0xB9: flash, paper 7, ink 1. The phase changes every 16 frames.
TEST(FrameStart, FlashAlternatesEverySixteenFrames) {
  reset_screen(1);
  for (uint32_t f = 0; f < 64; ++f) {
    comp.frames = f;
    begin_video_frame();
    const bool swapped = (f / 16) & 1;
    ASSERT_EQ(attr_colors[0xB9], swapped ? 0x17 : 0x71) << "frame " << f;
  }
  config.flash_color = 1;
  comp.frames = 16;
  begin_video_frame();
  EXPECT_EQ(attr_colors[0xB9], 0xF1) << "FlashColor brightens the paper instead";
}

TEST(ScreenView, OtherPageLeavesThePagingAsItWas) {
  reset_screen(1);
  std::memset(ram_page(5), 0x11, 6144);
  std::memset(ram_page(7), 0x77, 6144);
  set_banks();
  const uint8_t latch = comp.latch_7ffd;
  draw_screen_view(1);
  EXPECT_EQ(cell_at(32, 24)[0], 0x77);
  EXPECT_EQ(comp.latch_7ffd, latch);
  EXPECT_EQ(temp.screen_page, ram_page(5));
  draw_screen_view(0);
  EXPECT_EQ(cell_at(32, 24)[0], 0x11);
}

TEST(ScreenView, RayViewFillsThePictureAfterTheBeamWithCyan) {
  reset_screen(1);
  comp.border_attr = 2;
  start_frame();
  cpu.t = beam_t(0, 50) + 8;
  draw_screen_view(2);
  cpu.t = 0;
  EXPECT_EQ(cell_at(0, 50)[1], 0x22);
  EXPECT_EQ(cell_at(8, 50)[1], 0x22);
  EXPECT_EQ(cell_at(24, 50)[1], 0x55) << "from the cell after the one that holds the beam";
  EXPECT_EQ(cell_at(0, 51)[1], 0x55);
}

}  // namespace

namespace {

// Pentagon 384 x 304: a 256-pixel picture takes pairs 1-4 of the descriptors
// from line (304 - 192) / 2 = 56 on; line 56 lies in band 0 (page 4), row 56
// of it: pixels from page 4 + 0x2000 + 7 x 32, attributes 0x1000 + 7 x 32 up.
TEST(Overscan, NarrowPictureReadsTheMiddleOfTheLines) {
  reset_screen(0);
  uint8_t* page4 = ram_page(4);
  for (unsigned i = 0; i < 32; ++i) {
    page4[0x2000 + 224 + i] = uint8_t(i + 1);
    page4[0x2000 + 0x1000 + 224 + i] = 0x47;
  }
  draw_frame_384x304();
  for (unsigned i = 0; i < 32; ++i) {
    EXPECT_EQ(video_buffer[2 * i], i + 1) << i;
    EXPECT_EQ(video_buffer[2 * i + 1], 0x0F) << i;
  }
  comp.latch_7ffd = 8;  // pages 6 and 7 instead of 4 and 5
  ram_page(6)[0x2000 + 224] = 0xEE;
  draw_frame_384x304();
  EXPECT_EQ(video_buffer[0], 0xEE);
  comp.latch_7ffd = 0;
}

}  // namespace

namespace {

// Hardware multicolour (EFF7 bit 5): one attribute byte per pixel byte; the
// table follows the bit at the next presentation.
TEST(RefreshRasterTable, FollowsTheMulticolourBit) {
  reset_screen(1);
  comp.latch_eff7 = 0x20;
  clear_frames = 0;
  refresh_raster_table();
  EXPECT_EQ(ray.attr_table, mc_attr_offsets);
  EXPECT_EQ(raster_table[1 + 2 * 24 + 4 * 3 + 1].next_or_attr, mc_attr_offsets[3]) << "paper row 3";
  EXPECT_EQ(clear_frames, 2);
  clear_frames = 0;
  comp.latch_eff7 = 0x21;  // other bits do not count
  refresh_raster_table();
  EXPECT_EQ(clear_frames, 0);
  comp.latch_eff7 = 0;
  refresh_raster_table();
  EXPECT_EQ(ray.attr_table, attr_offsets);
}

}  // namespace
