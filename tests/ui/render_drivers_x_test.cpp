// What the X server shows of each render driver's window (an Xvfb of its
// own, no window manager): the OpenSE boot screen exactly as the program's
// own screenshot has it, at 1x without border and at 2x. The window drivers
// fill a window of the picture's size; the three "video memory" drivers run
// full screen, the picture centred in a window that covers the display.
#include <png.h>

#include <algorithm>

#include "x_session.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

struct DriverCase {
  const char *driver;
  const char *filter;
  const char *border;
  int width, height;  // of the picture
  bool full_screen;
  unsigned tolerance;  // per channel: the screenshot widens 16-bit pixels by shifting, the window by SDL's rule
};

void PrintTo(const DriverCase &c, std::ostream *os) { *os << c.driver << "/" << c.filter << "/" << c.border; }

unsigned channel_gap(uint32_t a, uint32_t b) {
  unsigned gap = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
    gap = std::max(gap, unsigned(d < 0 ? -d : d));
  }
  return gap;
}

class XWindowDrivers : public XSession, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(XWindowDrivers, WindowShowsTheBootScreenExactly) {
  const DriverCase &c = GetParam();
  // No indicators (their figures change from frame to frame), no sound pacing:
  // the boot screen comes quickly and stays.
  start_vantor({{"driver", c.driver}, {"VIDEO", c.filter}, {"Border", c.border}, {"leds", "0"}, {"Enabled", "0"}});
  Capture shown_now, last;
  auto settled = [&] {
    shown_now = shown();
    size_t ink = 0;
    for (uint32_t p : shown_now.xrgb) ink += dark(p);
    const bool same = shown_now == last && ink > 200;
    last = shown_now;
    return same;
  };
  ASSERT_TRUE(wait_for(settled, 20000)) << "no steady boot screen\n" << output();
  xdotool("windowfocus --sync " + std::to_string(main_window()));
  sleep_ms(800);
  press(Press::Tapped, "Print");
  ASSERT_TRUE(wait_for([&] { return fs::exists(folder.file("sshot000000.png")); }, 5000)) << output();
  sleep_ms(300);  // written whole, and the "saving" line gone again
  const Capture picture = read_png(folder.file("sshot000000.png"));
  ASSERT_EQ(c.width, picture.width);
  ASSERT_EQ(c.height, picture.height);
  ASSERT_TRUE(wait_for(settled, 5000));

  if (c.full_screen) {
    EXPECT_EQ(1024, shown_now.width) << "covers the display";
    EXPECT_EQ(768, shown_now.height);
  } else {
    EXPECT_EQ(c.width, shown_now.width) << "the picture's size";
    EXPECT_EQ(c.height, shown_now.height);
  }
  ASSERT_GE(shown_now.width, c.width);
  ASSERT_GE(shown_now.height, c.height);
  const int x0 = (shown_now.width - c.width) / 2, y0 = (shown_now.height - c.height) / 2;
  size_t wrong = 0;
  std::string first;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (channel_gap(shown_now.at(x0 + x, y0 + y), picture.at(x, y)) > c.tolerance && !wrong++)
        first = "first at " + std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(0u, wrong) << first << " of the picture placed at " << x0 << "," << y0;
  if (c.full_screen) {
    size_t lit = 0;
    for (int y = 0; y < shown_now.height; ++y)
      for (int x = 0; x < shown_now.width; ++x)
        if ((x < x0 || y < y0 || x >= x0 + c.width || y >= y0 + c.height) && shown_now.at(x, y)) ++lit;
    EXPECT_EQ(0u, lit) << "black around the picture";
  }
}

const DriverCase driver_cases[] = {
    {"ddraw", "normal", "none", 256, 192, true, 0},  {"ddraw", "double", "small", 640, 480, true, 0},
    {"ddrawh", "normal", "none", 256, 192, true, 7}, {"ddrawh", "double", "small", 640, 480, true, 7},
    {"ddrawt", "normal", "none", 256, 192, true, 0}, {"ddrawt", "double", "small", 640, 480, true, 0},
    {"gdi", "normal", "none", 256, 192, false, 0},   {"gdi", "double", "small", 640, 480, false, 0},
    {"ovr", "normal", "none", 256, 192, false, 7},   {"ovr", "double", "small", 640, 480, false, 7},
    {"blt", "normal", "none", 256, 192, false, 0},   {"blt", "double", "small", 640, 480, false, 0},
    {"d3d", "normal", "none", 256, 192, false, 0},   {"d3d", "double", "small", 640, 480, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Drivers, XWindowDrivers, ::testing::ValuesIn(driver_cases),
                         [](const ::testing::TestParamInfo<DriverCase> &i) {
                           return std::string(i.param.driver) + "_" + (i.param.filter[0] == 'n' ? "1x" : "2x");
                         });

#else

TEST(XWindowDrivers, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
