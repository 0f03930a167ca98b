// The monitor's memory panel driven through the monitor's own loop: the
// editor's moves and typing, the five views, the disk views on a TR-DOS
// disk made by the test (the sector view keeps CRCs good, the raw view
// leaves them stale, the exit path then asks to save), the searches and the
// clicks on its cells.
#include "monitor_fixture.h"

#include "debugger/info_panels.h"
#include "debugger/memory_panel.h"
#include "host/dialogs.h"
#include "sound/gs.h"
#include "storage/disk_images.h"
#include "storage/wd1793.h"

namespace monitor_test {
namespace {

// Plays a script of keys, clicks and checks against the panel inside one emulated frame. A test
// body first queues the whole script, so statements outside a check lambda run before the monitor
// is open, while those inside run between presses. open_monitor only sets the CPU and a
// breakpoint; close_and_run then emulates the frame in which the monitor stops and takes the
// queue. The panel's state lives in globals, which is why it is put to known values before each
// test and back after it.
class MemoryPanel : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    // A skip in the base SetUp returns from that function only, so without this test the code
    // would go on with a machine that was not set up.
    if (IsSkipped()) return;
    mem_view = MV_MEMORY;
    mem_text = mem_dump = 0;
    mem_line_bytes = 8;
    view_cycle = 0;
    disk_drive = disk_track = 0;
    invalidate_view(disk_view);
    // With mask FF 00 00 00 only the first byte is compared, so the pattern matches any F3, the
    // Z80's DI. The find tests rely on these defaults when they answer both prompts with Return.
    find_pattern[0] = 0xF3, find_pattern[1] = find_pattern[2] = find_pattern[3] = 0;
    find_mask[0] = 0xFF, find_mask[1] = find_mask[2] = find_mask[3] = 0;
    find_string[0] = 0;
    cpu.mem_cursor = cpu.mem_top = cpu.mem_low_nibble = 0;
    // The base SetUp chooses the disassembly panel, so this has to come after it.
    debug_panel = PANEL_MEMORY;
    dialog_script = DialogScript{};
    dialog_script.active = true;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // Dropped before the base TearDown ejects the disks, since a parsed track holds pointers
      // into the drive's data.
      invalidate_view(disk_view);
      mem_view = MV_MEMORY;
      debug_panel = PANEL_DISASM;
    }
    dialog_script = DialogScript{};
    MonitorMachine::TearDown();
  }

  static std::string cells(unsigned x, unsigned y, unsigned n) { return row_text(y).substr(x, n); }
  static std::string header() { return cells(MEM_PANEL_X, MEM_PANEL_Y - 1, 37); }
  // A hex line fills the 37 columns: 4 address digits and a blank, 8 bytes of 3 columns, then 8
  // characters, 5 + 24 + 8. A text line of 32 characters has the same width, 5 + 32.
  static std::string line(unsigned n) { return cells(MEM_PANEL_X, MEM_PANEL_Y + n, 37); }

  // A formatted TR-DOS disk in drive A with one 512-byte file.
  static FloppyDrive &disk_with_file() {
    // The checks here are EXPECT because ASSERT does not compile in a function that returns a
    // value.
    FloppyDrive &a = fdc.drives[0];
    EXPECT_TRUE(make_trdos_disk(a));
    // A catalogue entry: eight name characters, the type C, start 0x8000 and length 0x0200 with
    // the low byte first, then the length in sectors, 2 of 256 bytes.
    uint8_t entry[14] = {'T', 'E', 'S', 'T', 'F', 'I', 'L', 'E', 'C', 0x00, 0x80, 0x00, 0x02, 2};
    std::vector<uint8_t> data(512);
    for (unsigned i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    EXPECT_TRUE(trdos_add_file(a, entry, data.data()));
    // Making the disk and adding the file may count as changes; from 0, a later mark comes from
    // the panel's own writes.
    a.modified = 0;
    return a;
  }
  // The track parsed afresh, as the controller would find it.
  static TrackView &parsed(FloppyDrive &d, unsigned cyl, unsigned side) {
    // One view serves every call, so a new call replaces what an earlier reference shows. Sector
    // data pointers copied out of it stay usable, as they lead into the drive's track and not into
    // the view.
    static TrackView v;
    invalidate_view(v);
    select_track(v, &d, cyl, side, 1);
    return v;
  }
};

TEST_F(MemoryPanel, LeftAtZeroShowsTheLowNibbleOfFFFF) {
  open_monitor();
  keys.add(check([] {
    EXPECT_EQ(header().substr(0, 26), "memory: 0000 gsdma: 000000");
    EXPECT_EQ(attr_at(MEM_PANEL_X + 5, MEM_PANEL_Y), 0x30) << "the high digit of 0000";
    EXPECT_EQ(attr_at(MEM_PANEL_X + 6, MEM_PANEL_Y), 0x17);
  }));
  keys.add(press({"Left"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.mem_cursor, 0xFFFF);
    EXPECT_EQ(cpu.mem_low_nibble, 1);
    // The top becomes the start of the line that holds the cursor: FFFF with its low three bits
    // cleared is FFF8.
    EXPECT_EQ(cpu.mem_top, 0xFFF8);
    EXPECT_EQ(line(0).substr(0, 5), "FFF8 ");
    // Five columns of address and blank, seven cells of three columns, and one more for the second
    // digit.
    EXPECT_EQ(attr_at(MEM_PANEL_X + 5 + 3 * 7 + 1, MEM_PANEL_Y), 0x30) << "the low digit of FFFF";
    EXPECT_EQ(header().substr(0, 12), "memory: FFFF");
  }));
  keys.add(press({"Right"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.mem_cursor, 0);
    EXPECT_EQ(cpu.mem_low_nibble, 0);
    // Line FFF8 is followed by 0000, so the cursor is still in sight and the panel need not
    // scroll.
    EXPECT_EQ(cpu.mem_top, 0xFFF8) << "0000 is the second line";
  }));
  close_and_run();
}

TEST_F(MemoryPanel, TypingIntoARomWindowChangesTheRomPage) {
  open_monitor();
  // Taken before the frame runs and captured by value, so the checks look at the ROM page itself
  // and not at what the panel reports.
  uint8_t *const page0 = bank_read[0];
  ASSERT_FALSE(page_is_ram(page0));
  page0[0x10] = 0x00;
  keys.add(check([] { cpu.mem_cursor = 0x10; }));
  keys.add(press({"A"}));
  keys.add(check([page0] {
    // The first digit replaces the high nibble and is written at once; the cursor stays on the
    // byte and waits for the low one.
    EXPECT_EQ(page0[0x10], 0xA0);
    EXPECT_EQ(cpu.mem_low_nibble, 1);
    EXPECT_EQ(cpu.mem_cursor, 0x10);
  }));
  keys.add(press({"5"}));
  keys.add(check([page0] {
    EXPECT_EQ(page0[0x10], 0xA5) << "A then 5 on 00";
    EXPECT_EQ(cpu.mem_cursor, 0x11);
    EXPECT_EQ(cpu.mem_low_nibble, 0);
    EXPECT_EQ(line(2), "0010 A5 00 00 00 00 00 00 00 \xA5.......");
  }));
  // Text mode types the characters themselves.
  keys.add(press({"Left Ctrl", "Tab"}));
  keys.add(type_text("Hi"));
  keys.add(check([page0] {
    EXPECT_EQ(page0[0x11], 'H');
    EXPECT_EQ(page0[0x12], 'i');
    EXPECT_EQ(cpu.mem_cursor, 0x13);
    EXPECT_EQ(attr_at(MEM_PANEL_X + 29 + 3, MEM_PANEL_Y + 2), 0x30) << "the character's cell";
  }));
  close_and_run();
  // The page is cleaned after close_and_run, since the typing happens in there.
  page0[0x10] = page0[0x11] = page0[0x12] = 0;
}

TEST_F(MemoryPanel, SwitchDumpCyclesTheFiveViews) {
  open_monitor();
  // The sixth entry is the first view again, reached by the fifth press, hence i % 5 below.
  static const char *const headers[6] = {
      "memory:", "disk A, trk 00, offs", "disk A, trk 00, sec", "cmos:", "nvram:", "memory:"};
  for (unsigned i = 0; i < 6; ++i) {
    keys.add(check([i] {
      EXPECT_EQ(header().substr(0, std::strlen(headers[i])), headers[i]) << i;
      EXPECT_EQ(mem_view, i % 5);
    }));
    if (i < 5) keys.add(press({"Left Alt", "N"}));
  }
  // Its own place in the cycle survives a view chosen by another action.
  keys.add(press({"Left Ctrl", "L"}));
  keys.add(press({"Left Alt", "N"}));
  // Five presses brought the cycle back to 0, so the next step is view 1, the raw view, although
  // Ctrl+L had just shown the sector view.
  keys.add(check([] { EXPECT_EQ(mem_view, MV_DISK_RAW); }));
  keys.add(press({"Left Ctrl", "M"}));
  close_and_run();
}

TEST_F(MemoryPanel, DumpLinesAndTheCmosAndNvramBytes) {
  cmos_ram[0x21] = 'Z';
  nvram[0x7FF] = 0x42;
  open_monitor();
  keys.add(press({"Left Alt", "D"}));
  keys.add(check([] {
    EXPECT_EQ(mem_line_bytes, 32u);
    EXPECT_EQ(mem_text, 1);
    EXPECT_EQ(line(1).substr(0, 5), "0020 ");
  }));
  keys.add(press({"Left Alt", "D"}));
  keys.add(press({"Left Alt", "N"}));
  keys.add(press({"Left Alt", "N"}));
  keys.add(press({"Left Alt", "N"}));
  keys.add(check([] {
    EXPECT_EQ(mem_size, 256u);
    // The byte at 21 is 'Z', 5A; the nine characters compared end with its high digit.
    EXPECT_EQ(line(4).substr(0, 9), "0020 00 5") << line(4);
  }));
  keys.add(press({"Left Alt", "N"}));
  keys.add(press({"Up"}));
  keys.add(check([] {
    // One line up from 0000 is -8, which in 0x800 bytes is 07F8, and the byte set at 7FF is the
    // last of that line.
    EXPECT_EQ(cpu.mem_cursor, 0x7F8) << "the NVRAM wraps at 2 KB";
    EXPECT_EQ(line(0).substr(0, 29), "07F8 00 00 00 00 00 00 00 42 ");
  }));
  keys.add(press({"Left Ctrl", "M"}));
  close_and_run();
  cmos_ram[0x21] = 0;
  nvram[0x7FF] = 0;
}

TEST_F(MemoryPanel, SectorEditKeepsTheCrcRawEditLeavesItStaleAndTheExitAsks) {
  FloppyDrive &a = disk_with_file();
  open_monitor();
  // Sector view of track 0 (the catalogue track).
  keys.add(press({"Left Ctrl", "L"}));
  // The checks fill and read these locals by reference; that works because close_and_run plays the
  // whole script before the test returns.
  uint8_t *first = nullptr;
  uint32_t first_number = 0;
  keys.add(check([&] {
    EXPECT_EQ(mem_size, 16u * 256u);
    EXPECT_EQ(header().substr(0, 30), "disk A, trk 00, sec 00[01], of");
    TrackView &v = parsed(a, 0, 0);
    first = v.sectors[0].data;
    first_number = v.sectors[0].r;
    // The first catalogue entry opens the track's first sector, so its first byte is the T of
    // TESTFILE.
    EXPECT_EQ(first[0], 'T');
    cpu.mem_cursor = 0;
  }));
  keys.add(press({"7"}));
  keys.add(press({"7"}));
  keys.add(check([&] {
    EXPECT_EQ(first[0], 0x77);
    EXPECT_EQ(a.modified, 1) << "sector written";
    TrackView &v = parsed(a, 0, 0);
    // The track is parsed again and each sector's data CRC compared, so this shows both that the
    // edited sector got a new CRC and that its neighbours were not harmed.
    for (uint32_t i = 0; i < v.count; ++i) EXPECT_TRUE(v.sectors[i].data_ok) << "sector " << unsigned(v.sectors[i].r);
    EXPECT_EQ(v.sectors[0].r, first_number);
    // Cleared so that the next typing can show whether it marks the disk.
    a.modified = 0;
  }));
  // The same value again marks nothing.
  keys.add(press({"Left"}));
  // The cursor stood on the high digit of byte 1; one Left reaches the low digit of byte 0 and
  // this one its high digit.
  keys.add(press({"Left"}));
  keys.add(press({"7"}));
  keys.add(press({"7"}));
  keys.add(check([&] { EXPECT_EQ(a.modified, 0); }));
  // The raw view of the same track, the cursor on the second sector's data.
  keys.add(press({"Left Ctrl", "D"}));
  uint8_t *second = nullptr;
  keys.add(check([&] {
    TrackView &v = parsed(a, 0, 0);
    EXPECT_EQ(mem_size, v.length);
    second = v.sectors[1].data;
    // The raw view counts from the track's first byte, gaps and headers included, so the cursor is
    // the distance of the sector data from there.
    cpu.mem_cursor = int32_t(second - v.data);
    cpu.mem_low_nibble = 0;
    // If the byte were 55 already, typing 55 would change nothing and the CRC would still match.
    ASSERT_NE(second[0], 0x55);
  }));
  keys.add(press({"5"}));
  keys.add(press({"5"}));
  keys.add(check([&] {
    EXPECT_EQ(second[0], 0x55);
    EXPECT_EQ(a.modified, 2) << "formatted";
    TrackView &v = parsed(a, 0, 0);
    // Only the data byte changed, so the CRC stored behind this sector no longer fits; the first
    // sector is untouched and still checks.
    EXPECT_FALSE(v.sectors[1].data_ok) << "the stored CRC is stale";
    EXPECT_TRUE(v.sectors[0].data_ok);
  }));
  // F10: the exit path asks for the changed disk; Cancel stays.
  keys.add(press({"F10"}));
  keys.add(check([] {
    // back() on an empty vector is undefined, so this check has to stop the lambda first.
    ASSERT_FALSE(dialog_script.shown.empty());
    EXPECT_EQ(dialog_script.shown.back(), "Save disk: Disk A: changed. Save ?");
  }));
  keys.add(press({"Left Ctrl", "M"}));
  close_and_run();
}

TEST_F(MemoryPanel, TrackNotFoundIgnoresMovesTypingAndTheSectorPrompt) {
  FloppyDrive &a = disk_with_file();
  // Track 1 (cylinder 0, side 1) of the disk made blank: data, no sectors.
  std::memset(a.track_data[0][1], 0x4E, a.track_len[0][1]);
  // The marks are one bit for each track byte, so the length is rounded up to whole bytes. Without
  // address marks the parser finds no sectors, though the track still has its length.
  std::memset(a.track_marks[0][1], 0, (a.track_len[0][1] + 7) / 8);
  open_monitor();
  keys.add(press({"Left Ctrl", "L"}));
  // Drive A, track 01: the sector prompt does not come.
  keys.add(press({"Left Ctrl", "K"}));
  // Return keeps the drive offered, A, and goes on to the track prompt.
  keys.add(press({"Return"}));
  keys.add(type_text("01"));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(disk_track, 1u);
    EXPECT_EQ(mem_size, 0u);
    EXPECT_EQ(line(6), "          track not found            ");
    EXPECT_EQ(line(0), std::string(37, ' '));
  }));
  keys.add(press({"Right"}));
  keys.add(press({"Down"}));
  keys.add(press({"7"}));
  keys.add(check([&] {
    // With a size of 0 there is no range to wrap the cursor in and no byte to write, so both must
    // stay as they were.
    EXPECT_EQ(cpu.mem_cursor, 0);
    EXPECT_EQ(a.modified, 0);
  }));
  // In the raw view the same track has its bytes; track FF has none.
  keys.add(press({"Left Ctrl", "D"}));
  keys.add(check([&] { EXPECT_EQ(mem_size, a.track_len[0][1]); }));
  keys.add(press({"Left Ctrl", "K"}));
  keys.add(press({"Return"}));
  keys.add(type_text("FF"));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(disk_track, 0xFFu);
    EXPECT_EQ(mem_size, 0u);
    EXPECT_EQ(line(6), "          track not found            ");
    // The header still names the track asked for, so the user can see which one is absent.
    EXPECT_EQ(header().substr(0, 25), "disk A, trk FF, offs 0000");
  }));
  keys.add(press({"Left Ctrl", "M"}));
  close_and_run();
}

TEST_F(MemoryPanel, DiskGoChoosesDriveTrackAndSector) {
  disk_with_file();
  open_monitor();
  keys.add(press({"Left Ctrl", "L"}));
  keys.add(press({"Left Ctrl", "K"}));
  // E is no drive: asked again; then B (no disk), track 02.
  keys.add(press({"E"}));
  keys.add(press({"Return"}));
  // A refused letter leaves the drive as it was until a valid one is entered.
  keys.add(check([] { EXPECT_EQ(disk_drive, 0u); }));
  keys.add(press({"B"}));
  keys.add(press({"Return"}));
  keys.add(check([] { EXPECT_EQ(disk_drive, 1u); }));
  // Escape at the track prompt ends the command after the drive has been stored.
  keys.add(press({"Escape"}));
  keys.add(check([] {
    EXPECT_EQ(disk_drive, 1u) << "the drive stays chosen";
    EXPECT_EQ(disk_track, 0u);
  }));
  keys.add(press({"Left Ctrl", "K"}));
  keys.add(press({"A"}));
  keys.add(press({"Return"}));
  keys.add(type_text("02"));
  keys.add(press({"Return"}));
  // 10 is past the 16 sectors (0-F): asked again; then sector 3.
  keys.add(type_text("10"));
  keys.add(press({"Return"}));
  // The number is hexadecimal, so 10 is 16, one past the last sector, and the cursor has not
  // moved.
  keys.add(check([] { EXPECT_EQ(cpu.mem_cursor, 0); }));
  keys.add(type_text("03"));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(disk_track, 2u);
    // Sectors are counted from 0 in steps of 256 bytes, so sector 3 starts at 0x300.
    EXPECT_EQ(cpu.mem_cursor, 3 * 256);
    EXPECT_EQ(header().substr(0, 23), "disk A, trk 02, sec 03[") << header();
  }));
  keys.add(press({"Left Ctrl", "M"}));
  close_and_run();
}

TEST_F(MemoryPanel, FindCodeFindsTheNextDiAndTextAtTheCursorOnlyIsNotFound) {
  open_monitor();
  *cpu.get_mem_ptr(0x8123) = 0xF3;
  std::memcpy(cpu.get_mem_ptr(0x9000), "XYZZY", 5);
  // The search starts one byte after the cursor, so 8000 itself is not tested.
  keys.add(check([] { cpu.mem_cursor = 0x8000; }));
  keys.add(press({"Left Ctrl", "C"}));
  keys.add(check([] {
    EXPECT_EQ(cells(10, 10, 16), "   find data    ");
    EXPECT_EQ(cells(11, 12, 14), "code: F3000000");
    EXPECT_EQ(cells(11, 13, 14), "mask: FF000000");
  }));
  keys.add(press({"Return"}));
  keys.add(press({"Return"}));
  keys.add(check([] { EXPECT_EQ(cpu.mem_cursor, 0x8123); }));
  // From the find itself the next DI is the ROM's at 0000, after the wrap.
  keys.add(press({"Left Ctrl", "C"}));
  keys.add(press({"Return"}));
  keys.add(press({"Return"}));
  // The search passes FFFF and reaches the DI at the start of the ROM before it could come round
  // to 8123.
  keys.add(check([] { EXPECT_EQ(cpu.mem_cursor, 0x0000); }));
  keys.add(check([] { cpu.mem_cursor = 0x9000; }));
  keys.add(press({"Left Ctrl", "F"}));
  keys.add(type_text("XYZZY"));
  keys.add(press({"Return"}));
  keys.add(check([] {
    // The text stands at the cursor, which the search leaves out, and nowhere else.
    EXPECT_EQ(cells(11, 12, 14), "  not found   ");
    EXPECT_EQ(attr_at(11, 12), 0x52);
    EXPECT_STREQ(find_string, "XYZZY");
  }));
  // Any key takes the message away; the cursor must be where it was before the search.
  keys.add(press({"Space"}));
  keys.add(check([] { EXPECT_EQ(cpu.mem_cursor, 0x9000); }));
  // From before it the text is found; "mem.goto" puts the top and cursor.
  keys.add(press({"Left Ctrl", "G"}));
  keys.add(type_text("8FFD"));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.mem_cursor, 0x8FFD);
    EXPECT_EQ(cpu.mem_top, 0x8FF8);
  }));
  keys.add(press({"Left Ctrl", "F"}));
  // Return alone accepts the text kept from the search before.
  keys.add(press({"Return"}));
  keys.add(check([] { EXPECT_EQ(cpu.mem_cursor, 0x9000); }));
  close_and_run();
  *cpu.get_mem_ptr(0x8123) = 0;
  std::memset(cpu.get_mem_ptr(0x9000), 0, 5);
}

TEST_F(MemoryPanel, DisassemblySearchesOverCpuMemoryWhateverThePanelShows) {
  open_monitor();
  *cpu.get_mem_ptr(0x8123) = 0xF3;
  // The CMOS view has 256 bytes; a search that used its size could not reach 8123.
  mem_view = MV_CMOS;
  debug_panel = PANEL_DISASM;
  keys.add(check([] { cpu.dbg_cursor = 0x8000; }));
  keys.add(press({"Left Ctrl", "C"}));
  keys.add(press({"Return"}));
  keys.add(press({"Return"}));
  keys.add(check([] {
    EXPECT_EQ(cpu.dbg_cursor, 0x8123);
    EXPECT_EQ(cpu.dbg_top, 0x8123);
    EXPECT_EQ(mem_view, MV_CMOS) << "the panel's view is put back";
  }));
  close_and_run();
  *cpu.get_mem_ptr(0x8123) = 0;
}

TEST_F(MemoryPanel, ClicksOnTheCells) {
  open_monitor();
  // Starting in another panel makes the first click show that it also brings the memory panel to
  // the front.
  debug_panel = PANEL_DISASM;
  struct Case {
    unsigned column, row;
    int32_t cursor, nibble;
    uint8_t text;
  };
  static const Case cases[] = {
      {39, 15, 0x00, 0, 0},  // high digit of the first byte
      {43, 16, 0x09, 1, 0},  // low digit of line 1's second byte
      {44, 16, 0x09, 1, 0},  // the blank between bytes: nothing moves
      {70, 18, 0x1F, 1, 1},  // the last character of line 3
      {36, 17, 0x1F, 1, 1},  // the address: nothing
  };
  // The clicks build on each other: where one should do nothing, the cursor expected is the one
  // left by the case before.
  for (const Case &c : cases) {
    keys.add(click(c.column, c.row));
    // An empty poll gives the monitor one more turn before the check looks.
    keys.add(press({}));
    keys.add(check([c] {
      EXPECT_EQ(debug_panel, PANEL_MEMORY) << c.column << "," << c.row;
      EXPECT_EQ(cpu.mem_cursor, c.cursor) << c.column << "," << c.row;
      EXPECT_EQ(cpu.mem_low_nibble, c.nibble) << c.column << "," << c.row;
      EXPECT_EQ(mem_text, c.text) << c.column << "," << c.row;
    }));
  }
  close_and_run();
}

TEST_F(MemoryPanel, DataJumpsShowCpuMemory) {
  open_monitor();
  // The NVRAM view ends at 2 KB and cannot show 8000, so the jump has to change the view as well
  // as the panel.
  mem_view = MV_NVRAM;
  debug_panel = PANEL_REGISTERS;
  cpu.hl.w = 0x8000;
  keys.add(check([] { reg_field = 4; }));  // HL
  keys.add(press({"Left Shift", "Return"}));
  keys.add(check([] {
    EXPECT_EQ(debug_panel, PANEL_MEMORY);
    EXPECT_EQ(mem_view, MV_MEMORY);
    EXPECT_EQ(cpu.mem_cursor, 0x8000);
    EXPECT_EQ(header().substr(0, 12), "memory: 8000");
  }));
  close_and_run();
}

}  // namespace
}  // namespace monitor_test
