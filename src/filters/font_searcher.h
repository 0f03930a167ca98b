// The Font Searcher (dialog 133): finds a 4-pixel font in the emulated RAM
// or in a font file, shows 256 characters of it in a preview, and saves it
// as the glyph pattern list of Anti-Text64. Its settings stay in font_search
// for the whole run; only the saved list leaves the dialog. Opened from the
// VIDEO settings page ("f&ont setup...") through run_font_searcher.
#pragma once

#include <cstdint>

#include "filters/font_trie.h"

class Dialog;
struct DialogEvent;

struct FontSearchState {
  const uint8_t* source;  // the RAM, or snbuf after a file was opened
  uint32_t mask;          // size of the source - 1
  uint32_t offset;        // where character 0 lies
  uint32_t height;        // rows per character, 5 to 8
  uint8_t linear;         // 1: 8 bytes per character; 0: line planes 256 bytes apart
  uint8_t right;          // 1: the low nibble; 0: the high one
  uint8_t step_x100;      // the up-down moves by 0x100
  uint8_t range_21_2f, range_30_39, range_41_5a, range_61_7a, range_80_9f, range_ax_ex, range_f0_f1, range_other;
  uint8_t enabled[256];  // codes of the ranges in use
  uint8_t grid[12][8];   // the shape test's cells; the outer rows and columns stay 0
  bool initialising;     // the dialog is writing its own controls
};
extern FontSearchState font_search;

// 254 records and the end byte: what "&save font" writes.
inline constexpr unsigned SAVED_PATTERN_RECORDS = 254;
extern GlyphPattern saved_glyph_patterns[SAVED_PATTERN_RECORDS + 1];

// Runs the dialog modally (the caller applies the modal-dialog pattern).
void run_font_searcher();

intptr_t font_searcher_proc(Dialog& dialog, const DialogEvent& event);
void read_font_searcher_controls(Dialog& dialog);
void build_code_filter();
void show_font_searcher_state(Dialog& dialog);
void paint_font_preview(Dialog& dialog, bool in_paint);
// The search from the address after `offset`, through all four layouts and
// sides; true when a font was found (the state then holds it).
bool find_next_font(Dialog& dialog);
// The search itself, without the dialog: false (the state as before) when
// nothing was found.
bool search_next_font();
bool check_font_shapes();
unsigned count_ink_pieces(unsigned code);
unsigned count_paper_regions(unsigned code);
unsigned flood_fill_cells(unsigned column, unsigned row, bool eight_connected);
void save_font_list(Dialog& dialog);
void load_font_file(Dialog& dialog);

// Row r (0 <= r < height) of character c as the selected nibble.
unsigned font_char_row(unsigned c, unsigned r);
