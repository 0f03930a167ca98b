// Z80 programs on the emulated Pentagon (fixtures/indicator_*.asm), frame by
// frame through emulate_frame, so the indicators show what the real port
// decoders, the AY, the floppy controller and the debug memory path left:
// the AY bars, the HALT bar and the input icons; the disk picture's colours
// and track; the memory band's stripes and labels.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "../storage/floppy_fixture.h"
#include "../support/rom_program.h"
#include "indicator_fixture.h"
#include "machine/frame.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "machine/z80_tables.h"

using namespace indicator_test;

namespace {

std::vector<uint8_t> program(const char* name) {
  std::ifstream f(std::string(SCREEN_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class IndicatorPrograms : public ::testing::Test {
 protected:
  // A 128 KB Pentagon with `image` in every ROM page, reset into `mode`.
  bool boot(const char* name, int mode, bool beta128) {
    const std::vector<uint8_t> image = program(name);
    if (image.empty()) return false;
    reset_indicators(1);
    make_z80_flag_tables();
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
    config.intlen = 32;
    config.beta128 = beta128;
    config.sound_enabled = 1;
    config.ay_scheme = AY_SCHEME_DEFAULT;
    config.mouse = MOUSE_KEMPSTON;
    config.kjoystick = 1;
    ula_frame_setting = config.frame;
    install_rom_program(image, 7);
    std::memset(cpu.access_map, 0, 0x10000);
    comp = MachineState{};
    cpu.t = 0;
    cpu.ei_t = 0xFFFFFFFFu;
    cpu.nmi_active = 0;
    magic_nmi_pending = 0;
    reset_machine(mode);
    return true;
  }
  void TearDown() override {
    config.led_positions[LED_MEMBAND] = 0;
    cpu.debug_path = 0;
    std::memset(cpu.access_map, 0, 0x10000);
    for (FloppyDrive& d : fdc.drives) eject_disk(d);
    reset_indicators();
  }
  // Places an indicator and chooses the CPU loop as the settings' apply does.
  void show(unsigned led, int x, int y) {
    place(led, x, y);
    cpu.debug_path = needs_debug_path(cpu);
  }
};

TEST_F(IndicatorPrograms, AyBarsHaltBarAndInputIconsOfARunningProgram) {
  if (!boot("indicator_machine.bin", ROM_MODE_128, false)) GTEST_SKIP() << "fixtures not assembled (pasmo missing)";
  show(LED_AY, 8, 8);
  show(LED_PERF, 200, 8);
  show(LED_INPUT, 8, 100);
  for (unsigned frame = 0; frame < 4; ++frame) emulate_frame();
  EXPECT_EQ(18078u, cpu.halt_t) << "the HALT of a steady frame";

  const CellPlace ay = place_of(LED_AY);
  struct Row {
    int32_t row;
    int length;
    unsigned ink;  // 0: nothing drawn
  } rows[] = {
      {0, 15, 15}, {1, 15, 15}, {2, 0, 0},  // A: tone at 15
      {3, 8, 14},  {4, 8, 14},  {5, 0, 0},  // B: noise at 8
      {6, 14, 12}, {7, 14, 15}, {8, 0, 0},  // C: envelope, period 40, tone on
  };
  for (const Row& r : rows) {
    const CellPlace at = ay.at(0, r.row);
    if (!r.ink) {
      EXPECT_EQ(0, bar_at(at)) << "gap row " << r.row;
      continue;
    }
    EXPECT_EQ(r.length, bar_at(at)) << "row " << r.row;
    EXPECT_EQ(r.ink, ink_at(at)) << "row " << r.row;
    EXPECT_EQ(r.ink, ink_at(at.at(1, 0))) << "row " << r.row;
  }

  // 40 x 18,078 / 71,680 = 10: pixels 1 to 9 of the bar under the rate.
  const CellPlace perf = place_of(LED_PERF);
  EXPECT_EQ(0x7F, cell_at(perf.at(0, 8))[0]);
  EXPECT_EQ(0xC0, cell_at(perf.at(1, 8))[0]);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(0x9A, cell_at(perf.at(k, 8))[1]) << k;
  EXPECT_EQ(0x00, cell_at(perf.at(2, 8))[0]);

  const CellPlace in = place_of(LED_INPUT);
  for (int32_t r = 1; r < 9; r += 2) {
    EXPECT_EQ(r == 7 ? 0x9F : 0x90, cell_at(in.at(0, r))[1]) << "only CAPS SHIFT - V read, row " << r;
    EXPECT_EQ(0x90, cell_at(in.at(1, r))[1]) << r;
  }
  EXPECT_EQ(0x10, cell_at(in.at(2, 0))[0]) << "joystick icon";
  EXPECT_EQ(0xE7, cell_at(in.at(2, 11))[0]);
  EXPECT_EQ(0x0C, cell_at(in.at(3, 0))[0]) << "mouse icon";
  EXPECT_EQ(0x78, cell_at(in.at(3, 11))[0]);
  EXPECT_EQ(15u, ink_at(in.at(3, 5)));
}

// The stripes a band row shows: for each of read, written and executed the
// pixels (0-127) that are lit.
struct Stripes {
  std::set<unsigned> read, written, executed;
};
Stripes stripes_of(CellPlace row) {
  Stripes s;
  for (unsigned x = 0; x < 128; ++x) {
    const CellPlace cell = row.at(2 + int32_t(x / 8), 0);
    const uint8_t bit = uint8_t(0x80 >> (x % 8));
    if (cell_at(cell.at(0, 1))[0] & bit) s.read.insert(x);
    if (cell_at(cell.at(0, 3))[0] & bit) s.written.insert(x);
    if (cell_at(cell.at(0, 5))[0] & bit) s.executed.insert(x);
  }
  return s;
}

TEST_F(IndicatorPrograms, MemoryBandShowsWhereTheProgramRunsAndWrites) {
  if (!boot("indicator_machine.bin", ROM_MODE_128, false)) GTEST_SKIP() << "fixtures not assembled (pasmo missing)";
  config.band_bpp = 512;
  show(LED_MEMBAND, 8, 8);
  ASSERT_TRUE(cpu.debug_path) << "the band needs the debug memory path";
  for (unsigned frame = 0; frame < 3; ++frame) emulate_frame();
  const CellPlace band = place_of(LED_MEMBAND);
  EXPECT_EQ("00", text_at(band, 0, 2));
  EXPECT_EQ("FF", text_at(band.at(18, 0), 2, 2));
  EXPECT_EQ(11u, ink_at(band));
  // Code below 0x200, the interrupt's return address at 0x7FFE, the byte
  // written at 0xC000.
  const Stripes s = stripes_of(band);
  EXPECT_EQ((std::set<unsigned>{0}), s.executed);
  EXPECT_EQ((std::set<unsigned>{0, 63}), s.read);
  EXPECT_EQ((std::set<unsigned>{63, 96}), s.written);
  for (int32_t r = 0; r < 8; ++r) {
    EXPECT_EQ(0x01, cell_at(band.at(1, r))[0] & 0x01) << "left frame line";
    EXPECT_EQ(0x80, cell_at(band.at(18, r))[0] & 0x80) << "right frame line";
  }
  EXPECT_EQ(0x7F, cell_at(band.at(2 + 4, 0))[0]) << "a tick every 32 pixels";
  EXPECT_TRUE(text_at(band.at(0, 10), 0, 2) != "20") << "one row at 512";

  config.band_bpp = 64;
  fill_picture(0, 0x70);
  for (unsigned frame = 0; frame < 2; ++frame) emulate_frame();
  for (unsigned k = 0; k < 8; ++k) {
    const CellPlace row = band.at(0, int32_t(10 * k));
    char first[3], last[3];
    std::snprintf(first, sizeof first, "%02X", 0x20 * k);
    std::snprintf(last, sizeof last, "%02X", 0x20 * k + 0x1F);
    EXPECT_EQ(first, text_at(row, 0, 2)) << k;
    EXPECT_EQ(last, text_at(row.at(18, 0), 2, 2)) << k;
    const Stripes rs = stripes_of(row);
    // 64 addresses a pixel, 8 KB a row.
    if (k == 0) {
      EXPECT_TRUE(rs.executed.count(0) && rs.executed.count(4)) << "0x0000 and 0x0100";
      EXPECT_LT(*rs.executed.rbegin(), 8u) << "nothing executed from 0x0200 on";
      EXPECT_TRUE(rs.written.empty());
    } else if (k == 3) {
      EXPECT_EQ((std::set<unsigned>{127}), rs.written) << "the return address at 0x7FFE";
      EXPECT_EQ((std::set<unsigned>{127}), rs.read);
      EXPECT_TRUE(rs.executed.empty());
    } else if (k == 6) {
      EXPECT_EQ((std::set<unsigned>{0}), rs.written) << "0xC000";
      EXPECT_TRUE(rs.read.empty() && rs.executed.empty());
    } else {
      EXPECT_TRUE(rs.read.empty() && rs.written.empty() && rs.executed.empty()) << "row " << k;
    }
  }
}

TEST_F(IndicatorPrograms, DiskPictureColoursTimersInPriorityAndTrack51) {
  if (!boot("indicator_floppy.bin", ROM_MODE_DOS, true)) GTEST_SKIP() << "fixtures not assembled (pasmo missing)";
  fresh_controller(false);
  ASSERT_EQ(1, load_bytes(0, FT_TRD, pattern_trd(2560)));
  show(LED_LOAD, 40, 40);
  const CellPlace load = place_of(LED_LOAD);
  // One letter a displayed frame: 'T' the track alone, 'W'/'w' the write
  // colours bright/dark, 'R'/'r' the read colours, '.' nothing; the track
  // text's ink is checked on the way.
  std::string seen;
  size_t read_done = std::string::npos;  // letters seen when the read had ended
  for (unsigned frame = 0; frame < 200; ++frame) {
    fill_picture(0, 0x70);
    emulate_frame();
    const uint8_t ink = uint8_t(ink_at(load));
    const bool disk = cell_at(load)[0] == 0x3F;
    const bool track = text_at(load.at(-2, 1), 0, 2) == "51";
    char c = '.';
    if (disk && ink == 10) c = 'W';
    if (disk && ink == 2) c = 'w';
    if (disk && ink == 9) c = 'R';
    if (disk && ink == 1) c = 'r';
    if (!disk && track) c = 'T';
    if (disk) {
      EXPECT_TRUE(track) << "frame " << frame;
      EXPECT_EQ((ink & 8) ? 13u : 5u, ink_at(load.at(-2, 1))) << "frame " << frame;
    }
    if (c != '.' || !seen.empty()) seen += c;
    if (read_done == std::string::npos && *cpu.get_mem_ptr(0x8100) == 3) read_done = seen.size();
  }
  EXPECT_EQ(3, *cpu.get_mem_ptr(0x8100)) << "the program read its sector back";
  // The seek's track for 15 frames; the write's five bright and eleven dark
  // frames, during which the read, issued at once, waits; then the read's.
  const std::string expected = std::string(15, 'T');
  const size_t at = seen.find('W');
  ASSERT_NE(std::string::npos, at) << seen;
  EXPECT_EQ(expected, seen.substr(0, 15)) << seen;
  EXPECT_EQ(std::string(5, 'W') + std::string(11, 'w') + std::string(5, 'R') + std::string(11, 'r'),
            seen.substr(at, 32))
      << seen;
  EXPECT_EQ(std::string::npos, seen.find_first_not_of('.', at + 32)) << seen;
  EXPECT_LT(read_done, at + 16) << "the read ended while the write's timer ran";
}

}  // namespace
