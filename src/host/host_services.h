// What the machine core needs of the host platform: the window and its
// presenter, input polling, the sound output that paces emulation, and the
// few libraries and devices opened at start-up. Without init_host there is
// no window: presenting and polling then do nothing, which is what the
// machine tests run against. The bodies live in main_window, present,
// host_input, screenshot and kbd_leds (stop_sound: sound_out).
#pragma once

#include <cstdint>

struct ZxInput;

void init_host();
void release_host();
// Presents the last finished picture through the selected renderer.
void present_frame();
// Reads joysticks, mouse and keyboard into pc_key_state; true when a key or
// button went down since the last call.
bool poll_input(ZxInput& in);
// Stops and clears the sound output.
void stop_sound();
// Called once after every emulated frame (video capture).
extern void (*video_capture_hook)();
void capture_nothing();

bool load_libpng();
void open_kbd_led_device();
void close_kbd_led_device();
// The keyboard-indicator request: bit 0 Scroll Lock, bit 1 Num Lock, bit 2
// Caps Lock. Nothing without the device.
void send_kbd_indicators(uint16_t flags);
bool kbd_led_device_open();

// The first file dropped on the window; empty when none.
extern char dropped_file_name[512];
