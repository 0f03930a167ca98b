// Z80 programs (fixtures/floppy_programs.asm) on the emulated Pentagon: a
// program that reads and writes sectors through the Beta 128 ports, and a
// stub TR-DOS ROM whose loops the traps recognise.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../support/rom_program.h"
#include "floppy_fixture.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "storage/trdos_traps.h"

namespace {

std::vector<uint8_t> program_image() {
  std::ifstream f(std::string(VANTOR_FLOPPY_FIXTURE_DIR) + "/floppy_programs.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
uint16_t peek16(uint16_t a) { return uint16_t(peek(a) | peek(uint16_t(a + 1)) << 8); }
void poke(uint16_t a, uint8_t v) { main_debug_write(a, v); }

struct FloppyZ80 : ::testing::Test {
  void SetUp() override {
    const std::vector<uint8_t> image = program_image();
    if (image.empty()) GTEST_SKIP() << "floppy_programs.bin was not assembled (pasmo missing)";
    make_z80_flag_tables();
    config = ConfigRecord{};
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
    config.beta128 = 1;
    temp = TempState{};
    install_rom_program(image, 7);
    comp = MachineState{};
    cpu.t = 0;
    cpu.debug_path = 0;
    reset_machine(ROM_MODE_DOS);
    fresh_controller(false);
    ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2560)), 1);
  }
  void TearDown() override { fresh_controller(); }

  // Steps until the byte at `flag` is 1; false when `limit` instructions did
  // not get there.
  bool run_until(uint16_t flag, unsigned limit = 3000000) {
    for (unsigned i = 0; i < limit; ++i) {
      if (peek(flag) == 1) return true;
      step_main_cpu();
    }
    return false;
  }
  bool run_to_pc(uint16_t pc, unsigned limit = 3000000) {
    for (unsigned i = 0; i < limit; ++i) {
      if (cpu.pc.w == pc) return true;
      step_main_cpu();
    }
    return false;
  }
};

TEST_F(FloppyZ80, ProgramReadsAndWritesSectorsThroughThePorts) {
  for (unsigned i = 0; i < 256; ++i) poke(uint16_t(0x8400 + i), uint8_t(0x5A ^ i));
  cpu.pc.w = 0x0100;
  ASSERT_TRUE(run_until(0x8302));
  EXPECT_EQ(peek(0x8300), 0) << "read status";
  EXPECT_EQ(peek(0x8301), 0) << "write status";
  const std::vector<uint8_t> img = pattern_trd(2560);
  const unsigned L = 2 * 16 + 2;  // cylinder 1, side 0, sector 3
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(peek(uint16_t(0x8000 + i)), img[L * 256 + i]) << i;
  SectorHeader* s = sector_of(fdc.drives[0], 1, 0, 4);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->data_ok);
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(s->data[i], uint8_t(0x5A ^ i)) << i;
  EXPECT_EQ(fdc.drives[0].modified, 1);
}

// A reset restarts the machine's clock at 0; the controller must not keep
// waiting for a time of the clock before it.
TEST_F(FloppyZ80, ResetDuringACommandLeavesTheControllerReadyOnTheNewClock) {
  comp.frame_start_t = 3500000ull * 3600;  // an hour into the session
  cpu.pc.w = 0x0100;
  while (!(fdc.status & WDS_BUSY) || fdc.cmd != 0x80) step_main_cpu();  // reading sector 3
  reset_machine(ROM_MODE_DOS);
  EXPECT_FALSE(fdc.status & WDS_BUSY);
  cpu.pc.w = 0x0100;
  ASSERT_TRUE(run_until(0x8302, 300000)) << "the program did not finish after the reset";
  EXPECT_EQ(peek(0x8300), 0) << "read status";
}

TEST_F(FloppyZ80, TrapsMoveWholeSectorsWithoutControllerTime) {
  config.trdos_traps = 1;
  for (unsigned i = 0; i < 256; ++i) poke(uint16_t(0x9400 + i), uint8_t(i * 5));
  cpu.pc.w = 0x0200;
  // The read: one step at the INI moves the sector.
  ASSERT_TRUE(run_to_pc(0x3FEC));
  const uint32_t t0 = cpu.t;
  step_main_cpu();
  EXPECT_EQ(cpu.hl.w, 0x9100);
  EXPECT_EQ(fdc.rw_count, 0);
  EXPECT_LE(cpu.t - t0, 12u);  // the JR after the skipped INI
  // The write: all but the last byte at the first OUTI the trap accepts.
  ASSERT_TRUE(run_to_pc(0x3FD1));
  while (!(fdc.state == FDC_WRITE_BYTE || (fdc.state == FDC_WAIT && fdc.next_state == FDC_WRITE_BYTE))) {
    step_main_cpu();
    ASSERT_TRUE(run_to_pc(0x3FD1));
  }
  step_main_cpu();
  EXPECT_EQ(fdc.rw_count, 1);
  ASSERT_TRUE(run_until(0x9209));
  EXPECT_EQ(peek(0x9204), 0) << "A after the skipped delay";
  EXPECT_EQ(peek(0x9205), 0) << "C after the skipped delay";
  EXPECT_EQ(peek16(0x9200), 0x9100);
  EXPECT_EQ(peek(0x9202), 0) << "B: 256 decrements";
  EXPECT_EQ(peek(0x9203) & (WDS_CRC_ERROR | WDS_NOT_FOUND | WDS_LOST_DATA), 0);
  EXPECT_EQ(peek16(0x9206), 0x9500);
  EXPECT_EQ(peek(0x9208) & (WDS_NOT_FOUND | WDS_LOST_DATA), 0);
  const std::vector<uint8_t> img = pattern_trd(1);
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(peek(uint16_t(0x9000 + i)), img[i]) << i;
  SectorHeader* s = sector_of(fdc.drives[0], 0, 0, 2);
  ASSERT_TRUE(s && s->data_ok);
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(s->data[i], uint8_t(i * 5)) << i;
}

TEST_F(FloppyZ80, TrapReadCopiesABadSectorAndTheControllerReportsIt) {
  config.trdos_traps = 1;
  SectorHeader* s = sector_of(fdc.drives[0], 0, 0, 1);
  s->data[7] ^= 0xFF;
  const uint8_t bad = s->data[7];
  invalidate_view(fdc.drives[0].view);
  cpu.pc.w = 0x0200;
  ASSERT_TRUE(run_until(0x9209));
  EXPECT_EQ(peek(0x9007), bad);
  EXPECT_TRUE(peek(0x9203) & WDS_CRC_ERROR);
}

TEST_F(FloppyZ80, TrapsNeedTheirRomBytesAndStayOffWhenDisabled) {
  struct Case {
    bool traps;
    bool patch_rom;  // another ROM at the same address
    uint8_t a_after_delay;
  };
  for (const Case c : {Case{false, false, 5}, Case{true, true, 10}, Case{true, false, 0}}) {
    SetUp();
    config.trdos_traps = c.traps;
    if (c.patch_rom) {
      rom_page(3)[0x3FED] = 0xA3;  // not the INI of the read loop
      rom_page(3)[0x3DFF] = 0x00;  // not the delay routine's LD C: NOP, RLCA, so A = 10
    }
    cpu.pc.w = 0x0200;
    ASSERT_TRUE(run_to_pc(0x3FEC));
    step_main_cpu();
    EXPECT_EQ(fdc.rw_count > 200, !c.traps || c.patch_rom) << c.traps << c.patch_rom;
    EXPECT_EQ(peek(0x9204), c.a_after_delay);
  }
}

}  // namespace
