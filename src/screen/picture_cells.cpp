// Picture places of the cell buffer.
#include "screen/picture_cells.h"

#include <cstddef>

#include "host/temp_state.h"
#include "screen/video_buffer.h"

CellPlace cell_place(const uint8_t* cell) {
  const ptrdiff_t row_bytes = temp.src_width / 4;
  const ptrdiff_t offset = cell - video_buffer;
  // Far enough outside that no shape drawn from it comes back in.
  if (!row_bytes || offset < 0) return {-0x40000000, -0x40000000};
  return {int32_t(offset % row_bytes / 2), int32_t(offset / row_bytes)};
}

uint8_t* picture_cell(CellPlace p) {
  const uint32_t cols = temp.src_width / 8;
  if (p.col < 0 || p.row < 0 || uint32_t(p.col) >= cols || uint32_t(p.row) >= temp.src_height) return nullptr;
  return video_buffer + size_t(p.row) * (temp.src_width / 4) + 2 * size_t(p.col);
}
