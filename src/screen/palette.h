// The host palette, the attribute-to-colour-byte map and every ready-made
// pixel pattern the renderers read (`color_tables`).
//
// Row kind k: 0 the normal row, 1 the scanline row of a doubled line
// (darkened by [VIDEO] ScanIntens). "paper/ink" index 0 = paper, 1 = ink.
#pragma once

#include <cstdint>

struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

// Standard layout: index = this frame's colour + 16 x the previous frame's;
// RF_LEVEL_PALETTE: index = palette code; RF_GREY_PALETTE: grey level.
extern PaletteEntry host_palette[256];

// ZX attribute -> colour byte with the flash phase applied; the same byte
// shifted into bits 8-15 and 24-31 for building two-cell words by adding.
extern uint8_t attr_colors[256];
extern uint32_t attr_colors_w1[256];
extern uint32_t attr_colors_w3[256];

// Colour byte -> host_palette index (or palette code) of its paper and ink.
extern uint8_t paper_map[256];
extern uint8_t ink_map[256];

struct ColorTables {
  uint32_t nibble8[2][256][16];     // 8 bpp 1x: four pixels per 4-bit group (bit 3 leftmost)
  uint32_t pair[2][256][4];         // 8 bpp 2x / 16 bpp 1x: two pixels per 2-bit group
  uint32_t paper_ink8[2][256];      // [paper/ink][c]: the 8-bit pixel in all four bytes
  uint32_t paper_ink16[2][2][256];  // [k][paper/ink][c]
  uint32_t paper_ink32[2][2][256];  // [k][paper/ink][c], 0x00RRGGBB, at every depth
  uint32_t pair_half[2][256][4];    // NoFlic halves at 16 bpp
  uint32_t paper_ink16_half[2][2][256];
  uint32_t paper_ink32_half[2][2][256];
  uint32_t pix16c[2][256][2];  // 16-colour byte: 8 bpp uses [0] only
  uint32_t pix16c_half[2][256][2];
  union {  // by depth: nibble8 / pair / paper_ink32 shape
    uint32_t nibble8[2][256][16];
    uint32_t pair[2][256][4];
    uint32_t paper_ink32[2][2][256];
  } attr16;
  uint32_t atm_pair8[2][256][4];
  uint32_t atm_paper_ink16[2][2][256];
  uint32_t atm_paper_ink32[2][2][256];
  uint32_t chunky[256][32];  // [attribute][ink pixels of 16]; 17-31 unused
};
extern ColorTables color_tables;
// The chunky filters' name for the chunk colours: entry [attribute][n] is a
// chunk of which n sixteenths are ink.
inline auto& chunky_colors = color_tables.chunky;

// ATM palette port value -> palette code.
extern uint32_t atm_palette_map[256];

// Rebuilds host_palette, color_tables, attr_colors, the ATM tables and the
// chunky colours from the preset in use and temp.render_flags.
void build_palette();
// paper_map, ink_map and the colour_tables members other than the ATM and
// chunky ones (also after a machine palette change: temp.palette_dirty).
void build_color_tables();
// Counts the builds of color_tables: a picture drawn from the tables is out
// of date once this has moved.
extern uint32_t color_tables_version;
// The tables again when the machine palette has changed (temp.palette_dirty,
// set by the ATM palette port): the pictures drawn from video memory call it
// before they draw.
void follow_machine_palette();
// One host_palette entry as the output pattern of a depth (8, 16, 32).
uint32_t palette_color(unsigned index, unsigned row_kind, unsigned depth);

// attr_colors and its word tables; `flash_phase` swaps ink and paper of
// flashing attributes (ignored with [VIDEO] FlashColor).
void build_attr_colors(bool flash_phase);
// The ATM member of color_tables for the current depth and atm_palette_map.
void build_atm_color_tables();

// Loads host_palette into the display: the bitmap colour table of the
// presenter and, in 8-bit modes, the display palette (entries 10-246 of the
// windowed palette). The host platform's; build_palette calls it last.
void load_host_palette();
