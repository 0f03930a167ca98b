// The monitor's prompts: the line editor that every field edit uses, the
// hex prompts built on it, and the centred pop-up menu. They wait for keys
// through monitor_host (monitor.h) and repaint the screen while they wait;
// a click anywhere cancels them like Escape.
#pragma once

#include <cstdint>

// The virtual-key codes of the keys '0'-'9' and 'A'-'F', which type hex.
inline bool is_hex_digit_key(uint32_t key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F'); }
inline constexpr uint32_t KEY_ENTER = 13;
// A typed hex digit's value, either case; -1 for any other character.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline constexpr unsigned EDIT_BUFFER_SIZE = 80;
// The text being edited: the caller fills it and reads the result back.
extern char edit_buffer[EDIT_BUFFER_SIZE];

// Edits edit_buffer in a field of `length` cells at (x, y); true on Enter
// (trailing blanks cut off), false on Escape or a click. In hex mode only
// the keys 0-9 and A-F type; otherwise the key's typed character does.
bool edit_line(unsigned x, unsigned y, unsigned length, bool hex_only);

// The value as "%04X" / "%02X" in a hex field; the text read as hex on
// Enter (an empty or unreadable text gives the value back), -1 on Escape.
int32_t prompt_hex4(unsigned x, unsigned y, uint32_t value);
int32_t prompt_hex2(unsigned x, unsigned y, uint32_t value);

enum : uint32_t { MENU_DISABLED = 0x01, MENU_RIGHT = 0x04, MENU_CENTRE = 0x08 };

struct MenuItem {
  const char *text;
  uint32_t flags;
};

// Every menu has at least one item that is not disabled.
struct PopupMenu {
  MenuItem *items;
  uint32_t count;
  const char *title;
  uint32_t selected;
};

// Shows the menu centred until the user chooses (true, the item in
// `selected`) or cancels (false).
bool run_popup_menu(PopupMenu &menu);
void draw_popup_menu(const PopupMenu &menu);
// Moves `selected` by delta, wrapping, over disabled items; stops when it
// comes back to where it started.
void cycle_menu_cursor(PopupMenu &menu, int delta);
// A blank, the text cut to `length` and aligned by MENU_RIGHT / MENU_CENTRE
// (the extra blank on the right) in `length` cells, a blank, the end:
// buffer takes length + 3 bytes.
void put_field_text(char *buffer, unsigned length, const char *text, uint32_t flags);
