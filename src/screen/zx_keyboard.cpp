// The 40-key ZX keyboard in 8 x 16 characters, one cell each.
#include "screen/zx_keyboard.h"

#include "machine/zx_input.h"
#include "screen/pc_font.h"
#include "screen/picture_cells.h"

namespace {

// Character 5r + c names key c of half-row r; c is CAPS SHIFT, e ENTER,
// s SYMBOL SHIFT and SPACE.
const char key_legends[] = "cZXCVASDFGQWERT1234509876POIUYeLKJHssMNB";

void draw_character(CellPlace at, char ch, uint8_t colour) {
  const uint8_t* glyph = pc_font_8x16 + 16 * uint8_t(ch);
  for (int32_t r = 0; r < 16; ++r) put_cell(at.at(0, r), glyph[r], colour);
}

}  // namespace

void draw_zx_keyboard() {
  for (int32_t j = 0; j < 9; ++j)
    for (int32_t x = 1; x <= 33; ++x) draw_character({x, 16 * (j + 1)}, ' ', 0x40);
  for (int32_t r = 0; r < 8; ++r) {
    for (int32_t c = 0; c < 5; ++c) {
      // Half-rows 0-3 run down the left half from the bottom key row up,
      // 4-7 the right half from the top down, keys from the outside in.
      const int32_t y = r < 4 ? 8 - 2 * r : 2 * r - 6;
      const int32_t x = r < 4 ? 3 + 3 * c : 30 - 3 * c;
      uint8_t colour = 0x07;
      if (!(input.matrix[r] & (1u << c))) colour = (input.prev_matrix[r] & (1u << c)) ? 0xA0 : 0xD0;
      draw_character({x, 16 * y}, ' ', colour);
      draw_character({x + 1, 16 * y}, key_legends[5 * r + c], colour);
    }
  }
}
