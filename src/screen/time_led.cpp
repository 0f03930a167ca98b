// The host clock.
#include "screen/time_led.h"

#include <cstdio>

#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/indicators.h"
#include "screen/status.h"

// Prints the host clock from cached text, formatted again only when indicator_tsc is more than
// 5000 past the last refresh.
char time_led_text[16];
uint64_t time_led_tsc;

void draw_time_led() {
  if (indicator_tsc - time_led_tsc > 5000) {
    time_led_tsc = indicator_tsc;
    const std::tm now = indicator_local_time();
    // Padded hours keep five columns, as in " 9:05".
    std::snprintf(time_led_text, sizeof time_led_text, "%2d:%02d", now.tm_hour, now.tm_min);
  }
  if (time_led_text[0]) print_osd_text(cell_place(temp.led_cells[LED_TIME]), time_led_text, 13, 0);
}
