// The line editor, the hex prompts and the pop-up menu of the monitor.
#include "debugger/debug_prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debugger/debug_screen.h"
#include "debugger/monitor.h"
#include "host/host_input.h"
#include "host/main_window.h"

// Runs two blocking key loops on the cell screen: a line editor over one shared text buffer and a
// pop-up menu that moves a selection. Each pass redraws the cells, paints them if the window is
// active and waits for a key; a key of 0 ends either loop as a cancel. The hex prompts format a
// number into edit_buffer, run the editor on it and scan the result back. A caller of edit_line
// must fill the buffer first and read it before another prompt overwrites it.
char edit_buffer[EDIT_BUFFER_SIZE];

namespace {

enum : uint32_t {
  KEY_BACKSPACE = 8,
  KEY_ESCAPE = 27,
  KEY_SPACE = 32,
  KEY_PAGE_UP = 33,
  KEY_PAGE_DOWN = 34,
  KEY_END = 35,
  KEY_HOME = 36,
  KEY_LEFT = 37,
  KEY_UP = 38,
  KEY_RIGHT = 39,
  KEY_DOWN = 40,
  KEY_INSERT = 45,
  KEY_DELETE = 46,
};

// Makes the text exactly `length` cells: short text is filled with blanks, long text is cut by the
// terminator. The editor can then overwrite or shift any cell without meeting a 0 inside the
// field.
void pad_buffer(unsigned length) {
  const size_t used = std::strlen(edit_buffer);
  for (size_t i = used; i < length; ++i) edit_buffer[i] = ' ';
  edit_buffer[length] = 0;
}

void cut_trailing_blanks() {
  size_t n = std::strlen(edit_buffer);
  while (n && edit_buffer[n - 1] == ' ') --n;
  edit_buffer[n] = 0;
}

// Cell after the last non-blank character.
unsigned text_end(unsigned length) {
  unsigned n = length;
  while (n && edit_buffer[n - 1] == ' ') --n;
  return n;
}

void draw_field(unsigned x, unsigned y, unsigned length, unsigned cursor) {
  char one[2] = {0, 0};
  for (unsigned i = 0; i < length; ++i) {
    one[0] = edit_buffer[i];
    print_at(x + i, y, one, i == cursor ? 0x60 : 0x40);
  }
}

// The scan stops at the first blank, so "12 4" reads as 0x12. At most four digits fit, which keeps
// -1 free to mean cancelled.
int32_t prompt_hex(unsigned x, unsigned y, uint32_t value, unsigned digits) {
  std::snprintf(edit_buffer, sizeof edit_buffer, "%0*X", int(digits), unsigned(value));
  if (!edit_line(x, y, digits, true)) return -1;
  unsigned read = value;
  std::sscanf(edit_buffer, "%x", &read);
  return int32_t(read);
}

bool item_disabled(const PopupMenu &menu, uint32_t i) { return menu.items[i].flags & MENU_DISABLED; }

void select_first_enabled(PopupMenu &menu, bool from_end) {
  for (uint32_t k = 0; k < menu.count; ++k) {
    const uint32_t i = from_end ? menu.count - 1 - k : k;
    if (!item_disabled(menu, i)) {
      menu.selected = i;
      return;
    }
  }
}

}  // namespace

bool edit_line(unsigned x, unsigned y, unsigned length, bool hex_only) {
  // The terminator goes to index `length`, so that index must exist; a length of 0 would make
  // length - 1 wrap round in the cursor limits.
  if (length == 0 || length >= EDIT_BUFFER_SIZE) return false;
  host_input.last_click = 0;
  unsigned cursor = 0;
  for (;;) {
    pad_buffer(length);
    draw_field(x, y, length, cursor);
    if (window_active) paint_debug_screen();
    const uint32_t key = wait_monitor_key();
    if (!key) return false;
    char *b = edit_buffer;
    switch (key) {
      case KEY_BACKSPACE:
        if (cursor > 0) {
          // With "1234" and the cursor on cell 2, this gives "134 " and the cursor on cell 1.
          std::memmove(b + cursor - 1, b + cursor, length - cursor);
          b[length - 1] = ' ';
          --cursor;
        }
        break;
      // Only Enter trims the text; after a cancel the buffer still holds the padded, partly edited
      // field.
      case KEY_ENTER: cut_trailing_blanks(); return true;
      case KEY_ESCAPE: return false;
      // A full field has no cell after its text, so the cursor stops on the last one.
      case KEY_END: cursor = std::min(text_end(length), length - 1); break;
      case KEY_HOME: cursor = 0; break;
      case KEY_LEFT: cursor = cursor ? cursor - 1 : 0; break;
      case KEY_RIGHT: cursor = std::min(cursor + 1, length - 1); break;
      // Opens a blank at the cursor; the character in the last cell is pushed out and lost.
      case KEY_INSERT:
        // At the last cell nothing moves; the cell is blanked all the same.
        if (cursor < length - 1) std::memmove(b + cursor + 1, b + cursor, length - 1 - cursor);
        b[cursor] = ' ';
        break;
      case KEY_DELETE:
        if (cursor < length - 1) std::memmove(b + cursor, b + cursor + 1, length - 1 - cursor);
        b[length - 1] = ' ';
        break;
      default: {
        // Hex mode goes by the key code, so letters arrive as capitals whatever the shift state. A
        // 0 from either source leaves the field unchanged.
        const char typed = hex_only ? (is_hex_digit_key(key) ? char(key) : 0) : char(host_input.last_char);
        if (!typed) break;
        b[cursor] = typed;
        if (cursor < length - 1) ++cursor;
        break;
      }
    }
  }
}

int32_t prompt_hex4(unsigned x, unsigned y, uint32_t value) { return prompt_hex(x, y, value & 0xFFFF, 4); }
int32_t prompt_hex2(unsigned x, unsigned y, uint32_t value) { return prompt_hex(x, y, value & 0xFF, 2); }

void cycle_menu_cursor(PopupMenu &menu, int delta) {
  if (!menu.count) return;
  // If the other items are all disabled, the walk ends back here, even when this item is disabled
  // too.
  const uint32_t start = menu.selected;
  const int count = int(menu.count);
  do {
    // The remainder keeps the sign of its left side, so count is added before the second one: with
    // 5 items, up from 0 gives -1, then 4.
    menu.selected = uint32_t(((int(menu.selected) + delta) % count + count) % count);
  } while (item_disabled(menu, menu.selected) && menu.selected != start);
}

void put_field_text(char *buffer, unsigned length, const char *text, uint32_t flags) {
  const unsigned n = std::min<unsigned>(unsigned(std::strlen(text)), length);
  unsigned left = 0;
  // For 5 characters in 10 cells, right alignment skips 5 cells and centring 2. MENU_RIGHT wins
  // when both flags are set.
  if (flags & MENU_RIGHT) left = length - n;
  else if (flags & MENU_CENTRE) left = (length - n) / 2;
  std::memset(buffer, ' ', length + 2);
  std::memcpy(buffer + 1 + left, text, n);
  buffer[length + 2] = 0;
}

void draw_popup_menu(const PopupMenu &menu) {
  unsigned b = unsigned(std::strlen(menu.title));
  for (uint32_t i = 0; i < menu.count; ++i) b = std::max(b, unsigned(std::strlen(menu.items[i].text)));
  b = std::min(b, DEBUG_COLUMNS - 2);
  const unsigned x = (DEBUG_COLUMNS - 2 - b) / 2;
  // The box takes count + 3 rows: the title, a blank row, the items and a blank row. Five items
  // start at row 11 of 30.
  const unsigned y = menu.count < 27 ? (27 - menu.count) / 2 : 0;
  clear_box(x, y, b + 2, menu.count + 3, 0x70);
  char field[DEBUG_COLUMNS + 3];
  put_field_text(field, b, menu.title, MENU_CENTRE);
  print_at(x, y, field, 0xF0);
  for (uint32_t i = 0; i < menu.count; ++i) {
    const MenuItem &item = menu.items[i];
    put_field_text(field, b, item.text, item.flags);
    // Disabled is tested first, so such an item never shows the selection colour.
    const uint8_t attribute = (item.flags & MENU_DISABLED) ? 0x7A : i == menu.selected ? 0xE0 : 0x70;
    print_at(x, y + 2 + i, field, attribute);
  }
}

bool run_popup_menu(PopupMenu &menu) {
  if (!menu.count) return false;
  if (menu.selected >= menu.count) menu.selected = 0;
  // Together with the range check above, this puts the selection on an enabled item before the
  // first draw, so Enter needs no test of its own.
  if (item_disabled(menu, menu.selected)) cycle_menu_cursor(menu, 1);
  for (;;) {
    draw_popup_menu(menu);
    if (window_active) paint_debug_screen();
    const uint32_t key = wait_monitor_key();
    switch (key) {
      case 0: return false;
      case KEY_ENTER:
      case KEY_SPACE: return true;
      case KEY_ESCAPE: return false;
      case KEY_PAGE_UP:
      case KEY_HOME: select_first_enabled(menu, false); break;
      case KEY_PAGE_DOWN:
      case KEY_END: select_first_enabled(menu, true); break;
      case KEY_LEFT:
      case KEY_UP: cycle_menu_cursor(menu, -1); break;
      case KEY_RIGHT:
      case KEY_DOWN: cycle_menu_cursor(menu, 1); break;
      default: break;
    }
  }
}
