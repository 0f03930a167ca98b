// "Jump to Label": the filter over the mapped pages as a function, then the
// dialog opened from the monitor's key: typed keys narrow the list, a key
// that matches nothing beeps and leaves it, Backspace widens it again, OK
// moves the disassembly cursor and pushes the history.
#include "monitor_fixture.h"

#include "debugger/label_dialog.h"
#include "debugger/labels.h"
#include "host/sound_out.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"

namespace monitor_test {
namespace {

using Rows = std::vector<std::string>;

// Page 0 is mapped in two windows, so each of its labels gives two rows: offset 3FFF is BFFF
// through the window at 8000 and FFFF through the one at C000. The label in page 2 has no window
// and gives none, whatever the filter. Upper-case filters match names of either case at any
// position.
TEST(LabelRows, TheFilterOverTheMappedPages) {
  LabelTable t;
  static uint8_t pages[3][0x4000];
  // An entry keeps the offset of its name and not a pointer, because the vector of names may move
  // as it grows. The closing zero is stored too and ends the name.
  auto add = [&t](const uint8_t *p, const char *name) {
    const uint32_t at = uint32_t(t.names.size());
    t.names.insert(t.names.end(), name, name + std::strlen(name) + 1);
    t.entries.push_back({p, at});
  };
  add(&pages[0][0x0000], "start");
  add(&pages[0][0x3FFF], "PrintChar");
  add(&pages[1][0x0123], "print_at");
  add(&pages[2][0x0010], "unmapped");
  const uint8_t *const windows[4] = {nullptr, pages[1], pages[0], pages[0]};
  struct Case {
    const char *filter;
    Rows rows;
  } cases[] = {
      {"", {"4123 print_at", "8000 start", "BFFF PrintChar", "C000 start", "FFFF PrintChar"}},
      {"PRINT", {"4123 print_at", "BFFF PrintChar", "FFFF PrintChar"}},
      {"T_A", {"4123 print_at"}},
      {"ARTX", {}},
      {"UNMAPPED", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(label_rows(t, windows, c.filter), c.rows) << c.filter;
}

class LabelDialog : public MonitorMachine {
 protected:
  LabelTable saved;
  void SetUp() override {
    MonitorMachine::SetUp();
    if (IsSkipped()) return;
    // The table is global, so it is kept here and put back in TearDown(). After a skipped SetUp()
    // the copy is empty, and restoring it would wipe the real labels.
    saved = labels;
    labels.entries.clear();
    labels.names.clear();
    // Page 5 at 4000, page 2 at 8000 on the 128K machine.
    add_label(ram + 5 * 0x4000 + 0x0100, "SCREEN_ROUTINE");
    add_label(ram + 2 * 0x4000 + 0x0200, "MAIN");
    add_label(ram + 2 * 0x4000 + 0x0300, "MAIN_LOOP");
    // Page 7 is in none of the windows, so this label must not appear in the list.
    add_label(ram + 7 * 0x4000, "SHADOW");
    sort_labels();
    use_dialog_script();
    // A cursor of -1 marks an unused history slot, which lets the test see what a jump pushed and
    // that Cancel pushed nothing.
    for (CodePosition &p : code_history) p = {-1, -1};
  }
  void TearDown() override {
    // The steps capture locals of the test by reference, so none may be left once it has ended.
    dialog_steps = {};
    dialog_runner = auto_dialog_runner;
    if (!IsSkipped()) labels = saved;
    MonitorMachine::TearDown();
  }
  // Returns a copy of the rows as they are now; call it again after each key.
  static Rows items(Dialog &d) { return d.control(IDC_LABEL_LIST).items; }
};

TEST_F(LabelDialog, KeysNarrowTheListAndOkJumps) {
  open_monitor();
  uint32_t beeps = 0;
  // Dialog steps are taken in the order they are pushed, one for each opening: this one ends with
  // OK, the next with Cancel and the last with a double click.
  dialog_steps.steps.push_back([&](Dialog &d) {
    EXPECT_EQ(d.caption, "Jump to Label");
    EXPECT_EQ(items(d), (Rows{"4100 SCREEN_ROUTINE", "8200 MAIN", "8300 MAIN_LOOP"}));
    EXPECT_EQ(d.selection(IDC_LABEL_LIST), 0);
    EXPECT_EQ(d.focus_id, IDC_LABEL_LIST);
    // The counter is global and may already be above 0, so beeps are counted from this value.
    beeps = beeps_played;
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 8), KEY_TAKEN) << "Backspace on an empty filter";
    EXPECT_EQ(beeps_played, beeps + 1);
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 'M'), KEY_TAKEN);
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 'A'), KEY_TAKEN);
    EXPECT_EQ(d.text(IDC_LABEL_FILTER), "MA");
    EXPECT_EQ(items(d), (Rows{"8200 MAIN", "8300 MAIN_LOOP"}));
    d.user_select(IDC_LABEL_LIST, 1);
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 'X'), KEY_TAKEN);
    EXPECT_EQ(beeps_played, beeps + 2) << "nothing matches MAX";
    EXPECT_EQ(d.text(IDC_LABEL_FILTER), "MA");
    EXPECT_EQ(items(d), (Rows{"8200 MAIN", "8300 MAIN_LOOP"}));
    EXPECT_EQ(d.selection(IDC_LABEL_LIST), 1) << "the list is left as it was";
    d.user_key(IDC_LABEL_LIST, 'I');
    d.user_key(IDC_LABEL_LIST, 'N');
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 95), KEY_TAKEN);
    EXPECT_EQ(items(d), (Rows{"8300 MAIN_LOOP"}));
    EXPECT_EQ(d.text(IDC_LABEL_FILTER), "MAIN_");
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 8), KEY_TAKEN);
    EXPECT_EQ(d.user_key(IDC_LABEL_LIST, 40), KEY_DEFAULT) << "Down keeps its meaning";
    EXPECT_EQ(items(d).size(), 2u);
    // Backspace has cut MAIN_ to MAIN and brought back two rows. Row 1 is 8300 MAIN_LOOP, the
    // address the cursor must have after OK.
    d.user_select(IDC_LABEL_LIST, 1);
    d.user_click(IDOK);
  });
  // Gives the cursor and the top line different values, so the history entry shows whether both
  // were saved, and leaves another panel active so that the jump has to switch.
  keys.add(check([] {
    cpu.dbg_cursor = 0x0150;
    cpu.dbg_top = 0x0140;
    debug_panel = PANEL_REGISTERS;
  }));
  keys.add(press({"Left Alt", "L"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.dbg_cursor, 0x8300);
    EXPECT_EQ(cpu.dbg_top, 0x8300);
    EXPECT_EQ(debug_panel, PANEL_DISASM);
    EXPECT_EQ(code_history[0].cursor, 0x0150);
    EXPECT_EQ(code_history[0].top, 0x0140);
    EXPECT_EQ(dialog_steps.shown, (std::vector<std::string>{"Jump to Label"}));
  }));
  // Cancel changes nothing; a double click jumps like OK.
  dialog_steps.steps.push_back([](Dialog &d) {
    EXPECT_EQ(d.text(IDC_LABEL_FILTER), "") << "each opening starts with no filter";
    d.user_click(IDCANCEL);
  });
  keys.add(press({"Left Alt", "L"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.dbg_cursor, 0x8300);
    EXPECT_EQ(code_history[1].cursor, -1);
  }));
  // The filter is empty again, so row 0 is the lowest address, 4100 SCREEN_ROUTINE.
  dialog_steps.steps.push_back([](Dialog &d) { d.user_double_click(IDC_LABEL_LIST, 0); });
  keys.add(press({"Left Alt", "L"}));
  keys.add(check([] { EXPECT_EQ(cpu.dbg_cursor, 0x4100); }));
  close_and_run();
}

}  // namespace
}  // namespace monitor_test
