// The monitor's text screen and its painter.
#include "debugger/debug_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/info_panels.h"
#include "debugger/monitor.h"
#include "host/present.h"
#include "host/temp_state.h"
#include "platform/cp866.h"
#include "screen/frame.h"
#include "screen/palette.h"
#include "screen/pc_font.h"
#include "screen/ray.h"
#include "screen/video_buffer.h"

// Holds the monitor's screen as character and attribute cells plus a list of frames, and turns
// them into palette-index pixels. The print, fill and clear functions change only cells and
// frames; the pixels follow when the screen is rendered. A paint loads the palette, draws the ZX
// picture if a watch view asks for it, renders the cells and then the frames, and hands the pixels
// to monitor_host. The picture must come before the cells, because transparent cells leave the
// pixels beneath them alone.
DebugScreen debug_screen;

namespace {

unsigned cell_index(unsigned x, unsigned y) { return y * DEBUG_COLUMNS + x; }

// Drops points outside the picture, which frames at the screen's edge produce: a box at column 0
// has its left line at x = -1.
void put_pixel(int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= int(DEBUG_WIDTH) || y >= int(DEBUG_HEIGHT)) return;
  debug_screen.pixels[size_t(y) * DEBUG_WIDTH + size_t(x)] = value;
}

void render_cell(unsigned index) {
  const uint8_t attribute = debug_screen.attrs[index];
  if (attribute == ATTR_TRANSPARENT) return;
  // Each entry holds the four pixels for one nibble of glyph bits, so a row of a cell is two
  // 4-byte copies.
  const uint32_t(&nibbles)[16] = color_tables.nibble8[0][attribute];
  const uint8_t *glyph = pc_font_8x16 + debug_screen.chars[index] * 16u;
  uint8_t *out = debug_screen.pixels + size_t(index / DEBUG_COLUMNS) * 16 * DEBUG_WIDTH + (index % DEBUG_COLUMNS) * 8;
  for (unsigned row = 0; row < 16; ++row, out += DEBUG_WIDTH) {
    std::memcpy(out, &nibbles[glyph[row] >> 4], 4);
    std::memcpy(out + 4, &nibbles[glyph[row] & 15], 4);
  }
}

// One pixel outside the framed cells, in the bright version of the colour
// (the same index for this frame and the previous one).
void render_frame(const ScreenFrame &f) {
  // Colour 4 becomes 12 with the bright bit, and 0xCC once it is in both nibbles.
  const uint8_t value = uint8_t(((f.colour | 8) & 15) * 0x11);
  // A box at column 1, 32 cells wide, covers pixels 8 to 263, so its side lines lie at 7 and 264.
  const int left = 8 * f.x - 1, right = 8 * (f.x + f.w);
  const int top = 16 * f.y - 1, bottom = 16 * (f.y + f.h);
  for (int x = left; x <= right - 1; ++x) {
    put_pixel(x, top, value);
    put_pixel(x, bottom, value);
  }
  for (int y = top + 1; y <= bottom - 1; ++y) {
    put_pixel(left, y, value);
    put_pixel(right, y, value);
  }
}

// The ZX picture in the watch panel's box (its cells are transparent):
// 208 rows of 37 cells from 8 rows above the paper and 18 cells left of the
// middle of each row, drawn as the renderers draw cells. Cells outside the
// picture (a screen with a narrow border or none) are black.
constexpr unsigned INSET_X = 272, INSET_Y = 16, INSET_COLUMNS = 37, INSET_ROWS = 208;

void paint_zx_inset() {
  // The view is drawn into video_buffer itself, so its contents are parked in ring slot 0 and
  // copied back at the end. Whatever slot 0 held before is overwritten.
  std::memcpy(frame_ring_slot(0), video_buffer, VIDEO_BUFFER_SIZE);
  draw_screen_view(watch_view == 1 ? 0 : 2);
  const int cells = int(temp.src_width / 8);
  // These can be negative and so are signed: a source 256 pixels wide has 32 cells, first_cell is
  // -2, and the first two columns come out black.
  const int first_row = int(temp.border_top) - 8, first_cell = cells / 2 - 18;
  // A cell is a pixel byte followed by a colour byte, so 256 pixels take 64 bytes.
  const size_t row_bytes = temp.src_width / 4;
  for (unsigned y = 0; y < INSET_ROWS; ++y) {
    const int source_row = first_row + int(y);
    const bool row_inside =
        source_row >= 0 && source_row < int(temp.src_height) && size_t(source_row + 1) * row_bytes <= VIDEO_BUFFER_SIZE;
    uint8_t *out = debug_screen.pixels + size_t(INSET_Y + y) * DEBUG_WIDTH + INSET_X;
    for (unsigned x = 0; x < INSET_COLUMNS; ++x, out += 8) {
      const int cell = first_cell + int(x);
      uint8_t pixels = 0, colour = 0;
      if (row_inside && cell >= 0 && cell < cells) {
        const uint8_t *at = video_buffer + size_t(source_row) * row_bytes + size_t(cell) * 2;
        pixels = at[0];
        colour = at[1];
      }
      const uint32_t(&nibbles)[16] = color_tables.nibble8[0][colour];
      std::memcpy(out, &nibbles[pixels >> 4], 4);
      std::memcpy(out + 4, &nibbles[pixels & 15], 4);
    }
  }
  std::memcpy(video_buffer, frame_ring_slot(0), VIDEO_BUFFER_SIZE);
}

void write_grid_file() {
  // The variable is read once, at the first paint; later changes to it have no effect.
  static const char *const path = std::getenv("VANTOR_MONITOR_GRID");
  if (!path || !*path) return;
  const std::string text = debug_screen_grid();
  // The text goes to a temporary file that takes the real name only after a full write and close.
  // A failed write removes it and leaves the earlier grid file alone.
  const std::string temporary = std::string(path) + ".tmp";
  FILE *f = std::fopen(temporary.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write; buffered data may
  // also fail only at this point.
  if (std::fclose(f) == 0 && written) std::rename(temporary.c_str(), path);
  else std::remove(temporary.c_str());
}

}  // namespace

unsigned print_at(unsigned x, unsigned y, const char *text, uint8_t attribute) {
  unsigned i = cell_index(x, y);
  for (; *text && i < DEBUG_CELLS; ++text, ++i) {
    debug_screen.chars[i] = uint8_t(*text);
    debug_screen.attrs[i] = attribute;
  }
  return i;
}

void print_keep_paper(unsigned x, unsigned y, const char *text, uint8_t ink) {
  for (unsigned i = cell_index(x, y); *text && i < DEBUG_CELLS; ++text, ++i) {
    debug_screen.chars[i] = uint8_t(*text);
    // A cell of 0x17 given ink 2 becomes 0x12.
    debug_screen.attrs[i] = uint8_t((debug_screen.attrs[i] & 0xF0) | (ink & 0x0F));
  }
}

// Recolours cells without touching their characters; a long run continues into the next row and
// stops at the end of the screen.
void fill_attr(unsigned x, unsigned y, unsigned count, uint8_t attribute) {
  for (unsigned i = cell_index(x, y); count && i < DEBUG_CELLS; --count, ++i) debug_screen.attrs[i] = attribute;
}

void clear_box(unsigned x, unsigned y, unsigned w, unsigned h, uint8_t attribute) {
  for (unsigned row = y; row < y + h && row < DEBUG_ROWS; ++row)
    for (unsigned col = x; col < x + w && col < DEBUG_COLUMNS; ++col) {
      debug_screen.chars[cell_index(col, row)] = ' ';
      debug_screen.attrs[cell_index(col, row)] = attribute;
    }
  // Frames are drawn over all the cells, so older ones would cut through the new box.
  debug_screen.frame_count = 0;
  add_frame(x, y, w, h, 4);
}

void add_frame(unsigned x, unsigned y, unsigned w, unsigned h, uint8_t colour) {
  if (debug_screen.frame_count >= MAX_SCREEN_FRAMES) return;
  debug_screen.frames[debug_screen.frame_count++] = ScreenFrame{uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h), colour};
}

void render_debug_screen() {
  for (unsigned i = 0; i < DEBUG_CELLS; ++i) render_cell(i);
  // Frame lines lie on pixels of the neighbouring cells, which would paint over them if the frames
  // came first.
  for (unsigned k = 0; k < debug_screen.frame_count; ++k) render_frame(debug_screen.frames[k]);
}

void paint_debug_screen() {
  load_host_palette();
  if (watch_view == 1 || watch_view == 2) paint_zx_inset();
  render_debug_screen();
  if (clear_frames) clear_gdi_margins();
  monitor_host.show(debug_screen.pixels);
  write_grid_file();
}

// Gives 30 lines of characters, 30 lines of 160 hex digits and one line for each frame, each part
// under its own heading.
std::string debug_screen_grid() {
  std::string text = "chars\n";
  for (unsigned y = 0; y < DEBUG_ROWS; ++y)
    text += cp866_to_utf8(debug_screen.chars + cell_index(0, y), DEBUG_COLUMNS) + "\n";
  text += "attrs\n";
  char hex[3];
  for (unsigned y = 0; y < DEBUG_ROWS; ++y) {
    for (unsigned x = 0; x < DEBUG_COLUMNS; ++x) {
      std::snprintf(hex, sizeof hex, "%02X", debug_screen.attrs[cell_index(x, y)]);
      text += hex;
    }
    text += "\n";
  }
  text += "frames\n";
  char line[64];
  for (unsigned k = 0; k < debug_screen.frame_count; ++k) {
    const ScreenFrame &f = debug_screen.frames[k];
    std::snprintf(line, sizeof line, "%u %u %u %u %u\n", f.x, f.y, f.w, f.h, f.colour);
    text += line;
  }
  return text;
}
