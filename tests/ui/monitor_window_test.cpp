// The monitor in the real window, tried as a new user would (xdotool under
// an Xvfb of its own, the shipped INI, a sound device through SDL's disk
// driver): Escape shows the monitor, whose 640 x 480 picture in the window
// is the painter's picture of the cells it wrote (read back from its grid
// file); F7 moves the PC line; Escape returns to BASIC, which still beeps.
#include "x_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "../support/monitor_grid.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/screen_tables.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

class XWindowMonitor : public XSession {
 protected:
  // The monitor's palette as the program builds it from the shipped INI.
  static void monitor_palette() {
    init_video_tables();
    testing::internal::CaptureStdout();
    load_config((std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    testing::internal::GetCapturedStdout();
    temp.render_flags = RF_GDI | RF_2X | RF_640X480;
    temp.out_bpp = 8;
    build_palette();
  }
  // The grid file loaded, and the window showing exactly its picture.
  bool window_shows_grid() {
    if (!monitor_grid::load(folder.read("grid.txt"))) return false;
    const Capture now = shown();
    if (now.width != int(DEBUG_WIDTH) || now.height != int(DEBUG_HEIGHT)) return false;
    return now.xrgb == monitor_grid::picture();
  }
  std::string pc_text() { return monitor_grid::row(2).substr(20, 4); }
  // The samples the disk driver wrote, left channel.
  std::vector<int16_t> samples() {
    const std::string raw = folder.read("audio.raw");
    std::vector<int16_t> left;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) left.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
    return left;
  }
};

TEST_F(XWindowMonitor, EscapeShowsTheMonitorF7StepsEscapeReturnsToBasic) {
  monitor_palette();
  start_vantor_with(shipped_ini({{"ConfirmExit", "0"}}), {},
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.file("audio.raw"),
                     "VANTOR_MONITOR_GRID=" + folder.file("grid.txt")});
  ASSERT_TRUE(wait_for([&] { return output().find("gfx: ") != std::string::npos; }, 10000)) << output();
  sleep_ms(1000);  // OpenSE BASIC is up
  focus_and_type_first(Press::Held, "p", 48 + 23 * 16, 2);
  press(Press::Held, "BackSpace");
  sleep_ms(300);
  const Capture basic = shown();

  press(Press::Held, "Escape");
  ASSERT_TRUE(wait_for([&] { return window_shows_grid(); }, 5000))
      << "the window shows the painter's picture of the monitor screen\n"
      << output();
  EXPECT_EQ(monitor_grid::row(0).substr(1, 4), "regs");
  const std::string pc = pc_text();

  press(Press::Held, "F7");
  ASSERT_TRUE(wait_for([&] { return window_shows_grid() && pc_text() != pc; }, 5000)) << "F7 moved the PC";
  bool pc_line_follows = false;
  for (unsigned y = 6; y < 27; ++y)
    if (debug_screen.attrs[y * DEBUG_COLUMNS + 10] == 0x70)
      pc_line_follows = monitor_grid::row(y).substr(1, 4) == pc_text();
  EXPECT_TRUE(pc_line_follows);

  press(Press::Held, "Escape");
  // The machine's picture again: the paper above the editor's lines as
  // before (the border above it carries the frame rate, which moves).
  auto top_as_before = [&] {
    const Capture now = shown();
    if (now.width != basic.width || now.height != basic.height) return false;
    return std::equal(now.xrgb.begin() + 48 * now.width, now.xrgb.begin() + 300 * now.width,
                      basic.xrgb.begin() + 48 * now.width);
  };
  ASSERT_TRUE(wait_for(top_as_before, 5000)) << "BASIC's picture is back";

  // And its sound: BEEP 1,0 (extended mode with both shifts, then Symbol
  // Shift + Z; Ctrl is Symbol Shift in the shipped layout).
  const size_t silent_until = samples().size();
  press(Press::Held, "shift+ctrl");
  press(Press::Held, "ctrl+z");
  type(Press::Held, {"1"});
  press(Press::Held, "ctrl+n");
  type(Press::Held, {"0", "Return"});
  auto beeped = [&] {
    const std::vector<int16_t> left = samples();
    if (left.size() <= silent_until) return false;
    const auto [lo, hi] = std::minmax_element(left.begin() + long(silent_until), left.end());
    return *hi - *lo > 1000;
  };
  EXPECT_TRUE(wait_for(beeped, 5000)) << "no sound after the monitor\n" << output();

  press(Press::Held, "F10");
  EXPECT_EQ(program_exit(5000), 0) << output();
}

// The block commands as a person types them: Alt+F fills 8000-800F with AB,
// Alt+W saves that range to blk.bin next to the program; then Alt+L opens
// "Jump to Label" in the window, where a letter that matches no label beeps
// through the stopped sound device.
TEST_F(XWindowMonitor, FillSaveAndTheLabelDialogsBeep) {
  start_vantor_with(shipped_ini({{"ConfirmExit", "0"}}), {},
                    {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder.file("audio.raw"),
                     "VANTOR_MONITOR_GRID=" + folder.file("grid.txt")});
  ASSERT_TRUE(wait_for([&] { return output().find("gfx: ") != std::string::npos; }, 10000)) << output();
  sleep_ms(1000);
  xdotool("windowfocus --sync " + std::to_string(main_window()));
  press(Press::Held, "Escape");
  ASSERT_TRUE(wait_for(
      [&] { return monitor_grid::load(folder.read("grid.txt")) && monitor_grid::row(0).substr(1, 4) == "regs"; }, 5000))
      << output();
  press(Press::Held, "alt+f");
  type(Press::Tapped, {"a", "b", "Return", "8", "0", "0", "0", "Return", "8", "0", "0", "f", "Return"});
  press(Press::Held, "alt+w");
  type(Press::Tapped, {"Return", "b", "l", "k", "period", "b", "i", "n", "Return", "8", "0", "0", "0", "Return", "8",
                       "0", "0", "f", "Return"});
  ASSERT_TRUE(wait_for([&] { return folder.read("blk.bin").size() == 16; }, 5000)) << output();
  EXPECT_EQ(folder.read("blk.bin"), std::string(16, char(0xAB)));

  press(Press::Held, "alt+l");
  sleep_ms(500);
  const size_t before = samples().size();
  press(Press::Held, "x");
  auto tone = [&] {
    const std::vector<int16_t> left = samples();
    size_t loud = 0;
    for (size_t i = before; i < left.size(); ++i) loud += std::abs(left[i]) > 1000;
    return loud > 3000;  // most of 100 ms at 44.1 kHz
  };
  EXPECT_TRUE(wait_for(tone, 5000)) << "the beep reached the sound device\n" << output();
  press(Press::Held, "Escape");  // the dialog
  // The closed dialog hands the keyboard back to the main window, also with
  // no window manager to do it.
  auto focused = [&] {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(display, &w, &revert);
    return w == main_window();
  };
  EXPECT_TRUE(wait_for(focused, 3000)) << "the main window has not the focus back";
  sleep_ms(1000);
  press(Press::Held, "F10");
  EXPECT_EQ(program_exit(5000), 0) << output();
}

#else

TEST(XWindowMonitor, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
