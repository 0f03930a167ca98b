// The keyboard-LED device: with [LEDS] KBD_AY the three AY channels light
// Num Lock, Caps Lock and Scroll Lock. Opened at start-up, closed at exit;
// without writable lights the feature is switched off for the run.
#pragma once

// open_kbd_led_device, close_kbd_led_device, send_kbd_indicators and
// kbd_led_device_open: host/host_services.h.
