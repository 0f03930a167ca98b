// The Profi's 512 x 240 screen (port DFFD bit 7), double size only: pixel
// bytes in RAM page 4 (6 with 7FFD bit 3), one attribute per pixel byte in
// the page 52 pages above it, lines in the ZX interleave continued over four
// blocks of 64. Read at display time; no border is drawn.
#include <initializer_list>

#include "machine/machine_state.h"
#include "screen/mode_pixels.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"

namespace {

constexpr unsigned PICTURE_LINES = 240;
constexpr unsigned COLOUR_PAGE_DISTANCE = 52;

template <unsigned BPP>
void picture(const PictureRows& rows, unsigned lines) {
  const uint8_t* pixels = page_below_screen(1);
  const uint8_t* colours = pixels + COLOUR_PAGE_DISTANCE * PAGE_SIZE;
  for_each_row(rows, lines, [&](uint8_t* out, unsigned k, unsigned y) {
    const uint32_t* table = attr16_table<BPP>(k);
    const uint32_t o = line_offsets[y];
    // Tested per column, so that a change shows with the next frame.
    for (unsigned x = 0; x < 32; ++x) {
      for (uint32_t half : {0x2000u + o + x, o + x}) {
        const uint8_t b = comp.border_attr;
        const unsigned a = config.profi_monochrome ? (b | (~b << 3)) & 0x3F : colours[half];
        out = put_byte<BPP>(out, table, a, pixels[half]);
      }
    }
  });
}

}  // namespace

void render_profi_2x(uint8_t* surface, int32_t pitch) {
  follow_machine_palette();
  const unsigned f = output_doubled() ? 2 : 1;
  const unsigned y0 = temp.src_height > PICTURE_LINES ? f * ((temp.src_height - PICTURE_LINES) / 2) : 0;
  const unsigned lines = temp.src_height < PICTURE_LINES ? temp.src_height : PICTURE_LINES;
  uint8_t* dest = surface + ptrdiff_t(y0) * pitch + (temp.out_width - 512) * temp.out_bpp / 16;
  with_depth(temp.out_bpp, [&](auto depth) { picture<decltype(depth)::value>(doubled_rows(dest, pitch), lines); });
}
