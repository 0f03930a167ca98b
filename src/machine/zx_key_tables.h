// The constant key tables of the ZX input: what the text typer, the PC-mode
// keyboard, the ATM controller's key feed and its character translation
// press for each character or host key. All values are ZX key codes (see
// zx_input.h) unless said otherwise.
#pragma once

#include <cstdint>

// A PC key in PC keyboard mode: its ZX code unshifted and with Shift.
struct PcModeKey {
  uint8_t pc_key;  // PC key code (DirectInput order = XT scan code)
  uint8_t code;
  uint8_t shifted;
};
constexpr unsigned PC_MODE_KEY_COUNT = 44;
extern const PcModeKey pc_mode_keys[PC_MODE_KEY_COUNT];

// ZX key code of each character 0x20-0x7F for the text typer.
extern const uint8_t ascii_zx_keys[96];

// Code page 1251 letters 0xC0-0xFF as the Latin characters that stand for
// them in the machine's Russian keyboard mode.
extern const uint8_t cyrillic_to_latin[64];

// ZX key code pressed for XT scan codes 1-91 (index = scan code - 1).
extern const uint8_t xt_scan_zx_keys[91];

// The ATM controller's character and flags for XT scan codes 1-88
// (index = scan code - 1), and the character of extended keys 71-83.
struct XtCharacter {
  uint8_t character;
  uint8_t flags;
};
extern const XtCharacter xt_characters[88];
extern const uint8_t xt_extended_characters[13];
