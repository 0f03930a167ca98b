// The indicator pass of every emulated frame.
#include "screen/indicators.h"

#include <x86intrin.h>

#include "config/settings.h"
#include "host/host_services.h"
#include "host/temp_state.h"
#include "machine/zx_input.h"
#include "screen/ay_led.h"
#include "screen/input_led.h"
#include "screen/kbd_ay_led.h"
#include "screen/load_led.h"
#include "screen/memband_led.h"
#include "screen/perf_led.h"
#include "screen/status.h"
#include "screen/time_led.h"
#include "screen/watch_led.h"
#include "screen/zx_keyboard.h"

// Measures the frame rate once per emulated frame and then draws the enabled indicators over the
// finished picture. The time stamp taken for the rate stays in indicator_tsc for the rest of the
// pass. Counter and clock are read through replaceable pointers, so a caller can supply its own
// time.
double fps;
uint32_t fps_frames = 1;
uint64_t fps_tsc;
uint64_t indicator_tsc;

namespace {

uint64_t host_tsc() { return __rdtsc(); }

std::tm host_local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm result{};
  localtime_r(&now, &result);
  return result;
}

uint64_t (*tsc_source)() = host_tsc;
std::tm (*local_time_source)() = host_local_time;

void measure_frame_rate() {
  indicator_tsc = tsc_source();
  const uint64_t elapsed = indicator_tsc - fps_tsc;
  // A counter that has not moved gives no rate (there is no second to
  // divide by), whatever the measured counter rate says.
  if (elapsed && elapsed >= temp.cpu_hz) {
    // The rate is renewed once at least a second of counter ticks has passed: 50 frames in exactly
    // one second give 50.005.
    fps = double(uint64_t(fps_frames) * temp.cpu_hz) / double(elapsed) + 0.005;
    fps_tsc = indicator_tsc;
    fps_frames = 1;
  } else {
    ++fps_frames;
  }
}

}  // namespace

// A null argument puts the host's own source back.
void set_indicator_sources(uint64_t (*tsc)(), std::tm (*local_time)()) {
  tsc_source = tsc ? tsc : host_tsc;
  local_time_source = local_time ? local_time : host_local_time;
}

std::tm indicator_local_time() { return local_time_source(); }

void draw_indicators() {
  measure_frame_rate();
  // The measurement comes before this test so that skipped frames count too.
  if (temp.frame_skipped) return;
  draw_status_message();
  // The status message does not depend on this switch, but the keyboard lights and the on-screen
  // keyboard below do.
  if (!config.leds) return;
  if (temp.led_cells[LED_AY]) draw_ay_led();
  if (temp.led_cells[LED_PERF]) draw_perf_led();
  if (temp.led_cells[LED_LOAD]) draw_load_led();
  if (temp.led_cells[LED_INPUT]) draw_input_led();
  if (temp.led_cells[LED_TIME]) draw_time_led();
  if (temp.led_cells[LED_OSW]) draw_watch_led();
  if (temp.led_cells[LED_MEMBAND]) draw_memband();
  if (config.kbd_ay && kbd_led_device_open()) set_kbd_leds();
  if (input.typer_state == TYPER_STICKY) draw_zx_keyboard();
}
