// The hot keys of the shipped INI typed into the real window (xdotool under
// an Xvfb of its own), held as a person holds them and tapped (pressed and
// released within one frame), with sound and at maximum speed: one press is
// one action. PrintScreen writes one screenshot, F5 and Alt+F5 round-trip
// the machine through qsave1.sna, F11 opens the POKE window, Alt+2 and
// Alt+1 size the window, Shift+F12 resets to Basic 128 and F10 ends the
// program.
#include "x_session.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

struct HotKeyCase {
  const char *name;
  Press press;
  bool confirm_exit;
  bool max_speed;
};

class XWindowHotKeys : public XSession, public ::testing::WithParamInterface<HotKeyCase> {
 protected:
  // A snapshot once the program has written all of it.
  std::string snapshot(const char *name) {
    const std::string path = folder.file(name);
    std::string data;
    wait_for(
        [&] {
          if (!fs::exists(path)) return false;
          const std::string now = folder.read(name);
          const bool whole = now.size() >= 49179 && now == data;
          data = now;
          return whole;
        },
        5000);
    return data;
  }
  static std::string bitmap(const std::string &sna) { return sna.size() >= 27 + 6144 ? sna.substr(27, 6144) : ""; }
};

TEST_P(XWindowHotKeys, EachPressRunsItsActionOnce) {
  const HotKeyCase &c = GetParam();
  start_vantor({{"ConfirmExit", c.confirm_exit ? "1" : "0"}, {"Enabled", c.max_speed ? "0" : "1"}});
  int w = 0, h = 0;
  ASSERT_TRUE(window_size(w, h));
  ASSERT_EQ(640, w) << "Double size with the small border";
  ASSERT_TRUE(wait_for([&] { return output().find("gfx: ") != std::string::npos; }, 10000)) << output();
  sleep_ms(1000);  // OpenSE BASIC is up
  focus_and_type_first(c.press, "p", 48 + 23 * 16, 2);

  press(c.press, "Print");
  ASSERT_TRUE(wait_for([&] { return fs::exists(folder.file("sshot000000.png")); }, 5000)) << output();
  sleep_ms(500);
  EXPECT_FALSE(fs::exists(folder.file("sshot000001.png"))) << "one press, one screenshot";

  press(c.press, "F5");
  const std::string saved = snapshot("qsave1.sna");
  ASSERT_FALSE(saved.empty()) << output();
  type(c.press, {"r", "i"});  // the machine moves on from the saved state
  press(c.press, "alt+F5");
  sleep_ms(300);
  press(c.press, "shift+F5");  // saves the machine as loaded back into qsave2.sna
  const std::string reloaded = snapshot("qsave2.sna");
  ASSERT_FALSE(reloaded.empty()) << output();
  EXPECT_TRUE(saved == folder.read("qsave1.sna")) << "Alt+F5 loads, it does not save";
  EXPECT_TRUE(bitmap(saved) == bitmap(reloaded)) << "the screen of the saved machine came back";

  if (!c.max_speed) {
    press(c.press, "F11");
    Window pokes = 0;
    ASSERT_TRUE(wait_for([&] { return (pokes = window_named("Enter POKEs")) != 0; }, 5000)) << output();
    press_close_box(display, pokes);
    ASSERT_TRUE(wait_for([&] { return window_named("Enter POKEs") == 0; }, 5000));
    // Closed: the focus goes back to the main window, which ignores the
    // keyboard for a moment after it comes.
    xdotool("windowfocus --sync " + std::to_string(main_window()));
    sleep_ms(800);

    press(c.press, "alt+2");
    EXPECT_TRUE(wait_for([&] { return window_size(w, h) && w == 1280 && h == 960; }, 3000)) << w << "x" << h;
    press(c.press, "alt+1");
    EXPECT_TRUE(wait_for([&] { return window_size(w, h) && w == 640 && h == 480; }, 3000)) << w << "x" << h;

    press(c.press, "shift+F12");
    sleep_ms(300);
    press(c.press, "ctrl+F5");  // qsave3.sna holds the paging latch after the reset
    const std::string reset = snapshot("qsave3.sna");
    ASSERT_GE(reset.size(), 49182u) << output();
    EXPECT_EQ(0x10, saved[49181] & 0x10) << "booted into Basic 48";
    EXPECT_EQ(0, reset[49181] & 0x10) << "Shift+F12 pages in the Basic 128 ROM";
  }

  // F10 ends the program at once, ConfirmExit or not: the question belongs
  // to the close box and Ctrl+C.
  press(c.press, "F10");
  EXPECT_EQ(0, program_exit(10000)) << output();
  EXPECT_NE(std::string::npos, output().find("see you later!")) << output();
}

INSTANTIATE_TEST_SUITE_P(Presses, XWindowHotKeys,
                         ::testing::Values(HotKeyCase{"held", Press::Held, false, false},
                                           HotKeyCase{"tapped", Press::Tapped, true, false},
                                           HotKeyCase{"held_at_max_speed", Press::Held, false, true},
                                           HotKeyCase{"tapped_at_max_speed", Press::Tapped, false, true}),
                         [](const ::testing::TestParamInfo<HotKeyCase> &i) { return std::string(i.param.name); });

#else

TEST(XWindowHotKeys, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
