// The monitor's loop and run control on the Pentagon with the pasmo fixture
// monitor_steps.asm in ROM: entering on a breakpoint or the monitor key,
// single steps that take the pending interrupt (IM 1, IM 2, out of HALT),
// step over a CALL and over RST 8 with its data byte, step out, run to the
// cursor, a breakpoint set with F2, the screen view, the register panel's
// edits and the disassembly panel's typing, all through the shipped keys.
#include "monitor_fixture.h"

#include <cstdio>

#include "config/commands.h"
#include "config/key_bindings.h"
#include "screen/video_buffer.h"
#include "sound/gs_services.h"
#include "sound/gsz80.h"

namespace monitor_test {
namespace {

// Tests queue presses and checks in keys first and then call run_frames; the monitor takes them in
// order as it polls, so a check sees what the press before it left. Anything a check captures by
// reference must still exist when run_frames runs, which is why t0, before and sleeps are declared
// outside the lambdas. The closing Escape resumes the program so that run_frames can finish.
class Monitor : public MonitorMachine {};

// EI takes 4 T-states and starts at FRAME_T - 4, so the NOP at 0101 is the first instruction of
// the new frame. One F7 must cover both the NOP (4) and the IM 1 acceptance (13), ending at 0038
// with 0102 pushed, before any handler instruction has run.
TEST_F(Monitor, StepWithTheInterruptPendingEntersTheHandlerWithThirteenMore) {
  // EI is the frame's last instruction: the NOP after it runs in the next
  // frame's interrupt window with the interrupt not yet taken.
  start_at(0x0100, FRAME_T - 4);
  break_at(0x0101);
  uint32_t t0 = 0;
  keys.add(check([&] {
    EXPECT_EQ(cpu.pc.w, 0x0101);
    EXPECT_TRUE(cpu.int_pending && cpu.iff1);
    t0 = cpu.t;
  }));
  keys.add(press({"F7"}));
  keys.add(check([&] {
    EXPECT_EQ(cpu.pc.w, 0x0038);
    EXPECT_EQ(cpu.t, t0 + 4 + 13);
    EXPECT_EQ(word_at(cpu.sp.w), 0x0102) << "the address after the NOP";
    EXPECT_FALSE(cpu.iff1 || cpu.int_pending);
    EXPECT_EQ(cpu.dbg_cursor, 0x0038);
  }));
  keys.add(press({"Escape"}));
  run_frames(3);
  EXPECT_EQ(cpu.pc.w, 0x0103) << "the handler returned, the program loops";
}

// The instruction at 0110 uses 4 of the last 8 T-states and the HALT at 0111 the other 4. A halted
// CPU keeps its PC on the HALT, so the first F7 leaves 0111 in place; the second spends 4 more
// T-states halted, then 13 on the acceptance, and must push 0112, or the handler would return into
// the HALT again.
TEST_F(Monitor, StepFromHaltPushesTheAddressAfterIt) {
  start_at(0x0110, FRAME_T - 8);
  break_at(0x0111);
  keys.add(check([] { EXPECT_EQ(cpu.pc.w, 0x0111); }));
  keys.add(press({"F7"}));  // HALT ends the frame: the interrupt is raised
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0111);
    EXPECT_TRUE(cpu.halted);
    EXPECT_TRUE(cpu.int_pending);
  }));
  keys.add(press({"F7"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0038);
    EXPECT_EQ(word_at(cpu.sp.w), 0x0112);
    EXPECT_FALSE(cpu.halted);
    EXPECT_EQ(cpu.t, 4u + 13u);
  }));
  keys.add(press({"Escape"}));
  run_frames(3);
}

// The code from 0120 up to 0127 takes 28 T-states, so the instruction at 0127 starts at 0 of the
// new frame. F7 then adds its 4 and the 19 of an IM 2 acceptance, 6 more than IM 1 because the
// handler's address is read from memory.
TEST_F(Monitor, StepInImTwoReadsTheVector) {
  start_at(0x0120, FRAME_T - 28);
  break_at(0x0127);
  keys.add(check([] { EXPECT_EQ(cpu.im, 2); }));
  keys.add(press({"F7"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x01C0) << "the word at 02FF";
    EXPECT_EQ(word_at(cpu.sp.w), 0x0128);
    EXPECT_EQ(cpu.t, 4u + 19u);
  }));
  keys.add(press({"Escape"}));
  run_frames(3);
}

// The three stops follow the instruction lengths: the 3-byte CALL goes from 0140 to 0143, RST 8
// and its data byte from 0143 to 0145, the NOP to 0146. A stop expected right behind the RST, at
// 0144, would never be reached, as the routine returns past that byte.
TEST_F(Monitor, StepOverRunsCallsAndRestartsWithTheirDataByte) {
  start_at(0x0140);
  break_at(0x0140);
  keys.add(press({"F8"}));  // CALL: stops when it returns
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0143);
    // SP back at its starting value shows that the stop came after the RET and not inside the
    // subroutine.
    EXPECT_EQ(cpu.sp.w, 0xC000);
    EXPECT_EQ(cpu.af.h, 1) << "the subroutine ran";
  }));
  keys.add(press({"F8"}));  // RST 8 returns past its data byte
  keys.add(check([] { EXPECT_EQ(cpu.pc.w, 0x0145); }));
  keys.add(press({"F8"}));  // a NOP is a single step, the monitor stays
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0146);
    EXPECT_EQ(debug_break, 1);
  }));
  keys.add(press({"Escape"}));
  run_frames(2);
}

// F7 goes into the CALL, so at 014C the return address 0143 is on top of the stack. A of 1 shows
// that the rest of the subroutine was executed and not just skipped by moving the PC.
TEST_F(Monitor, StepOutStopsAtTheReturnAddress) {
  start_at(0x0140);
  break_at(0x0140);
  keys.add(press({"F7"}));
  keys.add(check([] { EXPECT_EQ(cpu.pc.w, 0x014C); }));
  keys.add(press({"Left Shift", "F8"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0143);
    EXPECT_EQ(cpu.af.h, 1);
  }));
  keys.add(press({"Escape"}));
  run_frames(2);
}

// The cursor moves without running anything; F4 then runs from 0140 to the cursor's address. B of
// 3 is the trace of the code in between having been executed.
TEST_F(Monitor, RunToCursorStopsAtTheCursorLine) {
  start_at(0x0140);
  break_at(0x0140);
  for (int i = 0; i < 5; ++i) keys.add(press({"Down"}));
  keys.add(check([] { EXPECT_EQ(cpu.dbg_cursor, 0x0148); }));
  keys.add(press({"F4"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0148);
    EXPECT_EQ(cpu.bc.h, 3);
    EXPECT_EQ(cpu.dbg_cursor, 0x0148) << "the cursor goes to the PC on entry";
  }));
  keys.add(press({"Escape"}));
  run_frames(2);
}

// Resuming on an address that has a breakpoint must first get past it, or Escape would re-enter
// the monitor with no progress. One pass of the loop is 4 + 4 + 12 = 20 T-states, so a stop at t0
// + 20 is the very next visit to 0160.
TEST_F(Monitor, BreakpointSetWithF2StopsAtTheNextVisitNotAtOnce) {
  start_at(0x0160);
  enter_monitor();  // "main.monitor": the next instruction enters it
  uint32_t t0 = 0;
  keys.add(check([&] {
    EXPECT_EQ(cpu.pc.w, 0x0160);
    t0 = cpu.t;
  }));
  keys.add(press({"F2"}));
  keys.add(check([] {
    EXPECT_TRUE(cpu.access_map[0x0160] & AM_BPX);
    EXPECT_EQ(attr_at(10, 6), 0x72) << "the PC line with the breakpoint's ink";
  }));
  keys.add(press({"Escape"}));
  keys.add(check([&] {
    EXPECT_EQ(cpu.pc.w, 0x0160);
    EXPECT_EQ(cpu.t, t0 + 4 + 4 + 12) << "one pass of the loop later";
  }));
  // F2 toggles: this press removes the breakpoint, so the following Escape can run the loop to the
  // end of the frames instead of stopping 20 T-states later.
  keys.add(press({"F2"}));
  keys.add(press({"Escape"}));
  run_frames(2);
  EXPECT_FALSE(cpu.access_map[0x0160] & AM_BPX);
  EXPECT_EQ(cpu.debug_path, 0) << "resume re-derives the debug path";
}

// The monitor draws in its own 640x480 mode, so the view has to switch to the emulator's mode and
// back. The picture is copied before the view opens and compared after it closes, since the
// monitor must hand the machine's video buffer back unchanged.
TEST_F(Monitor, ScreenViewShowsTheZxPictureUntilAKey) {
  start_at(0x0160);
  enter_monitor();
  std::vector<uint8_t> before;
  keys.add(check([&] {
    EXPECT_EQ(temp.render_flags, RF_GDI | RF_2X | RF_640X480);
    EXPECT_EQ(temp.out_width, 640u);
    before.assign(video_buffer, video_buffer + VIDEO_BUFFER_SIZE);
  }));
  keys.add(press({"Left Alt", "0"}));
  // Two checks in a row with no key between them measure one turn of the waiting loop: the first
  // notes the sleep count, the second expects exactly one more.
  unsigned sleeps = 0;
  keys.add(check([&] {
    EXPECT_EQ(temp.render_flags & RF_640X480, 0u) << "the emulator's own picture while the view waits";
    sleeps = keys.sleeps;
  }));
  keys.add(check([&] { EXPECT_EQ(keys.sleeps, sleeps + 1) << "no key yet: it sleeps and polls again"; }));
  keys.add(press({"Space"}));
  keys.add(check([&] {
    EXPECT_EQ(temp.render_flags, RF_GDI | RF_2X | RF_640X480);
    EXPECT_EQ(std::vector<uint8_t>(video_buffer, video_buffer + VIDEO_BUFFER_SIZE), before)
        << "the machine's picture is put back";
    EXPECT_EQ(debug_break, 1);
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
  EXPECT_EQ(temp.render_flags & RF_640X480, 0u);
}

TEST_F(Monitor, PanelsCycleBothWays) {
  start_at(0x0160);
  enter_monitor();
  // Three Tabs go once round the ring and end on the disassembly panel, which is where the three
  // backward steps start and end as well.
  const std::vector<std::pair<std::vector<std::string>, uint32_t>> steps = {
      {{"Tab"}, PANEL_MEMORY},
      {{"Tab"}, PANEL_REGISTERS},
      {{"Tab"}, PANEL_DISASM},
      {{"Left Shift", "Tab"}, PANEL_REGISTERS},
      {{"Left Shift", "Tab"}, PANEL_MEMORY},
      {{"Left Shift", "Tab"}, PANEL_DISASM},
  };
  for (const auto &s : steps) {
    keys.add(press(s.first));
    // Copied into the check by value, because the check runs in run_frames, after this loop has
    // finished.
    const uint32_t expected = s.second;
    keys.add(check([expected] { EXPECT_EQ(debug_panel, expected); }));
  }
  keys.add(press({"Escape"}));
  run_frames(1);
}

TEST_F(Monitor, CpuSwitchShowsTheCardsCpuWhileTheCardRuns) {
  start_at(0x0160);
  enter_monitor();
  keys.add(press({"Left Alt", "C"}));
  keys.add(check([] { EXPECT_EQ(debug_cpu, 0u) << "General Sound off: nothing to show"; }));
  // A check is also a way to change the machine between two key presses. The card is switched on
  // here while the monitor is open, with its cursors set to -1 so that the switch has to place
  // them at the card's PC, and the first CPU's top line gets a value of its own, 0150, to
  // recognise on the way back.
  keys.add(check([] {
    config.gs_type = GS_Z80;
    gs_reset();
    gscpu.dbg_cursor = gscpu.dbg_top = -1;
    cpu.dbg_top = 0x0150;
  }));
  keys.add(press({"Left Alt", "C"}));
  keys.add(check([] {
    EXPECT_EQ(debug_cpu, 1u);
    EXPECT_EQ(gscpu.dbg_cursor, gscpu.pc.w);
    EXPECT_EQ(row_text(5).substr(1, 6), "Z80(1)");
  }));
  keys.add(press({"Left Alt", "C"}));
  keys.add(check([] {
    EXPECT_EQ(debug_cpu, 0u);
    EXPECT_EQ(cpu.dbg_cursor, 0x0160) << "the first CPU's cursors as they were";
    EXPECT_EQ(cpu.dbg_top, 0x0150);
    config.gs_type = GS_NONE;
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
}

// --- register panel ----------------------------------------------------------

struct DigitCase {
  const char *key;
  bool unbind_iff1;  // the shipped INI gives key 1 to reg.iff1
  const char *text;
  uint16_t hl;
};

// HL starts as 4000 and the typed digit replaces only the first one: 1 gives 1000, 7 gives 7000.
// The field fills columns 1 to 7 as "hl:" and four digits, so the first digit is at column 4 and
// the edit cursor moves on to column 5. Return stores the value.
TEST_F(Monitor, DigitOnAWordFieldOpensItWithTheDigitTyped) {
  const DigitCase cases[] = {{"1", true, "1000", 0x1000}, {"7", false, "7000", 0x7000}};
  for (const DigitCase &c : cases) {
    SCOPED_TRACE(c.key);
    // A key bound to a register action does not reach the field as a digit, so the binding of 1 is
    // taken away for this case.
    if (c.unbind_iff1)
      for (ActionRecord *r = reg_actions; r->name; ++r)
        if (!std::strcmp(r->name, "reg.iff1")) r->keys[0] = UNBOUND_KEY_0;
    start_at(0x0160);
    cpu.hl.w = 0x4000;
    reg_field = 4;
    debug_panel = PANEL_REGISTERS;
    enter_monitor();
    keys.add(press({c.key}));
    keys.add(check([&] {
      EXPECT_EQ(row_text(4).substr(1, 7), std::string("hl:") + c.text);
      EXPECT_EQ(attr_at(5, 4), 0x60) << "the cursor on the second digit";
      EXPECT_EQ(attr_at(4, 4), 0x40);
    }));
    keys.add(press({"Return"}));
    keys.add(check([&] { EXPECT_EQ(cpu.hl.w, c.hl); }));
    keys.add(press({"Escape"}));
    run_frames(1);
  }
  // The bindings are global, so the shipped INI is loaded again to give key 1 back to the tests
  // that follow. Capturing standard output keeps the loader's messages out of the test log.
  testing::internal::CaptureStdout();
  load_config((std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
  testing::internal::GetCapturedStdout();
}

// Bit 7 of R is held apart in r_hi, so an edit has to write both parts: 80 sets r_hi to 80, and 7F
// must clear it again while r() returns 7F. The mode starts at 1, so three presses of M give 2, 0
// and 1, including the wrap.
TEST_F(Monitor, RegisterEditsKeepTheTopBitOfRAndCycleTheInterruptMode) {
  start_at(0x0160);
  cpu.im = 1;
  debug_panel = PANEL_REGISTERS;
  enter_monitor();
  keys.add(press({"R"}));
  keys.add(check([] { EXPECT_EQ(attr_at(31, 1), 0x60) << "R's edit, the letter not typed"; }));
  keys.add({press({"8"}), press({"0"}), press({"Return"})});
  keys.add(check([] {
    EXPECT_EQ(cpu.r_hi, 0x80);
    EXPECT_EQ(cpu.r(), 0x80);
    EXPECT_EQ(row_text(1).substr(29, 4), "0080");
  }));
  keys.add({press({"R"}), press({"7"}), press({"F"}), press({"Return"})});
  keys.add(check([] {
    EXPECT_EQ(cpu.r_hi, 0);
    EXPECT_EQ(cpu.r(), 0x7F);
  }));
  const uint8_t modes[] = {2, 0, 1};
  for (uint8_t m : modes) {
    keys.add(press({"M"}));
    keys.add(check([m] { EXPECT_EQ(cpu.im, m); }));
  }
  keys.add(press({"Escape"}));
  run_frames(1);
}

TEST_F(Monitor, HaltedWithInterruptsOffShowsDiHaltAndChangedValuesAreBright) {
  start_at(0x014D);  // LD A,1
  // A must differ from 1 beforehand, or LD A,1 would change nothing and the bright ink could not
  // show.
  cpu.af.h = 0;
  enter_monitor();
  keys.add(press({"F7"}));
  keys.add(check([] {
    EXPECT_EQ(attr_at(4, 1), 0x0F) << "A changed: bright ink on the inactive panel";
    EXPECT_EQ(attr_at(4, 2), 0x07) << "BC did not change";
    EXPECT_EQ(attr_at(20, 2), 0x0F) << "PC changed";
  }));
  keys.add(press({"Escape"}));
  run_frames(1);

  start_at(0x0170);
  break_at(0x0171);
  keys.add(press({"F7"}));
  keys.add(check([] {
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(row_text(2).substr(27, 6), "DiHALT");
    EXPECT_EQ(attr_at(27, 2), 0x0A);
  }));
  keys.add(press({"F2"}));
  keys.add(press({"Escape"}));
  run_frames(1);
}

// --- disassembly panel -------------------------------------------------------

TEST_F(Monitor, TypedInstructionIsAssembledAndTheCursorMovesDown) {
  // Zeroed memory gives known one-byte lines, so the two bytes of the new instruction and the
  // cursor's move to 8002 stand out.
  std::memset(ram_page(2), 0, PAGE_SIZE);  // NOPs at 8000
  start_at(0x8000);
  enter_monitor();
  keys.add(press({"Left"}));  // column 0 -> the text column
  keys.add(type_text("ld a,5"));
  // While editing, the line shows the text as typed, padded to 16 columns; after Return it is
  // disassembled from memory, so "ld a,5" comes back as "ld   a,05".
  keys.add(check([] { EXPECT_EQ(row_text(6).substr(17, 16), "ld a,5          "); }));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(*cpu.get_mem_ptr(0x8000), 0x3E);
    EXPECT_EQ(*cpu.get_mem_ptr(0x8001), 0x05);
    EXPECT_EQ(cpu.dbg_cursor, 0x8002);
    EXPECT_EQ(row_text(6).substr(1, 32), "8000 3E05       ld   a,05       ");
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
}

TEST_F(Monitor, LettersAToYOpenTheEditorZDoesNot) {
  start_at(0x0160);
  cpu.dbg_column = 2;
  enter_monitor();
  // The edit cursor is the cell with attribute 60, so finding one anywhere on the screen means an
  // editor is open.
  auto editing = [] {
    for (unsigned i = 0; i < DEBUG_CELLS; ++i)
      if (debug_screen.attrs[i] == 0x60) return true;
    return false;
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string key(1, letter);
    keys.add(press({key}));
    // With an editor open, Escape only abandons the edit. After Z there is none to close, and an
    // Escape here would already leave the monitor.
    if (letter == 'Z') {
      keys.add(check([=] { EXPECT_FALSE(editing()) << key; }));
    } else {
      keys.add(check([=] {
        EXPECT_TRUE(editing()) << key;
        EXPECT_EQ(edit_buffer[0], letter - 'A' + 'a') << "the letter is the first key of the edit";
      }));
      keys.add(press({"Escape"}));
    }
  }
  keys.add(press({"Escape"}));
  run_frames(1);
  EXPECT_EQ(*cpu.get_mem_ptr(0x0160), 0x00) << "nothing was assembled";
}

// Registers are given fixed, distinct values so that a swapped field shows up in the grid.
TEST_F(Monitor, ScreenOfAFixtureStateMatchesTheGoldenGrid) {
  start_at(0x0140);
  cpu.af.w = 0x12D5;
  cpu.bc.w = 0x3456;
  cpu.de.w = 0x789A;
  cpu.hl.w = 0xBCDE;
  cpu.ix.w = 0x1111;
  cpu.iy.w = 0x5C3A;
  cpu.ir.w = 0x3F05;
  cpu.r_hi = 0;
  cpu.im = 1;
  // The values to compare with are set to the current ones, so no register is drawn as changed.
  prev_regs[0] = register_block(cpu);
  break_at(0x0140);
  cpu.access_map[0x0145] |= AM_BPX;
  keys.add(press({"Down"}));
  keys.add(check([] {
    const std::string golden = std::string(VANTOR_SOURCE_DIR) + "/tests/debugger/golden/monitor_calls.txt";
    const std::string grid = debug_screen_grid();
    // With the variable set the golden file is rewritten first; the temporary stream closes at the
    // end of the statement, so the read below sees the new content and the comparison passes.
    if (std::getenv("VANTOR_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << grid;
    std::ifstream in(golden, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(grid, expected);
    // Clears the breakpoints, otherwise the run after Escape would stop at 0145 with no keys left.
    std::memset(cpu.access_map, 0, 0x10000);
  }));
  keys.add(press({"Escape"}));
  run_frames(1);
}

}  // namespace
}  // namespace monitor_test
