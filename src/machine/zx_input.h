// Everything the emulated machine reads from its keyboard and pointing
// devices: the ZX keyboard matrix (and the QUORUM's extra rows), the
// Kempston joystick, pasted text typed key by key, sticky keys, autofire,
// matrix ghosting, the Kempston and AY mice, and the ATM PS/2 keyboard
// controller that answers port-FE reads with its own protocol.
//
// Once per frame build_key_matrix turns the host key states (pc_key_state)
// into the matrix through pc_key_map; the port decoders read the result.
#pragma once

#include <cstdint>

// ZX key codes: bits 4-6 the matrix row, bits 0-2 the column + 1 (0 = no
// key), bit 3 adds Caps Shift, bit 7 adds Symbol Shift.
enum : uint8_t {
  ZX_KEY_CAPS_SHIFT = 0x08,
  ZX_KEY_SYMBOL_SHIFT = 0x80,
  ZX_KEY_ENTER = 0x61,
  ZX_KEY_LAYOUT_SWITCH = 0x39,  // Caps Shift + 1
};

// typer_state values.
enum : uint32_t {
  TYPER_NORMAL = 0,
  TYPER_STICKY = 1,
  TYPER_KEY_HELD = 2,
  TYPER_KEY_RELEASED = 3,
};

// The ATM PS/2 keyboard controller.
struct AtmKeyboard {
  uint8_t kbd_matrix[8];  // its own ZX matrix, 0 bit = pressed
  uint8_t mode;           // bits 0-1: what an idle port-FE read returns
  uint8_t proto_state;    // 0 idle, 1 command expected, 2 command argument
  uint8_t last_code;      // last scan code, bit 7 = released
  uint8_t command;
  uint8_t prev_char;
  uint8_t char_code;  // last translated character
  uint8_t kbd_flags;  // bit 0 Shift, 1 Ctrl, 2 Alt, 4-6 the locks, 7 set by command 10
  uint8_t rshift;     // right Shift down
  uint8_t char_flags;
};

struct ZxInput {
  uint8_t matrix[16];  // rows 0-7 ZX keyboard, 8-15 QUORUM extra rows; 0 = pressed
  uint8_t prev_matrix[16];
  int32_t debug_key;  // the debugger's last key
  int32_t mouse_dx, mouse_dy;
  uint32_t typer_state;  // TYPER_*
  int32_t kempston_x, kempston_y;
  int32_t prev_kempston_x, prev_kempston_y;
  int32_t ay_mouse_x, ay_mouse_y;
  uint32_t strobe_t;      // cpu.t of the last AY-mouse strobe
  uint8_t mouse_buttons;  // Kempston mouse button byte
  uint8_t ay_strobe;      // last value written to AY register 14
  uint8_t kjoy;           // Kempston joystick byte, 1 = pressed
  uint8_t joymouse_bits;  // joystick bits made from the mouse
  uint8_t led_rows;       // AND of the high bytes of port-FE reads
  uint8_t led_flags;      // bit 0 the mouse was read, bit 1 the joystick
  uint8_t autofire_count, autofire_phase;
  AtmKeyboard atm_kbd;
  int32_t sticky_debounce;  // frames during which sticky keys ignore the host
  char *paste_buffer;       // text being typed (owned, freed when done)
  uint32_t paste_index, paste_size;
  uint8_t typer_count;  // frames left in the current typing phase
  uint8_t typer_key;    // ZX key code being typed
};

enum : uint8_t { INPUT_LED_MOUSE = 0x01, INPUT_LED_JOYSTICK = 0x02 };

extern ZxInput input;

// The typer's code-page switch state (0-2) while it types Russian letters.
extern uint8_t russian_mode;

// One PC key's effect on the ZX input state: each half ANDs its mask into
// its byte (a byte of input.matrix or input.kjoy) while the key is down.
struct PcKeyHalf {
  uint8_t *byte;
  uint8_t mask;
};
struct PcKeyMapping {
  PcKeyHalf half[2];
};
constexpr unsigned PC_KEY_CODES = 301;
extern PcKeyMapping pc_key_map[PC_KEY_CODES];
// Host key states by PC key code, bit 7 = down (the host input poll fills it).
extern uint8_t pc_key_state[PC_KEY_CODES];

// Start values of `input`; all 16 rows released; the ATM controller reset.
void init_input();
void reset_key_matrix();
void reset_atm_keyboard();
// Empties every pc_key_map entry (both halves: kjoy with mask 0xFF).
void clear_pc_key_map();

// Once per frame: host keys, pasted text or sticky keys into the matrix.
void build_key_matrix(ZxInput &in);

// Starts typing `text` (host UTF-8; Cyrillic is converted for the typer).
// Replaces any text still being typed.
void paste_text_utf8(ZxInput &in, const char *text);
// Drops the text being typed.
void clear_paste_text(ZxInput &in);

// Press (pressed != 0) or release the ZX key code of scan code 1..91 in a
// matrix (the ATM controller's, through the host key feed).
void set_zx_key(uint8_t *matrix, unsigned scan_code, int pressed);

// Kempston mouse counters interpolated over the frame by cpu.t.
uint8_t read_kempston_x();
uint8_t read_kempston_y();
// The AY mouse through AY register 14, and its strobe (register 14 writes).
uint8_t read_ay_mouse();
void strobe_ay_mouse(uint8_t value);
// QUORUM port 7E: the AND of rows 8-15 selected by zero bits of `high`.
uint8_t read_key_rows(uint8_t high);

// The ATM PS/2 controller's answer to a port-FE read with high byte h;
// `value` is what the port would read without it.
uint8_t read_atm_keyboard(uint8_t h, uint8_t value);
// A host key event for the ATM controller (scan code + 0x100 when extended).
void translate_xt_scancode(unsigned scan_code, int pressed);
// The host clock used by the controller's time commands; tests replace it.
struct AtmClockTime {
  unsigned second, minute, hour, day, month, year;
};
extern AtmClockTime (*atm_keyboard_clock)();
