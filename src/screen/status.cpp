// The status message and the 6 x 8 text printer. Text goes straight into the
// cells of video_buffer, so every renderer, screenshot and video frame carries
// it; the printer works on whole cells with byte masks, 8 rows a character.
#include "screen/status.h"

#include <cstring>

#include "host/temp_state.h"
#include "screen/video_buffer.h"

char status_text[STATUS_TEXT_SIZE];
uint32_t status_frames;

void lay_out_osd_text(OsdTextStrip& strip, const char* text, unsigned shift) {
  shift &= 7;
  unsigned n = 0, col = 0;
  // Only the cells this text reaches are cleared.
  const size_t reach = (shift + 6 * strnlen(text, OSD_STRIP_CHARS) + 7) / 8;
  for (unsigned r = 0; r < 8; ++r) {
    std::memset(strip.keep[r], 0xFF, reach);
    std::memset(strip.bits[r], 0, reach);
  }
  strip.cells = 0;
  // Each glyph row clears its six columns and sets its pixels over what the
  // characters before it left in the cell.
  auto put = [&strip](unsigned cell, unsigned r, uint8_t mask, uint8_t pixels) {
    strip.keep[r][cell] = uint8_t(strip.keep[r][cell] & ~mask);
    strip.bits[r][cell] = uint8_t((strip.bits[r][cell] & ~mask) | pixels);
    if (cell >= strip.cells) strip.cells = cell + 1;
  };
  for (; n < OSD_STRIP_CHARS && text[n]; ++n) {
    const uint8_t* g = osd_font + 8 * uint8_t(text[n]);
    // A glyph of 6 columns from pixel `shift` reaches into the next cell
    // from pixel 3 on.
    const bool straddles = shift >= 3;
    const uint8_t mask0 = uint8_t(0xFC >> shift);
    const uint8_t mask1 = uint8_t(0xFC << (8 - shift));
    for (unsigned r = 0; r < 8; ++r) {
      put(col, r, mask0, uint8_t(g[r] >> shift));
      if (straddles) put(col + 1, r, mask1, uint8_t(g[r] << (8 - shift)));
    }
    shift += 6;
    if (shift >= 8) {
      shift -= 8;
      col += 1;
    }
  }
  strip.length = n;
}

void draw_osd_strip(CellPlace at, const OsdTextStrip& strip, uint8_t colour) {
  colour &= 15;
  const unsigned cells = strip.cells;
  if (!cells) return;
  auto put = [&strip, colour](uint8_t* c, unsigned r, unsigned k) {
    c[0] = uint8_t((c[0] & strip.keep[r][k]) | strip.bits[r][k]);
    c[1] = uint8_t((c[1] & 0xF0) | colour);
  };
  const uint32_t cols = temp.src_width / 8;
  if (at.col >= 0 && at.row >= 0 && uint32_t(at.col) + cells <= cols && uint32_t(at.row) + 8 <= temp.src_height) {
    // Wholly inside the picture: a plain walk along the rows.
    uint8_t* row = picture_cell(at);
    const size_t row_bytes = temp.src_width / 4;
    for (unsigned r = 0; r < 8; ++r, row += row_bytes)
      for (unsigned k = 0; k < cells; ++k) put(row + 2 * k, r, k);
    return;
  }
  for (unsigned r = 0; r < 8; ++r)
    for (unsigned k = 0; k < cells; ++k)
      if (uint8_t* c = picture_cell(at.at(int32_t(k), int32_t(r)))) put(c, r, k);
}

unsigned print_osd_text(CellPlace at, const char* text, uint8_t colour, unsigned shift) {
  // A longer text goes in pieces; each cell still takes its characters in
  // order.
  OsdTextStrip strip;
  shift &= 7;
  unsigned n = 0;
  for (;;) {
    lay_out_osd_text(strip, text + n, shift);
    if (!strip.length) return n;
    draw_osd_strip(at, strip, colour);
    n += strip.length;
    const unsigned end = shift + 6 * strip.length;
    at.col += int32_t(end / 8);
    shift = end % 8;
  }
}

unsigned print_osd_text(uint8_t* cell, const char* text, uint8_t colour, unsigned shift) {
  return print_osd_text(cell_place(cell), text, colour, shift);
}

void draw_status_message() {
  if (!status_frames) return;
  --status_frames;
  if (!status_text[0] || temp.src_height < 10) return;
  // A text longer than the row is cut at the row end instead of running on
  // into the rows below.
  char text[STATUS_TEXT_SIZE];
  size_t n = strnlen(status_text, STATUS_TEXT_SIZE - 1);
  const size_t fit = temp.src_width / 6;
  if (n > fit) n = fit;
  std::memcpy(text, status_text, n);
  text[n] = 0;
  const unsigned x = ((temp.src_width >> 3) - ((6 * unsigned(n)) >> 3)) & 0xFE;
  print_osd_text(video_buffer + (temp.src_height - 10) * (temp.src_width / 4) + x, text, 9, 0);
}
