// The status message (one line of text drawn for a number of displayed
// frames) and the 6 x 8 on-screen font printer used by it and the indicators.
//
// To post a message: format it into status_text and set status_frames
// (10 for "CPU HALTED"/"CPU STOPPED", else 30, 40 or 50). Nothing else.
#pragma once

#include <cstdint>

#include "screen/picture_cells.h"

inline constexpr unsigned STATUS_TEXT_SIZE = 128;
extern char status_text[STATUS_TEXT_SIZE];
extern uint32_t status_frames;

// 256 glyphs of 8 rows in code page 866 order; pixels in bits 7-2.
extern const uint8_t osd_font[256 * 8];

// Prints `text` into video_buffer from `cell` (its top pixel row), starting at
// pixel `shift` (0-7) of that cell, characters 6 pixels apart, ink `colour`
// in every touched cell (paper kept). What falls outside the picture is not
// drawn; nothing comes round into the next row. Returns the text length.
unsigned print_osd_text(CellPlace at, const char* text, uint8_t colour, unsigned shift);
unsigned print_osd_text(uint8_t* cell, const char* text, uint8_t colour, unsigned shift);

// A text of at most OSD_STRIP_CHARS characters laid out into the cells it
// covers: per cell and row, the pixels kept and the glyph pixels set. A text
// drawn at every frame (the frame rate) is laid out only when it changes;
// drawing the strip gives the cells print_osd_text gives.
inline constexpr unsigned OSD_STRIP_CHARS = 64;
inline constexpr unsigned OSD_STRIP_CELLS = OSD_STRIP_CHARS * 6 / 8 + 1;
struct OsdTextStrip {
  unsigned length = 0;  // characters laid out
  unsigned cells = 0;   // cells covered, from the first
  uint8_t keep[8][OSD_STRIP_CELLS] = {};
  uint8_t bits[8][OSD_STRIP_CELLS] = {};
};
// Lays out the first OSD_STRIP_CHARS characters of `text` from pixel `shift`
// (0-7) of the first cell.
void lay_out_osd_text(OsdTextStrip& strip, const char* text, unsigned shift);
// The strip's cells from `at`, ink `colour` (paper kept); clipped as
// print_osd_text clips.
void draw_osd_strip(CellPlace at, const OsdTextStrip& strip, uint8_t colour);

// The status step of the indicator pass, for a displayed frame.
void draw_status_message();
