// Host palette, palette_color and the tables derived from them.
#include <gtest/gtest.h>

#include "screen_fixture.h"

using namespace screen_test;

namespace {

// The low nibble of an index is this frame's colour and the high nibble the previous frame's.
// 0x02, red now and black before, gives 127, about two thirds of 191, so the current frame weighs
// more.
TEST(HostPalette, StandardLayoutMixesThisAndThePreviousFrame) {
  reset_screen(1, 32);
  const struct {
    unsigned index;
    uint8_t red;
  } cases[] = {{0x22, 191}, {0xAA, 254}, {0x02, 127}, {0x00, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(host_palette[c.index].red, c.red) << std::hex << c.index;
    EXPECT_EQ(host_palette[c.index].green, 0) << std::hex << c.index;
    EXPECT_EQ(host_palette[c.index].blue, 0) << std::hex << c.index;
  }
}

// At 8 bits the colour byte fills all four bytes. On row 1 a non-zero scan_intens keeps just the
// low nibble, 0x22 becoming 0x02, and zero gives black.
TEST(PaletteColor, ScanlineRowsAtEightBits) {
  reset_screen(1, 8);
  config.scan_intens = 66;
  EXPECT_EQ(palette_color(0x22, 1, 8), 0x02020202u);
  EXPECT_EQ(palette_color(0x22, 0, 8), 0x22222222u);
  config.scan_intens = 0;
  EXPECT_EQ(palette_color(0x22, 1, 8), 0u);
  config.scan_intens = 66;
  // With this flag a byte packs three levels in bits 7-6, 4-3 and 1-0: 0xDB is 11 0 11 0 11.
  temp.render_flags |= RF_LEVEL_PALETTE;
  // Every 2-bit level one step down: 3 -> 2, 2 -> 1, 1 -> 0.
  EXPECT_EQ(palette_color(0xDB, 1, 8), 0x92929292u);
  EXPECT_EQ(palette_color(0x92, 1, 8), 0x49494949u);
  EXPECT_EQ(palette_color(0x49, 1, 8), 0u);
}

TEST(PaletteColor, SixteenBitLayouts) {
  reset_screen(1, 16);
  // Written straight into the table, so a build_palette() call after this line could replace the
  // white that the checks rely on.
  host_palette[200] = {255, 255, 255, 0};
  temp.pixel16 = 0;
  EXPECT_EQ(palette_color(200, 0, 16), 0xFFFFFFFFu);
  temp.pixel16 = 1;
  EXPECT_EQ(palette_color(200, 0, 16), 0x7FFF7FFFu);
  temp.pixel16 = 2;
  const uint32_t yuy2 = palette_color(200, 0, 16);
  EXPECT_EQ(yuy2 & 0xFF, yuy2 >> 16 & 0xFF) << "Y twice";
  EXPECT_EQ(yuy2 & 0xFF, 255u);
  temp.pixel16 = 3;
  EXPECT_EQ(palette_color(200, 0, 16), 0u);
  // pixel16 is still 3 here, which gave 0 at 16 bits; the 32-bit result does not depend on it.
  EXPECT_EQ(palette_color(200, 0, 32), 0x00FFFFFFu);
  config.scan_intens = 50;
  EXPECT_EQ(palette_color(200, 1, 32), 0x007F7F7Fu);
}

TEST(HostPalette, ResamplerAtEightBitsIsAGreyRampAndSwitchesFlashColorOff) {
  reset_screen(1, 8, RF_RESAMPLER | RF_USE_DRIVER);
  config.flash_color = 1;
  build_palette();
  EXPECT_TRUE(temp.render_flags & RF_GREY_PALETTE);
  EXPECT_EQ(config.flash_color, 0);
  // The shift rounds down: 1 gives 0, 128 gives 127 and 255 gives 254, so the ramp never reaches
  // full white.
  for (unsigned i : {0u, 1u, 128u, 255u}) {
    EXPECT_EQ(host_palette[i].red, (255 * i) >> 8);
    EXPECT_EQ(host_palette[i].green, host_palette[i].red);
    EXPECT_EQ(host_palette[i].blue, host_palette[i].red);
  }
}

// A colour byte holds paper in the high nibble and ink in the low one, with BRIGHT adding 8 to
// each colour except black: 0x47 becomes 0x0F, not 0x8F.
TEST(AttrColors, BrightBlackStaysIndexZero) {
  reset_screen(1);
  EXPECT_EQ(attr_colors[0x40], 0x00);
  EXPECT_EQ(attr_colors[0x47], 0x0F);
  EXPECT_EQ(attr_colors[0x7F], 0xFF);
  EXPECT_EQ(attr_colors[0x38], 0x70);
  EXPECT_EQ(attr_colors_w1[0x47], 0x0F00u);
  EXPECT_EQ(attr_colors_w3[0x47], 0x0F000000u);
}

TEST(AtmPaletteMap, InvertedBitsToPaletteCodes) {
  for (uint32_t model : {MODEL_ATM450, MODEL_ATM710, MODEL_ATM3}) {
    reset_screen(1);
    config.model = model;
    build_palette();
    EXPECT_EQ(atm_palette_map[0xFF], 0u) << model;
    if (model != MODEL_ATM450) {
      EXPECT_EQ(atm_palette_map[0x00], 0xDBu);
    }
  }
  // ATM450 ignores bits 6 and 7.
  EXPECT_NE(config.model, MODEL_ATM450);
  // The two inputs below set bits 6-7 opposite to bits 0-5, so their results show that the low six
  // bits alone decide.
  config.model = MODEL_ATM450;
  build_palette();
  EXPECT_EQ(atm_palette_map[0x3F], 0u);
  EXPECT_EQ(atm_palette_map[0xC0], 0xDBu);
}

// The first index is the raw attribute, not the colour byte, and the second counts ink sixteenths.
// 0x0F is white ink on blue paper; at 8 red and green are 191 / 2 = 95 (0x5F), while blue stays
// 191 (0xBF).
TEST(ChunkyColors, EndsArePureInkAndPaperAtFixedLevels) {
  reset_screen(1, 32, RF_CHUNKY_SURFACE);
  build_palette();
  EXPECT_EQ(color_tables.chunky[0x02][16], 0x00BF0000u) << "ink red, level 191";
  EXPECT_EQ(color_tables.chunky[0x02][0], 0u) << "paper black";
  EXPECT_EQ(color_tables.chunky[0x4A][16], 0x00FF0000u) << "bright ink red, 255";
  EXPECT_EQ(color_tables.chunky[0x4A][0], 0x000000FFu) << "bright paper blue";
  EXPECT_EQ(color_tables.chunky[0x0F][8], 0x005F5FBFu) << "half white ink over blue paper";
}

TEST(ColorTables, MachinePaletteMapsIndicesThroughThePaletteMap) {
  reset_screen(1, 8, RF_USE_DRIVER | RF_LEVEL_PALETTE | RF_MACHINE_PALETTE);
  for (unsigned i = 0; i < 16; ++i) comp.palette_map[i] = uint8_t(0x10 + i);
  build_palette();
  EXPECT_EQ(paper_map[0x3A], 0x13);
  EXPECT_EQ(ink_map[0x3A], 0x1A);
  // Pixels 1000: the leftmost one is ink and lands in the lowest byte, 0x1A, followed by three
  // paper bytes 0x13.
  EXPECT_EQ(color_tables.nibble8[0][0x3A][0x8], 0x1313131Au);
}

TEST(ColorTables, FlashColorShowsFlashCellsAsTheMixOfInkAndPaper) {
  reset_screen(1, 8);
  config.flash_color = 1;
  build_palette();
  // Attribute 0x8A: flash, paper 1, ink 2 -> colour byte 0x92 (paper 1 + 8 from FLASH).
  EXPECT_EQ(attr_colors[0x8A], 0x92);
  // The paper turns black, while the ink index carries both colours: ink 2 in the low nibble and
  // paper 1 in the high one.
  EXPECT_EQ(paper_map[0x92], 0);
  EXPECT_EQ(ink_map[0x92], 0x12);
}

}  // namespace

namespace {

// [COLORS] atari.<name>: colour byte 0x07 shows its pixel pairs as mixes.
TEST(ArtifactColors, PixelPairsShowTheMixOfTwoColours) {
  reset_screen(1, 8);
  // Each byte of the entry serves one pixel pair, pair 00 in the lowest byte and pair 11 in the
  // highest, so 0x21 belongs to pair 0 and 0x44 to pair 1.
  temp.atari_colors[0x07] = 0x33 << 24 | 0x00 << 16 | 0x44 << 8 | 0x21;
  build_palette();
  EXPECT_EQ(color_tables.pair[0][0x07][0], 0x12121212u) << "colours 2 and 1: 2 this frame, 1 the previous";
  EXPECT_EQ(color_tables.pair[0][0x07][1], 0x44444444u) << "equal colours stay as they are";
  EXPECT_EQ(color_tables.pair[0][0x07][3], 0x33333333u);
  EXPECT_EQ(color_tables.pair[0][0x06][0], 0x00000000u) << "bytes without an entry keep ink and paper";
  EXPECT_EQ(color_tables.nibble8[0][0x07][0x4], 0x24242424u)
      << "pair 1 (colour 4) low, pair 0 (colour 2) high, no carries";

  reset_screen(1, 32);
  temp.atari_colors[0x07] = 0x21;
  build_palette();
  // Clearing the low bit of each byte before the shift keeps it from spilling into the byte below,
  // and two halves then add without a carry between channels.
  auto half = [](uint32_t v) { return (v & 0xFEFEFEFEu) >> 1; };
  EXPECT_EQ(color_tables.pair[0][0x07][0], half(rgb_of_index(2)) + half(rgb_of_index(1)));
}

}  // namespace
