// The input side of the platform layer: the window's event queue as plain
// records, the keyboard state in PC key codes (DirectInput numbering: the XT
// scan code, plus 0x80 for the E0-prefixed keys), the lock-key states, the
// mouse as running totals, and the joysticks.
#pragma once

#include <cstddef>
#include <cstdint>

enum class HostEventKind : uint8_t {
  None,
  KeyDown,
  KeyUp,
  ButtonDown,  // button 1 left, 2 middle, 3 right
  ButtonUp,
  MouseMove,
  Wheel,         // wheel > 0 up
  CloseRequest,  // the close box
  Quit,
  FocusGained,
  FocusLost,
  Moved,
  Resized,
  Minimized,
  Restored,
  Exposed,
  DropFile,
};

struct HostEvent {
  HostEventKind kind;
  uint32_t window;    // id of the window the event is for, 0 when none
  uint32_t scancode;  // the platform's scancode (key events)
  uint8_t pc_code;    // its PC key code, 0 when it has none
  uint8_t vk_code;    // its virtual-key code, 0 when it has none
  uint8_t character;  // key down: the character it typed (code page 866), 0 none
  bool repeat;
  int x, y;  // pointer position in the window (buttons, moves)
  int button;
  int wheel;
  char file[512];  // DropFile
};

// Takes the next event of the queue; false when it is empty. A key-down
// carries the character the text input made of it.
bool next_host_event(HostEvent &event);
// True only when the main window is on X and its connection holds nothing
// unread: the events SDL has in its own queue are then all there are.
bool window_connection_idle();
// Every other platform unit that takes events from the queue (the dialog
// view) hands each of them (an SDL_Event) here, so the key and button states
// below follow every event, whoever took it.
void track_input_event(const void *sdl_event);
// Puts a key-down in front of the queue: a key already taken, offered once
// more to whoever waits for the next key (it changes no key state).
void push_front_key_down(uint32_t window, uint32_t scancode, uint8_t character);
// Pushes a close request for the main window (tests, the key script).
void push_close_request(uint32_t window);
// Pushes a key going down or up into the queue, as the keyboard would (the
// key script). Taken from the queue, such a key-down types its character as
// a US layout does with the Shift and Ctrl keys down at that moment.
void push_key_event(uint32_t window, uint32_t scancode, bool down);
// Pushes a mouse button going down or up at window pixel (x, y): button 1
// left, 2 middle, 3 right (tests).
void push_mouse_button(uint32_t window, int x, int y, unsigned button, bool down);

// PC key code and virtual-key code of a platform scancode (0 when none).
uint8_t pc_code_of_scancode(uint32_t scancode);
uint8_t vk_code_of_scancode(uint32_t scancode);
// The scancode with this name ("Return", "F10", "A", "PrintScreen"...),
// 0 when unknown.
uint32_t scancode_from_name(const char *name);
// The scancode for a PC key code, 0 when none maps there.
uint32_t scancode_of_pc_code(uint8_t pc_code);

// Bit 7 of state[code] set for every PC key down as of the last event taken
// from the queue: drained, that is the keyboard as it is now.
void read_pc_keyboard(uint8_t state[256]);
// Caps Lock, Num Lock, Scroll Lock toggle states (bits 0, 1, 2).
uint32_t lock_key_states();

// Mouse position totals since start (relative motion summed) and the wheel
// total; buttons bit 0 left, 1 right, 2 middle, down as of the last event
// taken.
struct MouseTotals {
  int32_t x, y, z;
  uint32_t buttons;
};
MouseTotals mouse_totals();
// Motion is summed while the pointer is grabbed (relative mode).
void set_mouse_relative(bool on);

// Joysticks: count, names, and the state of the one opened.
size_t joystick_count();
const char *joystick_name(size_t index);
int joystick_instance_id(size_t index);  // stable id while attached
bool joystick_counts(size_t index, int &axes, int &buttons, int &hats);
bool joystick_open(size_t index);
void joystick_close();
// X and Y in -1000..1000 with a dead zone of 20 %, buttons bit n = button n.
bool joystick_read(int &x, int &y, uint32_t &buttons);
