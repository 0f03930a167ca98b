// The ATM-Turbo pictures drawn from video memory when a frame is displayed:
// the frame (mode choice, ATM border, the lines of atm_lines) in
// atm_picture.cpp, the 16-colour and hi-res lines in atm_graphics.cpp, the
// 80 x 25 text lines and mode 7 in atm_text.cpp.
#pragma once

#include <cstdint>

// The ATM picture (320 x 200 source pixels) fits the source frame: the
// small or the wide border. Without a border the ZX screen is shown.
bool atm_frame_fits();

// The four 8 KB halves of video memory: a (the page four below the screen
// page) and s (the screen page), each at offset v and 0x2000 + v.
struct AtmVideo {
  const uint8_t* a;
  const uint8_t* s;
};
AtmVideo atm_video();

// Line converters: (surface, pitch, visible line 0-199, video offset). The
// pitch is the one-row pitch (fastlines, normal size) or the surface's
// (two rows per line: kind 0, then kind 1 below).
void draw_atm_ega_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset);
void draw_atm_ega_line_1x(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset);
void draw_atm_hires_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset);
void draw_atm_text_line(uint8_t* surface, int32_t pitch, unsigned line, uint32_t offset);
// Mode 7: the whole picture, with the ZX border when [VIDEO] Update is set.
void render_atm_text_2x(uint8_t* surface, int32_t pitch);

// The ATM border: the rows and side strips of video_buffer around the
// 320 x 200 picture, nothing without [VIDEO] Update.
void draw_atm_border_2x(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_8_scan(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_8(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_16_scan(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_16(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_32_scan(uint8_t* surface, int32_t pitch);
void draw_atm_border_2x_32(uint8_t* surface, int32_t pitch);
void draw_atm_border_1x_8(uint8_t* surface, int32_t pitch);
void draw_atm_border_1x_16(uint8_t* surface, int32_t pitch);
void draw_atm_border_1x_32(uint8_t* surface, int32_t pitch);
// By temp.out_bpp / 8: entries 1, 2 and 4; the others are empty.
using AtmBorderFn = void (*)(uint8_t*, int32_t);
extern const AtmBorderFn atm_border_1x_routines[5];

// The first output pixel of a line `width` pixels wide, centred across the
// output, on the rows the ATM picture gives line `line`.
uint8_t* atm_line_start(uint8_t* surface, int32_t pitch, unsigned line, unsigned width, bool two_rows);

// Calls row(out, row kind) for the one or two rows of a line.
template <class Row>
void draw_atm_line_rows(uint8_t* surface, int32_t pitch, unsigned line, unsigned width, bool two_rows, Row&& row) {
  uint8_t* out = atm_line_start(surface, pitch, line, width, two_rows);
  row(out, 0u);
  if (two_rows) row(out + pitch, 1u);
}
