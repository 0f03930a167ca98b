// The built-in ATM text font: the glyphs the machine's font has exactly, and
// its layout (box drawing and shading, then Cyrillic capitals and small
// letters in KOI-8 order).
#include <gtest/gtest.h>

#include <array>

#include "config/settings.h"

namespace {

std::array<uint8_t, 8> glyph(unsigned c) {
  std::array<uint8_t, 8> g{};
  for (unsigned r = 0; r < 8; ++r) g[r] = atm_font[256 * r + c];
  return g;
}

TEST(AtmFont, TheFourGlyphsOfTheMachinesFont) {
  using G = std::array<uint8_t, 8>;
  EXPECT_EQ(glyph(0x41), (G{0x7C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}));
  EXPECT_EQ(glyph(0x30), (G{0x7C, 0xC6, 0xCE, 0xD6, 0xE6, 0xC6, 0x7C, 0x00}));
  EXPECT_EQ(glyph(0xC1), (G{0x0E, 0x1E, 0x36, 0x66, 0xFE, 0xC6, 0xC6, 0x00}));
  EXPECT_EQ(glyph(0x80), (G{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(AtmFont, EveryPrintableGroupHasGlyphs) {
  auto blank = [](unsigned c) { return glyph(c) == std::array<uint8_t, 8>{}; };
  for (unsigned c = 0x21; c < 0x7F; ++c) EXPECT_FALSE(blank(c)) << std::hex << c;
  for (unsigned c = 0x80; c < 0x100; ++c) EXPECT_FALSE(blank(c)) << std::hex << c;
  EXPECT_TRUE(blank(0x20));
  // Box drawing reaches the cell's edges so that neighbours join: the double
  // cross (0xCE in code page 866, here 0x9E) touches all four.
  const auto cross = glyph(0x9E);
  EXPECT_NE(cross[0], 0);
  EXPECT_NE(cross[7], 0);
  // KOI-8 order: capital and small letter of a place differ (0xC2 B, 0xE2 b).
  for (unsigned c = 0xC2; c < 0xE0; ++c) EXPECT_NE(glyph(c), glyph(c + 0x20)) << std::hex << c;
}

}  // namespace
