// The block commands and the ripper driven through the monitor's keys:
// binary files both ways, the text save, fills, TR-DOS files and sectors on
// a disk made by the test, and a ripped dump of a program's accesses; the
// sector transfer's stops and partial sectors on their own.
#include "monitor_fixture.h"

#include <sys/resource.h>

#include <csignal>

#include "debugger/block_commands.h"
#include "debugger/debug_services.h"
#include "host/dialogs.h"
#include "storage/disk_images.h"
#include "storage/disk_writers.h"
#include "storage/file_loader.h"
#include "storage/wd1793.h"

namespace monitor_test {
namespace {

// A file that cannot be opened reads as no bytes, so a missing result shows up as a failed
// comparison and not as a crash.
std::vector<uint8_t> read_file(const char *path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The monitor tests queue a session as one ordered list of key presses and check() lambdas, so
// each check sees the machine as the keys queued before it left it. Locals captured by reference
// must therefore live until the queue has been played.
class BlockCommands : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be asked for here
    // before any further set-up is done.
    if (IsSkipped()) return;
    // The prompts open with the values in these globals, and a bare enter() accepts them, so until
    // a test changes them, Enter at start and end means 0000 and FFFF. Values left by an earlier
    // test would give the same keys another meaning.
    block_start = 0, block_end = 0xFFFF;
    block_file[0] = 0;
    std::strcpy(fill_pattern, "00");
    trdos_drive = 'A', trdos_track = trdos_sector = 0;
    std::strcpy(trdos_name, "12345678");
    std::strcpy(trdos_type, "C");
    rip_flags = 0, rip_unref_byte = 0xCF;
    dialog_script = DialogScript{};
    dialog_script.active = true;
  }
  void TearDown() override {
    rip_flags = 0;
    dialog_script = DialogScript{};
    MonitorMachine::TearDown();
  }
  // Enter in a field keeps what it shows; hex fields take typed digits.
  void enter(const std::string &text = "") {
    keys.add(type_text(text));
    keys.add(press({"Return"}));
  }
  // The save menu's item (0-3) or the load menu's (0-2); each menu opens
  // on its last choice, Home goes to the first.
  void menu(const char *key, unsigned item) {
    keys.add(press({"Left Alt", key}));
    keys.add(press({"Home"}));
    for (unsigned i = 0; i < item; ++i) keys.add(press({"Down"}));
    keys.add(press({"Return"}));
  }
  static uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
  static void poke(uint16_t a, uint8_t v) { *cpu.get_mem_ptr(a) = v; }
  static std::string errors() {
    std::string all;
    for (const std::string &s : dialog_script.shown) all += s + "|";
    return all;
  }
  // The parsed sector numbered r of the drive's track t, or null.
  static SectorHeader *sector(FloppyDrive &d, unsigned t, unsigned r) {
    // All calls share this one view, so use a returned sector before asking for the next.
    // Invalidating the view first makes select_track look at the disk as it is now, not as it was
    // before a command wrote to it. The track number splits into cylinder and side: track 5 is
    // cylinder 2, side 1.
    static TrackView v;
    invalidate_view(v);
    select_track(v, &d, t >> 1, t & 1, 1);
    return find_trdos_sector(v, r);
  }
};

TEST_F(BlockCommands, BinaryFilesRoundTripAndWrapBelowTheStart) {
  std::vector<uint8_t> before(0x10000);
  // Adding the high byte makes the 256-byte pages differ: 0000 holds 0 and 0100 holds 1. With a *
  // 13 alone all pages would be equal, and a page restored to the wrong place would go unnoticed.
  for (uint32_t a = 0; a < 0x10000; ++a) poke(uint16_t(a), before[a] = uint8_t(a * 13 + (a >> 8)));
  open_monitor();
  menu("W", 0);
  enter("all.bin");
  enter();  // start 0000
  enter();  // end FFFF
  keys.add(check([] {
    std::memset(rom_page(0), 0, PAGE_SIZE);  // ROM too: it is written back byte by byte
    for (uint32_t a = 0x4000; a < 0x10000; ++a) poke(uint16_t(a), 0);
    // A wrong end is planted so that the FFFF found after the load can only have been set by the
    // load itself.
    block_end = 0x1234;
  }));
  menu("R", 0);
  enter("nothing");  // no such file: asked again
  // The refused name stays in the field, so its seven letters are deleted from the front before
  // the right one is typed.
  keys.add(press({"Home"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  enter("all.bin");
  enter();
  keys.add(check([&] {
    EXPECT_EQ(block_end, 0xFFFFu);
    unsigned wrong = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) wrong += peek(uint16_t(a)) != before[a];
    EXPECT_EQ(wrong, 0u);
    std::ofstream("16k.bin", std::ios::binary).write(std::string(0x4000, 'Q').data(), 0x4000);
  }));
  // 16K at C000 fills C000-FFFF; at C001 the end wraps below the start.
  menu("R", 0);
  enter("16k.bin");
  enter("C000");
  keys.add(check([&] {
    // C000 + 4000 - 1 = FFFF, the highest start at which 16K still fits.
    EXPECT_EQ(block_end, 0xFFFFu);
    EXPECT_EQ(peek(0xC000), 'Q');
    EXPECT_EQ(peek(0xFFFF), 'Q');
    EXPECT_EQ(peek(0xBFFF), before[0xBFFF]);
    // The area is cleared so that a Q found after the next load could not be left from this one.
    for (uint32_t a = 0xC000; a < 0x10000; ++a) poke(uint16_t(a), 0);
  }));
  menu("R", 0);
  enter("16k.bin");
  enter("C001");
  keys.add(check([] {
    // C001 + 4000 - 1 = 10000, which wraps to 0. The end now lies below the start, and nothing is
    // loaded at all, not even the part that would fit.
    EXPECT_EQ(block_end, 0u);
    EXPECT_EQ(peek(0xC001), 0);
    EXPECT_EQ(peek(0xFFFF), 0);
  }));
  close_and_run();
  EXPECT_EQ(read_file("all.bin"), before);
}

TEST_F(BlockCommands, AFailedWriteLeavesTheOldFileWhole) {
  std::ofstream("old.bin") << "old contents";
  std::ofstream("old.txt") << "old text";
  // Files may not grow past 1000 bytes while the two saves write.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit fail
  // with an error, which is the case under test.
  void (*saved_signal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  auto limit = [&](bool on) {
    rlimit r = saved;
    // Only the soft limit is lowered. The hard one stays as it was, so an unprivileged process can
    // raise the soft limit again.
    if (on) r.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &r);
  };
  open_monitor();
  menu("W", 0);
  enter("old.bin");
  enter();
  // The limit comes on just before the Enter that accepts the end address and starts the save; all
  // of memory is 65536 bytes, far more than the 1000 allowed.
  keys.add(check([&] { limit(true); }));
  enter();
  menu("W", 3);
  enter("old.txt");
  enter();
  enter();
  keys.add(check([&] { limit(false); }));
  close_and_run();
  // Repeated outside the queue, so that the limit is lifted even if the queued check was not
  // reached.
  limit(false);
  std::signal(SIGXFSZ, saved_signal);
  std::ifstream bin("old.bin"), txt("old.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bin), {}), "old contents");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(txt), {}), "old text");
  // old.bin and old.txt have seven characters each, so a longer name that begins with "old." is a
  // leftover made beside the target.
  for (const auto &e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind("old.", 0) == 0 && e.path().filename().string().size() > 7, false)
        << "a temporary file was left: " << e.path();
}

TEST_F(BlockCommands, TheTextSaveOfAllMemoryIsThePanelsLines) {
  open_monitor();
  menu("W", 3);
  enter("all.txt");
  enter();
  enter();
  close_and_run();
  std::ifstream f("all.txt");
  std::string got;
  // The address is kept in 32 bits and masked only for the calls, so running past FFFF shows as
  // 10000 or more instead of wrapping to 0.
  uint32_t a = 0;
  unsigned lines = 0, wrong = 0;
  char expected[DISASM_LINE_SIZE];
  while (std::getline(f, got)) {
    format_disasm_line(cpu, a & 0xFFFF, expected);
    // The count goes up for each wrong line, but only the first three are printed, to keep a
    // general mismatch readable.
    if (got != expected && ++wrong < 4) ADD_FAILURE() << std::hex << a << ": " << got << " / " << expected;
    a += instruction_length(cpu, a & 0xFFFF);
    ++lines;
  }
  EXPECT_EQ(wrong, 0u);
  // A Z80 instruction has at most four bytes, so 64K holds at least 10000h / 4 = 4000h of them;
  // fewer lines would mean a save cut short.
  EXPECT_GT(lines, 0x4000u);
  EXPECT_GE(a, 0x10000u) << "the last line is the instruction at or before FFFF";
}

TEST_F(BlockCommands, FillPatternsAndRanges) {
  for (uint32_t a = 0x8000; a < 0x8010; ++a) poke(uint16_t(a), 0xEE);
  open_monitor();
  keys.add(press({"Left Alt", "F"}));
  enter("123");
  // This check stands before the start address is typed, so it sees the pattern field already
  // completed while the prompts are still open.
  keys.add(check([] { EXPECT_EQ(row_text(12).substr(22, 8), "1230    ") << "the pattern made whole"; }));
  enter("8000");
  enter("8004");
  keys.add(check([] {
    // The end address is included: 8000-8004 is five bytes, so the two-byte pattern is cut in its
    // third round and 8005 keeps its EE.
    const uint8_t want[6] = {0x12, 0x30, 0x12, 0x30, 0x12, 0xEE};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(peek(uint16_t(0x8000 + i)), want[i]) << i;
    EXPECT_STREQ(fill_pattern, "1230");
  }));
  // An empty pattern is zeros; up to FFFF the count still ends.
  keys.add(press({"Left Alt", "F"}));
  // The field opens with the last pattern, 1230, so four Deletes empty it.
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  keys.add(press({"Delete"}));
  enter();
  enter("FFF0");
  enter("FFFF");
  keys.add(check([] {
    EXPECT_EQ(peek(0xFFF0), 0);
    EXPECT_EQ(peek(0xFFFF), 0);
    EXPECT_STREQ(fill_pattern, "00");
  }));
  // A start above the end fills nothing; Escape ends before anything.
  keys.add(press({"Left Alt", "F"}));
  enter("AB");
  enter("8008");
  enter("8007");
  keys.add(press({"Left Alt", "F"}));
  enter("CD");
  keys.add(press({"Escape"}));
  keys.add(check([] {
    EXPECT_EQ(peek(0x8007), 0xEE);
    EXPECT_EQ(peek(0x8008), 0xEE);
  }));
  close_and_run();
}

TEST_F(BlockCommands, ATrdosFileSurvivesSavingTheDiskAsTrd) {
  FloppyDrive &a = fdc.drives[0];
  ASSERT_TRUE(make_trdos_disk(a));
  a.modified = 0;
  trdos_name[0] = 0;  // typing overwrites the remembered name's cells
  // 300 bytes take one whole sector and 44 bytes of a second, so both the rounding up and the
  // exact length are tested.
  for (uint32_t i = 0; i < 300; ++i) poke(uint16_t(0x8000 + i), uint8_t(i ^ 0x5A));
  open_monitor();
  menu("W", 1);
  enter("E");  // no drive E: asked again, as is B without a disk
  enter("B");
  enter("A");
  enter("PROG");
  enter("B");
  enter("8000");
  // The end is inclusive: 812B - 8000 + 1 = 12C, which is 300 bytes.
  enter("812B");
  keys.add(check([&] {
    EXPECT_EQ(a.modified & 1, 1);
    EXPECT_EQ(errors(), "");
  }));
  close_and_run();
  ASSERT_TRUE(save_disk_file(a, FT_TRD, "saved.trd"));
  config.beta128 = 1;
  // The image goes into drive B, so what is read below comes from the saved file and not from the
  // disk still in drive A.
  load_drive = 1;
  testing::internal::CaptureStdout();
  const bool loaded = load_any_file("saved.trd");
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded) << said;
  FloppyDrive &b = fdc.drives[1];
  SectorHeader *catalogue = sector(b, 0, 1);
  ASSERT_TRUE(catalogue && catalogue->data);
  const uint8_t *e = catalogue->data;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(e), 9), "PROG    B");
  // Start and length are stored low byte first; the byte after them counts sectors, here 300 / 256
  // rounded up to 2.
  EXPECT_EQ(e[9] | e[10] << 8, 0x8000);
  EXPECT_EQ(e[11] | e[12] << 8, 300);
  EXPECT_EQ(e[13], 2);
  std::vector<uint8_t> data(512);
  // Bytes 15 and 14 of the entry give the file's first track and sector. The buffer has room for
  // both whole sectors although only 300 bytes are asked for.
  const SectorTransfer t = transfer_sectors(b, e[15], e[14], data.data(), 300, false);
  EXPECT_EQ(t.error, "");
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(data[i], uint8_t(i ^ 0x5A)) << i;
}

TEST_F(BlockCommands, AWholeMemoryTrdosFileIsAWriteErrorThatChangesNothingAndFEFFStillFits) {
  FloppyDrive &a = fdc.drives[0];
  ASSERT_TRUE(make_trdos_disk(a));
  a.modified = 0;
  open_monitor();
  menu("W", 1);
  enter();
  enter("BIG");
  enter();
  enter("0000");
  // 0000-FFFF is 10000h bytes or 256 sectors, one more than the entry's single count byte can
  // hold.
  enter("FFFF");
  keys.add(check([&] {
    EXPECT_EQ(errors(), "Error: write error|");
    EXPECT_EQ(a.modified, 0);
    EXPECT_EQ(sector(a, 0, 1)->data[0], 0) << "the catalogue is still empty";
  }));
  // 255 sectors, the most the entry can count, still go. The menu opens on
  // its last choice.
  keys.add(press({"Left Alt", "W"}));
  keys.add(press({"Return"}));
  enter();
  enter();
  enter();
  enter("0000");
  enter("FEFF");
  keys.add(check([&] {
    // The list of shown messages is not cleared in between, so the same single message means that
    // the second save added none.
    EXPECT_EQ(errors(), "Error: write error|");
    EXPECT_EQ(a.modified & 1, 1);
    const uint8_t *e = sector(a, 0, 1)->data;
    // BIG was typed over the first three cells of the default name 12345678 and the other five
    // stayed.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(e), 8), "BIG45678");
    EXPECT_EQ(e[11] | e[12] << 8, 0xFF00);
    EXPECT_EQ(e[13], 255);
  }));
  close_and_run();
}

TEST_F(BlockCommands, SectorsRunOnIntoTheNextTrackAndKeepTheLastSectorsTail) {
  FloppyDrive &a = fdc.drives[0];
  ASSERT_TRUE(make_trdos_disk(a));
  // The sector that will be only partly overwritten is filled with a known value, so that its
  // bytes past the transfer can be told from written ones.
  std::vector<uint8_t> tail(256, 0x77);
  SectorHeader *next = sector(a, 1, 1);
  std::memcpy(next->data, tail.data(), 256);
  a.modified = 0;
  for (uint32_t i = 0; i < 300; ++i) poke(uint16_t(0x8000 + i), uint8_t(i * 3));
  open_monitor();
  menu("W", 2);
  enter();  // drive A
  enter("00");
  // Sectors are typed counting from 0, so 0F is the sector with number 16, the last of its track.
  // Its 256 bytes leave 300 - 256 = 44 for the first sector of track 01.
  enter("0F");
  enter("8000");
  enter("812B");
  keys.add(check([&] {
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(a.modified, 1) << "sector written";
    EXPECT_EQ(block_end, 0x812Bu);
    SectorHeader *s16 = sector(a, 0, 16);
    ASSERT_TRUE(s16);
    EXPECT_TRUE(s16->data_ok);
    for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(s16->data[i], uint8_t(i * 3)) << i;
    SectorHeader *s1 = sector(a, 1, 1);
    ASSERT_TRUE(s1);
    EXPECT_TRUE(s1->data_ok);
    for (unsigned i = 0; i < 44; ++i) ASSERT_EQ(s1->data[i], uint8_t((256 + i) * 3)) << i;
    for (unsigned i = 44; i < 256; ++i) ASSERT_EQ(s1->data[i], 0x77) << "the tail stays: " << i;
    for (uint32_t i = 0; i < 300; ++i) poke(uint16_t(0x9000 + i), 0);
  }));
  // Read back to 9000.
  menu("R", 2);
  enter();
  enter("00");
  enter("0F");
  enter("9000");
  enter("912B");
  keys.add(check([] {
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(peek(uint16_t(0x9000 + i)), uint8_t(i * 3)) << i;
    EXPECT_EQ(peek(0x912C), 0);
  }));
  close_and_run();
}

TEST_F(BlockCommands, AMissingSectorStopsAfterTheOnesBefore) {
  FloppyDrive &a = fdc.drives[0];
  ASSERT_TRUE(make_trdos_disk(a));
  // Each sector is filled with its own number, so the bytes in memory tell which sector they came
  // from.
  for (unsigned r = 1; r <= 4; ++r) std::memset(sector(a, 1, r)->data, int(r), 256);
  sector(a, 1, 5)->id[2] = 0x55;  // its number is no longer 5
  a.modified = 0;
  open_monitor();
  menu("R", 2);
  enter();
  enter("01");
  enter("00");
  enter("8000");
  enter("8FFF");
  keys.add(check([&] {
    EXPECT_EQ(errors(), "Error: track #01, sector #04 not found|");
    EXPECT_EQ(peek(0x8000), 1);
    EXPECT_EQ(peek(0x83FF), 4);
    EXPECT_EQ(peek(0x8400), 0) << "nothing past the stop";
    // The end moves back to the last byte read: four sectors are 400h bytes, and 8000 + 400 - 1 =
    // 83FF.
    EXPECT_EQ(block_end, 0x83FFu);
    EXPECT_EQ(a.modified, 0);
  }));
  close_and_run();
}

TEST_F(BlockCommands, TheSectorTransfersStops) {
  FloppyDrive &a = fdc.drives[0];
  ASSERT_TRUE(make_trdos_disk(a));
  // Size code 2 means 128 << 2 = 512 bytes. The sector numbered 3 is #02 in messages, so a read
  // from sector 0 gets two sectors, 512 bytes, before it stops.
  sector(a, 2, 3)->id[3] = 2;  // a 512-byte size code
  std::vector<uint8_t> buffer(0x10000);
  // Done counts the bytes of the whole sectors moved before the stop. From track AB, sector 0E,
  // two sectors remain, so 512 bytes arrive before track AC is missing. The 64K case covers tracks
  // 10-1F at 16 sectors each, clear of the sector altered on track 02.
  struct Case {
    uint32_t track, sector, length;
    uint32_t done;
    const char *error;
  } cases[] = {
      {0xAC, 0, 1, 0, "track #AC not found"},  // cylinder 86: past the drive's tables
      {0xFF, 0, 1, 0, "track #FF not found"},
      {0x02, 0, 0x10000, 512, "track #02, sector #02 is not 256 bytes"},
      {0xAB, 0x0E, 0x10000, 512, "track #AC not found"},  // runs off the last track
      {0x10, 0x00, 0x10000, 0x10000, ""},                 // the whole 64K: 256 sectors, the count ends
  };
  for (const Case &c : cases) {
    const SectorTransfer t = transfer_sectors(a, c.track, c.sector, buffer.data(), c.length, false);
    EXPECT_EQ(t.done, c.done) << c.error;
    EXPECT_EQ(t.error, c.error);
  }
  EXPECT_EQ(a.modified, 0);
}

TEST_F(BlockCommands, TheRipperKeepsTheTracedBytes) {
  // ld a,(9000h); ld (9010h),a; jr $
  const uint8_t program[] = {0x3A, 0x00, 0x90, 0x32, 0x10, 0x90, 0x18, 0xFE};
  for (unsigned i = 0; i < sizeof program; ++i) poke(uint16_t(0x8000 + i), program[i]);
  poke(0x9000, 0x5A);
  // A byte the program never touches gets a value other than the filler, so finding C5 there in
  // the dump proves it was replaced.
  poke(0xA000, 0x11);
  start_at(0x8000);
  break_at(0x8000);
  // The second stop is on the jr, after both loads have run but before the jr itself is executed.
  cpu.access_map[0x8006] |= AM_BPX;
  // Both answers "N": not armed, the next mon.rip asks again.
  keys.add(press({"Left Alt", "I"}));
  enter("N");
  enter("N");
  enter();
  keys.add(check([] { EXPECT_EQ(rip_flags, 0u); }));
  keys.add(press({"Left Alt", "I"}));
  enter("Y");
  enter("1");
  enter("C5");
  keys.add(check([] {
    EXPECT_EQ(rip_flags, 3u);
    EXPECT_EQ(rip_unref_byte, 0xC5);
    EXPECT_EQ(cpu.access_map[0x8000] & (AM_READ | AM_WRITE), 0) << "the traced bits cleared";
  }));
  keys.add(press({"Escape"}));
  // Stopped again at the jr: the second mon.rip saves.
  keys.add(check([] {
    EXPECT_EQ(cpu.pc.w, 0x8006);
    // The answer has to be in place before the key that opens the save dialog. It names "dump",
    // yet the file read below is dump.bin: the extension is added on the way.
    dialog_script.saves.push_back({true, "dump", 0});
  }));
  keys.add(press({"Left Alt", "I"}));
  keys.add(check([] {
    EXPECT_EQ(rip_flags, 0u);
    ASSERT_EQ(dialog_script.requests.size(), 1u);
    EXPECT_STREQ(dialog_script.requests[0].title, "Save ripped data");
    ASSERT_EQ(dialog_script.requests[0].filters.size(), 1u);
    EXPECT_EQ(dialog_script.requests[0].filters[0].text, "Memory dump");
    EXPECT_EQ(dialog_script.requests[0].filters[0].pattern, "*.bin");
  }));
  // The jr jumps to itself, so with its breakpoint left in the map the program would stop again at
  // once after Escape.
  keys.add(check([] { std::memset(cpu.access_map, 0, 0x10000); }));
  keys.add(press({"Escape"}));
  run_frames(1);
  const std::vector<uint8_t> dump = read_file("dump.bin");
  ASSERT_EQ(dump.size(), 0x10000u);
  // Only the first six bytes are compared, the two loads; the jr had not yet run when the dump was
  // made.
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(dump[0x8000 + i], program[i]) << i;
  EXPECT_EQ(dump[0x9000], 0x5A) << "read";
  EXPECT_EQ(dump[0x9010], 0x5A) << "written";
  EXPECT_EQ(dump[0x9001], 0xC5);
  EXPECT_EQ(dump[0xA000], 0xC5);
  EXPECT_EQ(dump[0x0000], 0xC5);
}

}  // namespace
}  // namespace monitor_test
