// Shared set-up of the host tests: a Pentagon picture state as the screen
// tests make it, SDL's headless video driver, and a window opened and closed
// per test.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../screen/screen_fixture.h"
#include "config/filter_names.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/screenshot.h"
#include "host/video_mode.h"
#include "platform/sdl_video.h"
#include "screen/status.h"

namespace host_test {

enum : uint32_t { DRIVER_DDRAW = 0, DRIVER_DDRAWH, DRIVER_DDRAWT, DRIVER_GDI, DRIVER_OVR, DRIVER_BLT, DRIVER_D3D };
enum : uint32_t { FILTER_NORMAL = 0, FILTER_DOUBLE = 1 };

inline void use_headless_video() { setenv("SDL_VIDEODRIVER", "dummy", 0); }

// A picture state ready for the given filter and driver, with the window
// open and the mode set up; a random picture in video_buffer.
inline void open_host(uint32_t filter, uint32_t driver, unsigned seed = 1) {
  use_headless_video();
  screen_test::reset_screen(1, 32);
  video_mode_setter = set_video_mode;  // the screen tests' stand-in has no window
  config.filter_index = filter;
  config.driver_index = driver;
  config.full_scr = 0;
  config.vsync = 0;
  temp.winscale = 1;
  temp.minimized = 0;
  init_host();
  apply_video_filter();
  screen_test::random_picture(video_buffer, seed);
}

inline void close_host() { release_host(); }

// Re-selects a driver on the open window (the settings' apply step).
inline void switch_driver(uint32_t driver, uint32_t filter = FILTER_NORMAL) {
  config.driver_index = driver;
  config.filter_index = filter;
  config.full_scr = 0;
  apply_video_filter();
}

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> xrgb;
  uint32_t at(uint32_t x, uint32_t y) const { return xrgb[size_t(y) * width + x]; }
};

// What the window shows now.
inline Picture shown_picture() {
  Picture p;
  p.width = temp.client_width;
  p.height = temp.client_height;
  p.xrgb.assign(size_t(p.width) * p.height, 0xDEADBEEF);
  if (!window_read_pixels(p.xrgb.data(), int(p.width), int(p.height))) p.xrgb.clear();
  return p;
}

// What the selected filter draws for this frame, as 0x00RRGGBB.
inline Picture rendered_picture() {
  Picture p;
  p.width = temp.out_width;
  p.height = temp.out_height;
  const std::string rgb = render_rgb24();
  const uint32_t stride = rgb24_stride();
  p.xrgb.resize(size_t(p.width) * p.height);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      const auto *s = reinterpret_cast<const uint8_t *>(rgb.data()) + size_t(y) * stride + x * 3;
      p.xrgb[size_t(y) * p.width + x] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
  return p;
}

inline bool close_enough(uint32_t a, uint32_t b, unsigned tolerance) {
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > int(tolerance) || d < -int(tolerance)) return false;
  }
  return true;
}

// Counts the pixels of `expected` that differ from `shown` at (x0, y0) by
// more than `tolerance` per channel.
inline size_t mismatches(const Picture &shown, const Picture &expected, uint32_t x0, uint32_t y0, unsigned tolerance,
                         std::string *first = nullptr) {
  size_t bad = 0;
  for (uint32_t y = 0; y < expected.height; ++y)
    for (uint32_t x = 0; x < expected.width; ++x) {
      const uint32_t s = (x0 + x < shown.width && y0 + y < shown.height) ? shown.at(x0 + x, y0 + y) : 0xFFFFFFFF;
      if (!close_enough(s, expected.at(x, y), tolerance)) {
        if (!bad && first) {
          char b[96];
          std::snprintf(b, sizeof b, "(%u,%u): shown %06X, rendered %06X", x, y, s, expected.at(x, y));
          *first = b;
        }
        ++bad;
      }
    }
  return bad;
}

}  // namespace host_test
