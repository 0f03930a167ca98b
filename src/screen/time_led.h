// The Time indicator ([LEDS] Time): the host's clock as hours and minutes.
#pragma once

#include <cstdint>

extern char time_led_text[16];  // the last formatted clock, empty at start
extern uint64_t time_led_tsc;   // counter value at its last refresh

void draw_time_led();
