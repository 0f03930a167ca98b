// The monitor's text console: writing text and boxes, the painter (cells
// through the PC font and the colour tables, frames, transparent cells) as a
// golden grid and a golden PNG, and the line editor, the hex prompts and
// the pop-up menu as one table of key sequences.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/monitor.h"
#include "host/host_input.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/screen_tables.h"

namespace {

std::string golden_path(const char *name) { return std::string(VANTOR_SOURCE_DIR) + "/tests/debugger/golden/" + name; }
bool update_golden() { return std::getenv("VANTOR_UPDATE_GOLDEN") != nullptr; }

std::string read_file(const std::string &path) {
  // A missing file gives an empty string, so a lost golden file shows up as a failed comparison.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The monitor's palette, as the shipped INI and the monitor's mode make it.
void build_monitor_palette() {
  // Tables and INI are loaded once per process; the flags and the palette below are set on each
  // call, since temp is shared.
  static bool loaded = false;
  if (!loaded) {
    init_video_tables();
    testing::internal::CaptureStdout();
    load_config((std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    testing::internal::GetCapturedStdout();
    loaded = true;
  }
  temp.render_flags = RF_GDI | RF_2X | RF_640X480;
  temp.out_bpp = 8;
  build_palette();
}

// The character B1 is no blank, so a cell that a box has cleared can be told from an untouched
// one. The pixels are left alone, which lets a test put a picture under transparent cells.
void clear_screen() {
  std::memset(debug_screen.chars, 0xB1, sizeof debug_screen.chars);
  std::memset(debug_screen.attrs, 0x50, sizeof debug_screen.attrs);
  debug_screen.frame_count = 0;
}

unsigned at(unsigned x, unsigned y) { return y * DEBUG_COLUMNS + x; }

TEST(DebugScreen, TextRunsOnIntoTheNextRowAndStopsAtTheEnd) {
  clear_screen();
  // a and b fill columns 78 and 79, c and d go on at the start of row 4, and the result is the
  // cell after the last one written: 4 * 80 + 2 = 322.
  EXPECT_EQ(print_at(78, 3, "abcd", 0x17), at(2, 4));
  EXPECT_EQ(debug_screen.chars[at(79, 3)], 'b');
  EXPECT_EQ(debug_screen.chars[at(1, 4)], 'd');
  EXPECT_EQ(debug_screen.attrs[at(0, 4)], 0x17);
  EXPECT_EQ(print_at(78, 29, "xyzw", 0x17), DEBUG_CELLS) << "nothing is written past the last cell";
  debug_screen.attrs[at(5, 5)] = 0x59;
  // The high half of the attribute is the paper and stays 5; the low half takes the new ink, so 59
  // becomes 5E.
  print_keep_paper(5, 5, "k", 0x0E);
  EXPECT_EQ(debug_screen.attrs[at(5, 5)], 0x5E);
  // Three cells from column 79: the last of row 0 and the first two of row 1, so column 2 keeps
  // 50.
  fill_attr(79, 0, 3, 0x30);
  EXPECT_EQ(debug_screen.attrs[at(0, 1)], 0x30);
  EXPECT_EQ(debug_screen.attrs[at(2, 1)], 0x50);
}

TEST(DebugScreen, ABoxFrameReplacesTheListAndTheListIsBounded) {
  clear_screen();
  add_frame(1, 1, 32, 4, 1);
  add_frame(1, 6, 32, 21, 1);
  // The box adds a frame of its own after emptying the list, so the two frames above are gone. Its
  // cells are 10-14 across and 10-12 down, which puts (15,12) just outside.
  clear_box(10, 10, 5, 3, 0x70);
  ASSERT_EQ(debug_screen.frame_count, 1u);
  EXPECT_EQ(debug_screen.frames[0].colour, 4);
  EXPECT_EQ(debug_screen.chars[at(14, 12)], ' ');
  EXPECT_EQ(debug_screen.attrs[at(15, 12)], 0x50);
  for (unsigned i = 0; i < 40; ++i) add_frame(0, 0, 1, 1, 2);
  EXPECT_EQ(debug_screen.frame_count, MAX_SCREEN_FRAMES);
}

TEST(DebugScreen, FramesLieOnePixelOutsideTheirCells) {
  build_monitor_palette();
  clear_screen();
  // Cells are 8 by 16 pixels, so the cells of this frame cover x 16-47 and y 48-79. Its lines run
  // one pixel further out, at x 15 and 48 and y 47 and 80.
  add_frame(2, 3, 4, 2, 1);
  std::memset(debug_screen.pixels, 0x42, sizeof debug_screen.pixels);
  render_debug_screen();
  auto pixel = [](unsigned x, unsigned y) { return debug_screen.pixels[y * DEBUG_WIDTH + x]; };
  const uint8_t bright_blue = 0x99;
  for (unsigned x : {15u, 30u, 47u}) {
    EXPECT_EQ(pixel(x, 47), bright_blue) << x;
    EXPECT_EQ(pixel(x, 80), bright_blue) << x;
  }
  for (unsigned y : {48u, 60u, 79u}) {
    EXPECT_EQ(pixel(15, y), bright_blue) << y;
    EXPECT_EQ(pixel(48, y), bright_blue) << y;
  }
  EXPECT_NE(pixel(16, 48), bright_blue) << "the cells themselves are the background";
  // A frame around the whole screen lies wholly outside it: nothing changes
  // (and nothing wraps into the picture's other edge).
  clear_screen();
  render_debug_screen();
  const std::vector<uint8_t> plain(debug_screen.pixels, debug_screen.pixels + sizeof debug_screen.pixels);
  // The lines would be at x -1 and 640, y -1 and 480. Written without clipping, x 640 would land
  // in column 0 of the next pixel row.
  add_frame(0, 0, 80, 30, 2);
  render_debug_screen();
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), debug_screen.pixels));
}

TEST(DebugScreen, TransparentCellsKeepThePixelsUnderThem) {
  build_monitor_palette();
  clear_screen();
  // Columns 10-12 of row 2 are the pixels x 80-103, y 32-47. The pixel at x 104 belongs to the
  // next, ordinary cell and must be repainted.
  fill_attr(10, 2, 3, ATTR_TRANSPARENT);
  std::memset(debug_screen.pixels, 0x5A, sizeof debug_screen.pixels);
  render_debug_screen();
  for (unsigned y = 32; y < 48; ++y)
    for (unsigned x = 80; x < 104; ++x) ASSERT_EQ(debug_screen.pixels[y * DEBUG_WIDTH + x], 0x5A) << x << "," << y;
  EXPECT_NE(debug_screen.pixels[32 * DEBUG_WIDTH + 104], 0x5A);
}

// A screen with text in several attributes, frames, a transparent box over a
// striped picture and a menu: its grid and its picture.
void draw_sample_screen() {
  clear_screen();
  // Diagonal stripes 8 pixels wide with the same value in both halves of the byte, for example 33
  // where x + y is 24-31. They show through the transparent cells and are painted over elsewhere.
  for (unsigned y = 0; y < DEBUG_HEIGHT; ++y)
    for (unsigned x = 0; x < DEBUG_WIDTH; ++x)
      debug_screen.pixels[y * DEBUG_WIDTH + x] = uint8_t(((x + y) / 8 % 16) * 0x11);
  static MenuItem items[] = {{"not this one", MENU_DISABLED},
                             {"first", 0},
                             {"right", MENU_RIGHT},
                             {"", MENU_DISABLED},
                             {"CANCEL", MENU_CENTRE}};
  PopupMenu menu{items, 5, "a menu", 2};
  draw_popup_menu(menu);
  print_at(1, 0, "regs", 0x59);
  print_at(1, 1, "af:0044 af'0000 sp:FF46 ir: 3F05", 0x17);
  // Writes the first two digits of af again with the same paper and another ink: column 4 follows
  // "af:", which starts at column 1.
  print_at(4, 1, "00", 0x1F);
  print_at(1, 2, "\x18\x19\x11 \xB0\xB1\xB2 \x80\xAF\xE0\xEF\xF0", 0x40);
  print_at(76, 3, "wraps on", 0x60);
  add_frame(1, 1, 32, 1, 1);
  fill_attr(40, 20, 20, ATTR_TRANSPARENT);
  fill_attr(40, 21, 20, ATTR_TRANSPARENT);
  add_frame(40, 20, 20, 2, 6);
}

TEST(DebugScreen, SampleScreenMatchesTheGoldenGrid) {
  draw_sample_screen();
  const std::string grid = debug_screen_grid();
  // The temporary stream closes at the end of this statement, so the golden file is complete
  // before the comparison reads it back.
  if (update_golden()) std::ofstream(golden_path("console.txt"), std::ios::binary) << grid;
  EXPECT_EQ(grid, read_file(golden_path("console.txt")));
}

TEST(DebugScreen, SampleScreenPaintsTheGoldenPicture) {
  build_monitor_palette();
  draw_sample_screen();
  render_debug_screen();
  std::vector<uint8_t> rgb(size_t(DEBUG_WIDTH) * DEBUG_HEIGHT * 3);
  for (size_t i = 0; i < size_t(DEBUG_WIDTH) * DEBUG_HEIGHT; ++i) {
    const PaletteEntry &e = host_palette[debug_screen.pixels[i]];
    rgb[i * 3] = e.red;
    rgb[i * 3 + 1] = e.green;
    rgb[i * 3 + 2] = e.blue;
  }
  const std::string path = golden_path("console.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (update_golden()) {
    image.width = DEBUG_WIDTH;
    image.height = DEBUG_HEIGHT;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
    // The write used this structure for its own state; reading starts from a zeroed one with the
    // version set again.
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
  }
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
  // Set between the two read calls: the format asked for here decides both the buffer size below
  // and the conversion made by the second call.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> golden(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, golden.data(), 0, nullptr));
  ASSERT_EQ(image.width, DEBUG_WIDTH);
  ASSERT_EQ(image.height, DEBUG_HEIGHT);
  EXPECT_TRUE(golden == rgb) << "the painter's picture differs from " << path;
}

TEST(DebugScreen, FieldTextIsCutAndAligned) {
  char field[16];
  put_field_text(field, 6, "ab", 0);
  EXPECT_STREQ(field, " ab     ");
  put_field_text(field, 6, "ab", MENU_RIGHT);
  EXPECT_STREQ(field, "     ab ");
  // Three blanks are left over in a field of 6: one goes left and two right, then a margin blank
  // on either side makes 8 characters.
  put_field_text(field, 6, "abc", MENU_CENTRE);
  EXPECT_STREQ(field, "  abc   ") << "the extra blank goes right";
  put_field_text(field, 3, "abcdef", 0);
  EXPECT_STREQ(field, " abc ");
}

// --- prompts -----------------------------------------------------------------

struct Key {
  uint32_t vk;
  char character;
};
constexpr Key K(uint32_t vk, char c = 0) { return Key{vk, c}; }
// CLICK lies above the byte range, so it cannot clash with a key code; table_pump turns it into a
// mouse click.
constexpr uint32_t BACK = 8, ENTER = 13, ESC = 27, SPACE = 32, PGUP = 33, PGDN = 34, END = 35, HOME = 36, LEFT = 37,
                   UP = 38, RIGHT = 39, DOWN = 40, INS = 45, DEL = 46, CLICK = 257;

std::deque<Key> pending;
// 99 is no column of the screen: it stands for no cursor found, and a case that never reached its
// last key fails on it.
unsigned cursor_before_last = 99;
std::string buffer_before_last;
unsigned field_row;

unsigned cursor_cell() {
  for (unsigned x = 0; x < DEBUG_COLUMNS; ++x)
    if (debug_screen.attrs[at(x, field_row)] == 0x60) return x;
  return 99;
}

// Plays one key of the table per call. With one key left it first records the field and the
// cursor, because that key ends the edit and the state just before it would be lost. When the keys
// run out it gives Escape, so a prompt that wants more ends instead of looping for ever.
uint32_t table_pump() {
  host_input.last_char = 0;
  if (pending.empty()) return ESC;
  if (pending.size() == 1) {
    cursor_before_last = cursor_cell();
    buffer_before_last = edit_buffer;
  }
  const Key k = pending.front();
  pending.pop_front();
  // The click is reported through last_click, which the tests set back to 0 after use so that it
  // does not reach the next prompt.
  if (k.vk == CLICK) host_input.last_click = 0x00100010;
  host_input.last_char = uint8_t(k.character);
  return k.vk;
}
void no_sleep(unsigned) {}
void no_show(const uint8_t *) {}
bool no_poll() { return false; }

class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_screen();
    // The prompts wait for keys and show the screen through monitor_host, so these four functions
    // put the key table in place of the window.
    monitor_host = MonitorHost{no_poll, table_pump, no_sleep, no_show};
    window_active = 1;
    host_input.last_click = 0;
  }
  void TearDown() override {
    monitor_host = window_monitor_host;
    window_active = 0;
    host_input.last_click = 0;
  }
  static void keys(std::vector<Key> k) {
    pending.assign(k.begin(), k.end());
    cursor_before_last = 99;
  }
};

struct EditCase {
  const char *name;
  const char *prefill;
  unsigned length;
  bool hex;
  std::vector<Key> keys;    // the last one ends the edit
  const char *before_last;  // the field before the last key
  unsigned cursor;          // cursor cell before the last key (field at column 10)
  bool result;
  const char *text;  // edit_buffer afterwards
};

TEST_F(Prompts, LineEditorKeys) {
  // While it is edited the field is padded with blanks to its length, and the result has them
  // trimmed: "408 " gives "408". In that case End puts the cursor on cell 3, the 8 replaces the
  // last 0 and the cursor stays, then Backspace removes the 0 in cell 2 and the 8 moves into its
  // place.
  const EditCase cases[] = {
      {"end on a full field", "4000", 4, true, {K(END), K('8'), K(ENTER)}, "4008", 3, true, "4008"},
      {"backspace deletes before the cursor",
       "4000",
       4,
       true,
       {K(END), K('8'), K(BACK), K(ENTER)},
       "408 ",
       2,
       true,
       "408"},
      {"backspace at the start", "12", 2, true, {K(BACK), K(ENTER)}, "12", 0, true, "12"},
      {"enter on blanks", "", 4, false, {K(ENTER)}, "    ", 0, true, ""},
      {"end on a partial field", "ab", 6, false, {K(END), K(ENTER)}, "ab    ", 2, true, "ab"},
      {"end on blanks", "", 6, false, {K(END), K(ENTER)}, "      ", 0, true, ""},
      {"insert opens a blank", "ABCD", 4, false, {K(RIGHT), K(INS), K(ENTER)}, "A BC", 1, true, "A BC"},
      {"insert at the last cell", "ABCD", 4, false, {K(END), K(INS), K(ENTER)}, "ABC ", 3, true, "ABC"},
      {"delete closes up", "ABCD", 4, false, {K(RIGHT), K(DEL), K(ENTER)}, "ACD ", 1, true, "ACD"},
      {"home, left and right stop at the ends",
       "ABCD",
       4,
       false,
       {K(LEFT), K(RIGHT), K(RIGHT), K(RIGHT), K(RIGHT), K(RIGHT), K(HOME), K(RIGHT), K(ENTER)},
       "ABCD",
       1,
       true,
       "ABCD"},
      {"typing overwrites and stays on the last cell",
       "ABCD",
       4,
       false,
       {K('W', 'w'), K('X', 'x'), K('Y', 'y'), K('Z', 'z'), K('Q', 'q'), K(ENTER)},
       "wxyq",
       3,
       true,
       "wxyq"},
      {"hex mode takes only 0-9 and A-F", "00", 2, true, {K('G', 'g'), K('A', 'a'), K(ENTER)}, "A0", 1, true, "A0"},
      {"text mode takes the typed character", "", 3, false, {K('9', '('), K(0x74), K(ENTER)}, "(  ", 1, true, "("},
      {"escape", "1234", 4, true, {K('5'), K(ESC)}, "5234", 1, false, "5234"},
      {"a click cancels", "1234", 4, true, {K(CLICK)}, "1234", 0, false, "1234"},
  };
  // Must be the row given to edit_line, or cursor_cell looks in the wrong place.
  field_row = 7;
  for (const EditCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(edit_buffer, sizeof edit_buffer, "%s", c.prefill);
    keys(c.keys);
    EXPECT_EQ(edit_line(10, field_row, c.length, c.hex), c.result);
    EXPECT_EQ(buffer_before_last, c.before_last);
    EXPECT_EQ(cursor_before_last, 10 + c.cursor);
    EXPECT_STREQ(edit_buffer, c.text);
    EXPECT_TRUE(pending.empty());
    host_input.last_click = 0;
  }
}

TEST_F(Prompts, HexPromptsGiveTheValueOrMinusOne) {
  field_row = 6;
  keys({K(DEL), K(DEL), K(DEL), K(DEL), K(ENTER)});
  EXPECT_EQ(prompt_hex4(1, 6, 0x1234), 0x1234) << "an empty text keeps the value";
  // A digit overwrites the one under the cursor, which starts at the left: C over 1234 gives C234.
  // The result is wider than 16 bits, so the -1 of a cancel differs from a typed FFFF.
  keys({K('C'), K(ENTER)});
  EXPECT_EQ(prompt_hex4(1, 6, 0x1234), 0xC234);
  keys({K(ESC)});
  EXPECT_EQ(prompt_hex4(1, 6, 0x1234), -1);
  keys({K(END), K('F'), K(ENTER)});
  EXPECT_EQ(prompt_hex2(1, 6, 0x3A), 0x3F);
  keys({K(CLICK)});
  EXPECT_EQ(prompt_hex2(1, 6, 0x3A), -1);
}

struct MenuCase {
  const char *name;
  std::vector<uint32_t> flags;  // one per item
  uint32_t selected;
  std::vector<Key> keys;
  bool result;
  // The value of menu.selected after the run, checked after a cancel too: Escape after Down leaves
  // it on item 1.
  uint32_t chosen;
};

TEST_F(Prompts, MenuKeys) {
  const uint32_t D = MENU_DISABLED;
  // Moves skip disabled items and wrap. With items 0 and 2 enabled, Up from 0 comes to 3, which is
  // disabled, and stops at 2. A start on a disabled item moves on to the next enabled one.
  const MenuCase cases[] = {
      {"starts past a disabled item", {D, 0, 0}, 0, {K(ENTER)}, true, 1},
      {"home goes to the first enabled", {D, 0, 0}, 2, {K(HOME), K(SPACE)}, true, 1},
      {"page up too", {D, 0, 0}, 2, {K(PGUP), K(ENTER)}, true, 1},
      {"end and page down to the last enabled", {0, 0, D}, 0, {K(END), K(ENTER)}, true, 1},
      {"page down", {0, 0, D}, 0, {K(PGDN), K(ENTER)}, true, 1},
      {"up wraps over disabled items", {0, D, 0, D}, 0, {K(UP), K(ENTER)}, true, 2},
      {"down and right wrap", {0, 0, D}, 1, {K(DOWN), K(ENTER)}, true, 0},
      {"left moves back", {0, 0, 0}, 1, {K(LEFT), K(ENTER)}, true, 0},
      {"right moves on", {0, 0, 0}, 1, {K(RIGHT), K(ENTER)}, true, 2},
      {"one enabled item stays", {D, 0, D}, 1, {K(DOWN), K(UP), K(ENTER)}, true, 1},
      {"other keys only redraw", {0, 0}, 1, {K('A', 'a'), K(ENTER)}, true, 1},
      {"escape", {0, 0}, 0, {K(DOWN), K(ESC)}, false, 1},
      {"a click", {0, 0}, 0, {K(CLICK)}, false, 0},
  };
  static const char *texts[] = {"zero", "one", "two", "three"};
  for (const MenuCase &c : cases) {
    SCOPED_TRACE(c.name);
    MenuItem items[4];
    for (size_t i = 0; i < c.flags.size(); ++i) items[i] = MenuItem{texts[i], c.flags[i]};
    PopupMenu menu{items, uint32_t(c.flags.size()), "title", c.selected};
    keys(c.keys);
    EXPECT_EQ(run_popup_menu(menu), c.result);
    EXPECT_EQ(menu.selected, c.chosen);
    host_input.last_click = 0;
  }
}

TEST_F(Prompts, MenuIsCentredWithItsAttributes) {
  MenuItem items[] = {{"off", MENU_DISABLED}, {"a longer item", 0}, {"on", 0}};
  PopupMenu menu{items, 3, "t", 1};
  draw_popup_menu(menu);
  // b = 13: the box at x = (78 - 13) / 2 = 32, y = (27 - 3) / 2 = 12, 15 x 6.
  ASSERT_EQ(debug_screen.frame_count, 1u);
  EXPECT_EQ(debug_screen.frames[0].x, 32);
  EXPECT_EQ(debug_screen.frames[0].y, 12);
  EXPECT_EQ(debug_screen.frames[0].w, 15);
  EXPECT_EQ(debug_screen.frames[0].h, 6);
  EXPECT_EQ(debug_screen.chars[at(39, 12)], 't');
  EXPECT_EQ(debug_screen.attrs[at(39, 12)], 0xF0);
  // Rows 14 to 16 hold the three items: disabled, selected and ordinary, with an attribute for
  // each state. The title, a blank row, the items and one row below them make the height of 6.
  EXPECT_EQ(debug_screen.attrs[at(33, 14)], 0x7A);
  EXPECT_EQ(debug_screen.attrs[at(33, 15)], 0xE0);
  EXPECT_EQ(debug_screen.attrs[at(33, 16)], 0x70);
  EXPECT_EQ(debug_screen.attrs[at(33, 13)], 0x70) << "the blank row under the title";
}

}  // namespace
