// The dialog model: which calls notify the procedure and how, the modal
// stack with nested dialogs, the scripted runner's end, message boxes and
// the small list dialogs built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/file_dialog.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"

namespace {

// The flags decide what the tests see: Enter presses 14 because of CS_DEFAULT, 18 ignores clicks
// because of CS_DISABLED, and of the list boxes only 19 passes its keys to the procedure.
const DialogResource sample = {42,
                               "Sample",
                               "MS Sans Serif",
                               8,
                               100,
                               100,
                               {
                                   {10, ControlKind::Edit, "", 0, 0, 50, 12},
                                   {11, ControlKind::CheckBox, "&Check", 0, 14, 50, 10},
                                   {12, ControlKind::ComboBox, "", 0, 26, 50, 12},
                                   {13, ControlKind::ListBox, "", 0, 40, 50, 30},
                                   {14, ControlKind::Button, "Go", 0, 72, 30, 14, CS_DEFAULT},
                                   {15, ControlKind::UpDown, "", 40, 72, 10, 14},
                                   {16, ControlKind::ListView, "", 50, 0, 50, 50},
                                   {17, ControlKind::Static, "label", 50, 60, 40, 10},
                                   {18, ControlKind::Button, "Off", 50, 72, 30, 14, CS_DISABLED},
                                   {19, ControlKind::ListBox, "", 50, 80, 40, 20, CS_WANTKEYS},
                               }};

// Shared by the whole file because recorder is a plain function with no state of its own. SetUp
// empties it, and a test that wants only part of a dialog's life clears it again at that point.
std::vector<std::string> log;
// Turns each event into one line of text, so a test can compare kind, order and arguments at once.
// Closing is the procedure's job: the Cancel command ends the dialog only because this function
// calls end.
intptr_t recorder(Dialog& d, const DialogEvent& e) {
  switch (e.message) {
    case DialogMessage::Init: log.push_back("init " + std::to_string(e.param)); break;
    case DialogMessage::Command:
      log.push_back("cmd " + std::to_string(e.id) + " " + std::to_string(e.code));
      if (e.id == IDCANCEL) d.end(IDCANCEL);
      break;
    case DialogMessage::Notify: log.push_back("notify " + std::to_string(e.id) + " " + std::to_string(e.code)); break;
    case DialogMessage::UpDown: log.push_back("updown " + std::to_string(e.id) + " " + std::to_string(e.delta)); break;
    case DialogMessage::Close: log.push_back("close"); break;
    case DialogMessage::Size: log.push_back("size"); break;
    case DialogMessage::Scroll: log.push_back("scroll " + std::to_string(e.id) + " " + std::to_string(e.param)); break;
    case DialogMessage::Key:
      // The return value travels back to the caller of user_key: 'Q' is logged as 81 and answered
      // KEY_TAKEN, while 8 is not a letter and gives KEY_DEFAULT.
      log.push_back("key " + std::to_string(e.id) + " " + std::to_string(e.param));
      // Letters are the dialog's; anything else the list's.
      return e.param >= 'A' && e.param <= 'Z' ? KEY_TAKEN : KEY_DEFAULT;
  }
  return 0;
}

class DialogModel : public ::testing::Test {
 protected:
  // Installs the runner that plays dialog_steps, and resets dialog_script so that an answer queue
  // left active by an earlier test cannot answer message boxes without showing them.
  void SetUp() override {
    log.clear();
    use_dialog_script();
    dialog_script = {};
  }
  // Runs `sample` with one step and answers the log of what the step did.
  std::vector<std::string> run(DialogStep step) {
    // The lists need rows before the step can select any. The log is cleared after filling them,
    // so neither Init nor the setup shows in the result. The final end(0) matters too: a dialog
    // still open when the steps run out is cancelled, which would add "close" and "cmd 2 0". A
    // step that has already ended the dialog keeps its own result.
    dialog_steps.steps.push_back([step](Dialog& d) {
      d.add_item(12, "a"), d.add_item(12, "b");
      d.add_item(13, "x"), d.add_item(13, "y");
      log.clear();
      step(d);
      if (!d.ended) d.end(0);
    });
    run_modal_dialog(sample, recorder, 7);
    return log;
  }
};

using Log = std::vector<std::string>;

TEST_F(DialogModel, CodeChangesNotifyOnlyForEditTexts) {
  // Of the five calls only the edit's text change is reported, with the same code 768 that typing
  // sends. Static text, check marks and selections set by code stay silent, so a procedure gets no
  // command for its own changes to them.
  EXPECT_EQ(run([](Dialog& d) {
              d.set_text(10, "typed by code");
              d.set_text(17, "static");
              d.set_check(11, true);
              d.set_selection(12, 1);
              d.set_selection(13, 0);
            }),
            (Log{"cmd 10 768"}));
}

TEST_F(DialogModel, UserActionsSendWhatTheSystemSends) {
  // Each case is played in a fresh dialog, so no check mark or selection carries over to the next.
  // The log is compared as a whole, which means that an extra notice fails the case as surely as a
  // missing one.
  struct Case {
    const char* what;
    DialogStep step;
    Log expected;
  } cases[] = {
      {"type", [](Dialog& d) { d.user_type(10, "12"); }, {"cmd 10 768"}},
      {"check",
       [](Dialog& d) {
         d.user_click(11);
         EXPECT_TRUE(d.checked(11));
       },
       {"cmd 11 0"}},
      {"combo",
       [](Dialog& d) {
         d.user_select(12, 1);
         EXPECT_EQ(d.selection(12), 1);
       },
       {"cmd 12 1"}},
      {"double click", [](Dialog& d) { d.user_double_click(13, 1); }, {"cmd 13 1", "cmd 13 2"}},
      {"up-down",
       [](Dialog& d) {
         d.user_updown(15, -1);
         d.user_updown(15, 1);
       },
       {"updown 15 -1", "updown 15 1"}},
      {"list view", [](Dialog& d) { d.user_select(16, 0); }, {"notify 16 5"}},
      {"enter", [](Dialog& d) { d.user_enter(); }, {"cmd 14 0"}},
      {"disabled", [](Dialog& d) { d.user_click(18); }, {}},
      {"close box",
       [](Dialog& d) {
         // The close box does not end the dialog itself. It sends Close, then the Cancel command,
         // and recorder answers that command with end(IDCANCEL), which sets the result checked
         // here.
         d.user_close();
         EXPECT_EQ(d.result, IDCANCEL);
       },
       {"close", "cmd 2 0"}},
      {"resize",
       [](Dialog& d) {
         d.user_resize(120, 90);
         EXPECT_EQ(d.w, 120);
       },
       {"size"}},
  };
  for (Case& c : cases) EXPECT_EQ(run(c.step), c.expected) << c.what;
}

const DialogResource picture = {
    44, "Picture", "MS Sans Serif", 8, 100, 100, {{27, ControlKind::Image, "", 0, 0, 60, 60}}};

TEST_F(DialogModel, KeyListsHandTheirKeysToTheDialogAndEditsKeepTheirLimit) {
  std::vector<intptr_t> answers;
  EXPECT_EQ(run([&answers](Dialog& d) {
              // The key also moves the focus to the list. 19 and 13 differ in CS_WANTKEYS: the
              // second 'Q' never reaches recorder, so its answer is KEY_DEFAULT although recorder
              // would take a letter.
              answers.push_back(d.user_key(19, 'Q'));
              answers.push_back(d.user_key(19, 8));
              EXPECT_EQ(d.focus_id, 19);
              // A list that does not want keys sends nothing.
              answers.push_back(d.user_key(13, 'Q'));
              // The limit cuts the typed text instead of refusing it: seven characters become
              // five, and the whole entry still sends a single notice.
              d.set_limit(10, 5);
              d.user_type(10, "1234567");
              EXPECT_EQ(d.text(10), "12345");
            }),
            (Log{"key 19 81", "key 19 8", "cmd 10 768"}));
  EXPECT_EQ(answers, (std::vector<intptr_t>{KEY_TAKEN, KEY_DEFAULT, KEY_DEFAULT}));
}

TEST_F(DialogModel, AnImageHoldsThePixelsItWasGivenAndNotifiesNothing) {
  std::vector<uint32_t> seen;
  int w = 0, h = 0;
  // Init has been logged by the time the step runs, so the log is cleared first and anything in it
  // afterwards would come from set_image. The pixels and sizes are copied out here because they
  // are checked after the dialog has ended.
  dialog_steps.steps.push_back([&](Dialog& d) {
    log.clear();
    d.set_image(27, 2, 1, {0xFF0000FF, 0xFFC0C0C0});
    seen = d.control(27).pixels, w = d.control(27).image_w, h = d.control(27).image_h;
    d.end(0);
  });
  run_modal_dialog(picture, recorder);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0xFF0000FF, 0xFFC0C0C0}));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(DialogModel, NestedDialogsStackAndUnwind) {
  std::vector<size_t> depths;
  intptr_t inner = 0;
  // Steps are handed out in the order dialogs open. This one is still running when it opens the
  // inner dialog, which therefore takes the step queued below; both must be queued before the
  // outer dialog starts. The depths come out as 1 in the outer, 2 in the inner, and 1 again once
  // the inner has returned.
  dialog_steps.steps.push_back([&](Dialog& outer) {
    depths.push_back(modal_stack().size());
    // The inner dialog has its own procedure and its own result: button 14 ends it with 99, which
    // leaves the outer dialog open to end with 5.
    inner = run_modal_dialog(sample, [](Dialog& d, const DialogEvent& e) -> intptr_t {
      if (e.message == DialogMessage::Command && e.id == 14) d.end(99);
      return 0;
    });
    depths.push_back(modal_stack().size());
    outer.end(5);
  });
  dialog_steps.steps.push_back([&](Dialog& d) {
    depths.push_back(modal_stack().size());
    d.user_click(14);
  });
  EXPECT_EQ(run_modal_dialog(sample, recorder, 1), 5);
  EXPECT_EQ(inner, 99);
  EXPECT_EQ(depths, (std::vector<size_t>{1, 2, 1}));
  EXPECT_TRUE(modal_stack().empty());
  EXPECT_EQ(dialog_steps.shown, (std::vector<std::string>{"Sample", "Sample"}));
}

TEST_F(DialogModel, WithoutStepsOrRunnerNothingIsChosen) {
  // Steps run out: the dialog is cancelled the way its close box does.
  EXPECT_EQ(run_modal_dialog(sample, recorder, 3), IDCANCEL);
  EXPECT_EQ(log, (Log{"init 3", "close", "cmd 2 0"}));
  // A procedure that ignores Cancel still ends.
  EXPECT_EQ(run_modal_dialog(sample, nullptr), IDCANCEL);
  // No runner at all: -1, and the procedure saw only its init.
  dialog_runner = nullptr;
  log.clear();
  EXPECT_EQ(run_modal_dialog(sample, recorder, 4), -1);
  EXPECT_EQ(log, (Log{"init 4"}));
  // Puts back the runner taken away above, so that dialog_runner is not left null for whatever
  // runs next in the process.
  use_dialog_script();
}

TEST_F(DialogModel, MessageBoxButtonsAndTheirCloseAnswers) {
  struct Case {
    Buttons buttons;
    std::vector<int> ids;
    int closed;
  } cases[] = {
      {Buttons::Ok, {IDOK}, ANSWER_OK},
      {Buttons::OkCancel, {IDOK, IDCANCEL}, ANSWER_CANCEL},
      {Buttons::YesNo, {IDYES, IDNO}, ANSWER_NO},
      {Buttons::YesNoCancel, {IDYES, IDNO, IDCANCEL}, ANSWER_CANCEL},
  };
  // Each set of buttons is shown once to be closed by its close box, then once per button. The
  // closing answer depends on the set: Cancel where there is such a button, No for Yes/No, and OK
  // when it is the only one.
  for (const Case& c : cases) {
    std::vector<int> ids;
    std::string text;
    dialog_steps.steps.push_back([&](Dialog& d) {
      for (const Control& k : d.controls)
        if (k.res.kind == ControlKind::Button) ids.push_back(k.res.id);
      text = d.caption + ": " + d.text(MSGBOX_TEXT);
      d.user_close();
    });
    EXPECT_EQ(message_box("Disk A: changed. Save ?", "Save disk", c.buttons, BoxIcon::Question), c.closed);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(text, "Save disk: Disk A: changed. Save ?");
    for (int id : c.ids) {
      dialog_steps.steps.push_back([id](Dialog& d) { d.user_click(id); });
      // A click answers with the button's own id, except that Cancel is translated to
      // ANSWER_CANCEL.
      EXPECT_EQ(message_box("q", "c", c.buttons, BoxIcon::Warning), id == IDCANCEL ? ANSWER_CANCEL : id);
    }
  }
  // The answer queue, while active, answers without a dialog.
  dialog_script.active = true;
  // The queue stays active until dialog_script is reset, which SetUp does before the next test.
  // The empty step list checked below shows that each step queued in the loops was used up by a
  // box.
  dialog_script.answers = {ANSWER_NO};
  EXPECT_EQ(message_box("q", "c", Buttons::YesNo, BoxIcon::Question), ANSWER_NO);
  EXPECT_TRUE(dialog_steps.steps.empty());
}

TEST_F(DialogModel, ListDialogsAnswerTheChosenRow) {
  const std::vector<std::string> names = {"game.trd", "readme.txt", "intro.scl"};
  struct Case {
    const char* what;
    DialogStep step;
    int chosen;
  } cases[] = {
      {"OK at once takes the first", [](Dialog& d) { d.user_enter(); }, 0},
      {"double click", [](Dialog& d) { d.user_double_click(1070, 2); }, 2},
      {"select then OK",
       [](Dialog& d) {
         d.user_select(1070, 1);
         d.user_click(IDOK);
       },
       1},
      {"cancel", [](Dialog& d) { d.user_close(); }, -1},
  };
  for (Case& c : cases) {
    std::vector<std::string> items;
    dialog_steps.steps.push_back([&](Dialog& d) {
      EXPECT_EQ(d.caption, "Select file");
      items = d.control(1070).items;
      c.step(d);
    });
    EXPECT_EQ(run_select_archive_file(names), c.chosen) << c.what;
    // The list must keep the order of names, since the caller uses the returned row as an index
    // into its own vector.
    EXPECT_EQ(items, names);
  }
  dialog_steps.steps.push_back([](Dialog& d) { d.user_double_click(100, 1); });
  EXPECT_EQ(run_menu_dialog({"one", "two"}), 1);
  // No step is queued for this second call, so the runner cancels the dialog and the answer is -1.
  EXPECT_EQ(run_menu_dialog({"one", "two"}), -1);
}

}  // namespace

// Two radio groups side by side (the second starts with CS_GROUP) and a
// third after a label, a trackbar, and a button to anchor a menu at.
const DialogResource radios = {43,
                               "Radios",
                               "MS Sans Serif",
                               8,
                               100,
                               100,
                               {
                                   {20, ControlKind::Radio, "&a", 0, 0, 20, 10, CS_GROUP},
                                   {21, ControlKind::Radio, "&b", 20, 0, 20, 10},
                                   {22, ControlKind::Radio, "&c", 40, 0, 20, 10, CS_GROUP},
                                   {23, ControlKind::Radio, "&d", 60, 0, 20, 10},
                                   {24, ControlKind::Static, "label", 0, 12, 20, 10},
                                   {25, ControlKind::Radio, "&e", 0, 24, 20, 10},
                                   {26, ControlKind::Radio, "&f", 20, 24, 20, 10, CS_DISABLED},
                                   {30, ControlKind::Trackbar, "", 0, 40, 80, 12},
                                   {31, ControlKind::Button, "...", 0, 60, 20, 12},
                               }};

TEST_F(DialogModel, RadioClicksCheckOneOfTheirGroupOnly) {
  std::vector<std::string> checked;
  dialog_steps.steps.push_back([&](Dialog& d) {
    // One button is set in each group: 20 and 21, 22 and 23, 25 and 26. The label between 23 and
    // 25 ends the second group even though 25 has no CS_GROUP; without that, the click on 23 would
    // clear 25 as well.
    d.set_check(20, true), d.set_check(22, true), d.set_check(25, true);
    d.user_click(21);           // clears 20, leaves 22 and 25
    d.user_click(23);           // clears 22
    d.user_click(26);           // disabled: nothing
    d.check_radio(20, 21, 20);  // code: 20 on, 21 off
    for (int id : {20, 21, 22, 23, 25, 26}) checked.push_back(std::to_string(id) + (d.checked(id) ? "+" : "-"));
    d.end(0);
  });
  log.clear();
  run_modal_dialog(radios, recorder);
  EXPECT_EQ(checked, (Log{"20+", "21-", "22-", "23+", "25+", "26-"}));
  // Only the two effective clicks are logged. The click on the disabled 26, set_check and
  // check_radio send nothing.
  EXPECT_EQ(log, (Log{"init 0", "cmd 21 0", "cmd 23 0"}));
}

TEST_F(DialogModel, TrackbarsKeepTheirPositionInRange) {
  std::vector<int> positions;
  dialog_steps.steps.push_back([&](Dialog& d) {
    // Positions are clamped to the range at each change: 12 becomes 8, the slide to -3 stops at 2,
    // and the new range 4 to 6 lifts that 2 to 4.
    d.set_range(30, 2, 8);
    d.set_position(30, 12);  // code: clamped, no notice
    positions.push_back(d.position(30));
    d.user_slide(30, 5);
    d.user_slide(30, 5);  // no move, no notice
    d.user_slide(30, -3);
    positions.push_back(d.position(30));
    d.set_range(30, 4, 6);  // the position follows the new range
    positions.push_back(d.position(30));
    d.end(0);
  });
  log.clear();
  run_modal_dialog(radios, recorder);
  EXPECT_EQ(positions, (std::vector<int>{8, 2, 4}));
  // The notice carries the position reached and not the one asked for, so the slide to -3 reports
  // 2. Changes made by code, including the shift caused by set_range, are not reported.
  EXPECT_EQ(log, (Log{"init 0", "scroll 30 5", "scroll 30 2"}));
}

TEST_F(DialogModel, PopUpMenusAnswerTheCommandAndSkipSeparators) {
  // The number is the command returned, and 0 also means that nothing was chosen, so a real entry
  // needs another value. An entry with empty text is a separator.
  const std::vector<MenuEntry> menu = {{"Select image file...", 1}, {"Remove device", 2}, {"", 0}, {"HDD 0: <a,b>", 8}};
  struct Case {
    const char* what;
    DialogStep step;
    int command;
  } cases[] = {
      {"first", [](Dialog& m) { m.user_select(POPUP_MENU, 0); }, 1},
      {"host drive", [](Dialog& m) { m.user_select(POPUP_MENU, 3); }, 8},
      {"separator, then Escape",
       [](Dialog& m) {
         // Selecting an ordinary entry closes the menu at once. A separator leaves it open, so
         // this step has to close it itself.
         m.user_select(POPUP_MENU, 2);
         EXPECT_FALSE(m.ended);
         m.user_close();
       },
       0},
      {"Enter without a choice", [](Dialog& m) { m.user_enter(); }, 0},
  };
  for (Case& c : cases) {
    int answer = -1;
    // The menu is a modal dialog of its own, opened from within the owner's step, and so takes the
    // second step. The answer starts at -1 because 0 is a valid outcome and could not show that
    // the call returned.
    dialog_steps.steps.push_back([&](Dialog& owner) {
      answer = track_popup_menu(owner, 31, menu);
      owner.end(0);
    });
    dialog_steps.steps.push_back([&](Dialog& m) {
      // The owner is at the bottom of the modal stack while the menu is open, and the menu
      // remembers it together with button 31 as the place to appear at.
      EXPECT_EQ(m.anchor, modal_stack().front());
      EXPECT_EQ(m.anchor_id, 31);
      EXPECT_EQ(m.control(POPUP_MENU).items,
                (std::vector<std::string>{"Select image file...", "Remove device", "", "HDD 0: <a,b>"}));
      c.step(m);
    });
    run_modal_dialog(radios, nullptr);
    EXPECT_EQ(answer, c.command) << c.what;
  }
}

// An editable, sorted combo box: entries in order of their text whatever
// the order they came in (data and selection move with them); a choice puts
// the entry's text in the box, typing any text is the value, and a typed
// entry's text selects it.
const DialogResource combos = {44,
                               "Combos",
                               "MS Sans Serif",
                               8,
                               100,
                               60,
                               {
                                   {40, ControlKind::ComboBox, "", 0, 0, 80, 12, CS_EDITABLE | CS_SORT},
                                   {41, ControlKind::Trackbar, "", 0, 20, 80, 12},
                               }};

TEST_F(DialogModel, EditableSortedCombosTakeTypedTextAsTheirValue) {
  std::vector<std::string> texts;
  dialog_steps.steps.push_back([&](Dialog& d) {
    // The first entry is selected while it stands alone in row 0. Adding "1750000" later puts that
    // text in front, so the selection becomes row 1 and still means "1774400". The data follows in
    // the same way: row 0 holds 3, and "A" in row 3 holds 5.
    d.add_item(40, "1774400", 1);
    d.set_selection(40, 0);
    d.add_item(40, "3500000", 2);
    d.add_item(40, "1750000", 3);  // goes first; the selection moves with its entry
    d.add_item(40, "b", 4);
    d.add_item(40, "A", 5);
    EXPECT_EQ(d.control(40).items, (std::vector<std::string>{"1750000", "1774400", "3500000", "A", "b"}));
    EXPECT_EQ(d.item_data(40, 0), 3);
    EXPECT_EQ(d.item_data(40, 3), 5);
    EXPECT_EQ(d.selection(40), 1);
    texts.push_back(d.text(40));
    d.user_select(40, 2);
    texts.push_back(d.text(40));
    // No entry has this text, so the selection becomes -1 while the text stays as the value.
    // Typing "A" next matches row 3 and selects it.
    d.user_type(40, "2000000");
    texts.push_back(d.text(40));
    EXPECT_EQ(d.selection(40), -1);
    d.user_type(40, "A");
    EXPECT_EQ(d.selection(40), 3);
    d.end(0);
  });
  log.clear();
  run_modal_dialog(combos, recorder);
  EXPECT_EQ(texts, (Log{"1774400", "3500000", "2000000"}));
  // Choosing an entry sends code 1 and typing sends code 5. The box text changed by a choice adds
  // no typing notice, and set_selection from code adds none at all.
  EXPECT_EQ(log, (Log{"init 0", "cmd 40 1", "cmd 40 5", "cmd 40 5"}));
}

// A greyed control still takes the user's input; a disabled one does not.
TEST_F(DialogModel, GreyedControlsStillWork) {
  std::vector<int> positions;
  dialog_steps.steps.push_back([&](Dialog& d) {
    d.set_range(41, 0, 10);
    d.set_greyed(41, true);
    d.user_slide(41, 4);
    positions.push_back(d.position(41));
    // Disabling, unlike greying, blocks the user: the slide to 6 is ignored and the position stays
    // at 4.
    d.enable(41, false);
    d.user_slide(41, 6);
    positions.push_back(d.position(41));
    d.end(0);
  });
  run_modal_dialog(combos, recorder);
  EXPECT_EQ(positions, (std::vector<int>{4, 4}));
}

namespace {

// Both pages use id 10 on purpose, for different kinds of control, so a sheet that mixed up its
// pages' controls would be noticed.
const DialogResource page_a = {0, "", "MS Sans Serif", 8, 120, 50, {{10, ControlKind::Edit, "", 4, 4, 60, 12}}};
const DialogResource page_b = {0, "", "MS Sans Serif", 8, 140, 40, {{10, ControlKind::CheckBox, "&On", 4, 4, 60, 12}}};

// Runs property sheets whose pages write what they are told into events, under the page's name.
// The order of those entries is the main thing the tests check.
class PropertySheet : public ::testing::Test {
 protected:
  std::vector<std::string> events;
  bool refuse_leaving_b = false;
  // The procedures hold a pointer to the fixture and read refuse_leaving_b when called, so the
  // flag may be set before or after pages() but the fixture must outlive the sheet.
  std::vector<SheetPage> pages() {
    auto proc = [this](const char* name) {
      return [this, name](Dialog&, const DialogEvent& e) -> intptr_t {
        // The notice code is used directly as an index, so the four PSN codes must run from 1 to 4
        // in this order. The range check below keeps other codes out of the table.
        static const char* const notices[] = {"", "setactive", "killactive", "apply", "reset"};
        if (e.message == DialogMessage::Init) events.push_back(std::string(name) + " init");
        if (e.message == DialogMessage::Notify && e.code >= PSN_SETACTIVE && e.code <= PSN_RESET) {
          events.push_back(std::string(name) + " " + notices[e.code]);
          // A nonzero answer to PSN_KILLACTIVE keeps the page active. The event is recorded first,
          // so refused attempts show up in the list too.
          if (e.code == PSN_KILLACTIVE && refuse_leaving_b && name[0] == 'B') return 1;
        }
        return 0;
      };
    };
    return {{"A", &page_a, proc("A")}, {"B", &page_b, proc("B")}};
  }
  void SetUp() override { use_dialog_script(); }
};

TEST_F(PropertySheet, PagesAreCreatedWhenShownAndAllApplyOnOk) {
  // The sheet opens on B, and A gets its Init only when its tab is first selected. embedded is
  // whichever page is active, so it must be read anew after a tab change. OK first asks the active
  // page to let go, then applies the pages in tab order, including B, which is no longer shown.
  dialog_steps.steps.push_back([](Dialog& frame) {
    EXPECT_EQ(frame.control(SHEET_TABS).items, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(sheet_active_page(frame), 1);
    frame.embedded->user_click(10);  // B's check box
    EXPECT_TRUE(frame.embedded->checked(10));
    frame.user_select(SHEET_TABS, 0);
    frame.embedded->user_type(10, "typed on A");  // the same id on another page
    EXPECT_EQ(sheet_active_page(frame), 0);
    frame.user_enter();
  });
  EXPECT_EQ(run_property_sheet("Emulation Settings", pages(), 1), IDOK);
  EXPECT_EQ(events, (std::vector<std::string>{"B init", "B setactive", "B killactive", "A init", "A setactive",
                                              "A killactive", "A apply", "B apply"}));
}

// Titles too long for one row of tabs take two: the pages and the buttons
// move down by a row.
TEST_F(PropertySheet, ManyTabsTakeMoreRows) {
  std::vector<int> layout;
  auto note_layout = [&layout](Dialog& frame) {
    // Records tab height, page top, frame height and button top. Page A, 50 units high, is the
    // tallest page in both sheets, so the differences come from the tabs alone: 16 to 28, 100 to
    // 112 and 82 to 94 are one row of 12 each.
    layout = {frame.control(SHEET_TABS).h, frame.embed_y, frame.h, frame.control(IDOK).res.y};
    frame.user_close();
  };
  dialog_steps.steps.push_back(note_layout);
  run_property_sheet("Two", pages());
  EXPECT_EQ(layout, (std::vector<int>{SHEET_TAB_ROW_H, 16, 100, 82}));
  std::vector<SheetPage> many;
  for (const char* title : {"MEMORY", "VIDEO", "ULA", "HDD", "EFF7"}) many.push_back({title, &page_a, nullptr});
  dialog_steps.steps.push_back(note_layout);
  run_property_sheet("Many", many);
  EXPECT_EQ(layout, (std::vector<int>{2 * SHEET_TAB_ROW_H, 28, 112, 94}));
}

TEST_F(PropertySheet, APageMayRefuseToBeLeftAndCancelResetsThePages) {
  refuse_leaving_b = true;
  dialog_steps.steps.push_back([](Dialog& frame) {
    // B refuses, so the tab selection is put back to 1 and A is not even created. OK asks B the
    // same question and stops there, before any apply.
    frame.user_select(SHEET_TABS, 0);
    EXPECT_EQ(sheet_active_page(frame), 1);
    EXPECT_EQ(frame.selection(SHEET_TABS), 1);
    frame.user_click(IDOK);  // refused as well
    EXPECT_FALSE(frame.ended);
    frame.user_close();
  });
  EXPECT_EQ(run_property_sheet("Emulation Settings", pages(), 1), IDCANCEL);
  // Closing asks no permission: there is no third killactive, only a reset. A gets no reset
  // because it was never created.
  EXPECT_EQ(events, (std::vector<std::string>{"B init", "B setactive", "B killactive", "B killactive", "B reset"}));
}

TEST_F(PropertySheet, ARefusedApplyKeepsTheSheetOpenOnTheRefusingPage) {
  int refusals = 1;
  // Stands in for page A and records only activation and apply, so A's killactive during the
  // second OK is missing from the expected list.
  auto refusing_a = [&](Dialog&, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Notify && e.code == PSN_SETACTIVE) events.push_back("A setactive");
    if (e.message == DialogMessage::Notify && e.code == PSN_APPLY) {
      events.push_back("A apply");
      // refusals starts at 1: the first apply finds 1 and refuses, the second finds 0 and lets the
      // sheet close.
      if (refusals-- > 0) return PSNRET_INVALID;
    }
    return 0;
  };
  std::vector<SheetPage> sheet = pages();
  sheet[0].proc = refusing_a;
  dialog_steps.steps.push_back([this](Dialog& frame) {
    // Visiting A and returning to B creates both pages and leaves B active, so the refusal comes
    // from a page that is not on show. The events of these visits are then discarded.
    frame.user_select(SHEET_TABS, 0);
    frame.user_select(SHEET_TABS, 1);
    events.clear();
    frame.user_click(IDOK);
    EXPECT_FALSE(frame.ended);
    EXPECT_EQ(sheet_active_page(frame), 0);  // the refusing page is shown
    frame.user_click(IDOK);
  });
  EXPECT_EQ(run_property_sheet("Emulation Settings", sheet, 1), IDOK);
  // The refusal stops the first round before B is applied, and A is activated instead. The second
  // OK starts over from A, so A is asked to apply twice and B once.
  EXPECT_EQ(events, (std::vector<std::string>{"B killactive", "A apply", "A setactive", "A apply", "B apply"}));
}

}  // namespace
