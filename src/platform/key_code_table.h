// The table of host keys: platform scancode, PC key code, virtual-key code.
#pragma once

#include <cstdint>

struct HostKeyCode {
  uint32_t scancode;
  uint8_t pc_code;  // DirectInput numbering; XT scan code = pc_code & 0x7F, E0 prefix when bit 7
  uint8_t vk_code;
};

extern const HostKeyCode host_key_codes[];
extern const unsigned host_key_code_count;
