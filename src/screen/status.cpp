// The status message and the 6 x 8 text printer. Text goes straight into the
// cells of video_buffer, so every renderer, screenshot and video frame carries
// it; the printer works on whole cells with byte masks, 8 rows a character.
#include "screen/status.h"

#include <cstring>

#include "host/temp_state.h"
#include "screen/video_buffer.h"

char status_text[STATUS_TEXT_SIZE];
uint32_t status_frames;

unsigned print_osd_text(uint8_t* cell, const char* text, uint8_t colour, unsigned shift) {
  const size_t row = temp.src_width / 4;
  const uint8_t* const begin = video_buffer;
  const uint8_t* const end = video_buffer + picture_bytes();
  colour &= 15;
  shift &= 7;
  unsigned n = 0;
  for (; text[n]; ++n) {
    const uint8_t* g = osd_font + 8 * uint8_t(text[n]);
    const bool straddles = shift >= 3;
    // Skip a character that would touch anything outside the picture.
    const uint8_t* last = cell + 7 * row + (straddles ? 3 : 1);
    if (cell >= begin && last < end) {
      const uint8_t mask0 = uint8_t(0xFC >> shift);
      const uint8_t mask1 = uint8_t(0xFC << (8 - shift));
      for (unsigned r = 0; r < 8; ++r) {
        uint8_t* c = cell + r * row;
        c[0] = uint8_t((c[0] & ~mask0) | (g[r] >> shift));
        c[1] = uint8_t((c[1] & 0xF0) | colour);
        if (straddles) {
          c[2] = uint8_t((c[2] & ~mask1) | uint8_t(g[r] << (8 - shift)));
          c[3] = uint8_t((c[3] & 0xF0) | colour);
        }
      }
    }
    shift += 6;
    if (shift >= 8) {
      shift -= 8;
      cell += 2;
    }
  }
  return n;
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
