// The AY volumes on the lock lights.
#include "screen/kbd_ay_led.h"

#include "host/host_services.h"
#include "sound/ay_chip.h"

uint32_t kbd_led_flags = 0xFFFFFFFFu;
uint8_t kbd_led_volumes[3];

void set_kbd_leds() {
  enum : uint32_t { SCROLL_LOCK = 1, NUM_LOCK = 2, CAPS_LOCK = 4 };
  const uint8_t* volumes = ay_chips[0].regs + 8;
  uint32_t flags = 0;
  if (volumes[0] > kbd_led_volumes[0]) flags |= NUM_LOCK;
  if (volumes[1] > kbd_led_volumes[1]) flags |= CAPS_LOCK;
  if (volumes[2] > kbd_led_volumes[2]) flags |= SCROLL_LOCK;
  for (unsigned k = 0; k < 3; ++k) kbd_led_volumes[k] = volumes[k];
  if (flags == kbd_led_flags) return;
  // A failed request is not retried: the same flags are not sent again
  // until they change.
  kbd_led_flags = flags;
  send_kbd_indicators(uint16_t(flags));
}
