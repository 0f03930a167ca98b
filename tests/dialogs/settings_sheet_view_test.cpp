// The settings sheet in the dialog view on our own Xvfb, clicked with
// xdotool as a person would: the "ULA" tab, then "&Even M1", then OK; the
// screenshot shows the ULA page and the running machine has Even M1 on. The
// "SOUND" tab and "&Disable sound (max speed)": the bars drop to 0 and grey,
// and OK leaves the machine at maximum speed with the status line saying so.
// Skipped without Xvfb or xdotool.
#include "../support/xvfb_display.h"
#include "host/temp_state.h"
#include "platform/dialog_view.h"
#include "screen/status.h"
#include "settings_fixture.h"
#include "view_helpers.h"

namespace {

// A left click through the X server at a place of the view's window.
bool xdotool_click_at(int x, int y) {
  int wx = 0, wy = 0;
  dialog_view_window_position(wx, wy);
  const std::string command =
      "xdotool mousemove --sync " + std::to_string(wx + x) + " " + std::to_string(wy + y) + " click 1";
  return std::system(command.c_str()) == 0;
}
// ... at the centre of a control the view drew.
bool xdotool_click(int id) {
  const DialogViewRect *r = rect_of(id);
  return r && xdotool_click_at(r->x + r->w / 2, r->y + r->h / 2);
}

class SettingsSheetView : public SettingsSheetTest {
 protected:
  XvfbDisplay display;
  void SetUp() override {
    SettingsSheetTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    if (!display.start()) GTEST_SKIP() << "no Xvfb";
    each_frame = nullptr;
    dialog_view_frame_hook = run_each_frame;
  }
  void TearDown() override {
    dialog_view_frame_hook = nullptr;
    each_frame = nullptr;
    dialog_runner = auto_dialog_runner;
    SettingsSheetTest::TearDown();
  }
  static bool showing(Dialog &frame, int page) { return frame.embedded && frame.embedded->resource().id == page; }
};

constexpr int VIDEO_TAB = SHEET_TABS + 1 + 1, ULA_TAB = SHEET_TABS + 1 + 2, AY_TAB = SHEET_TABS + 1 + 5,
              SOUND_TAB = SHEET_TABS + 1 + 6;
// The view's window is on the screen from its first frames on.
constexpr unsigned FIRST_CLICK = 3;

// Each click waits for the state the one before leads to.
TEST_F(SettingsSheetView, UlaTabAndEvenM1ClickedThenOk) {
  boot();
  dialog_runner = auto_dialog_runner;
  ASSERT_TRUE(dialog_view_usable());
  ASSERT_EQ(config.even_m1, 0u);
  const std::string shot = file("ula_page.bmp");
  bool clicked = true, page_drawn = false;
  int stage = 0;
  unsigned frames = 0;
  each_frame = [&](Dialog &frame) {
    if (stage == 0 && ++frames == FIRST_CLICK) {
      EXPECT_EQ(frame.caption, "Emulation Settings");
      clicked &= xdotool_click(ULA_TAB);
      stage = 1;
    } else if (stage == 1 && showing(frame, IDD_ULA_PAGE) && rect_of(IDC_ULA_EVEN_M1)) {
      page_drawn = drawn(IDC_ULA_EVEN_M1, shot) && drawn(IDC_ULA_LINE, shot);
      clicked &= xdotool_click(IDC_ULA_EVEN_M1);
      stage = 2;
    } else if (stage == 2 && frame.embedded->checked(IDC_ULA_EVEN_M1)) {
      clicked &= xdotool_click(IDOK);
      stage = 3;
    }
  };
  open_sheet();
  EXPECT_EQ(stage, 3);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(page_drawn) << "see " << shot;
  EXPECT_EQ(settings_applied, 1);
  EXPECT_EQ(config.even_m1, 1u);
  EXPECT_EQ(temp.even_m1, 192u);  // the ray painter's M1 delay is live
}

// A combo box's list stays open for the click that picks an entry: the
// first entry, just below the box, is "Normal".
TEST_F(SettingsSheetView, AComboBoxListTakesTheClick) {
  boot();
  dialog_runner = auto_dialog_runner;
  ASSERT_EQ(config.filter_index, 1u);  // VIDEO=double
  bool clicked = true;
  int stage = 0;
  unsigned frames = 0, opened_at = 0;
  each_frame = [&](Dialog &frame) {
    ++frames;
    if (stage == 0 && frames == FIRST_CLICK) {
      clicked &= xdotool_click(VIDEO_TAB);
      stage = 1;
    } else if (stage == 1 && showing(frame, IDD_VIDEO_PAGE) && rect_of(IDC_VID_FILTER)) {
      clicked &= xdotool_click(IDC_VID_FILTER);
      opened_at = frames;
      stage = 2;
    } else if (stage == 2 && frames == opened_at + 8) {
      // The press and the release take a frame each; the list is drawn in
      // the frame after.
      const DialogViewRect *r = rect_of(IDC_VID_FILTER);
      clicked &= r && xdotool_click_at(r->x + 30, r->y + r->h + 10);
      stage = 3;
    } else if (stage == 3 && frame.embedded->selection(IDC_VID_FILTER) == 0) {
      clicked &= xdotool_click(IDOK);
      stage = 4;
    }
  };
  open_sheet();
  EXPECT_EQ(stage, 4);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(config.filter_index, 0u);
}

// The chip clock is an editable combo box: typed into, its list opened
// after typing (the page keeps the keyboard only while the user types
// there), an entry chosen, typed into again; OK stores its text.
TEST_F(SettingsSheetView, AnEditableComboTakesTypingAndItsList) {
  boot();
  dialog_runner = auto_dialog_runner;
  bool clicked = true;
  int stage = 0;
  unsigned frames = 0, opened_at = 0;
  auto field = [] { return rect_of(IDC_AY_CLOCK); };
  auto keys = [](const char *args) { return std::system((std::string("xdotool ") + args).c_str()) == 0; };
  each_frame = [&](Dialog &frame) {
    ++frames;
    if (stage == 0 && frames == FIRST_CLICK) {
      clicked &= xdotool_click(AY_TAB);
      stage = 1;
    } else if (stage == 1 && showing(frame, IDD_AY_PAGE) && field()) {
      clicked &= xdotool_click_at(field()->x + 20, field()->y + field()->h / 2);
      clicked &= keys("key --delay 20 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
      clicked &= keys("type --delay 20 2000000");
      stage = 2;
    } else if (stage == 2 && frame.embedded->text(IDC_AY_CLOCK) == "2000000") {
      clicked &= xdotool_click_at(field()->x + field()->w - 5, field()->y + field()->h / 2);
      opened_at = frames;
      stage = 3;
    } else if (stage == 3 && frames == opened_at + 8) {
      clicked &= xdotool_click_at(field()->x + 30, field()->y + field()->h + 10);  // the first entry
      stage = 4;
    } else if (stage == 4 && frame.embedded->text(IDC_AY_CLOCK) == "1750000") {
      clicked &= xdotool_click_at(field()->x + 20, field()->y + field()->h / 2);
      clicked &= keys("key --delay 20 End");
      clicked &= keys("type --delay 20 5");
      stage = 5;
    } else if (stage == 5 && frame.embedded->text(IDC_AY_CLOCK) == "17500005") {
      clicked &= xdotool_click(IDOK);
      stage = 6;
    }
  };
  open_sheet();
  EXPECT_EQ(stage, 6);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(config.ay_fq, 17500005u);
}

// Where a bar's grab is drawn, as a share of the bar's width (the mean of
// the columns that are lighter than the bar's ground over most of their
// height), and how bright its brightest pixel is.
struct BarLook {
  double grab_at = -1;
  int brightest = 0;
};
BarLook bar_look(int id) {
  BarLook look;
  const DialogViewRect *r = rect_of(id);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!r || !dialog_view_capture(pixels, w, h) || r->x + r->w > w || r->y + r->h > h) return look;
  auto light = [&](int x, int y) {
    const uint32_t p = pixels[size_t(y) * w + x];
    return int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
  };
  std::vector<int> lights;
  for (int y = r->y; y < r->y + r->h; ++y)
    for (int x = r->x; x < r->x + r->w; ++x) {
      lights.push_back(light(x, y));
      look.brightest = std::max(look.brightest, lights.back());
    }
  std::nth_element(lights.begin(), lights.begin() + lights.size() / 2, lights.end());
  const int ground = lights[lights.size() / 2];
  long sum = 0, count = 0;
  for (int x = r->x; x < r->x + r->w; ++x) {
    int lit = 0;
    for (int y = r->y; y < r->y + r->h; ++y) lit += light(x, y) > ground + 8;
    if (lit * 2 > r->h) sum += x - r->x, ++count;
  }
  if (count) look.grab_at = double(sum) / double(count) / r->w;
  return look;
}

TEST_F(SettingsSheetView, DisablingSoundGreysTheBarsAndOkGoesToMaximumSpeed) {
  boot({{"SOUND", "Enabled=1\nSoundDrv=none\n"}});
  dialog_runner = auto_dialog_runner;
  const int beeper = IDC_SND_BARS[0];  // 4000 of 8192
  const std::string shot = file("sound_page.bmp");
  bool clicked = true;
  BarLook before, after;
  int stage = 0;
  unsigned frames = 0, switched_at = 0;
  each_frame = [&](Dialog &frame) {
    ++frames;
    if (stage == 0 && frames == FIRST_CLICK) {
      clicked &= xdotool_click(SOUND_TAB);
      stage = 1;
    } else if (stage == 1 && showing(frame, IDD_SOUND_PAGE) && rect_of(IDC_SND_DISABLE)) {
      before = bar_look(beeper);
      clicked &= xdotool_click(IDC_SND_DISABLE);
      stage = 2;
    } else if (stage == 2 && frame.embedded->checked(IDC_SND_DISABLE)) {
      switched_at = frames;
      stage = 3;
    } else if (stage == 3 && frames >= switched_at + 2) {
      // Drawn after the switch: the frame before the click's effect is gone.
      after = bar_look(beeper);
      dialog_view_screenshot(shot.c_str());
      clicked &= xdotool_click(IDOK);
      stage = 4;
    }
  };
  open_sheet();
  EXPECT_EQ(stage, 4);
  EXPECT_TRUE(clicked);
  EXPECT_GT(before.grab_at, 0.3) << "see " << shot;
  EXPECT_LT(before.grab_at, 0.7);
  EXPECT_GE(after.grab_at, 0.0) << "see " << shot;
  EXPECT_LT(after.grab_at, 0.15) << "at 0, see " << shot;
  EXPECT_LT(after.brightest, before.brightest) << "greyed, see " << shot;
  EXPECT_EQ(settings_applied, 1);
  EXPECT_EQ(config.sound_enabled, 0u);
  EXPECT_EQ(config.beeper_vol, 4000u) << "the volumes stay";
  EXPECT_EQ(temp.skip_frames, 33u);  // SkipFrameMaxSpeed
  EXPECT_STREQ(status_text, "Max speed: YES");
  EXPECT_GT(status_frames, 0u);
}

}  // namespace
