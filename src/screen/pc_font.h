// The PC fonts in code page 866 order (bit 7 leftmost), 256 glyphs each,
// glyph c at byte c x rows: 8 x 16 for the ZX keyboard picture, the
// indicators, the debugger console and Anti-Text64; 8 x 14 and 8 x 8 for
// Anti-Text64 at the other heights and with fastlines.
#pragma once

#include <cstdint>

extern const uint8_t pc_font_8x16[256 * 16];
extern const uint8_t pc_font_8x14[256 * 14];
extern const uint8_t pc_font_8x8[256 * 8];
