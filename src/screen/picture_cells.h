// Cells of the picture by place, with every write kept inside it. The
// indicators are placed by the user anywhere in the picture and draw fixed
// shapes right of, below and a little left of their place: near an edge a
// plain pointer walk would leave video_buffer or come round into the next
// row. Here a write whose cell lies outside the picture is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/temp_state.h"
#include "screen/video_buffer.h"

// A cell column (8 pixels) and a picture row; either may lie outside the
// picture.
struct CellPlace {
  int32_t col = 0, row = 0;
  CellPlace at(int32_t cols, int32_t rows) const { return {col + cols, row + rows}; }
};

// The place of a cell of video_buffer (a pointer into the picture in force).
CellPlace cell_place(const uint8_t* cell);
// The cell at a place, or null when it lies outside the picture.
inline uint8_t* picture_cell(CellPlace p) {
  const uint32_t cols = temp.src_width / 8;
  if (p.col < 0 || p.row < 0 || uint32_t(p.col) >= cols || uint32_t(p.row) >= temp.src_height) return nullptr;
  return video_buffer + size_t(p.row) * (temp.src_width / 4) + 2 * size_t(p.col);
}

inline void put_cell(CellPlace p, uint8_t pixels, uint8_t colour) {
  if (uint8_t* c = picture_cell(p)) {
    c[0] = pixels;
    c[1] = colour;
  }
}
// The pixel byte replaced, the ink set, the paper kept.
inline void put_cell_ink(CellPlace p, uint8_t pixels, uint8_t ink) {
  if (uint8_t* c = picture_cell(p)) {
    c[0] = pixels;
    c[1] = uint8_t((c[1] & 0xF0) | (ink & 15));
  }
}
inline void set_cell_colour(CellPlace p, uint8_t colour) {
  if (uint8_t* c = picture_cell(p)) c[1] = colour;
}
inline void or_cell_pixels(CellPlace p, uint8_t bits) {
  if (uint8_t* c = picture_cell(p)) c[0] |= bits;
}
