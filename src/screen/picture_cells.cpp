// Picture places of the cell buffer.
#include "screen/picture_cells.h"

CellPlace cell_place(const uint8_t* cell) {
  const ptrdiff_t row_bytes = temp.src_width / 4;
  const ptrdiff_t offset = cell - video_buffer;
  // Far enough outside that no shape drawn from it comes back in.
  if (!row_bytes || offset < 0) return {-0x40000000, -0x40000000};
  return {int32_t(offset % row_bytes / 2), int32_t(offset / row_bytes)};
}
