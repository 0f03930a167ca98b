// Names of the PC keys, mouse buttons and joystick inputs as the INI file
// writes them ([SYSTEM.KEYS] bindings, "ZX.KEYS.*" layouts), with their key
// codes: 0-255 keyboard scan codes, 257-261 mouse, 262-297 joystick, 298-300
// either Alt, Ctrl or Shift.
#pragma once

#include <cstdint>

struct PcKeyName {
  const char* name;
  uint32_t code;
};

constexpr unsigned PC_KEY_NAME_COUNT = 146;
extern const PcKeyName pc_key_names[PC_KEY_NAME_COUNT];

enum : uint32_t { PC_KEY_ALT = 298, PC_KEY_CONTROL = 299, PC_KEY_SHIFT = 300 };
