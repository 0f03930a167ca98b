// The ImGui view on a real X display (our own Xvfb): the POKE dialog and a
// message box are drawn with their controls, typed keys and mouse clicks
// reach them through the window system's event path. Skips without Xvfb.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "../config/test_folder.h"
#include "../support/port_machine.h"
#include "../support/xvfb_display.h"
#include "config/file_dialog.h"
#include "config/live_keys.h"
#include "config/poke_dialog.h"
#include "config/settings.h"
#include "debugger/breakpoint_dialogs.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "filters/font_searcher.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"
#include "platform/sdl_video.h"
#include "view_helpers.h"

namespace {

// Draws real dialogs in a window on a virtual display and drives them from inside their own modal
// loop. A test files its actions in frame_actions under frame numbers, then calls a function that
// blocks until the dialog closes; the hook set in SetUp hands the actions the dialog on top. One
// action injects a key, text or click and a later one checks the effect, so the gaps between the
// numbers matter. Emulated memory, config and the hook are globals, so SetUp and the tests put
// them in a known state first.
class DialogView : public ::testing::Test {
 protected:
  XvfbDisplay display;
  void SetUp() override {
    // GTEST_SKIP returns from SetUp here, but TearDown still runs, so TearDown must not rely on
    // anything the lines below set up.
    if (!display.start()) GTEST_SKIP() << "no Xvfb";
    reset_port_machine(MODEL_PENTAGON);
    // A known fill that differs from the poked value: 0xAA is 170 and the tests write 201, so an
    // untouched byte can be told from a written one.
    std::memset(ram_page(0), 0xAA, 4 * PAGE_SIZE);
    dialog_script = {};
    dialog_runner = auto_dialog_runner;
    frame_actions.clear();
    dialog_view_frame_hook = run_frame_actions;
  }
  void TearDown() override {
    dialog_view_frame_hook = nullptr;
    frame_actions.clear();
  }
  // The pictures of the view go to a scratch folder, not beside the program.
  TestFolder pictures;
  std::string shot(const char* name) { return pictures.file(name); }
};

TEST_F(DialogView, PokeDialogIsDrawnAndTakesTypedKeys) {
  ASSERT_TRUE(dialog_view_usable());
  bool shown = false;
  // Text injected in this frame is read back five frames later, and Return follows only after that
  // check, so the entry is complete before it is accepted.
  frame_actions[3] = [&](Dialog& d) {
    EXPECT_EQ(d.caption, "Enter POKEs");
    shown = drawn(-1, shot("poke_dialog.bmp")) && drawn(IDC_POKE_EDIT, shot("poke_dialog.bmp"));
    EXPECT_EQ(rect_of(IDOK), nullptr) << "the OK button is out of sight";
    dialog_view_inject_text("63481,201:63585,201");
  };
  frame_actions[8] = [](Dialog& d) { EXPECT_EQ(d.text(IDC_POKE_EDIT), "63481,201:63585,201"); };
  frame_actions[10] = [](Dialog&) { dialog_view_inject_key("Return"); };
  open_poke_dialog();
  EXPECT_TRUE(shown) << "see " << shot("poke_dialog.bmp");
  // Two addresses are checked because the colon separates two entries; a parser that stopped after
  // the first would leave 63585 at 0xAA.
  EXPECT_EQ(*cpu.get_mem_ptr(63481), 201);
  EXPECT_EQ(*cpu.get_mem_ptr(63585), 201);
}

TEST_F(DialogView, BadEntryShowsTheBoxOverTheDialogAndWritesNothing) {
  std::vector<size_t> depths;
  bool box_drawn = false;
  frame_actions[3] = [](Dialog&) { dialog_view_inject_text("40000,20x"); };
  frame_actions[8] = [](Dialog&) { dialog_view_inject_key("Return"); };
  // By this frame the box lies over the POKE dialog, so the action gets the box and the stack
  // holds two dialogs.
  frame_actions[14] = [&](Dialog& top) {
    depths.push_back(modal_stack().size());
    EXPECT_EQ(top.text(MSGBOX_TEXT), "Incorrect format");
    box_drawn = drawn(MSGBOX_TEXT, shot("poke_error_box.bmp")) && drawn(IDOK, shot("poke_error_box.bmp"));
    click_on(IDOK);  // the mouse closes the box
  };
  frame_actions[22] = [&](Dialog& top) {
    depths.push_back(modal_stack().size());
    // The entry "40000,20x" has nine characters, so 9 puts the caret behind the last one.
    EXPECT_EQ(top.control(IDC_POKE_EDIT).caret_end, 9);
    dialog_view_inject_key("Escape");
  };
  open_poke_dialog();
  EXPECT_EQ(depths, (std::vector<size_t>{2, 1}));
  EXPECT_TRUE(box_drawn) << "see " << shot("poke_error_box.bmp");
  EXPECT_EQ(*cpu.get_mem_ptr(40000), 0xAA);
}

TEST_F(DialogView, MouseClicksPickTheButton) {
  frame_actions[3] = [](Dialog&) { click_on(IDNO); };
  EXPECT_EQ(message_box("Disk A: changed. Save ?", "Save disk", Buttons::YesNoCancel, BoxIcon::Question), ANSWER_NO);
  frame_actions.clear();
  frame_actions[3] = [](Dialog&) { dialog_view_inject_key("Return"); };  // Yes is the default
  EXPECT_EQ(message_box("Exit ?", "Vantor", Buttons::YesNo, BoxIcon::Question), ANSWER_YES);
}

TEST_F(DialogView, FileDialogAndListChoiceAreDrawn) {
  // mkdtemp replaces the X characters in place, so the name has to be a writable array.
  char name[] = "/tmp/vantor_view_XXXXXX";
  ASSERT_TRUE(mkdtemp(name));
  std::snprintf(file_dialog_folder, sizeof file_dialog_folder, "%s", name);
  config.beta128 = 1;
  {
    // 80 tracks, two sides and 16 sectors of 256 bytes make 655360. The zeros after the one entry
    // below end the catalogue.
    std::vector<char> trd(655360, 0);
    std::memcpy(trd.data(), "hello   B", 9);
    trd[13] = 3;
    FILE* f = std::fopen((std::string(name) + "/game.trd").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(trd.data(), 1, trd.size(), f);
    std::fclose(f);
  }
  std::vector<int> missing;
  bool erased_on = false;
  frame_actions[3] = [&](Dialog& d) {
    EXPECT_EQ(d.caption, "Load Snapshot / Disk / Tape");
    // Ids are collected instead of stopping at the first failure. Hidden controls and labels
    // without text are left out, as they put nothing on the screen to find.
    for (const Control& c : d.controls)
      if (c.visible && !(c.res.kind == ControlKind::Static && c.text.empty()) &&
          !drawn(c.res.id, shot("file_dialog.bmp")))
        missing.push_back(c.res.id);
    click_on(IDC_SHOW_ERASED);
  };
  frame_actions[6] = [&](Dialog& d) {
    const DialogViewRect* list = rect_of(IDC_FILE_LIST);
    // ASSERT_TRUE leaves only this lambda; the dialog runs on and the action of frame 10 can still
    // close it.
    ASSERT_TRUE(list);
    dialog_view_inject_click(list->x + 20, list->y + 8);  // the first entry
    erased_on = d.checked(IDC_SHOW_ERASED);
  };
  frame_actions[10] = [&](Dialog& d) {
    EXPECT_EQ(d.text(IDC_FILE_NAME), "game.trd");
    EXPECT_EQ(d.control(IDC_PREVIEW_LIST).rows.size(), 1u);
    drawn(IDC_PREVIEW_LIST, shot("file_dialog_preview.bmp"));
    dialog_view_inject_key("Escape");
  };
  load_file_dialog(0);
  // The message is built only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(missing.empty()) << "first control not drawn: " << missing.front() << ", see " << shot("file_dialog.bmp");
  EXPECT_TRUE(erased_on);
  std::filesystem::remove_all(name);

  config.filter_index = 0;
  bool list_drawn = false;
  // Actions 6 and 10 would otherwise stay armed for the filter dialog, and they ask for the file
  // dialog's controls.
  frame_actions.clear();
  frame_actions[3] = [&](Dialog& d) {
    EXPECT_EQ(d.caption, "Select video filter");
    list_drawn = drawn(IDC_CHOICE_LIST, shot("filter_choice.bmp"));
    dialog_view_inject_key("Escape");
  };
  select_video_filter();
  EXPECT_TRUE(list_drawn) << "see " << shot("filter_choice.bmp");
  EXPECT_EQ(config.filter_index, 0u);
}

TEST_F(DialogView, TheMainWindowOutlivesTheDialog) {
  ASSERT_TRUE(video_start());
  ASSERT_TRUE(window_open("VantorPlimby", 100, 100, 320, 240));
  int w = 0, h = 0;
  // The size is taken while the dialog's window is still open; w stays 0 if this action does not
  // run, which the check below catches.
  frame_actions[3] = [&](Dialog&) {
    dialog_view_window_size(w, h);
    dialog_view_inject_key("Return");
  };
  EXPECT_EQ(message_box("Exit ?", "Vantor", Buttons::YesNo, BoxIcon::Question), ANSWER_YES);
  EXPECT_GT(w, 0);
  // Closing the dialog's window leaves the main window and the video
  // subsystem as they were.
  EXPECT_TRUE(window_exists());
  int cw = 0, ch = 0;
  window_client_size(cw, ch);
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 240);
  window_close();
  video_stop();
}

TEST_F(DialogView, SheetTabsAndPageControlsTakeTheMouse) {
  // Both pages give their control the id 10, so a click on 10 reaches the page that is in front.
  static const DialogResource page_a = {
      0, "", "MS Sans Serif", 8, 160, 60, {{10, ControlKind::Edit, "", 4, 4, 100, 12}}};
  static const DialogResource page_b = {
      0, "", "MS Sans Serif", 8, 160, 60, {{10, ControlKind::CheckBox, "&Fast", 4, 4, 80, 12}}};
  std::string typed;
  bool fast = false;
  // The variables are filled only when the sheet applies its pages, so they show what was
  // accepted, not what was on screen meanwhile.
  auto a = [&](Dialog& d, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Notify && e.code == PSN_APPLY) typed = d.text(10);
    return 0;
  };
  auto b = [&](Dialog& d, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Notify && e.code == PSN_APPLY) fast = d.checked(10);
    return 0;
  };
  bool tabs_drawn = false;
  frame_actions[3] = [&](Dialog&) {
    tabs_drawn = drawn(SHEET_TABS + 1, shot("sheet.bmp")) && drawn(SHEET_TABS + 2, shot("sheet.bmp")) &&
                 drawn(10, shot("sheet.bmp"));
    click_on(10);  // B's check box
  };
  frame_actions[7] = [](Dialog&) { click_on(SHEET_TABS + 1); };  // to page A
  // Page indexes count from 0 while the tab ids used here start at SHEET_TABS + 1, so that tab is
  // page 0.
  frame_actions[11] = [](Dialog& frame) {
    EXPECT_EQ(sheet_active_page(frame), 0);
    click_on(10);  // into A's edit box
  };
  frame_actions[14] = [](Dialog&) { dialog_view_inject_text("abc"); };
  frame_actions[16] = [](Dialog&) { dialog_view_inject_key("Return"); };
  // The last argument opens the sheet on index 1, page B. Its tick has to survive the change to
  // page A, since Return is pressed there.
  EXPECT_EQ(run_property_sheet("Emulation Settings", {{"A", &page_a, a}, {"B", &page_b, b}}, 1), IDOK);
  EXPECT_TRUE(tabs_drawn) << "see " << shot("sheet.bmp");
  EXPECT_TRUE(fast);
  EXPECT_EQ(typed, "abc");
}

// Escape while typing in an edit box keeps what was typed (a system edit box
// has no undo on Escape): the watches dialog applies its boxes on Escape.
TEST_F(DialogView, EscapeInAWatchBoxAppliesWhatWasTyped) {
  // Watch 0 has to start off and empty, since one click toggles the check box and the typed text
  // is expected to stand alone.
  std::memset(watch_enabled, 0, sizeof watch_enabled);
  std::memset(watch_exprs, 0, sizeof watch_exprs);
  frame_actions[3] = [](Dialog&) { click_on(IDC_WATCH_CHECK); };
  frame_actions[7] = [](Dialog&) { click_on(IDC_WATCH_EDIT); };
  frame_actions[11] = [](Dialog&) { dialog_view_inject_text("a+1"); };
  frame_actions[16] = [](Dialog& d) {
    EXPECT_EQ(d.text(IDC_WATCH_EDIT), "a+1");
    dialog_view_inject_key("Escape");
  };
  open_watch_dialog();
  EXPECT_EQ(watch_enabled[0], 1);
  char text[64];
  // Printing the stored expression gives brackets and a capital, so the match shows that "a+1" was
  // parsed and not just kept as text.
  print_expression(text, sizeof text, watch_exprs[0]);
  EXPECT_STREQ(text, "(A+1)");
  watch_enabled[0] = 0;
}

}  // namespace

namespace {

// The Font Searcher: every control drawn, the preview as a picture in its
// three colours, and the radio buttons taking the mouse.
TEST_F(DialogView, FontSearcherShowsThePreviewAndTakesRadioClicks) {
  // The opposite of the two choices clicked below, so both clicks have something to change.
  font_search.linear = 0;
  font_search.right = 1;
  std::vector<int> missing;
  std::set<uint32_t> preview_colours;
  frame_actions[3] = [&](Dialog& d) {
    EXPECT_EQ(d.caption, "Font Searcher");
    for (const Control& c : d.controls)
      if (c.visible && !((c.res.kind == ControlKind::Static || c.res.kind == ControlKind::Group) && c.text.empty()) &&
          !drawn(c.res.id, shot("font_searcher.bmp")))
        missing.push_back(c.res.id);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    const DialogViewRect* r = rect_of(IDC_FONT_PREVIEW);
    ASSERT_TRUE(r && dialog_view_capture(pixels, w, h));
    // Rows lie w pixels apart in the capture, and both loops also stop at its edge. The mask drops
    // the top byte so that only the colour is compared; 0x0000FF is pure blue.
    for (int y = r->y; y < r->y + r->h && y < h; ++y)
      for (int x = r->x; x < r->x + r->w && x < w; ++x) preview_colours.insert(pixels[size_t(y) * w + x] & 0xFFFFFF);
    click_on(IDC_FONT_LINEAR);
  };
  frame_actions[8] = [](Dialog& d) {
    EXPECT_TRUE(d.checked(IDC_FONT_LINEAR));
    EXPECT_FALSE(d.checked(IDC_FONT_PLANES));
    EXPECT_TRUE(d.checked(IDC_FONT_RIGHT));  // the other group keeps its choice
    EXPECT_EQ(font_search.linear, 1);
    click_on(IDC_FONT_LEFT);
  };
  frame_actions[13] = [](Dialog& d) {
    EXPECT_TRUE(d.checked(IDC_FONT_LEFT));
    EXPECT_FALSE(d.checked(IDC_FONT_RIGHT));
    EXPECT_EQ(font_search.right, 0);
    dialog_view_inject_key("Escape");
  };
  run_font_searcher();
  EXPECT_TRUE(missing.empty()) << "control " << missing[0] << " not drawn; see " << shot("font_searcher.bmp");
  EXPECT_TRUE(preview_colours.count(0x0000FF)) << "no blue background in the preview";
  EXPECT_TRUE(preview_colours.count(0xC0C0C0)) << "no grey glyph pixels in the preview";
  EXPECT_TRUE(preview_colours.count(0x000000)) << "no black pixels of the other nibble";
}

}  // namespace
