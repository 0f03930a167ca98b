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

// The status step of the indicator pass, for a displayed frame.
void draw_status_message();
