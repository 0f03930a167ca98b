// The monitor's text screen: 80 x 30 cells of 8 x 16 pixels in code page 866,
// each with an attribute (paper in the high nibble, ink in the low, 0xFF a
// transparent cell), and a list of one-pixel frames around boxes of cells.
// The panels write into it; paint_debug_screen turns it into a 640 x 480
// picture of palette indices and puts that on the window.
#pragma once

#include <cstdint>
#include <string>

inline constexpr unsigned DEBUG_COLUMNS = 80;
inline constexpr unsigned DEBUG_ROWS = 30;
inline constexpr unsigned DEBUG_CELLS = DEBUG_COLUMNS * DEBUG_ROWS;
inline constexpr unsigned DEBUG_WIDTH = 640;
inline constexpr unsigned DEBUG_HEIGHT = 480;
inline constexpr unsigned MAX_SCREEN_FRAMES = 32;

inline constexpr uint8_t ATTR_TRANSPARENT = 0xFF;

struct ScreenFrame {
  uint8_t x, y, w, h;  // the framed cells
  uint8_t colour;      // 0-7; drawn in its bright version
};

struct DebugScreen {
  uint8_t chars[DEBUG_CELLS];  // index y * 80 + x
  uint8_t attrs[DEBUG_CELLS];
  ScreenFrame frames[MAX_SCREEN_FRAMES];
  unsigned frame_count;
  uint8_t pixels[DEBUG_WIDTH * DEBUG_HEIGHT];  // top-down, one index a pixel
};
extern DebugScreen debug_screen;

// Writes the text from (x, y) on, running into the next row past column 79;
// the screen index after the last character written.
unsigned print_at(unsigned x, unsigned y, const char *text, uint8_t attribute);
// Writes the text; each cell keeps its paper and takes the ink.
void print_keep_paper(unsigned x, unsigned y, const char *text, uint8_t ink);
void fill_attr(unsigned x, unsigned y, unsigned count, uint8_t attribute);
// Blanks the box in the attribute; its frame (colour 4) becomes the only one.
void clear_box(unsigned x, unsigned y, unsigned w, unsigned h, uint8_t attribute);
// Appends a frame; frames past MAX_SCREEN_FRAMES are dropped.
void add_frame(unsigned x, unsigned y, unsigned w, unsigned h, uint8_t colour);

// The cells and frames into debug_screen.pixels through the colour tables
// built for the monitor's mode; transparent cells keep what they had.
void render_debug_screen();
// The palette, render_debug_screen, and the picture onto the window
// (through monitor_host.show), with the margins cleared while clear_frames
// is set.
void paint_debug_screen();

// The screen as text: the characters as UTF-8, the attributes as two hex
// digits a cell, and the frames. For golden files and for the grid file the
// environment variable VANTOR_MONITOR_GRID names (written at every paint).
std::string debug_screen_grid();
