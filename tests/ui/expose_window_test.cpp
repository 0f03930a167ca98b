// The program's picture after another window covered part of it. The
// presenter draws a picture again only when its cells change, so uncovering
// the window (an expose) must have it drawn anew: the part that was covered
// shows the picture as before. The picture is kept still for it (no
// indicators, and PAUSE 0 running, so no cursor flashes), else the next
// change would redraw it anyway. On GDI (the shipped driver, which copies
// only changed rows) and on the blitter. Skipped where Xvfb, xdotool or Xlib
// are missing.
#include "x_session.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

class XWindowExpose : public XSession, public ::testing::WithParamInterface<const char *> {};

TEST_P(XWindowExpose, UncoveredPartShowsThePictureAgain) {
  start_vantor({{"driver", GetParam()}, {"leds", "0"}});
  auto started = [&] {
    size_t ink = 0;
    for (uint32_t p : shown().xrgb) ink += dark(p);
    return ink > 500;
  };
  ASSERT_TRUE(wait_for(started, 20000)) << "no start-up line\n" << output();
  sleep_ms(500);
  focus_and_type_first(Press::Held, "p", 48 + 23 * 16, 2);
  type(Press::Held, {"a", "u", "s", "e", "space", "0", "Return"});
  // Running: the editor's line with its cursor is gone.
  auto still = [&] {
    const Capture a = shown();
    sleep_ms(700);
    return a == shown();
  };
  ASSERT_TRUE(wait_for(still, 10000)) << "the picture does not keep still";

  int x = 0, y = 0;
  Window child;
  const Window root = DefaultRootWindow(display);
  XTranslateCoordinates(display, main_window(), root, 0, 0, &x, &y, &child);
  // The covered part: the middle of the picture, away from the flashing
  // cursor on the bottom line and the frame rate at the top right.
  constexpr int LEFT = 100, TOP = 100, WIDTH = 300, HEIGHT = 200;
  auto covered_part = [&] {
    const Capture screen = capture(display, root);
    std::vector<uint32_t> part;
    for (int r = TOP; r < TOP + HEIGHT; ++r)
      for (int c = LEFT; c < LEFT + WIDTH; ++c) part.push_back(screen.width ? screen.at(x + c, y + r) : 0);
    return part;
  };
  const std::vector<uint32_t> before = covered_part();

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0xFF00FF;
  const Window cover = XCreateWindow(display, root, x + LEFT, y + TOP, WIDTH, HEIGHT, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  ASSERT_TRUE(wait_for([&] { return covered_part()[0] == 0xFF00FF; }, 5000)) << "the cover did not show";
  XDestroyWindow(display, cover);
  XSync(display, False);

  EXPECT_TRUE(wait_for([&] { return covered_part() == before; }, 5000))
      << "the uncovered part stays as it was drawn over";
}

INSTANTIATE_TEST_SUITE_P(Drivers, XWindowExpose, ::testing::Values("gdi", "blt"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

#endif

}  // namespace
