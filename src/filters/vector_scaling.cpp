// "Vector scaling": the picture doubled with its diagonal steps filled in.
// Each pixel line is doubled; a doubled pixel of the line below is added to a
// line where it touches a set pixel diagonally, so a diagonal of single pixels
// becomes a continuous staircase. Colours come from the upper line's cell.
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

// A cell's pixels doubled to 16, the leftmost in bit 15.
inline uint32_t doubled(const uint8_t* cell) { return bit_double[cell[0]] & 0xFFFF; }

// Where a pixel of `other` touches one of `mine` to the left or right: the
// neighbour right of the last pixel is the first pixel of the cell after.
inline uint32_t widened(uint32_t mine, uint32_t other, uint32_t mine_next) {
  const uint32_t right = ((mine << 1) | (mine_next >> 15)) & 0xFFFF, left = mine >> 1;
  return mine | (other & (right | left));
}

void put16(uint8_t* dest, uint32_t pixels, unsigned colour) {
  const auto& t = color_tables.nibble8[0][colour];
  for (unsigned g = 0; g < 4; ++g) store32(dest + 4 * g, t[(pixels >> (12 - 4 * g)) & 15]);
}

}  // namespace

void render_vector_scaling(uint8_t* surface, int32_t pitch) {
  const unsigned height = temp.src_height, cells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  if (height < 2 || temp.out_bpp != 8) return;
  for (unsigned y = 0; y + 1 < height; ++y) {
    const uint8_t* upper = video_buffer + y * row_bytes;
    const uint8_t* lower = upper + row_bytes;
    // The cell after a line's last one is the first cell of the next line;
    // past the picture nothing is set.
    const uint32_t lower_after = y + 2 < height ? doubled(lower + row_bytes) : 0;
    uint8_t* row0 = surface + ptrdiff_t(2 * y) * pitch;
    uint8_t* row1 = row0 + pitch;
    for (unsigned i = 0; i < cells; ++i) {
      const uint32_t g = doubled(upper + 2 * i), o = doubled(lower + 2 * i);
      const bool last = i + 1 == cells;
      const uint32_t g_next = last ? doubled(lower) : doubled(upper + 2 * i + 2);
      const uint32_t o_next = last ? lower_after : doubled(lower + 2 * i + 2);
      const unsigned colour = upper[2 * i + 1];
      put16(row0 + 16 * i, widened(g, o, g_next), colour);
      put16(row1 + 16 * i, widened(o, g, o_next), colour);
    }
  }
}
