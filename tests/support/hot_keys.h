// Test support: presses a hot key the way a user does, through the test key
// script that the host input reads, while the host loop runs a few passes
// (down on the first poll, up on the next).
#pragma once

#include <initializer_list>
#include <vector>

#include "host/host_input.h"
#include "machine/host_loop.h"
#include "platform/sdl_input.h"

inline void press_hot_keys(std::initializer_list<const char *> names) {
  std::vector<ScriptedKey> keys;
  const uint32_t at = host_input.poll_count + 1;
  for (const char *n : names) keys.push_back({at, scancode_from_name(n), true, false});
  for (const char *n : names) keys.push_back({at + 1, scancode_from_name(n), false, false});
  set_key_script(keys);
  host_input.kbd_ignore = 0;
  volatile uint8_t flag = 0;
  for (int i = 0; i < 3; ++i) host_loop_pass(&flag);
}
