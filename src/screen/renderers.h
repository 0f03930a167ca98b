// The four standard size renderers (rows 0-3 of `filters`), their members,
// the cell-row expanders and the border-only routines. Each renderer takes
// (surface, pitch) and writes temp.out_bpp-bit pixels from video_buffer
// through color_tables.
#pragma once

#include <cstdint>

// 1x.
void render_normal(uint8_t* surface, int32_t pitch);
void render_normal_plain(uint8_t* surface, int32_t pitch);

// 2x.
void render_double(uint8_t* surface, int32_t pitch);
void render_ula_2x(uint8_t* surface, int32_t pitch);
void render_noflic_2x_8(uint8_t* surface, int32_t pitch);
void render_noflic_2x_16(uint8_t* surface, int32_t pitch);
void render_noflic_2x_32(uint8_t* surface, int32_t pitch);
void render_plain_2x_16(uint8_t* surface, int32_t pitch);
void render_plain_2x_32(uint8_t* surface, int32_t pitch);

// 3x and 4x.
void render_triple(uint8_t* surface, int32_t pitch);
void render_quad(uint8_t* surface, int32_t pitch);

// One row of cells through one row kind of a table; temp.src_width pixels.
// `table` has the shape named: pair ([c][4] words) or paper/ink (256 + 256).
void expand_cells_1x_8(uint8_t* dest, const uint8_t* cells, const uint32_t* nibble8_table);
void expand_cells_2x_8(uint8_t* dest, const uint8_t* cells, const uint32_t* pair_table);
void expand_cells_2x_16(uint8_t* dest, const uint8_t* cells, const uint32_t* paper_ink_table);
void expand_cells_2x_32(uint8_t* dest, const uint8_t* cells, const uint32_t* paper_ink_table);

// Border-only: draw just the border around the 256 x 192 paper. `dest` is
// where picture row 0, column 0 goes.
void draw_border_1x_8(uint8_t* dest, int32_t pitch);
void draw_border_1x_16(uint8_t* dest, int32_t pitch);
void draw_border_1x_32(uint8_t* dest, int32_t pitch);
void draw_border_2x_8(uint8_t* dest, int32_t pitch);
void draw_border_2x_8_scan(uint8_t* dest, int32_t pitch);
void draw_border_2x_16(uint8_t* dest, int32_t pitch);
void draw_border_2x_16_scan(uint8_t* dest, int32_t pitch);
void draw_border_2x_32(uint8_t* dest, int32_t pitch);
void draw_border_2x_32_scan(uint8_t* dest, int32_t pitch);
// With [VIDEO] Update, the routine of temp.out_bpp (at 2x the one-row routine
// with fastlines, else the two-row one); `pitch` is the surface's.
void draw_zx_border_1x(uint8_t* surface, int32_t pitch);
void draw_zx_border_2x(uint8_t* surface, int32_t pitch);

// The model-specific pictures that the dispatch hands over to.
void render_16colour_1x(uint8_t* surface, int32_t pitch);
void render_16colour_2x(uint8_t* surface, int32_t pitch);
void render_512x192_2x(uint8_t* surface, int32_t pitch);
void render_profi_2x(uint8_t* surface, int32_t pitch);
void render_atm_1x(uint8_t* surface, int32_t pitch);
void render_atm_2x(uint8_t* surface, int32_t pitch);
