// The monitor's information panels and mouse, driven through the monitor's
// own loop: golden grids of the whole screen on three models, the time line,
// the paging prompts, the watch addresses, the AY switch, the ZX picture in
// the watch panel, the click hit-test and the right-click menu.
#include "monitor_fixture.h"

#include "debugger/info_panels.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "screen/ray.h"
#include "sound/ay_chip.h"
#include "storage/wd1793.h"

namespace monitor_test {
namespace {

// A test sets latches, chips and configuration, calls set_banks() where the paging depends on
// them, opens the monitor and queues key presses, clicks and check() lambdas on keys.
// close_and_run() then plays the queue, so a check sees the screen as it stands between two
// inputs, and the locals it holds by reference must live until that call returns. The machine, the
// configuration and the dialog runner are globals shared with other tests. SetUp() therefore gives
// the panels' state known values, and TearDown() puts it back.
class InfoPanels : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    // The base SetUp() can skip the test, and GoogleTest calls TearDown() even then. The saved_
    // fields are still 0 in that case, so TearDown() may restore them only when the test was not
    // skipped.
    if (IsSkipped()) return;
    use_dialog_script();
    watch_view = 0;
    watch_addr[0] = 0x4000, watch_addr[1] = 0x8000, watch_addr[2] = 0xC000;
    ay_chips[0] = SoundChip{};
    ay_chips[1] = SoundChip{};
    saved_border = config.border;
    saved_scheme = config.ay_scheme;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      watch_view = 0;
      config.border = saved_border;
      // The picture size and the raster table are derived from the border setting, so restoring
      // config.border has no effect until both are built again.
      apply_video_filter();
      build_raster_table();
      config.ay_scheme = saved_scheme;
      // The model and the cleared latches must be in place before set_banks(), which maps the
      // pages from them; called earlier, it would leave the last test's banks mapped.
      config.model = MODEL_PENTAGON;
      comp = MachineState{};
      set_banks();
      // What the panels' tests set that other monitor tests show.
      fdc.cmd = fdc.data = fdc.status = fdc.sector = fdc.track = fdc.system = fdc.rqs = 0;
      ay_chips[0] = SoundChip{};
      ay_chips[1] = SoundChip{};
    }
    // Steps that were not used may hold references to locals of the finished test, so they are
    // dropped before another test can run them.
    dialog_steps = {};
    dialog_runner = auto_dialog_runner;
    MonitorMachine::TearDown();
  }
  uint8_t saved_border = 0, saved_scheme = 0;

  // The monitor opened on the fixture's code at 0x0146 (ld b,03).
  void open_at_0146() {
    // The breakpoint stands on the start address itself, so the monitor opens with pc at 0x0146
    // and the instruction there not yet executed.
    start_at(0x0146);
    break_at(0x0146);
  }
  // Cuts n cells from column x of row y. A column past the row's end makes substr throw, and a run
  // over the end comes back shorter.
  static std::string cells(unsigned x, unsigned y, unsigned n) { return row_text(y).substr(x, n); }
  // Compares the whole screen with a stored file. With VANTOR_UPDATE_GOLDEN set, the file is first
  // rewritten from the current screen and then read back, so such a run records the grid and does
  // not test it. The temporary stream closes at the end of its statement, before the file is
  // opened for reading. Both streams are binary, so no line end is converted.
  static void expect_golden(const char *name) {
    const std::string path = std::string(VANTOR_SOURCE_DIR) + "/tests/debugger/golden/" + name;
    const std::string grid = debug_screen_grid();
    if (std::getenv("VANTOR_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << grid;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(grid, std::string(std::istreambuf_iterator<char>(in), {})) << "differs from " << path;
  }
  static void fill_machine_state() {
    cpu.bc.w = 0x1234, cpu.de.w = 0x4000, cpu.hl.w = 0x8000, cpu.ix.w = 0x0146, cpu.iy.w = 0x5C3A;
    cpu.bc_alt.w = 0x0140, cpu.de_alt.w = 0xC000, cpu.hl_alt.w = 0x0000;
    cpu.af.w = 0x5A44, cpu.af_alt.w = 0x0000, cpu.ir.w = 0x3F05, cpu.r_hi = 0;
    cpu.sp.w = 0xBFF0;
    // The 32 bytes run from BFEE to C00D and cross into the next window at C000, so each address
    // is translated by itself. Byte i is 10+i: the word at SP-2 is 10 11 in memory and shows as
    // 1110, and the word at SP+10, which is address C000, shows as 2322.
    for (unsigned i = 0; i < 0x20; ++i) *cpu.get_mem_ptr(0xBFEE + i) = uint8_t(0x10 + i);
    // Fourteen bytes: the thirteen written out, with a zero in the middle, and the closing zero. A
    // string copy would stop at the first zero.
    std::memcpy(cpu.get_mem_ptr(0x8000), "Hello, \0world", 14);
    comp.latch_fe = 0x17;
    comp.latch_eff7 = 0x00;
    fdc.cmd = 0x80, fdc.data = 0xE5, fdc.status = 0x03, fdc.sector = 0x09, fdc.track = 0x14;
    fdc.system = 0x3C, fdc.rqs = FDC_DRQ;
    // The two chips differ in the high digit, r against F0+r, so a panel that shows the wrong chip
    // is noticed.
    for (unsigned r = 0; r < 16; ++r) ay_chips[0].regs[r] = uint8_t(r), ay_chips[1].regs[r] = uint8_t(0xF0 + r);
    ay_chips[0].selected = 7;
    ay_chips[1].selected = 13;
    // Nothing shown as changed, the time counted from the frame's start.
    prev_regs[0] = register_block(cpu);
    cpu.stop_t = 0;
  }
};

TEST_F(InfoPanels, PentagonScreen) {
  config.ay_scheme = AY_SCHEME_QUADRO;
  comp.ay_select = 1;
  comp.cmos_index = 0x0E;
  comp.latch_7ffd = 0x10;  // Basic 48, RAM 0 on top
  comp.machine_flags |= MF_DOS_ROM;
  set_banks();
  open_at_0146();
  fill_machine_state();
  keys.add(check([] {
    expect_golden("panels_pentagon.txt");
    EXPECT_EQ(cells(72, 3, 7), "cmos:0E");
    EXPECT_EQ(himem_port, -1);
    EXPECT_EQ(cells(68, 0, 3), "DOS");
    EXPECT_EQ(attr_at(68, 0), 0x20);
    EXPECT_EQ(cells(28, 28, 3), "AY1");
    // From column 31 each register takes three cells, its number and two digits of value: 0 with
    // F0, then 1 with F1. The value of register r thus starts at column 32+3r, which is 71 for the
    // selected register 13.
    EXPECT_EQ(cells(31, 28, 6), "0F01F1");
    EXPECT_EQ(attr_at(32 + 3 * 13, 28), 0x41) << "the selected register";
    EXPECT_EQ(attr_at(32 + 3 * 12, 28), 0x40);
    EXPECT_EQ(cells(74, 23, 5), "TRDOS");
    EXPECT_EQ(attr_at(74, 23), 0x41) << "a ROM window is write-protected";
    EXPECT_EQ(cells(72, 26, 7), "3:RAM 0");
    EXPECT_EQ(attr_at(74, 26), 0x40);
    EXPECT_EQ(cells(72, 2, 7), "7FFD:10");
    EXPECT_EQ(attr_at(72, 2), 0x40);
    EXPECT_EQ(cells(72, 12, 7), "-2:1110");
    EXPECT_EQ(cells(72, 13, 7), "SP:1312");
    EXPECT_EQ(cells(72, 21, 7), "10:2322");
    // The second watch address: four digits, a blank, eight bytes of three cells and eight
    // characters make 37 cells. The zero byte is shown as a dot.
    EXPECT_EQ(cells(34, 12, 37), "8000 48 65 6C 6C 6F 2C 20 00 Hello, .");
    EXPECT_EQ(cells(72, 9, 7), "T:00/14");
    EXPECT_EQ(cells(72, 10, 7), "S:3C/40");
  }));
  close_and_run();
}

TEST_F(InfoPanels, ScorpionScreen) {
  config.model = MODEL_SCORPION;
  config.ay_scheme = AY_SCHEME_NONE;
  config.beta128 = 0;
  // In 37, bits 0 to 2 give RAM 7, bit 4 selects the ROM and bit 5 is the lock.
  comp.latch_7ffd = 0x37;  // locked, RAM 7 on top
  comp.latch_1ffd = 0x02;  // the service ROM
  set_banks();
  open_at_0146();
  fill_machine_state();
  keys.add(check([] {
    expect_golden("panels_scorpion.txt");
    EXPECT_EQ(cells(72, 3, 7), "1FFD:02");
    EXPECT_EQ(himem_port, 0x1FFD);
    EXPECT_EQ(cells(72, 2, 7), "7FFD:37");
    EXPECT_EQ(attr_at(72, 2), 0x20) << "the lock takes effect";
    EXPECT_EQ(cells(74, 23, 5), "SVM  ");
    EXPECT_EQ(cells(74, 26, 5), "RAM 7");
    EXPECT_EQ(cells(28, 28, 3), std::string(3, '\xB1')) << "no AY panel";
    EXPECT_EQ(attr_at(72, 6), 0x47) << "Beta 128 off";
  }));
  close_and_run();
}

TEST_F(InfoPanels, Plus3Screen) {
  config.model = MODEL_PLUS3;
  config.ay_scheme = AY_SCHEME_DEFAULT;
  comp.ay_select = 1;  // forced back to the one chip
  comp.latch_7ffd = 0x03;
  // On this model bit 2 of 1FFD is the high bit of the ROM number and bit 4 of 7FFD the low one.
  // 04 with 03 gives ROM 2, the disk ROM, which the panel labels TRDOS.
  comp.latch_1ffd = 0x04;
  set_banks();
  open_at_0146();
  fill_machine_state();
  keys.add(check([] {
    expect_golden("panels_plus3.txt");
    EXPECT_EQ(cells(72, 3, 7), "1FFD:04");
    EXPECT_EQ(cells(28, 28, 3), "AY:");
    // Drawing the AY panel changes the machine state here, so the value is read only after the
    // screen has been drawn.
    EXPECT_EQ(comp.ay_select, 0u);
    EXPECT_EQ(cells(31, 28, 6), "000101");
    EXPECT_EQ(attr_at(32 + 3 * 7, 28), 0x41);
    EXPECT_EQ(cells(74, 23, 5), "TRDOS");
    EXPECT_EQ(cells(74, 26, 5), "RAM 3");
  }));
  close_and_run();
}

TEST_F(InfoPanels, TimeLineAfterAStepOverAFourTStateInstruction) {
  start_at(0x0145);  // nop
  break_at(0x0145);
  keys.add(press({"F8"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x0146);
    EXPECT_EQ(cells(1, 28, 26), "time delta:             4t");
  }));
  keys.add(press({"F7"}));  // ld b,03: 7 more
  // The line shows 7 and not 11: the count starts again at each stop and does not add up over the
  // steps.
  keys.add(check([] { EXPECT_EQ(cells(12, 28, 14), "             7"); }));
  close_and_run();
}

TEST_F(InfoPanels, SetHimemDoesNothingOnAPentagonAndWritesThePortElsewhere) {
  open_at_0146();
  keys.add(press({"Left Alt", "H"}));
  keys.add(check([] {
    EXPECT_NE(attr_at(77, 3), 0x60) << "no prompt";
    EXPECT_EQ(cells(72, 3, 7), "cmos:00");
  }));
  // The first session has to end here, because the model and its paging are changed below for the
  // second one.
  close_and_run();

  config.model = MODEL_SCORPION;
  config.ram_size = 256;
  // A mask of 15 covers sixteen pages of 16K, the 256K set above, so page 8 can be reached.
  temp.ram_mask = 15;
  comp.latch_7ffd = 0;
  set_banks();
  open_at_0146();
  keys.add(press({"Left Alt", "H"}));
  keys.add(check([] { EXPECT_EQ(attr_at(77, 3), 0x60) << "the prompt over the value"; }));
  keys.add(press({"1"}));
  keys.add(press({"0"}));
  keys.add(press({"Return"}));
  keys.add(check([] {
    // The typed digits are hexadecimal: 1 and 0 give 10, which is bit 4 alone.
    EXPECT_EQ(comp.latch_1ffd, 0x10) << "written through the port decoder";
    EXPECT_EQ(cells(72, 3, 7), "1FFD:10");
    EXPECT_EQ(bank_read[3], ram_page(8)) << "bit 4 pages RAM 8 in";
  }));
  close_and_run();
}

TEST_F(InfoPanels, SetBankPagesWithoutThePortDecoder) {
  open_at_0146();
  keys.add(press({"Left Alt", "M"}));
  keys.add(check([] {
    EXPECT_EQ(attr_at(77, 2), 0x60);
    // A marker, set while the prompt is open. If the command went through the port decoder, the
    // last port would no longer be 1234 at the end.
    last_out_port = 0x1234;
  }));
  keys.add(press({"1"}));
  keys.add(press({"7"}));
  keys.add(press({"Return"}));
  keys.add(check([] {
    // 17 is RAM 7 in bits 0 to 2 plus bit 4, which maps the 48K BASIC ROM at 0000.
    EXPECT_EQ(comp.latch_7ffd, 0x17);
    EXPECT_EQ(bank_read[3], ram_page(7));
    EXPECT_EQ(bank_read[0], rom_sos);
    EXPECT_EQ(cells(72, 26, 7), "3:RAM 7");
    EXPECT_EQ(last_out_port, 0x1234) << "no port write";
    comp.latch_7ffd = 0;
    set_banks();
  }));
  close_and_run();
}

TEST_F(InfoPanels, WatchAddressesAreEditedInTheirLabels) {
  // Starts on another view, so that the command has to bring the watches back before it can prompt
  // over them.
  watch_view = 2;
  open_at_0146();
  keys.add(press({"Left Alt", "T"}));
  keys.add(check([] {
    EXPECT_EQ(watch_view, 0u);
    EXPECT_EQ(cells(34, 11, 4), "4000");
    EXPECT_EQ(attr_at(34, 11), 0x60);
  }));
  keys.add(type_text("1234"));
  keys.add(press({"Return"}));
  keys.add(check([] { EXPECT_EQ(attr_at(34, 12), 0x60) << "the second address"; }));
  keys.add(press({"Escape"}));  // stops: the third is not asked
  keys.add(check([] {
    // Return stored the first address at once; Escape at the second prompt does not undo it.
    EXPECT_EQ(watch_addr[0], 0x1234u);
    EXPECT_EQ(watch_addr[1], 0x8000u);
    EXPECT_EQ(cells(34, 11, 5), "1234 ");
  }));
  close_and_run();
}

TEST_F(InfoPanels, SwitchAyFlipsTheChipButOneChipStaysAY0) {
  config.ay_scheme = AY_SCHEME_QUADRO;
  open_at_0146();
  keys.add(press({"Left Alt", "Y"}));
  keys.add(check([] {
    EXPECT_EQ(comp.ay_select, 1u);
    EXPECT_EQ(cells(28, 28, 3), "AY1");
    config.ay_scheme = AY_SCHEME_DEFAULT;
  }));
  keys.add(press({"Left Alt", "Y"}));
  keys.add(check([] { EXPECT_EQ(cells(28, 28, 3), "AY:"); }));
  // The press before this one could reach 0 just by flipping 1 back. This one starts from 0, so a
  // 0 afterwards shows that the redraw corrected it.
  keys.add(press({"Left Alt", "Y"}));
  keys.add(check([] { EXPECT_EQ(comp.ay_select, 0u) << "flipped to 1, forced back at the redraw"; }));
  close_and_run();
}

// The inset's pixel at (x, y) of its 296 x 208.
uint8_t inset_pixel(unsigned x, unsigned y) { return debug_screen.pixels[(16 + y) * DEBUG_WIDTH + 272 + x]; }

TEST_F(InfoPanels, TheWatchPanelShowsTheZxPicture) {
  // Paper of red ink on every pixel, a blue border.
  uint8_t *screen = ram_page(5);
  // All 0x1800 bitmap bytes are FF, so each pixel takes the ink colour, and the 0x300 attributes
  // of 02 make that ink red.
  std::memset(screen, 0xFF, 0x1800);
  std::memset(screen + 0x1800, 0x02, 0x300);
  comp.border_attr = 1;
  open_at_0146();
  keys.add(press({"PrintScreen"}));
  keys.add(check([] {
    EXPECT_EQ(watch_view, 1u);
    EXPECT_EQ(cells(34, 0, 13), "screen memory");
    // The text cells over the inset must be transparent, or they would cover the picture's pixels.
    for (unsigned y = 1; y <= 13; ++y)
      for (unsigned x = 34; x < 71; ++x) ASSERT_EQ(attr_at(x, y), ATTR_TRANSPARENT) << x << "," << y;
    const uint8_t red = uint8_t(color_tables.nibble8[0][0x02][15]);
    const uint8_t blue = uint8_t(color_tables.nibble8[0][0x11][0]);
    // If both colours had the same index, the checks below could not tell paper from border.
    EXPECT_NE(red, blue);
    // Across, 16 of border, 256 of paper and 24 of border make 296; down, 8, 192 and 8 make 208.
    // The paper therefore runs from (16, 8) to (271, 199).
    EXPECT_EQ(inset_pixel(16, 8), red) << "the paper's corner";
    EXPECT_EQ(inset_pixel(271, 199), red);
    EXPECT_EQ(inset_pixel(15, 8), blue) << "16 pixels of border on the left";
    EXPECT_EQ(inset_pixel(16, 7), blue) << "8 rows above";
    EXPECT_EQ(inset_pixel(295, 100), blue) << "24 on the right";
  }));
  keys.add(press({"PrintScreen"}));
  keys.add(check([] { EXPECT_EQ(cells(34, 0, 11), "ray-painted"); }));
  keys.add(press({"PrintScreen"}));
  keys.add(check([] {
    EXPECT_EQ(cells(34, 0, 7), "watches");
    EXPECT_EQ(attr_at(34, 1), 0x40);
  }));
  close_and_run();
}

TEST_F(InfoPanels, WithoutABorderTheInsetIsBlackAroundThePaper) {
  // [VIDEO] Border none, applied as the settings apply it.
  config.border = 0;
  apply_video_filter();
  build_raster_table();
  std::memset(ram_page(5), 0xFF, 0x1800);
  std::memset(ram_page(5) + 0x1800, 0x02, 0x300);
  // The border colour stays blue, so a ring painted from it would differ from the black expected
  // below.
  comp.border_attr = 1;
  watch_view = 1;
  open_at_0146();
  keys.add(check([] {
    // The pixel checks mean something only if the source picture has really shrunk to the bare
    // paper, so the lambda stops here otherwise.
    ASSERT_EQ(temp.src_width, 256u);
    ASSERT_EQ(temp.border_top, 0u);
    const uint8_t red = uint8_t(color_tables.nibble8[0][0x02][15]);
    const uint8_t black = uint8_t(color_tables.nibble8[0][0x00][0]);
    EXPECT_EQ(inset_pixel(16, 8), red);
    EXPECT_EQ(inset_pixel(271, 199), red);
    EXPECT_EQ(inset_pixel(15, 8), black);
    EXPECT_EQ(inset_pixel(16, 7), black);
    EXPECT_EQ(inset_pixel(272, 100), black);
    EXPECT_EQ(inset_pixel(100, 207), black);
  }));
  close_and_run();
}

TEST_F(InfoPanels, ClicksSelectThePanelAndField) {
  open_at_0146();
  keys.add(click(20, 10));  // disassembly line 4, text column
  keys.add(press({}));
  keys.add(check([] {
    EXPECT_EQ(debug_panel, PANEL_DISASM);
    EXPECT_EQ(cpu.dbg_cursor, int32_t(cpu.shown_lines[4]));
    EXPECT_EQ(cpu.dbg_column, 2);
  }));
  keys.add(click(3, 8));
  keys.add(press({}));
  keys.add(check([] { EXPECT_EQ(cpu.dbg_column, 0) << "the address"; }));
  keys.add(click(16, 8));
  keys.add(press({}));
  keys.add(check([] { EXPECT_EQ(cpu.dbg_column, 1) << "the bytes"; }));
  keys.add(click(22, 2));  // pc:
  keys.add(press({}));
  keys.add(check([] {
    EXPECT_EQ(debug_panel, PANEL_REGISTERS);
    EXPECT_EQ(reg_field, 10u);
  }));
  keys.add(click(25, 4));  // the S flag
  keys.add(press({}));
  keys.add(check([] { EXPECT_EQ(reg_field, 18u); }));
  // The field stays at 18 from the click before, which shows that a miss does not clear the
  // selection.
  keys.add(click(24, 2));  // the blank after pc's value: no field
  keys.add(press({}));
  keys.add(check([] {
    EXPECT_EQ(reg_field, 18u);
    EXPECT_EQ(debug_panel, PANEL_REGISTERS);
  }));
  keys.add(click(40, 5));  // the watches: nothing to select
  keys.add(press({}));
  keys.add(check([] { EXPECT_EQ(debug_panel, PANEL_REGISTERS); }));
  close_and_run();
}

TEST_F(InfoPanels, TwoRightClicksLeaveABreakpointAsItWas) {
  open_at_0146();
  std::vector<std::vector<std::string>> menus;
  // Keeps a copy of the menu's items for the checks at the end, then picks the first item. It
  // serves all three menus of this test.
  auto choose_first = [&menus](Dialog &d) {
    menus.push_back(d.control(100).items);
    d.user_double_click(100, 0);
  };
  uint32_t line = 0;
  keys.add(check([&line] { line = cpu.shown_lines[3]; }));
  for (int i = 0; i < 2; ++i) {
    keys.add(click(10, 9, 3));
    keys.add(press({}));
    dialog_steps.steps.push_back(choose_first);
    // The address is filled in by an earlier check while the queue is played, so line is held by
    // reference; i changes while the queue is built, so it is copied. The first round sets the
    // breakpoint and the second removes it.
    keys.add(check([&line, i] {
      EXPECT_EQ(cpu.dbg_cursor, int32_t(line)) << "the cursor moved there first";
      EXPECT_EQ((cpu.access_map[line] & AM_BPX) != 0, i == 0);
    }));
  }
  // On the registers the menu has nothing to do.
  keys.add(click(7, 1, 3));
  keys.add(press({}));
  dialog_steps.steps.push_back(choose_first);
  keys.add(check([] {
    EXPECT_EQ(debug_panel, PANEL_REGISTERS);
    EXPECT_EQ(reg_field, 1u) << "af's F";
  }));
  close_and_run();
  // Stops the test if a menu did not open, since the lines below index the list.
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[0], std::vector<std::string>{"breakpoint"});
  EXPECT_EQ(menus[2], (std::vector<std::string>{"I don't know", "what to place", "to menu, so", "No Stuff Here"}));
}

}  // namespace
}  // namespace monitor_test
