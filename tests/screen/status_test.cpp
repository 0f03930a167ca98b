// The status message and the 6 x 8 text printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/indicators.h"
#include "screen/status.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

// Prints text into the cell picture in video_buffer and checks the pixels and colour bytes that
// result. Most tests set the mode with reset_screen, give the picture a known background, draw,
// and read back through pixel() or the raw bytes. The background is filled after reset_screen
// because the picture size comes from the mode. The printer is checked by hand-picked cases and
// against print_pixel_by_pixel, a slow second version; the message tests set status_text and
// status_frames and call draw_indicators.
void fill_picture(uint8_t pixels, uint8_t colours) {
  for (size_t i = 0; i < picture_bytes(); i += 2) {
    video_buffer[i] = pixels;
    video_buffer[i + 1] = colours;
  }
}

// Pixel x of a picture row as printed: 1 ink, 0 paper.
unsigned pixel(unsigned x, unsigned y) {
  // A cell is two bytes, pixels then colours, for eight pixels, so a row takes src_width / 4
  // bytes: 80 at 320 pixels. Pixel 13 is in cell 1, byte 2 of the row, bit 2.
  const uint8_t* c = video_buffer + y * (temp.src_width / 4) + 2 * (x / 8);
  return (c[0] >> (7 - x % 8)) & 1;
}

TEST(OsdFont, LettersLeaveColumnZeroAndRowZeroBlank) {
  for (unsigned c : {0u, 32u, 255u})
    for (unsigned r = 0; r < 8; ++r) ASSERT_EQ(osd_font[8 * c + r], 0) << "blank glyph " << c;
  for (unsigned c = 0; c < 256; ++c) {
    // Bits 1 and 0 are columns 6 and 7. Characters stand six pixels apart, so those columns belong
    // to the next one.
    for (unsigned r = 0; r < 8; ++r) ASSERT_EQ(osd_font[8 * c + r] & 3, 0) << "only six columns, glyph " << c;
    // A block such as 219 fills its whole 6 x 8 box, so the blank row and column are asked of
    // these ranges alone.
    const bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                 (c >= 128 && c <= 175) || (c >= 224 && c <= 239);
    if (!letter_or_digit) continue;
    EXPECT_EQ(osd_font[8 * c], 0) << "row 0 of glyph " << c;
    for (unsigned r = 0; r < 8; ++r) EXPECT_EQ(osd_font[8 * c + r] & 0x80, 0) << "column 0 of glyph " << c;
  }
}

TEST(PrintOsdText, FourCharactersFillThreeCells) {
  reset_screen(1);
  fill_picture(0, 0x70);
  // A glyph of a full 6 x 8 block shows exactly where each character lands.
  const char text[] = {char(219), char(219), char(219), char(219), 0};
  // The checks below rely on a solid glyph, so its top row is looked at first. Four glyphs of 6
  // pixels cover 24 pixels, or three cells.
  ASSERT_EQ(osd_font[8 * 219] & 0xFC, 0xFC) << "full block";
  EXPECT_EQ(print_osd_text(video_buffer, text, 13, 0), 4u);
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 24; ++x) ASSERT_EQ(pixel(x, y), 1u) << x << "," << y;
  EXPECT_EQ(pixel(24, 0), 0u);
  EXPECT_EQ(video_buffer[1], 0x7D) << "ink 13, paper kept";
  EXPECT_EQ(video_buffer[5], 0x7D);
  EXPECT_EQ(video_buffer[7], 0x70) << "the fourth cell is untouched";
}

TEST(PrintOsdText, ShiftPlacesTheFirstCharacterAndStraddlesCells) {
  reset_screen(1);
  fill_picture(0, 0);
  const char text[] = {char(219), 0};
  print_osd_text(video_buffer, text, 9, 5);
  // Shift 5 puts the six columns at pixels 5 to 10: three in cell 0 and three in cell 1, whose
  // colour byte at offset 3 therefore changes as well.
  for (unsigned x = 0; x < 16; ++x) EXPECT_EQ(pixel(x, 3), unsigned(x >= 5 && x < 11)) << x;
  EXPECT_EQ(video_buffer[3], 0x09) << "the next cell gets the ink too";
}

TEST(PrintOsdText, ASpaceErasesInkButKeepsThePaper) {
  reset_screen(1);
  fill_picture(0xFF, 0x26);
  // Row 10, cell 1, so the space covers pixels 8 to 13. Pixels 14 and 15 share the cell and keep
  // their bits, but the new ink colour applies to them too: 0x26 becomes 0x29.
  print_osd_text(video_buffer + 80 * 10 + 2, " ", 9, 0);
  for (unsigned y = 10; y < 18; ++y) {
    for (unsigned x = 8; x < 14; ++x) ASSERT_EQ(pixel(x, y), 0u);
    ASSERT_EQ(pixel(14, y), 1u) << "pixels outside the window stay";
  }
  EXPECT_EQ(video_buffer[80 * 10 + 3], 0x29);
}

TEST(PrintOsdText, NothingIsWrittenOutsideThePicture) {
  reset_screen(1);
  // With all of the memory cleared, a non-zero byte past the picture must come from this print.
  // Seven of the eight glyph rows have no place in the picture.
  std::memset(video_memory, 0, sizeof video_memory);
  // Starts in the last row: the glyph rows below would leave the picture.
  uint8_t* last_row = video_buffer + (temp.src_height - 1) * 80;
  print_osd_text(last_row, "WWWW", 15, 0);
  EXPECT_TRUE(std::all_of(video_memory + picture_bytes(), video_memory + sizeof video_memory,
                          [](uint8_t b) { return b == 0; }));
}

// The printer character by character, pixel by pixel: each glyph's six
// columns replaced, ink set in every cell a glyph column falls in.
void print_pixel_by_pixel(CellPlace at, const char* text, uint8_t colour, unsigned shift) {
  const int32_t cols = int32_t(temp.src_width / 8);
  for (unsigned n = 0; text[n]; ++n) {
    // char may be signed, and without the cast code 219 would index before the font.
    const uint8_t* g = osd_font + 8 * uint8_t(text[n]);
    for (int32_t r = 0; r < 8; ++r)
      for (unsigned x = 0; x < 6; ++x) {
        // Signed, since a text may start left of the picture: column -2 with shift 0 starts at
        // pixel -16. Pixel -1 must give cell -1, where a division by 8 would give cell 0 and draw
        // it.
        const int32_t px = at.col * 8 + int32_t(shift + 6 * n + x);
        const int32_t row = at.row + r;
        const int32_t col = px >> 3;  // arithmetic: left of the picture stays left
        // Skips the pixel rather than ending the loop, as a text that starts left of or above the
        // picture may still reach into it.
        if (col < 0 || col >= cols || row < 0 || uint32_t(row) >= temp.src_height) continue;
        uint8_t* c = video_buffer + size_t(row) * (temp.src_width / 4) + 2 * size_t(col);
        const uint8_t bit = uint8_t(0x80 >> (px & 7));
        c[0] = uint8_t((g[r] << x) & 0x80 ? c[0] | bit : c[0] & ~bit);
        c[1] = uint8_t((c[1] & 0xF0) | (colour & 15));
      }
  }
}

TEST(PrintOsdText, LaidOutStripsGiveThePixelByPixelPrint) {
  reset_screen(1);
  std::string long_text;
  // 150 characters are 900 pixels, far wider than the row. The codes run from 32 to 181, so no
  // zero ends the text early.
  for (unsigned i = 0; i < 150; ++i) long_text += char(32 + i % 200);
  struct Case {
    const char* text;
    CellPlace at;
  };
  // The places cross all four edges: row 236 of 240 loses the last four glyph rows, row -4 the
  // first four, "edge" at column -2 shows its last 8 pixels at shift 0, and three blocks at column
  // 38 reach two pixels past 320. Two cases point into long_text, which must not change while they
  // are in use.
  const Case cases[] = {
      {"50.00 fps", {30, 1}},    {"WWWW", {0, 236}},
      {"Mixed 123", {37, 100}},  {"edge", {-2, 5}},
      {"top", {10, -4}},         {long_text.c_str(), {0, 50}},
      {"\xDB\xDB\xDB", {38, 0}}, {long_text.c_str() + 90, {-1, 120}},
  };
  std::vector<uint8_t> expected(picture_bytes());
  for (const Case& c : cases)
    for (unsigned shift = 0; shift < 8; ++shift) {
      fill_picture(0x5A, 0x37);
      print_pixel_by_pixel(c.at, c.text, 11, shift);
      std::memcpy(expected.data(), video_buffer, expected.size());
      fill_picture(0x5A, 0x37);
      // The count is that of the characters in the text, even when some of their pixels are cut
      // off.
      EXPECT_EQ(print_osd_text(c.at, c.text, 11, shift), std::strlen(c.text));
      EXPECT_EQ(std::memcmp(expected.data(), video_buffer, expected.size()), 0) << c.text << " shift " << shift;
      // One strip drawn twice over the same cells gives the same cells.
      if (std::strlen(c.text) > OSD_STRIP_CHARS) continue;
      OsdTextStrip strip;
      lay_out_osd_text(strip, c.text, shift);
      draw_osd_strip(c.at, strip, 11);
      EXPECT_EQ(std::memcmp(expected.data(), video_buffer, expected.size()), 0) << c.text << " strip, shift " << shift;
    }
}

TEST(StatusMessage, TenCharactersAreCentredOnACellBoundary) {
  reset_screen(1);  // 320 x 240
  fill_picture(0, 0x50);
  std::snprintf(status_text, sizeof status_text, "%s", "0123456789");
  status_frames = 1;
  draw_indicators();
  // Start at byte 40 - 7 = 33 rounded down to 32: cell 16, pixel 128.
  bool any = false;
  for (unsigned y = 0; y < 240; ++y)
    for (unsigned x = 0; x < 320; ++x)
      if (pixel(x, y)) {
        any = true;
        ASSERT_GE(y, 230u);
        ASSERT_LE(y, 237u);
        ASSERT_GE(x, 128u);
        ASSERT_LT(x, 128u + 60u);
      }
  // Without this check a message that draws nothing would pass the bounds above.
  EXPECT_TRUE(any);
  // Byte 33 of the row is the colour byte of cell 16, where the text starts.
  EXPECT_EQ(video_buffer[231 * 80 + 33], 0x59) << "ink 9 on the picture's paper";
}

TEST(StatusMessage, CpuHaltedShowsOnTenDisplayedFrames) {
  reset_screen(1);
  std::snprintf(status_text, sizeof status_text, "CPU HALTED");
  status_frames = 10;
  unsigned shown = 0;
  for (unsigned frame = 0; frame < 30; ++frame) {
    // Skipped frames do not use up the count: the even frames 0 to 18 bring it from 10 to 0, and
    // the frames after them show that the message stays away.
    temp.frame_skipped = frame & 1;  // frame skip 1: every second frame displayed
    fill_picture(0, 0);
    draw_indicators();
    bool drawn = false;
    for (size_t i = 0; i < picture_bytes(); i += 2) drawn |= video_buffer[i] != 0;
    if (drawn) {
      ++shown;
      EXPECT_FALSE(temp.frame_skipped);
      EXPECT_LT(frame, 20u) << "twenty emulated frames at frame skip 1";
    }
  }
  temp.frame_skipped = 0;
  EXPECT_EQ(shown, 10u);
  EXPECT_EQ(status_frames, 0u);
}

TEST(StatusMessage, EmptyTextCountsDownWithoutDrawing) {
  reset_screen(1);
  fill_picture(0, 0x11);
  status_text[0] = 0;
  status_frames = 3;
  draw_indicators();
  EXPECT_EQ(status_frames, 2u);
  // The message's ink 9 would turn 0x11 into 0x19, so the colour bytes are enough to show a print.
  for (size_t i = 0; i < picture_bytes(); i += 2) ASSERT_EQ(video_buffer[i + 1], 0x11);
}

TEST(StatusMessage, ATextLongerThanTheRowIsCutAtTheRowEnd) {
  reset_screen(0);  // 256 pixels: 42 characters fit
  fill_picture(0, 0);
  // 100 characters are 600 pixels, but a row of 256 holds 42 whole ones.
  std::memset(status_text, 'M', 100);
  status_text[100] = 0;
  status_frames = 1;
  draw_indicators();
  for (unsigned y = 0; y < 192; ++y) {
    // The message starts ten rows above the bottom, 192 - 10 = 182, and is eight rows high. Text
    // that ran on past the end of row 189 would show in row 190.
    if (y >= 182 && y <= 189) continue;  // the message rows
    for (unsigned x = 0; x < 256; ++x) ASSERT_EQ(pixel(x, y), 0u) << x << "," << y;
  }
}

}  // namespace
