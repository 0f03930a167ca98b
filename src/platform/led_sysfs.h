// The keyboard lock lights through the kernel's LED class: the first
// writable "<name>::capslock", "::numlock" and "::scrolllock" entries under
// the LED folder. While held, their triggers are set to "none" so that the
// kernel leaves the lights alone; release puts the old triggers back.
#pragma once

#include <cstdint>
#include <string>

// The LED class folder ("/sys/class/leds"); tests point it elsewhere.
extern std::string led_class_folder;

// Takes the three lights; false (nothing held) when none is writable.
bool led_lights_open();
bool led_lights_held();
// bit 0 Scroll Lock, bit 1 Num Lock, bit 2 Caps Lock.
void led_lights_set(uint32_t flags);
// Restores the triggers and brightness found at open.
void led_lights_close();
