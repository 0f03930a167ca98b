// The keyboard-LED device: with [LEDS] KBD_AY the three AY channels light
// Num Lock, Caps Lock and Scroll Lock. Opened at start-up, closed at exit;
// without writable lights the feature is switched off for the run.
#pragma once

#include <cstdint>

// open_kbd_led_device / close_kbd_led_device: host/host_services.h.

// The keyboard-indicator request: bit 0 Scroll Lock, bit 1 Num Lock, bit 2
// Caps Lock. Nothing without the device.
void send_kbd_indicators(uint16_t flags);
bool kbd_led_device_open();
