// The disassembly panel on the fixture machine: drawing (the wrap at FFFF,
// the PC, breakpoint and branch marks), the cursor moves and page moves, the
// position history and bookmarks, the context jump, and the edit command's
// address, bytes and text columns.
#include "monitor_fixture.h"

#include "host/host_input.h"

namespace monitor_test {
namespace {

class DisasmPanel : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    if (IsSkipped()) return;
    // The history and bookmark lists are globals that outlive a test; -1 marks an empty entry.
    for (CodePosition &p : code_history) p = CodePosition{-1, -1};
    for (CodePosition &p : code_bookmarks) p = CodePosition{-1, -1};
    // A NOP is one byte long, so line n of the panel lies at top + n, which the addresses expected
    // below rely on.
    std::memset(ram_page(2), 0, PAGE_SIZE);  // NOPs at 8000-BFFF
    std::memset(ram_page(0), 0, PAGE_SIZE);  // and at C000-FFFF
    cpu.pc.w = 0x0160;
    cpu.sp.w = 0xC000;
  }
  // Draws after the move because the drawing brings shown_lines and disasm_cursor_line up to date,
  // and the tests read them.
  static void at(int32_t top, int32_t cursor) {
    cpu.dbg_top = top;
    cpu.dbg_cursor = cursor;
    draw_disasm_panel();
  }
  static void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) *cpu.get_mem_ptr(address++) = b;
  }
};

TEST_F(DisasmPanel, HistoryKeepsTheThirtyTwoNewest) {
  // 33 places go into 32 slots, so the first, 8001, is pushed out and the pops below end at 8002.
  for (int i = 1; i <= 33; ++i) {
    cpu.dbg_cursor = cpu.dbg_top = 0x8000 + i;
    push_code_history();
  }
  for (int i = 33; i >= 2; --i) {
    cpu.dbg_cursor = cpu.dbg_top = 0;
    cpu_back();
    EXPECT_EQ(cpu.dbg_cursor, 0x8000 + i);
    EXPECT_EQ(cpu.dbg_top, 0x8000 + i);
  }
  cpu.dbg_cursor = 0x1234;
  cpu_back();
  EXPECT_EQ(cpu.dbg_cursor, 0x1234) << "the 33rd pop finds nothing";
}

TEST_F(DisasmPanel, BookmarksRestoreThroughTheHistory) {
  at(0x8000, 0x8003);
  cpu_rest<2>();
  cpu_back();
  EXPECT_EQ(cpu.dbg_cursor, 0x8003) << "an unset bookmark and an empty history change nothing";
  EXPECT_EQ(code_history[0].top, -1);
  cpu_save<2>();
  at(0x9000, 0x9005);
  // Going to a bookmark that is set pushes the present place first; that is how cpu_back finds
  // 9005 again.
  cpu_rest<2>();
  EXPECT_EQ(cpu.dbg_cursor, 0x8003);
  EXPECT_EQ(cpu.dbg_top, 0x8000);
  cpu_back();
  EXPECT_EQ(cpu.dbg_cursor, 0x9005);
  EXPECT_EQ(cpu.dbg_top, 0x9000);
}

TEST_F(DisasmPanel, PageMovesKeepTheCursorRow) {
  at(0x8000, 0x8007);
  cpu_page_down();
  // The panel shows 21 lines, so with NOPs a page is 0x15 bytes: 8000 becomes 8015, and the
  // cursor, 7 lines down, becomes 801C.
  EXPECT_EQ(cpu.dbg_top, 0x8015);
  EXPECT_EQ(cpu.dbg_cursor, 0x801C);
  draw_disasm_panel();
  EXPECT_EQ(disasm_cursor_line, 7);
  cpu_page_up();
  EXPECT_EQ(cpu.dbg_top, 0x8000);
  EXPECT_EQ(cpu.dbg_cursor, 0x8007);
}

TEST_F(DisasmPanel, DownOnTheLastLineScrollsAndUpOnTheFirstWalksBack) {
  at(0x8000, 0x8014);
  ASSERT_EQ(disasm_cursor_line, 20);
  cpu_down();
  EXPECT_EQ(cpu.dbg_top, 0x8001);
  EXPECT_EQ(cpu.dbg_cursor, 0x8015);
  draw_disasm_panel();
  EXPECT_EQ(disasm_cursor_line, 20) << "the cursor stays on the last line";
  at(0x8001, 0x8004);
  cpu_up();
  EXPECT_EQ(cpu.dbg_cursor, 0x8003);
  EXPECT_EQ(cpu.dbg_top, 0x8001);
  at(0x8001, 0x8001);
  cpu_up();
  // The cursor was on the first line, so the top has to go back with it; from 8004 above, the top
  // could stay.
  EXPECT_EQ(cpu.dbg_cursor, 0x8000);
  EXPECT_EQ(cpu.dbg_top, 0x8000);
  cpu_left();
  draw_disasm_panel();
  EXPECT_EQ(cpu.dbg_column, 2) << "left from the address column wraps to the text";
  cpu_right();
  draw_disasm_panel();
  EXPECT_EQ(cpu.dbg_column, 0);
}

TEST_F(DisasmPanel, LinesWrapAtTheTopOfMemory) {
  poke(0xFFFE, {0x21, 0x34});  // LD HL,nn whose last byte is at 0000
  at(0xFFF0, 0xFFF0);
  EXPECT_EQ(cpu.shown_lines[14], 0xFFFEu);
  // FFFE plus three bytes is 10001, cut to 16 bits for a line that is shown. In the second half
  // the same sum is the end of the last line and is kept whole, so it still compares as above
  // FFFF.
  EXPECT_EQ(cpu.shown_lines[15], 0x0001u);
  poke(0xFFFE, {0x00, 0x3E});  // LD A,n as the last line
  at(0xFFEB, 0xFFEB);
  EXPECT_EQ(cpu.shown_lines[20], 0xFFFFu);
  EXPECT_EQ(cpu.shown_lines[21], 0x10001u) << "the address after the last line is not cut";
}

TEST_F(DisasmPanel, MarksForThePcBreakpointsAndTheBranch) {
  cpu.pc.w = 0x0140;  // CALL 014C
  cpu.access_map[0x0143] |= AM_BPX;
  debug_panel = PANEL_DISASM;
  cpu.dbg_column = 0;
  at(0x0140, 0x0140);
  // The first line of the panel is screen row 6, so 0140 is on row 6, 0143 after the three-byte
  // CALL on row 7 and the target 014C on row 13.
  EXPECT_EQ(attr_at(10, 6), 0x70) << "the PC line";
  EXPECT_EQ(attr_at(10, 7), 0x12) << "a breakpoint line";
  EXPECT_EQ(debug_screen.chars[6 * DEBUG_COLUMNS + 32], 0x19) << "the call goes down";
  EXPECT_EQ(attr_at(32, 6), 0x72);
  EXPECT_EQ(debug_screen.chars[13 * DEBUG_COLUMNS + 32], 0x11) << "the target line";
  EXPECT_EQ(attr_at(32, 13) & 0x0F, 13);
  cpu.dbg_column = 2;
  draw_disasm_panel();
  EXPECT_EQ(attr_at(32, 6), 0x3D) << "the cursor's text field on the PC line: ink 13";
  debug_panel = PANEL_REGISTERS;
  draw_disasm_panel();
  EXPECT_EQ(attr_at(10, 7), 0x02) << "the breakpoint ink on the inactive panel";
  EXPECT_EQ(attr_at(32, 6), 0x72);
  // A return: the target from the stack, written before the arrow.
  poke(0xBFFE, {0x43, 0x01});
  cpu.sp.w = 0xBFFE;
  cpu.pc.w = 0x014F;
  at(0x014C, 0x014C);
  EXPECT_EQ(row_text(8).substr(28, 5), "0143\x18");
}

TEST_F(DisasmPanel, ContextJumpsToTheLastAddressAndBackReturns) {
  at(0x0180, 0x0180);  // JP NZ,C000
  cpu_context();
  EXPECT_EQ(cpu.dbg_cursor, 0xC000);
  EXPECT_EQ(cpu.dbg_top, 0xC000);
  cpu_back();
  EXPECT_EQ(cpu.dbg_cursor, 0x0180);
  at(0x0180, 0x0183);  // LD A,(IX+05)
  cpu_context();
  EXPECT_EQ(cpu.dbg_cursor, 0x0183);
  // cpu_back has emptied the history again, so a jump from this line, which gives no address to go
  // to, must leave the first slot at -1.
  EXPECT_EQ(code_history[0].top, -1) << "nothing pushed";
  at(0x0180, 0x0180);
  cpu_data_jump();
  EXPECT_EQ(debug_panel, PANEL_MEMORY);
  EXPECT_EQ(cpu.mem_cursor, 0xC000);
}

TEST_F(DisasmPanel, GotoWithAnEmptyTextGoesToTheTopLine) {
  at(0x8000, 0x8005);
  // The keys are queued before the call because cpu_goto returns when the prompt has ended. Four
  // deletes clear the four digits, and the empty text then means the top line, 8000, not the
  // cursor's 8005.
  keys.add({press({"Delete"}), press({"Delete"}), press({"Delete"}), press({"Delete"}), press({"Return"})});
  cpu_goto();
  EXPECT_EQ(cpu.dbg_cursor, 0x8000);
  keys.add({press({"9"}), press({"Return"})});
  cpu_goto();
  EXPECT_EQ(cpu.dbg_cursor, 0x9000);
  EXPECT_EQ(cpu.dbg_top, 0x9000);
  keys.add(press({"Escape"}));
  cpu_goto();
  EXPECT_EQ(cpu.dbg_cursor, 0x9000);
}

TEST_F(DisasmPanel, EditAddressColumnKeepsTheCursorRow) {
  debug_panel = PANEL_DISASM;
  cpu.dbg_column = 0;
  at(0x8000, 0x8003);
  host_input.last_event = 13;  // started by Enter: the field keeps its text
  keys.add({press({"Home"}), press({"9"}), press({"Return"})});
  cpu_asm();
  EXPECT_EQ(cpu.dbg_cursor, 0x9003);
  EXPECT_EQ(cpu.dbg_top, 0x9000) << "three lines above, as before";
  cpu_back();
  EXPECT_EQ(cpu.dbg_cursor, 0x8003);
}

TEST_F(DisasmPanel, EditBytesColumnTakesHexPairsOnly) {
  debug_panel = PANEL_DISASM;
  cpu.dbg_column = 1;
  at(0x8000, 0x8002);
  host_input.last_event = 13;
  for (int i = 0; i < 2; ++i) keys.add(press({"Delete"}));
  // Three digits do not make whole bytes, so Return opens the editor again, and the check queued
  // next runs inside it.
  keys.add({press({"1"}), press({"2"}), press({"3"}), press({"Return"})});
  keys.add(check([] { EXPECT_EQ(row_text(8).substr(6, 10), "123       ") << "reopened with the text as typed"; }));
  keys.add({press({"End"}), press({"Backspace"}), press({"Backspace"}), press({"Backspace"}), press({"Return"})});
  cpu_asm();
  EXPECT_EQ(*cpu.get_mem_ptr(0x8002), 0x00) << "an empty line changes nothing";
  host_input.last_event = 13;
  keys.add({press({"Delete"}), press({"Delete"})});
  keys.add({press({"C"}), press({"D"}), press({"3"}), press({"4"}), press({"Return"})});
  cpu_asm();
  EXPECT_EQ(*cpu.get_mem_ptr(0x8002), 0xCD);
  EXPECT_EQ(*cpu.get_mem_ptr(0x8003), 0x34);
  EXPECT_EQ(cpu.dbg_cursor, 0x8002) << "the bytes column does not move the cursor";
}

TEST_F(DisasmPanel, EditTextColumnReopensOnALineThatDoesNotAssemble) {
  debug_panel = PANEL_DISASM;
  cpu.dbg_column = 2;
  at(0x8000, 0x8014);  // the last line: the panel scrolls after the edit
  // The command is started by typing L: that letter becomes the first one in the field, so the
  // script types the rest, "d a,300".
  host_input.last_event = 'L';
  host_input.last_scancode = scancode_from_name("L");
  host_input.last_char = 'l';
  keys.add(type_text("d a,300"));
  keys.add(press({"Return"}));
  keys.add(check([] { EXPECT_EQ(row_text(26).substr(17, 8), "ld a,300"); }));
  // 300 does not fit in a byte. Two backspaces leave "ld a,3", which assembles to 3E 03.
  keys.add({press({"End"}), press({"Backspace"}), press({"Backspace"}), press({"Return"})});
  cpu_asm();
  EXPECT_EQ(*cpu.get_mem_ptr(0x8014), 0x3E);
  EXPECT_EQ(*cpu.get_mem_ptr(0x8015), 0x03);
  EXPECT_EQ(cpu.dbg_cursor, 0x8016);
  EXPECT_EQ(cpu.dbg_top, 0x8001);
}

TEST_F(DisasmPanel, BreakpointToggleAndSetPc) {
  at(0x8000, 0x8004);
  cpu_toggle_bpx();
  EXPECT_TRUE(cpu.access_map[0x8004] & AM_BPX);
  EXPECT_TRUE(needs_debug_path(cpu));
  cpu_toggle_bpx();
  EXPECT_FALSE(cpu.access_map[0x8004] & AM_BPX);
  cpu_set_pc();
  EXPECT_EQ(cpu.pc.w, 0x8004);
  // The PC has taken the cursor's address, and finding it puts that line at the top of the panel:
  // 8000 becomes 8004.
  cpu_find_pc();
  EXPECT_EQ(cpu.dbg_top, 0x8004);
}

}  // namespace
}  // namespace monitor_test
