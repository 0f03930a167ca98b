// The settings sheet in the dialog view on our own Xvfb, clicked with
// xdotool as a person would: the "ULA" tab, then "&Even M1", then OK; the
// screenshot shows the ULA page and the running machine has Even M1 on.
// Skipped without Xvfb or xdotool.
#include "../support/xvfb_display.h"
#include "settings_fixture.h"
#include "view_helpers.h"
#include "host/temp_state.h"
#include "platform/dialog_view.h"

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

constexpr int VIDEO_TAB = SHEET_TABS + 1 + 1, ULA_TAB = SHEET_TABS + 1 + 2;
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

}  // namespace
