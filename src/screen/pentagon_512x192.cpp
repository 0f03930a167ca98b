// The Pentagon's 512 x 192 monochrome screen (port EFF7 bit 1), double size
// only: each row interleaves 32 bytes of the screen page's pixel area with
// the 32 bytes 0x2000 above them, white on black (colour byte 7). Read at
// display time; the border comes from the cell picture.
#include "screen/mode_pixels.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"

namespace {

constexpr unsigned WHITE_ON_BLACK = 7;

template <unsigned BPP>
void picture(const PictureRows& rows) {
  const uint8_t* page = temp.screen_page;
  for_each_row(rows, 192, [&](uint8_t* out, unsigned k, unsigned y) {
    const uint32_t* table = single_table<BPP>(k);
    const uint8_t* line = page + line_offsets[y];
    for (unsigned c = 0; c < 32; ++c) {
      out = put_byte<BPP>(out, table, WHITE_ON_BLACK, line[c]);
      out = put_byte<BPP>(out, table, WHITE_ON_BLACK, line[0x2000 + c]);
    }
  });
}

}  // namespace

void render_512x192_2x(uint8_t* surface, int32_t pitch) {
  const ptrdiff_t top = ptrdiff_t(temp.border_top) * pitch * (output_doubled() ? 2 : 1);
  uint8_t* dest = surface + top + temp.out_bpp * temp.border_left / 4;
  draw_zx_border_2x(surface, pitch);
  with_depth(temp.out_bpp, [&](auto depth) { picture<decltype(depth)::value>(doubled_rows(dest, pitch)); });
}
