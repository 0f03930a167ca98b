// Host input: once per emulated frame the window's event queue is drained
// (clicks, wheel turns and key presses seen there are the poll's event), and
// then the keyboard, mouse and joystick go into pc_key_state and the
// emulated mouse fields of `input`, as the drained events leave them. A key
// or button that was down at any moment of the drain counts as held for that
// poll even when it came up again before its end.
//
// For tests a key script can type into the queue: the file named by the
// environment variable VANTOR_KEY_SCRIPT holds lines
// "<poll number> <key name> down|up" (key names as the platform layer
// spells them: "F10", "Return", "PrintScreen", "Left Alt", "A"; "close" is
// the window's close box); the poll of that number pushes them into the
// window's queue before it drains it, as a keyboard would have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl_input.h"

struct ZxInput;

struct HostInputState {
  uint32_t last_event;     // result of the last pump_messages
  uint32_t last_scancode;  // with a key as that result: its platform scancode
  uint8_t last_char;       // and the character it typed (code page 866), 0 none
  uint8_t kbd_ignore;      // polls left during which the keyboard reads as released
  uint8_t mouse_ignore;    // polls left during which the mouse is not read
  int32_t wheel_prev;      // last wheel total
  uint8_t wheel_nibble;    // wheel counter in steps of 16
  uint32_t last_click;     // position word of the last button press, bit 31 right/middle
  uint32_t poll_count;     // polls so far (the key script's clock)
};
extern HostInputState host_input;

// Drains the event queue; the last input event seen: a virtual-key code, 257,
// 258, 259 for the left, right, middle button, 260/261 wheel up/down over the
// client area; 0 when none.
uint32_t pump_messages();

// The 256 PC key states (bit 7 down) and the lock toggles in bit 0 of codes
// 58, 69, 70; nothing while the window is inactive.
void read_keyboard_state(uint8_t state[256]);

// The mouse step of a poll (the mouse locked or full screen): position
// totals scaled into the Kempston counters (Y upwards), the button byte
// (active low; [INPUT] SwapMouse exchanges left and right) and codes
// 257-259, the wheel as codes 260/261 or as the button byte's high nibble
// by [INPUT] Wheel. Expects the button byte and codes 257-261 cleared.
void read_mouse_into(ZxInput &in, MouseTotals totals);

// [INPUT] MouseScale applied to a mouse count: x 2^s, or / 2^-s towards zero.
int32_t scale_mouse(int32_t value, int8_t scale);

struct ScriptedKey {
  uint32_t poll;
  uint32_t scancode;  // 0 with `close`
  bool down;
  bool close;
};
// Reads a key script; false with a message in `error` for a bad line or an
// unreadable file.
bool parse_key_script(const std::string &text, std::vector<ScriptedKey> &keys, std::string &error);
// Loads VANTOR_KEY_SCRIPT when set (at start-up).
void load_key_script_from_environment();
void set_key_script(const std::vector<ScriptedKey> &keys);
