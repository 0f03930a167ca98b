// Border-only update: the rows above and below the 256 x 192 paper and the
// strips beside it, for the pictures whose paper a renderer draws from video
// memory (16-colour, 512 x 192, ATM text, Anti-Text64, chunky filters).
#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/palette.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

using Expander = void (*)(uint8_t*, const uint8_t*, const uint32_t*);

// `out_bytes` output bytes per picture pixel; with a scanline table the
// second row of each pair is drawn through it, one pitch lower.
void draw_border(uint8_t* dest, int32_t pitch, unsigned out_bytes, Expander expand, const uint32_t* normal,
                 const uint32_t* scan) {
  // A cell is eight pixels held in two bytes, so a row takes a quarter of its width in bytes: 80
  // for 320 pixels. It is worked out here because temp.src_width changes further down.
  const unsigned row_bytes = temp.src_width / 4;
  const ptrdiff_t step = scan ? 2 * ptrdiff_t(pitch) : pitch;
  const unsigned top = temp.border_top, bottom = temp.border_bottom;
  // The comparison keeps the unsigned subtraction from wrapping when the borders take up the whole
  // height.
  const unsigned paper_rows = temp.src_height > top + bottom ? temp.src_height - top - bottom : 0;
  auto whole_rows = [&](unsigned first, unsigned count) {
    for (unsigned r = first; r < first + count; ++r, dest += step) {
      expand(dest, video_buffer + r * row_bytes, normal);
      if (scan) expand(dest + pitch, video_buffer + r * row_bytes, scan);
    }
  };
  whole_rows(0, top);
  const uint32_t width = temp.src_width;
  // For a 320-pixel picture the strip is 32 pixels and the right one starts at pixel 288, which is
  // byte 72 of the cell row.
  const uint32_t strip = width > 256 ? (width - 256) / 2 : 0;
  const uint32_t right = strip + 256;
  // The expanders are passed no width and go by temp.src_width, so it is narrowed to one strip
  // while the rows beside the paper are drawn.
  temp.src_width = strip;
  for (unsigned r = top; r < top + paper_rows; ++r, dest += step) {
    // Only the strips are written; the paper between them is left to the renderer.
    const uint8_t* row = video_buffer + r * row_bytes;
    expand(dest, row, normal);
    expand(dest + out_bytes * right, row + right / 4, normal);
    if (scan) {
      expand(dest + pitch, row, scan);
      expand(dest + pitch + out_bytes * right, row + right / 4, scan);
    }
  }
  // The full width must be back before the bottom rows, which run right across, and for everything
  // that reads it later.
  temp.src_width = width;
  whole_rows(top + paper_rows, bottom);
}

// These flatten a table to the plain pointer an expander takes; k is 0 for the normal row and 1
// for the scanline row.
const uint32_t* pair(unsigned k) { return &color_tables.pair[k][0][0]; }
const uint32_t* paper_ink16(unsigned k) { return &color_tables.paper_ink16[k][0][0]; }
const uint32_t* paper_ink32(unsigned k) { return &color_tables.paper_ink32[k][0][0]; }

}  // namespace

void draw_border_1x_8(uint8_t* d, int32_t p) {
  draw_border(d, p, 1, expand_cells_1x_8, &color_tables.nibble8[0][0][0], nullptr);
}
void draw_border_1x_16(uint8_t* d, int32_t p) { draw_border(d, p, 2, expand_cells_2x_8, pair(0), nullptr); }
// Four output bytes per picture pixel are either two 16-bit pixels or one 32-bit pixel, so the
// doubling 16-bit expander serves here with the 32-bit table. The 16-bit case above borrows the
// 8-bit expander in the same way.
void draw_border_1x_32(uint8_t* d, int32_t p) { draw_border(d, p, 4, expand_cells_2x_16, paper_ink32(0), nullptr); }
void draw_border_2x_8(uint8_t* d, int32_t p) { draw_border(d, p, 2, expand_cells_2x_8, pair(0), nullptr); }
void draw_border_2x_8_scan(uint8_t* d, int32_t p) { draw_border(d, p, 2, expand_cells_2x_8, pair(0), pair(1)); }
void draw_border_2x_16(uint8_t* d, int32_t p) { draw_border(d, p, 4, expand_cells_2x_16, paper_ink16(0), nullptr); }
void draw_border_2x_16_scan(uint8_t* d, int32_t p) {
  draw_border(d, p, 4, expand_cells_2x_16, paper_ink16(0), paper_ink16(1));
}
void draw_border_2x_32(uint8_t* d, int32_t p) { draw_border(d, p, 8, expand_cells_2x_32, paper_ink32(0), nullptr); }
void draw_border_2x_32_scan(uint8_t* d, int32_t p) {
  draw_border(d, p, 8, expand_cells_2x_32, paper_ink32(0), paper_ink32(1));
}

void draw_zx_border_1x(uint8_t* surface, int32_t pitch) {
  // With config.update off nothing is drawn, and the border already on the surface stays.
  if (!config.update) return;
  switch (temp.out_bpp) {
    case 8: draw_border_1x_8(surface, pitch); break;
    case 16: draw_border_1x_16(surface, pitch); break;
    case 32: draw_border_1x_32(surface, pitch); break;
  }
}

void draw_zx_border_2x(uint8_t* surface, int32_t pitch) {
  if (!config.update) return;
  // fastlines: one row per source row, every second surface row when doubled.
  const bool one_row = config.fastlines;
  // With doubled output the pitch is doubled here, since draw_border steps a single pitch when it
  // has no scanline table. Without fastlines it does the doubling itself and needs the plain
  // pitch.
  const int32_t p = one_row && temp.out_height > temp.src_height ? 2 * pitch : pitch;
  switch (temp.out_bpp) {
    case 8: (one_row ? draw_border_2x_8 : draw_border_2x_8_scan)(surface, p); break;
    case 16: (one_row ? draw_border_2x_16 : draw_border_2x_16_scan)(surface, p); break;
    case 32: (one_row ? draw_border_2x_32 : draw_border_2x_32_scan)(surface, p); break;
  }
}
