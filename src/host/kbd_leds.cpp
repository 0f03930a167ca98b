// The keyboard-LED device over the platform's LED lights.
#include "host/kbd_leds.h"

#include <cstdio>

#include "config/settings.h"
#include "host/console.h"
#include "host/host_services.h"
#include "platform/led_sysfs.h"

void open_kbd_led_device() {
  if (led_lights_open()) return;
  // Most hosts give no write access to the lights: a notice on the
  // device line, not a configuration warning.
  if (config.kbd_ay) {
    set_console_color(CON_LABEL);
    std::printf("leds: ");
    set_console_color(CON_WARNING);
    std::printf("no writable keyboard lights in %s, KBD_AY off\n", led_class_folder.c_str());
    set_console_color(CON_NORMAL);
  }
  config.kbd_ay = 0;
}

void close_kbd_led_device() { led_lights_close(); }

void send_kbd_indicators(uint16_t flags) { led_lights_set(flags); }

bool kbd_led_device_open() { return led_lights_held(); }
