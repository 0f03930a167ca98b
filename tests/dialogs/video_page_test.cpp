// The VIDEO page: which controls each of the fifteen filter rows shows (also
// after [VIDEO] Hide moved the rows), "method #2", the one-byte skip counts,
// the font height entries, the radio groups and the frame resampler dialog.
#include "settings_fixture.h"

#include <cstring>

#include "filters/font_searcher.h"
#include "filters/font_trie.h"
#include "machine/memory.h"

namespace {

class VideoPage : public SettingsSheetTest {
 protected:
  static Dialog &video(Dialog &frame) { return to_tab(frame, "VIDEO"); }
  // Queues one step that brings up the VIDEO page, runs the body and closes the sheet, then opens
  // the sheet. By default the sheet is closed without OK, for tests that only look at controls;
  // with ok set, the caller can check config afterwards.
  void on_page(std::function<void(Dialog &frame, Dialog &video)> body, bool ok = false) {
    dialog_steps.steps.push_back([body, ok](Dialog &frame) {
      body(frame, video(frame));
      if (ok) frame.user_click(IDOK);
      else frame.user_close();
    });
    open_sheet();
  }
};

// What a row shows: the chunk-size group (else the border group),
// "Flash-Color", "Noflic", the font height with its setup button, the render
// driver, "fir setup...", "low quality" and the scale trackbar.
struct Shown {
  // Filled by position both in shown_on() and in the rows table, so the three must keep the same
  // order. As every field is a bool, a swapped pair would still compile.
  bool chunk, flash, noflic, font, driver, fir, low_quality, scale;
};
// Reads one control for each group, after checking that the group's other members agree with it,
// so a single flag can stand for the whole group.
Shown shown_on(Dialog &v) {
  auto on = [&v](int id) { return v.control(id).visible; };
  // The groups and the shared places show their members together or not at all.
  EXPECT_EQ(on(IDC_VID_CHUNK_LABEL), on(IDC_VID_CHUNK_AUTO));
  // One of the two groups is visible, not both and not neither, which is why Shown needs no
  // separate flag for the border group.
  EXPECT_NE(on(IDC_VID_CHUNK_2), on(IDC_VID_BORDER_SMALL));
  EXPECT_EQ(on(IDC_VID_FONT), on(IDC_VID_FONT_SETUP));
  EXPECT_EQ(on(IDC_VID_DRIVER), on(IDC_VID_DRIVER_LABEL));
  EXPECT_EQ(on(IDC_VID_SCALE), on(IDC_VID_SCALE_4X));
  // These three share one place, so at most one may be visible. "Normal" gives 1 + 0 + 0, and the
  // bilinear row gives 0.
  EXPECT_LE(int(on(IDC_VID_NOFLIC)) + on(IDC_VID_FONT_SETUP) + on(IDC_VID_FIR_SETUP), 1);
  return {on(IDC_VID_CHUNK_2), on(IDC_VID_FLASH),     on(IDC_VID_NOFLIC),    on(IDC_VID_FONT),
          on(IDC_VID_DRIVER),  on(IDC_VID_FIR_SETUP), on(IDC_VID_FASTLINES), on(IDC_VID_SCALE)};
}

struct Row {
  // Serves both as the exact text expected in the filter list and as the key by which the
  // hidden-rows test picks its rows.
  const char *title;
  Shown shown;
};
// chunk flash noflic font driver fir low-quality scale
const Row rows[] = {
    {"Normal", {false, true, true, false, true, false, false, false}},
    {"Double size", {false, true, true, false, true, false, true, false}},
    {"Triple size", {false, true, true, false, true, false, false, false}},
    {"Quad size", {false, true, true, false, true, false, false, false}},
    {"Anti-Text64", {false, true, false, true, true, false, true, false}},
    {"Frame resampler", {false, true, false, false, true, true, false, false}},
    {"TV Emulation", {false, true, true, false, false, false, false, false}},
    {"Bilinear filter (MMX,fullscr)", {false, true, false, false, false, false, false, false}},
    {"Vector scaling (fullscr)", {false, true, false, false, false, false, false, false}},
    {"AdvMAME scale (fullscr)", {false, true, true, false, true, false, false, true}},
    {"Chunky overlay (fast!)", {true, false, false, false, false, false, false, false}},
    {"Chunky 32bit hardware (flt,fullscr)", {true, false, false, false, false, false, false, false}},
    {"Chunky 16bit, low-res, (flt,fullscr)", {true, false, false, false, false, false, false, false}},
    {"Chunky 16bit, hi-res, (flt,fullscr)", {true, false, false, false, false, false, true, false}},
    {"Ch4x4 true color (fullscr)", {true, false, false, false, false, false, true, false}},
};

// Selects each row in turn and compares its controls with the table. The size check comes first
// because the loop indexes the list by the expected count; when it fails, only this helper
// returns, and the caller goes on to close the sheet.
void expect_rows(Dialog &v, const std::vector<const Row *> &expected) {
  ASSERT_EQ(v.control(IDC_VID_FILTER).items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Row &r = *expected[i];
    SCOPED_TRACE(r.title);
    EXPECT_EQ(v.control(IDC_VID_FILTER).items[i], r.title);
    // Selection is by place in the current list, not by table index. With rows hidden, "TV
    // Emulation" is selected as row 2 instead of row 6.
    v.user_select(IDC_VID_FILTER, int(i));
    const Shown s = shown_on(v);
    EXPECT_EQ(s.chunk, r.shown.chunk);
    EXPECT_EQ(s.flash, r.shown.flash);
    EXPECT_EQ(s.noflic, r.shown.noflic);
    EXPECT_EQ(s.font, r.shown.font);
    EXPECT_EQ(s.driver, r.shown.driver);
    EXPECT_EQ(s.fir, r.shown.fir);
    EXPECT_EQ(s.low_quality, r.shown.low_quality);
    EXPECT_EQ(s.scale, r.shown.scale);
  }
}

TEST_F(VideoPage, EachRowShowsItsControls) {
  boot();
  std::vector<const Row *> all;
  for (const Row &r : rows) all.push_back(&r);
  on_page([&](Dialog &, Dialog &v) { expect_rows(v, all); });
}

// Rows are known by their renderer, not their place: with rows hidden the
// TV, AdvMAME and resampler rules still hold.
TEST_F(VideoPage, HiddenRowsMoveTheOthersUp) {
  boot({{"VIDEO", "Hide=normal,double,quad,text,bilinear,ch_ov;\n"}});
  // Six of the fifteen rows are hidden, which leaves nine. The outer loop runs over the table, so
  // the kept rows stay in list order whatever the order of the names in the inner loop.
  std::vector<const Row *> left;
  for (const Row &r : rows)
    for (const char *kept :
         {"Triple size", "Frame resampler", "TV Emulation", "Vector scaling (fullscr)", "AdvMAME scale (fullscr)",
          "Chunky 32bit hardware (flt,fullscr)", "Chunky 16bit, low-res, (flt,fullscr)",
          "Chunky 16bit, hi-res, (flt,fullscr)", "Ch4x4 true color (fullscr)"})
      if (!std::strcmp(r.title, kept)) left.push_back(&r);
  on_page([&](Dialog &, Dialog &v) { expect_rows(v, left); });
}

TEST_F(VideoPage, MethodTwoNeedsNoflicAndFullQualityAtDoubleSize) {
  boot();
  // One entry for each state, gathered while the sheet is open and compared at the end, so a
  // failure shows the whole sequence.
  std::vector<bool> method2;
  on_page([&](Dialog &, Dialog &v) {
    choose(v, IDC_VID_FILTER, "Double size");
    method2.push_back(v.control(IDC_VID_ALT_NOFLIC).visible);  // Noflic off
    v.user_click(IDC_VID_NOFLIC);
    method2.push_back(v.control(IDC_VID_ALT_NOFLIC).visible);
    // Low quality goes on and, two lines down, off again. "method #2" has to disappear and then
    // return, so the rule is checked in both directions.
    v.user_click(IDC_VID_FASTLINES);
    method2.push_back(v.control(IDC_VID_ALT_NOFLIC).visible);
    v.user_click(IDC_VID_FASTLINES);
    method2.push_back(v.control(IDC_VID_ALT_NOFLIC).visible);
    // Noflic was clicked once and low quality twice, so compared with the last visible state only
    // the size has changed.
    choose(v, IDC_VID_FILTER, "Normal");  // not 2x
    method2.push_back(v.control(IDC_VID_ALT_NOFLIC).visible);
  });
  EXPECT_EQ(method2, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(VideoPage, ControlsAreStoredOnOk) {
  boot();
  on_page(
      [](Dialog &, Dialog &v) {
        EXPECT_EQ(v.text(IDC_VID_SKIP_MAX), "33");
        v.user_type(IDC_VID_SKIP, "300");  // one byte: 44
        v.user_type(IDC_VID_SKIP_MAX, "12");
        v.user_type(IDC_VID_MIN_RES, "240");
        v.user_type(IDC_VID_SCAN, "80");
        v.user_click(IDC_VID_BORDER_FULL);
        v.user_click(IDC_VID_VSYNC);
        choose(v, IDC_VID_SCRSHOT, "bmp");
        // The filter is changed several times because the scale, chunk size and font controls each
        // show only on certain rows. What was set on one row has to survive the move to the next:
        // the checks after OK expect scale 4 and chunk size 4, though "Anti-Text64" is selected
        // last.
        choose(v, IDC_VID_FILTER, "AdvMAME scale (fullscr)");
        EXPECT_EQ(v.position(IDC_VID_SCALE), 2);
        v.user_slide(IDC_VID_SCALE, 9);  // the trackbar stops at 4
        choose(v, IDC_VID_FILTER, "Ch4x4 true color (fullscr)");
        EXPECT_TRUE(v.checked(IDC_VID_CHUNK_AUTO));  // ChunkSize=0
        v.user_click(IDC_VID_CHUNK_4);
        EXPECT_FALSE(v.checked(IDC_VID_CHUNK_AUTO));
        choose(v, IDC_VID_FILTER, "Anti-Text64");
        // One list entry carries two settings: the height becomes 6 and pixel_scroll becomes 1.
        choose(v, IDC_VID_FONT, "6pix, scroll");
      },
      true);
  // 300 does not fit in one byte, so 300 - 256 = 44 is what remains.
  EXPECT_EQ(config.skip_frame, 44u);
  EXPECT_EQ(config.skip_frame_max_speed, 12u);
  EXPECT_EQ(config.min_res, 240u);
  EXPECT_EQ(config.scan_intens, 80u);
  EXPECT_EQ(config.border, 2u);
  EXPECT_EQ(config.vsync, 1u);
  EXPECT_EQ(config.scr_shot, 1u);
  EXPECT_EQ(config.scale, 4u);
  EXPECT_EQ(config.chunk_size, 4u);
  EXPECT_EQ(config.font_height, 6u);
  EXPECT_EQ(config.pixel_scroll, 1u);
  // Counted from zero in the full list, "Anti-Text64" is row 4, the last filter chosen above.
  EXPECT_EQ(config.filter_index, 4u);
}

TEST_F(VideoPage, FontSetupOpensTheFontSearcherWhoseFontTheAppliedFilterRecognises) {
  boot();
  std::memset(ram, 0xA5, 128 * 1024);  // every character the same shape
  std::vector<std::string> shown;
  on_page(
      [&](Dialog &, Dialog &v) {
        choose(v, IDC_VID_FILTER, "Anti-Text64");
        // Must be queued before the click below, since the dialog opens and finishes inside that
        // click. It goes to the front so that the font dialog takes it ahead of any step still
        // waiting.
        dialog_steps.steps.push_front([&](Dialog &f) {
          shown = {f.caption};
          f.user_click(IDOK);  // "&save font"
        });
        v.user_click(IDC_VID_FONT_SETUP);
      },
      true);
  EXPECT_EQ(shown, (std::vector<std::string>{"Font Searcher"}));
  // The edited list and the saved one have to agree once both the font dialog and the sheet are
  // left with OK.
  EXPECT_EQ(glyph_patterns, saved_glyph_patterns);
  // Applying the sheet rebuilt the trie from the saved list: one shape.
  EXPECT_EQ(font_trie.normal_leaves, 1u);
  // The list is shared by the whole test program, so the built-in one is put back for the tests
  // that follow. The checks above are EXPECTs, which do not return early, so a failure there does
  // not skip this line.
  glyph_patterns = builtin_glyph_patterns;
}

TEST_F(VideoPage, ResamplerDialogStoresOnOkOnly) {
  boot();
  // The mode and frames are what config must hold after the run. The runs depend on their order:
  // the first two keep the initial 1 and 8, "ok" stores 2 and 4, and "simple" changes only the
  // mode, so it expects the 4 left by "ok".
  struct Run {
    const char *what;
    std::function<void(Dialog &)> step;
    uint8_t mode, frames;
  } runs[] = {
      {"cancel after moving",
       [](Dialog &r) {
         r.user_slide(IDC_RSM_FRAMES, 3);
         r.user_click(IDCANCEL);
       },
       1, 8},
      {"close box",
       [](Dialog &r) {
         r.user_click(IDC_RSM_FIR_3C);
         r.user_close();
       },
       1, 8},
      {"ok",
       [](Dialog &r) {
         r.user_click(IDC_RSM_FIR_2C);
         r.user_slide(IDC_RSM_FRAMES, 4);
         r.user_click(IDOK);
       },
       2, 4},
      {"simple",
       [](Dialog &r) {
         // Simple mode has no use for the frame count, so its trackbar and group are disabled, and
         // going to FIR enables them again. The second click on simple makes 0 the mode that OK
         // stores.
         r.user_click(IDC_RSM_SIMPLE);
         EXPECT_FALSE(r.control(IDC_RSM_FRAMES).enabled);
         EXPECT_FALSE(r.control(IDC_RSM_FRAMES_GROUP).enabled);
         r.user_click(IDC_RSM_FIR);
         EXPECT_TRUE(r.control(IDC_RSM_FRAMES).enabled);
         r.user_click(IDC_RSM_SIMPLE);
         r.user_click(IDOK);
       },
       0, 4},
  };
  // Each run presses OK on the sheet, so a stored value stays for the next.
  for (const Run &run : runs) {
    SCOPED_TRACE(run.what);
    // Two steps are queued for each run, in the order the dialogs open: this one for the sheet,
    // the next for the resampler dialog that its setup button brings up.
    dialog_steps.steps.push_back([](Dialog &frame) {
      Dialog &v = video(frame);
      choose(v, IDC_VID_FILTER, "Frame resampler");
      v.user_click(IDC_VID_FIR_SETUP);
      frame.user_click(IDOK);
    });
    dialog_steps.steps.push_back([&run](Dialog &r) {
      EXPECT_EQ(r.caption, "Frame Resampler video filter settings");
      // The trackbar starts from the sheet's copy, so the "simple" run opens at 4, the value
      // stored by the run before it.
      EXPECT_EQ(r.position(IDC_RSM_FRAMES), config_edit.rsm_frames);
      run.step(r);
    });
    open_sheet();
    // The sheet was left with OK in every run, so unchanged values after the first two show that
    // the resampler dialog itself dropped the edits.
    EXPECT_EQ(config.rsm_mode, run.mode);
    EXPECT_EQ(config.rsm_frames, run.frames);
  }
}

}  // namespace
