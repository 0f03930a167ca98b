// The Breakpoints Manager and On-screen watches dialogs through the scripted
// dialog runner, as a user clicks and types them; the Manager's enabling as
// a table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debugger/breakpoint_dialogs.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "host/dialogs.h"
#include "machine/main_cpu.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"

namespace {

// A test queues steps and then opens a dialog, which takes the first step. A message box raised
// within that step takes the next one, so its expectation is queued after the step that causes it,
// though it runs in the middle of it. The dialogs act on global CPU and watch state, which is why
// both SetUp and TearDown clear it.
class MonitorDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    use_dialog_script();
    debug_cpu = 0;
    reset_cpu();
    std::memset(watch_enabled, 0, sizeof watch_enabled);
    std::memset(watch_exprs, 0, sizeof watch_exprs);
    trace_ram_banks = trace_rom_banks = 0;
  }
  void TearDown() override {
    dialog_steps = {};
    // The runner is a global hook too; it is put back so that tests outside this fixture do not
    // run into an empty script.
    dialog_runner = auto_dialog_runner;
    reset_cpu();
    std::memset(watch_enabled, 0, sizeof watch_enabled);
    std::memset(watch_exprs, 0, sizeof watch_exprs);
    trace_ram_banks = trace_rom_banks = 0;
  }
  static void reset_cpu() {
    std::memset(cpu.access_map, 0, 0x10000);
    std::memset(cpu.cond_bp, 0, sizeof cpu.cond_bp);
    cpu.cond_bp_count = 0;
    cpu.debug_path = 0;
    cpu.pc.w = 0x8000;
    // This makes A 10 and F FD, so the watch A+1 has the known value 11, and PC is 8000 for the
    // watch on it.
    cpu.af.w = 0x10FD;
  }
  // Compiles straight into the next free slot, past the dialog. The text is copied because the
  // compiler is handed a writable buffer. A failed ASSERT returns from here before the count goes
  // up, so a half-made condition is not counted. It leaves debug_path alone, unlike adding through
  // the Manager.
  static void add_condition(const char *text) {
    std::vector<char> b(text, text + std::strlen(text) + 1);
    ASSERT_TRUE(compile_expression(b.data(), cpu.cond_bp[cpu.cond_bp_count], COND_BP_WORDS));
    ++cpu.cond_bp_count;
  }
  static void step(std::function<void(Dialog &)> f) { dialog_steps.steps.push_back(std::move(f)); }
  // A message box: its text (the icon must be the error's), then OK.
  static void expect_error_box(const std::string &text) {
    // The text is captured by value, since the step runs only when the box opens, long after this
    // call has returned.
    step([text](Dialog &b) {
      EXPECT_EQ(b.text(MSGBOX_TEXT), text);
      EXPECT_EQ(b.caption, "");
      EXPECT_EQ(b.text(MSGBOX_TEXT - 1), "(x)") << "the error icon";
      b.user_click(IDOK);
    });
  }
  static std::vector<std::string> items(Dialog &d, int id) { return d.control(id).items; }
  static bool enabled(Dialog &d, int id) { return d.control(id).enabled; }
  // The default button is the one Enter presses, so the tests use this to see which Add button
  // user_enter() would reach.
  static bool is_default(Dialog &d, int id) { return (d.control(id).res.style & CS_DEFAULT) != 0; }
};

using Lines = std::vector<std::string>;

TEST_F(MonitorDialogs, ManagerListsAndWhatIsSelectedOnOpening) {
  add_condition("PC==8000");
  add_condition("A==0FD");
  // Neighbouring addresses with the same kind of breakpoint make one line in a list, so these four
  // show as 0000-0003.
  for (unsigned a = 0; a <= 3; ++a) cpu.access_map[a] |= AM_BPX;
  cpu.access_map[0x8000] |= AM_BPX;
  for (unsigned a = 0x4000; a <= 0x7FFF; ++a) cpu.access_map[a] |= AM_BPR | AM_BPW;
  cpu.access_map[0xC000] |= AM_BPR;
  // Address 0000 is in both maps of breakpoints, execution and write, and has to appear in both
  // lists.
  cpu.access_map[0x0000] |= AM_BPW;
  cpu.access_map[0x0001] |= AM_EXEC;  // not a breakpoint
  step([](Dialog &d) {
    EXPECT_EQ(d.caption, "Breakpoints Manager");
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"(PC==8000)", "(A==0FD)"}));
    EXPECT_EQ(items(d, IDC_BPX_LIST), (Lines{"0000-0003", "8000"}));
    EXPECT_EQ(items(d, IDC_MEM_LIST), (Lines{"0000 W", "4000-7FFF RW", "C000 R"}));
    EXPECT_EQ(d.selection(IDC_COND_LIST), 0);
    EXPECT_EQ(d.selection(IDC_BPX_LIST), 0) << "the run holding 0000";
    EXPECT_EQ(d.selection(IDC_MEM_LIST), 0);
    EXPECT_EQ(d.focus_id, IDC_COND_EDIT);
    EXPECT_FALSE(enabled(d, IDC_COND_ADD)) << "no text";
    EXPECT_TRUE(enabled(d, IDC_COND_DEL));
    // The execution and memory lists have a line selected, yet their Delete buttons are off: only
    // the group with the focus has its buttons enabled.
    for (int id : {IDC_BPX_ADD, IDC_BPX_DEL, IDC_MEM_ADD, IDC_MEM_DEL}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_FALSE(d.control(IDC_COND_EDIT).read_only);
    EXPECT_TRUE(d.control(IDC_BPX_EDIT).read_only);
    EXPECT_TRUE(d.control(IDC_MEM_EDIT).read_only);
    d.user_close();
  });
  open_breakpoint_manager();
  EXPECT_EQ(dialog_steps.shown, (Lines{"Breakpoints Manager"}));

  // Without a run at 0000 the range lists open with nothing selected.
  reset_cpu();
  // The single breakpoint is away from 0000, so no run holds the address that would be selected on
  // opening.
  cpu.access_map[0x8000] |= AM_BPX;
  step([](Dialog &d) {
    EXPECT_EQ(d.selection(IDC_BPX_LIST), -1);
    EXPECT_EQ(d.selection(IDC_COND_LIST), -1);
    d.user_focus(IDC_BPX_LIST);
    EXPECT_EQ(d.selection(IDC_BPX_LIST), 0) << "the focused group's list gets its first line";
    EXPECT_TRUE(enabled(d, IDC_BPX_DEL));
    EXPECT_FALSE(d.control(IDC_BPX_EDIT).read_only);
    EXPECT_TRUE(d.control(IDC_COND_EDIT).read_only);
    d.user_close();
  });
  open_breakpoint_manager();
}

TEST_F(MonitorDialogs, ConditionsAddDeleteAndTheErrorBox) {
  step([](Dialog &d) {
    // The list shows the compiled condition printed back, not the typed text, hence the capitals
    // and the brackets.
    d.user_type(IDC_COND_EDIT, "pc==8000");
    EXPECT_TRUE(enabled(d, IDC_COND_ADD));
    EXPECT_TRUE(is_default(d, IDC_COND_ADD));
    d.user_enter();
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"(PC==8000)"}));
    EXPECT_EQ(d.selection(IDC_COND_LIST), 0);
    EXPECT_EQ(d.text(IDC_COND_EDIT), "");
    EXPECT_EQ(cpu.cond_bp_count, 1u);
    // This flag follows the breakpoints: it goes on with the first one and off again below, when
    // the last one is deleted.
    EXPECT_TRUE(cpu.debug_path);
    // A hex number that begins with a letter needs a leading 0, as in 0FD; BC00 without it does
    // not compile.
    d.user_type(IDC_COND_EDIT, "BC00==1");
    d.user_click(IDC_COND_ADD);  // the box comes up here
    EXPECT_EQ(cpu.cond_bp_count, 1u);
    EXPECT_EQ(d.text(IDC_COND_EDIT), "BC00==1") << "the text stays for mending";
    d.user_type(IDC_COND_EDIT, "A==0FD");
    d.user_click(IDC_COND_ADD);
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"(PC==8000)", "(A==0FD)"}));
    EXPECT_EQ(d.selection(IDC_COND_LIST), 1) << "the new line";
    d.user_click(IDC_COND_DEL);
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"(PC==8000)"}));
    EXPECT_EQ(d.selection(IDC_COND_LIST), 0) << "the last line went: the one before it";
    d.user_click(IDC_COND_DEL);
    EXPECT_TRUE(items(d, IDC_COND_LIST).empty());
    EXPECT_FALSE(enabled(d, IDC_COND_DEL));
    EXPECT_EQ(cpu.cond_bp_count, 0u);
    EXPECT_FALSE(cpu.debug_path);
    d.user_close();
  });
  expect_error_box("Error in expression\nPlease do RTFM");
  open_breakpoint_manager();
  EXPECT_EQ(dialog_steps.shown, (Lines{"Breakpoints Manager", ""}));
}

// Each condition is a constant that evaluates to its own number, so the values left in the slots
// show which condition moved where.
TEST_F(MonitorDialogs, DeletingAConditionMovesTheLaterOnesDown) {
  add_condition("1");
  add_condition("2");
  add_condition("3");
  step([](Dialog &d) {
    d.user_select(IDC_COND_LIST, 0);
    d.user_click(IDC_COND_DEL);
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"2", "3"}));
    EXPECT_EQ(d.selection(IDC_COND_LIST), 0) << "the same place";
    d.user_close();
  });
  open_breakpoint_manager();
  ASSERT_EQ(cpu.cond_bp_count, 2u);
  expr_error = false;
  EXPECT_EQ(eval_break_condition(cpu, cpu.cond_bp[0]), 2u);
  EXPECT_EQ(eval_break_condition(cpu, cpu.cond_bp[1]), 3u);
  // The slot vacated at the end must be emptied as well, not only dropped from the count.
  EXPECT_EQ(cpu.cond_bp[2][0], 0u);
}

// The table has room for sixteen. With it full the Add button is disabled and is no longer the
// default, so both the click and Enter have to leave the list alone even though there is text.
TEST_F(MonitorDialogs, NoSeventeenthCondition) {
  for (int i = 0; i < 16; ++i) add_condition("PC==1");
  step([](Dialog &d) {
    d.user_type(IDC_COND_EDIT, "PC==2");
    EXPECT_FALSE(enabled(d, IDC_COND_ADD));
    d.user_click(IDC_COND_ADD);
    d.user_enter();
    EXPECT_EQ(items(d, IDC_COND_LIST).size(), 16u);
    d.user_close();
  });
  open_breakpoint_manager();
  EXPECT_EQ(cpu.cond_bp_count, 16u);
}

TEST_F(MonitorDialogs, ExecutionRangesAddDeleteAndTheirBox) {
  step([](Dialog &d) {
    d.user_type(IDC_BPX_EDIT, "8000-8003");
    EXPECT_EQ(d.text(IDC_BPX_EDIT), "") << "read-only until the focus goes there";
    d.user_focus(IDC_BPX_EDIT);
    d.user_type(IDC_BPX_EDIT, "8000-8003");
    EXPECT_TRUE(enabled(d, IDC_BPX_ADD));
    EXPECT_TRUE(is_default(d, IDC_BPX_ADD));
    EXPECT_FALSE(is_default(d, IDC_COND_ADD));
    d.user_enter();
    // Blanks around the address and missing leading zeros are accepted; the list shows it as 0100.
    d.user_type(IDC_BPX_EDIT, " 100 ");
    d.user_click(IDC_BPX_ADD);
    // The lines are in address order, not in the order of entry, so the range added second comes
    // first and is the one selected.
    EXPECT_EQ(items(d, IDC_BPX_LIST), (Lines{"0100", "8000-8003"}));
    EXPECT_EQ(d.selection(IDC_BPX_LIST), 0) << "the run of the new start";
    // A range whose start is above its end is refused, and that click on Add raises the error box
    // queued below.
    d.user_type(IDC_BPX_EDIT, "8003-8000");
    d.user_click(IDC_BPX_ADD);
    d.user_select(IDC_BPX_LIST, 1);
    d.user_click(IDC_BPX_DEL);
    EXPECT_EQ(items(d, IDC_BPX_LIST), (Lines{"0100"}));
    EXPECT_EQ(d.selection(IDC_BPX_LIST), 0) << "the last line went: the first at the re-enable";
    d.user_close();
  });
  expect_error_box("Invalid breakpoint address / range");
  open_breakpoint_manager();
  // The whole byte is compared, so the add must have set the execution bit and no other.
  EXPECT_EQ(cpu.access_map[0x0100], AM_BPX);
  for (unsigned a = 0x8000; a <= 0x8003; ++a) EXPECT_EQ(cpu.access_map[a], 0) << a;
  EXPECT_TRUE(cpu.debug_path);
}

TEST_F(MonitorDialogs, MemoryRangesNeedReadOrWrite) {
  // Inside the range to be added and deleted, one address has other bits set. It must not split
  // the memory list's run, which looks at read and write only, and its bits must outlast the
  // delete.
  cpu.access_map[0x5000] = AM_BPX | AM_EXEC;
  step([](Dialog &d) {
    d.user_focus(IDC_MEM_EDIT);
    d.user_type(IDC_MEM_EDIT, "4000-7FFF");
    EXPECT_FALSE(enabled(d, IDC_MEM_ADD)) << "neither R nor W";
    d.user_click(IDC_MEM_R);
    EXPECT_EQ(d.focus_id, IDC_MEM_R);
    d.user_click(IDC_MEM_W);
    EXPECT_TRUE(enabled(d, IDC_MEM_ADD));
    EXPECT_TRUE(is_default(d, IDC_MEM_ADD));
    d.user_enter();
    EXPECT_FALSE(d.checked(IDC_MEM_R));
    EXPECT_FALSE(d.checked(IDC_MEM_W));
    EXPECT_EQ(items(d, IDC_MEM_LIST), (Lines{"4000-7FFF RW"}));
    d.user_type(IDC_MEM_EDIT, "6000");
    d.user_click(IDC_MEM_W);
    // Adding sets bits and takes none away. If it replaced them, 6000 would be left with W alone
    // and the run would break into 4000-5FFF, 6000 and 6001-7FFF.
    d.user_click(IDC_MEM_ADD);  // W again: nothing changes at 6000
    d.user_type(IDC_MEM_EDIT, "C000");
    d.user_click(IDC_MEM_R);
    d.user_click(IDC_MEM_ADD);
    EXPECT_EQ(items(d, IDC_MEM_LIST), (Lines{"4000-7FFF RW", "C000 R"}));
    EXPECT_EQ(d.selection(IDC_MEM_LIST), 1);
    d.user_type(IDC_MEM_EDIT, "x");
    // The text alone does not enable Add in this group; without R or W checked the click would do
    // nothing and the error box would not come up.
    d.user_click(IDC_MEM_W);
    d.user_click(IDC_MEM_ADD);
    d.user_select(IDC_MEM_LIST, 0);
    // Deleting takes read and write off the whole selected run, 4000-7FFF, not just off the
    // address where it starts.
    d.user_click(IDC_MEM_DEL);
    EXPECT_EQ(items(d, IDC_MEM_LIST), (Lines{"C000 R"}));
    d.user_close();
  });
  expect_error_box("Invalid watch address / range");
  open_breakpoint_manager();
  EXPECT_EQ(cpu.access_map[0x4000], 0);
  EXPECT_EQ(cpu.access_map[0x5000], AM_BPX | AM_EXEC) << "the other bits stay";
  EXPECT_EQ(cpu.access_map[0xC000], AM_BPR);
}

TEST_F(MonitorDialogs, ADoubleClickPutsTheLineBackIntoTheEditBox) {
  add_condition("PC==8000");
  cpu.access_map[0x8000] |= AM_BPX;
  for (unsigned a = 0x4000; a <= 0x4001; ++a) cpu.access_map[a] |= AM_BPW;
  cpu.access_map[0x6000] |= AM_BPR | AM_BPW;
  step([](Dialog &d) {
    // A double click is a delete that keeps the text: the breakpoints are gone from the map until
    // the line is added again.
    d.user_double_click(IDC_MEM_LIST, 0);
    EXPECT_EQ(d.text(IDC_MEM_EDIT), "4000-4001");
    EXPECT_FALSE(d.checked(IDC_MEM_R));
    EXPECT_TRUE(d.checked(IDC_MEM_W));
    EXPECT_EQ(items(d, IDC_MEM_LIST), (Lines{"6000 RW"}));
    EXPECT_TRUE(enabled(d, IDC_MEM_ADD)) << "ready to be added again";
    // The second double click replaces the text and both check boxes, so 4000-4001 is now neither
    // in the list nor in the edit box.
    d.user_double_click(IDC_MEM_LIST, 0);
    EXPECT_EQ(d.text(IDC_MEM_EDIT), "6000");
    EXPECT_TRUE(d.checked(IDC_MEM_R));
    EXPECT_TRUE(d.checked(IDC_MEM_W));
    d.user_double_click(IDC_BPX_LIST, 0);
    EXPECT_EQ(d.text(IDC_BPX_EDIT), "8000");
    EXPECT_TRUE(items(d, IDC_BPX_LIST).empty());
    d.user_double_click(IDC_COND_LIST, 0);
    EXPECT_EQ(d.text(IDC_COND_EDIT), "(PC==8000)");
    EXPECT_TRUE(items(d, IDC_COND_LIST).empty());
    // The printed form with its brackets is valid input, so a condition can be taken out and put
    // back unchanged.
    d.user_enter();  // and back in it goes
    EXPECT_EQ(items(d, IDC_COND_LIST), (Lines{"(PC==8000)"}));
    d.user_close();
  });
  open_breakpoint_manager();
  EXPECT_EQ(cpu.access_map[0x8000], 0);
  EXPECT_EQ(cpu.access_map[0x6000], 0);
  EXPECT_EQ(cpu.cond_bp_count, 1u);
}

// The enabling is worked out from a plain state with no dialog open, so this test needs no
// fixture. The arrays are ordered conditions, execution, memory.
TEST(BreakpointManager, EnablingTable) {
  const struct {
    const char *name;
    // In order: the group with the focus, whether each edit box has text, the line counts, the
    // selected lines with -1 for none, then the R and W boxes.
    BpManagerState in;
    // In order: Add, Delete, read-only, the selections to set and the group whose Add is the
    // default. An empty {} stands for all false. With four execution lines, none selected and the
    // focus there, the selection becomes 0, while the memory list, though it has lines, stays at
    // -1.
    BpManagerEnabling out;
  } cases[] = {
      {"focus elsewhere",
       {BP_GROUP_NONE, {true, true, true}, {1, 1, 1}, {0, 0, 0}, true, true},
       {{}, {}, {true, true, true}, {0, 0, 0}, BP_GROUP_NONE}},
      {"condition text",
       {BP_GROUP_COND, {true, false, false}, {0, 0, 0}, {-1, -1, -1}, false, false},
       {{true, false, false}, {}, {false, true, true}, {-1, -1, -1}, BP_GROUP_COND}},
      {"sixteen conditions",
       {BP_GROUP_COND, {true, false, false}, {16, 0, 0}, {3, -1, -1}, false, false},
       {{}, {true, false, false}, {false, true, true}, {3, -1, -1}, BP_GROUP_NONE}},
      {"fifteen conditions",
       {BP_GROUP_COND, {true, false, false}, {15, 0, 0}, {3, -1, -1}, false, false},
       {{true, false, false}, {true, false, false}, {false, true, true}, {3, -1, -1}, BP_GROUP_COND}},
      {"first line selected",
       {BP_GROUP_EXEC, {false, false, false}, {0, 4, 2}, {-1, -1, -1}, false, false},
       {{}, {false, true, false}, {true, false, true}, {-1, 0, -1}, BP_GROUP_NONE}},
      {"execution text",
       {BP_GROUP_EXEC, {true, true, true}, {0, 0, 0}, {-1, -1, -1}, true, true},
       {{false, true, false}, {}, {true, false, true}, {-1, -1, -1}, BP_GROUP_EXEC}},
      {"memory without R or W",
       {BP_GROUP_MEM, {false, false, true}, {0, 0, 1}, {-1, -1, 0}, false, false},
       {{}, {false, false, true}, {true, true, false}, {-1, -1, 0}, BP_GROUP_NONE}},
      {"memory with W",
       {BP_GROUP_MEM, {false, false, true}, {0, 0, 0}, {-1, -1, -1}, false, true},
       {{false, false, true}, {}, {true, true, false}, {-1, -1, -1}, BP_GROUP_MEM}},
      {"memory with R, empty text",
       {BP_GROUP_MEM, {true, true, false}, {0, 0, 0}, {-1, -1, -1}, true, false},
       {{}, {}, {true, true, false}, {-1, -1, -1}, BP_GROUP_NONE}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const BpManagerEnabling e = bp_manager_enabling(c.in);
    for (int g = 0; g < BP_GROUPS; ++g) {
      EXPECT_EQ(e.add[g], c.out.add[g]) << "add " << g;
      EXPECT_EQ(e.del[g], c.out.del[g]) << "del " << g;
      EXPECT_EQ(e.read_only[g], c.out.read_only[g]) << "read-only " << g;
      EXPECT_EQ(e.selection[g], c.out.selection[g]) << "selection " << g;
    }
    EXPECT_EQ(e.default_group, c.out.default_group);
  }
}

TEST_F(MonitorDialogs, WatchesAreAppliedOnEscape) {
  step([](Dialog &d) {
    EXPECT_EQ(d.caption, "On-screen watches");
    // Control numbers of the watches go up in twos, so + 2 belongs to the second watch and + 6 to
    // the fourth.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(enabled(d, IDC_WATCH_EDIT + 2 * i)) << i;
    d.user_click(IDC_WATCH_CHECK);
    EXPECT_TRUE(enabled(d, IDC_WATCH_EDIT));
    // A watch is switched on at the click, but its text is compiled only when the dialog is left.
    EXPECT_EQ(watch_enabled[0], 1);
    d.user_type(IDC_WATCH_EDIT, "pc");
    d.user_click(IDC_WATCH_CHECK + 6);
    d.user_type(IDC_WATCH_EDIT + 6, "A+1");
    d.user_click(IDC_TRACE_RAM);
    EXPECT_EQ(trace_ram_banks, 0) << "the trace switches are stored on leaving";
    d.user_close();
  });
  open_watch_dialog();
  EXPECT_EQ(dialog_steps.shown, (Lines{"On-screen watches"}));
  EXPECT_EQ(trace_ram_banks, 1);
  EXPECT_EQ(trace_rom_banks, 0);
  EXPECT_EQ(watch_enabled[0], 1);
  EXPECT_EQ(watch_enabled[3], 1);
  expr_error = false;
  // The values are asked for after closing, which shows that the texts were compiled into the
  // right slots: PC is 8000 and A+1 is 10 + 1 = 11.
  EXPECT_EQ(eval_break_condition(cpu, watch_exprs[0]), 0x8000u);
  EXPECT_EQ(eval_break_condition(cpu, watch_exprs[3]), 0x11u);

  // Opened again it shows them, printed.
  step([](Dialog &d) {
    EXPECT_TRUE(d.checked(IDC_WATCH_CHECK));
    // The text comes from the compiled expression, so the pc typed before returns as PC and the
    // sum gains brackets.
    EXPECT_EQ(d.text(IDC_WATCH_EDIT), "PC");
    EXPECT_EQ(d.text(IDC_WATCH_EDIT + 6), "(A+1)");
    EXPECT_TRUE(d.checked(IDC_TRACE_RAM));
    EXPECT_TRUE(enabled(d, IDC_WATCH_EDIT + 6));
    EXPECT_FALSE(enabled(d, IDC_WATCH_EDIT + 2));
    d.user_click(IDC_WATCH_CHECK);  // watch 1 off
    d.user_enter();                 // no OK button: Enter does nothing
    EXPECT_FALSE(d.ended);
    d.user_close();
  });
  open_watch_dialog();
  EXPECT_EQ(watch_enabled[0], 0);
  EXPECT_EQ(watch_enabled[3], 1);
}

TEST_F(MonitorDialogs, ABadWatchKeepsTheDialogOpen) {
  step([](Dialog &d) {
    d.user_click(IDC_WATCH_CHECK + 2);
    d.user_type(IDC_WATCH_EDIT + 2, "BC00==1");
    d.user_close();  // the box comes up here
    EXPECT_FALSE(d.ended);
    EXPECT_EQ(watch_enabled[1], 0) << "the watch is off";
    EXPECT_TRUE(d.checked(IDC_WATCH_CHECK + 2)) << "its box is not";
    // The focus goes to the edit box of the watch that failed, so the user can mend it at once.
    EXPECT_EQ(d.focus_id, IDC_WATCH_EDIT + 2);
    // The user mends it and turns it on again.
    d.user_type(IDC_WATCH_EDIT + 2, "0BC00==1");
    // Two clicks are needed: the box is still checked while the watch is off, so the first click
    // clears it and the second turns the watch on.
    d.user_click(IDC_WATCH_CHECK + 2);
    d.user_click(IDC_WATCH_CHECK + 2);
    d.user_close();
    EXPECT_TRUE(d.ended);
  });
  expect_error_box("Watch 2: error in expression\nPlease do RTFM");
  open_watch_dialog();
  EXPECT_EQ(watch_enabled[1], 1);
  char text[EXPR_TEXT_MAX + 1];
  // The leading 0 is printed too; without it the text shown when the dialog is opened again would
  // not compile.
  print_expression(text, sizeof text, watch_exprs[1]);
  EXPECT_STREQ(text, "(0BC00==1)");
}

}  // namespace
