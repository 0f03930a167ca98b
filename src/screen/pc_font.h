// The 8 x 16 PC font in code page 866 order (bit 7 leftmost, 16 rows a
// glyph), for the ZX keyboard picture, the indicators and the debugger console.
#pragma once

#include <cstdint>

extern const uint8_t pc_font_8x16[256 * 16];
