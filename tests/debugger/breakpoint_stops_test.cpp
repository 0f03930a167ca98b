// Where a running program stops: a condition on the port operands, a write
// breakpoint, an execution breakpoint at a loop top, and a condition added
// through the Breakpoints Manager from inside the monitor. The program is
// fixtures/out_counter.asm, a falling counter written to port 00FE with
// OUT (C),A, run on the Pentagon by the real debug frame loop.
#include "monitor_fixture.h"

#include "debugger/breakpoint_dialogs.h"
#include "debugger/expressions.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"

namespace monitor_test {
namespace {

// OUT (C),A is two bytes long, so the OUT sits at LOOP itself (8005-8006) and the three-byte store
// of the counter fills 8007-8009. COUNTER is the byte that store writes.
constexpr uint16_t LOOP = 0x8005, AFTER_OUT = 0x8007, AFTER_STORE = 0x800A, COUNTER = 0x800F;

class BreakpointStops : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop by itself
    // before it touches the machine.
    if (IsSkipped()) return;
    std::ifstream f(std::string(VANTOR_FIXTURE_DIR) + "/out_counter.bin", std::ios::binary);
    const std::vector<uint8_t> program{std::istreambuf_iterator<char>(f), {}};
    ASSERT_FALSE(program.empty());
    for (size_t i = 0; i < program.size(); ++i) *cpu.get_mem_ptr(uint32_t(0x8000 + i)) = program[i];
    start_at(0x8000);
    use_dialog_script();
  }
  void TearDown() override {
    // cpu is a global: a condition left in its table would still be counted in the next test.
    cpu.cond_bp_count = 0;
    dialog_steps = {};
    dialog_runner = auto_dialog_runner;
    MonitorMachine::TearDown();
  }
  static void add_condition(const char *text) {
    std::vector<char> b(text, text + std::strlen(text) + 1);
    ASSERT_TRUE(compile_expression(b.data(), cpu.cond_bp[cpu.cond_bp_count], COND_BP_WORDS));
    // The count goes up after the compile has succeeded; a failed ASSERT returns above, so a
    // half-filled slot is not counted.
    ++cpu.cond_bp_count;
    // The table is filled by hand here, so the path that checks conditions is switched on by hand
    // too.
    cpu.debug_path = 1;
  }
  static uint8_t counter() { return *cpu.get_mem_ptr(COUNTER); }
  static void step_in_dialog(DialogStep f) { dialog_steps.steps.push_back(std::move(f)); }
};

TEST_F(BreakpointStops, ConditionStopsRightAfterTheOutThatWroteThree) {
  add_condition("OUT==0FE&&VAL==3");
  unsigned stops = 0;
  // The counter passes 3 more than once within the single frame run below, so three pairs of check
  // and Escape are queued up front.
  for (int pass = 0; pass < 3; ++pass) {
    keys.add(check([&stops, pass] {
      ++stops;
      EXPECT_EQ(cpu.pc.w, AFTER_OUT);
      EXPECT_EQ(cpu.af.h, 3);
      EXPECT_EQ(cpu.bc.w, 0x00FE);
      // The program sends the value out first and stores it afterwards: with 3 in A, memory still
      // holds 4 from the pass before.
      EXPECT_EQ(counter(), 4) << "the store of 3 is still to come";
      EXPECT_EQ(last_out_port, -1) << "the check has reset OUT for the next instruction";
      // Drops the condition during the third stop, before its Escape, so the rest of the frame
      // runs without a stop that no queued key would answer.
      if (pass == 2) cpu.cond_bp_count = 0;
    }));
    keys.add(press({"Escape"}));
  }
  run_frames(1);
  EXPECT_EQ(stops, 3u) << "once a pass of the counter, never on another value";
  EXPECT_FALSE(cpu.debug_path) << "no condition left";
}

TEST_F(BreakpointStops, WriteBreakpointStopsBeforeTheNextInstruction) {
  cpu.access_map[COUNTER] |= AM_BPW;
  cpu.debug_path = 1;
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, AFTER_STORE);
    EXPECT_EQ(cpu.af.h, 10);
    EXPECT_EQ(counter(), 10);
  }));
  keys.add(press({"Escape"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, AFTER_STORE);
    EXPECT_EQ(counter(), 9);
    // Removed during the second stop, since later stores would open the monitor with no keys
    // queued for it.
    cpu.access_map[COUNTER] = 0;
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
}

TEST_F(BreakpointStops, ExecutionBreakpointAtTheLoopTopStopsEveryPass) {
  break_at(LOOP);
  for (uint8_t a = 10; a >= 8; --a) {
    keys.add(check([a] {
      EXPECT_EQ(cpu.pc.w, LOOP);
      EXPECT_EQ(cpu.af.h, a) << "one pass further each time, not the same place again";
      if (a == 8) cpu.access_map[LOOP] = 0;
    }));
    keys.add(press({"Escape"}));
  }
  run_frames(1);
}

TEST_F(BreakpointStops, AConditionAddedInTheManagerStopsTheProgram) {
  break_at(0x8000);
  keys.add(press({"Left Alt", "B"}));
  // The step is queued now and runs when the key above has opened the dialog, inside run_frames.
  step_in_dialog([](Dialog &d) {
    EXPECT_EQ(d.caption, "Breakpoints Manager");
    d.user_type(IDC_COND_EDIT, "OUT==0FE&&VAL==3");
    d.user_enter();
    // The execution breakpoint that brought us here goes.
    d.user_focus(IDC_BPX_LIST);
    EXPECT_EQ(d.control(IDC_BPX_LIST).items, std::vector<std::string>{"8000"});
    d.user_click(IDC_BPX_DEL);
    d.user_close();
  });
  keys.add(check([] {
    EXPECT_EQ(cpu.cond_bp_count, 1u);
    EXPECT_EQ(cpu.access_map[0x8000] & AM_BPX, 0);
    EXPECT_TRUE(cpu.debug_path);
  }));
  keys.add(press({"Escape"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, AFTER_OUT);
    EXPECT_EQ(cpu.af.h, 3);
    cpu.cond_bp_count = 0;
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
  EXPECT_EQ(dialog_steps.shown, std::vector<std::string>{"Breakpoints Manager"});
}

}  // namespace
}  // namespace monitor_test
