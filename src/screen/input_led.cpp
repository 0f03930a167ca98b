// Keyboard half-rows, joystick and mouse as the program reads them.
#include "screen/input_led.h"

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/zx_input.h"
#include "screen/picture_cells.h"

namespace {

const uint8_t joystick_icon[12] = {0x10, 0x38, 0x1C, 0x1C, 0x1C, 0x1C, 0x08, 0x00, 0x7E, 0xFF, 0x00, 0xE7};
const uint8_t mouse_icon[12] = {0x0C, 0x12, 0x01, 0x79, 0xB5, 0xB5, 0xB5, 0xFC, 0xFC, 0xFC, 0xFC, 0x78};

// An icon in ink 15 over the paper there.
void draw_icon(CellPlace at, const uint8_t (&rows)[12]) {
  for (int32_t r = 0; r < 12; ++r) put_cell_ink(at.at(0, r), rows[r], 15);
}

// The box of the eight half-rows in the ZX keyboard's own layout: 1-5, Q-T,
// A-G, CAPS-V down the left, 0-6, P-Y, ENTER-H, SPACE-B down the right.
void draw_keyboard_box(CellPlace at, uint8_t rows_read) {
  // Blue; while pasted text is typed, bright red with its key held and red
  // between keys.
  struct Colours {
    uint8_t back, scanned, idle;
  };
  Colours c = {0x99, 0x9F, 0x90};
  if (input.typer_state == TYPER_KEY_HELD) c = {0xAA, 0xAF, 0xA0};
  if (input.typer_state == TYPER_KEY_RELEASED) c = {0x22, 0x2F, 0x20};
  for (int32_t r = 0; r < 9; r += 2) {
    set_cell_colour(at.at(0, r), c.back);
    set_cell_colour(at.at(1, r), c.back);
  }
  for (unsigned bar = 0; bar < 4; ++bar) {
    const int32_t r = int32_t(2 * bar + 1);
    const bool left_scanned = !(rows_read & (1u << (3 - bar)));
    const bool right_scanned = !(rows_read & (1u << (4 + bar)));
    put_cell(at.at(0, r), 0x7F, left_scanned ? c.scanned : c.idle);
    put_cell(at.at(1, r), 0xFE, right_scanned ? c.scanned : c.idle);
  }
}

}  // namespace

void draw_input_led() {
  const CellPlace at = cell_place(temp.led_cells[LED_INPUT]);
  if (input.led_rows != 0xFF) draw_keyboard_box(at, input.led_rows);
  if (input.led_flags & INPUT_LED_JOYSTICK) draw_icon(at.at(2, 0), joystick_icon);
  if (input.led_flags & INPUT_LED_MOUSE) draw_icon(at.at(3, 0), mouse_icon);
  input.led_flags = 0;
  input.led_rows = 0xFF;
}
