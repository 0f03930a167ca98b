// [LEDS] KBD_AY: the first AY chip's channels on the PC keyboard's lock
// lights. A channel whose volume rose since the previous pass lights its
// light (A Num Lock, B Caps Lock, C Scroll Lock); the flags go to the
// keyboard-LED device only when they change.
#pragma once

#include <cstdint>

extern uint32_t kbd_led_flags;      // the flags last sent; all ones at start
extern uint8_t kbd_led_volumes[3];  // R8-R10 of chip 0 at the previous pass

void set_kbd_leds();
