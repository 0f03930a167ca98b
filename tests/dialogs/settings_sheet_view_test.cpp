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
    frame_actions.clear();
    dialog_view_frame_hook = run_frame_actions;
  }
  void TearDown() override {
    dialog_view_frame_hook = nullptr;
    frame_actions.clear();
    dialog_runner = auto_dialog_runner;
    SettingsSheetTest::TearDown();
  }
};

constexpr int ULA_TAB = SHEET_TABS + 1 + 2;  // the third tab

TEST_F(SettingsSheetView, UlaTabAndEvenM1ClickedThenOk) {
  boot();
  dialog_runner = auto_dialog_runner;
  ASSERT_TRUE(dialog_view_usable());
  ASSERT_EQ(config.even_m1, 0u);
  const std::string shot = file("ula_page.bmp");
  bool tab_clicked = false, box_clicked = false, ok_clicked = false, page_drawn = false;
  int page_shown = 0;
  bool checked_before_ok = false;
  frame_actions[3] = [&](Dialog &frame) {
    EXPECT_EQ(frame.caption, "Emulation Settings");
    tab_clicked = xdotool_click(ULA_TAB);
  };
  frame_actions[12] = [&](Dialog &frame) {
    page_shown = frame.embedded ? frame.embedded->resource().id : 0;
    page_drawn = drawn(IDC_ULA_EVEN_M1, shot) && drawn(IDC_ULA_LINE, shot);
    box_clicked = xdotool_click(IDC_ULA_EVEN_M1);
  };
  frame_actions[20] = [&](Dialog &frame) {
    checked_before_ok = frame.embedded && frame.embedded->checked(IDC_ULA_EVEN_M1);
    ok_clicked = xdotool_click(IDOK);
  };
  open_sheet();
  EXPECT_TRUE(tab_clicked && box_clicked && ok_clicked);
  EXPECT_EQ(page_shown, IDD_ULA_PAGE);
  EXPECT_TRUE(page_drawn) << "see " << shot;
  EXPECT_TRUE(checked_before_ok);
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
  frame_actions[3] = [&](Dialog &) { clicked &= xdotool_click(SHEET_TABS + 1 + 1); };
  frame_actions[10] = [&](Dialog &) { clicked &= xdotool_click(IDC_VID_FILTER); };
  frame_actions[18] = [&](Dialog &) {
    const DialogViewRect *r = rect_of(IDC_VID_FILTER);
    clicked &= r && xdotool_click_at(r->x + 30, r->y + r->h + 10);
  };
  frame_actions[26] = [&](Dialog &) { clicked &= xdotool_click(IDOK); };
  open_sheet();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(config.filter_index, 0u);
}

}  // namespace
