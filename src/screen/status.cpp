// The status message and the 6 x 8 text printer. Text goes straight into the
// cells of video_buffer, so every renderer, screenshot and video frame carries
// it; the printer works on whole cells with byte masks, 8 rows a character.
#include "screen/status.h"

#include <cstring>

#include "host/temp_state.h"
#include "screen/video_buffer.h"

char status_text[STATUS_TEXT_SIZE];
uint32_t status_frames;

unsigned print_osd_text(CellPlace at, const char* text, uint8_t colour, unsigned shift) {
  colour &= 15;
  shift &= 7;
  unsigned n = 0;
  for (; text[n]; ++n) {
    const uint8_t* g = osd_font + 8 * uint8_t(text[n]);
    // A glyph of 6 columns from pixel `shift` reaches into the next cell
    // from pixel 3 on.
    const bool straddles = shift >= 3;
    const uint8_t mask0 = uint8_t(0xFC >> shift);
    const uint8_t mask1 = uint8_t(0xFC << (8 - shift));
    for (int32_t r = 0; r < 8; ++r) {
      if (uint8_t* c = picture_cell(at.at(0, r))) {
        c[0] = uint8_t((c[0] & ~mask0) | (g[r] >> shift));
        c[1] = uint8_t((c[1] & 0xF0) | colour);
      }
      if (!straddles) continue;
      if (uint8_t* c = picture_cell(at.at(1, r))) {
        c[0] = uint8_t((c[0] & ~mask1) | uint8_t(g[r] << (8 - shift)));
        c[1] = uint8_t((c[1] & 0xF0) | colour);
      }
    }
    shift += 6;
    if (shift >= 8) {
      shift -= 8;
      at.col += 1;
    }
  }
  return n;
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
