// The controller driven by scripted register sequences against a manual
// clock: request lines, Force Interrupt, type I timing, the motor rule of
// Read Sector, rotation latency, Read Address, Write Track and Write Sector.
#include <gtest/gtest.h>

#include "floppy_fixture.h"

namespace {

void cmd(uint8_t v) { fdc_port_write(REG_CMD, v); }
uint8_t status() { return fdc_port_read(REG_CMD); }
bool busy() { return status() & WDS_BUSY; }

struct Transfer {
  std::vector<uint8_t> bytes;
  uint8_t status = 0;
  uint64_t took = 0;
};

// Serves DRQ of a read command every `poll` t-states until INTRQ.
Transfer read_transfer(uint64_t limit = 20000000, uint64_t poll = 32) {
  Transfer t;
  const uint64_t start = clock_now();
  while (clock_now() - start < limit) {
    const uint8_t lines = fdc_port_read(REG_SYSTEM);
    if (lines & FDC_DRQ) t.bytes.push_back(fdc_port_read(REG_DATA));
    if ((lines & FDC_INTRQ) && !(fdc.status & WDS_BUSY)) break;
    advance(poll);
  }
  t.took = clock_now() - start;
  t.status = status();
  return t;
}

// Feeds `next()` to every DRQ of a write command until INTRQ.
template <class Next>
Transfer write_transfer(Next next, uint64_t limit = 20000000, uint64_t poll = 32) {
  Transfer t;
  const uint64_t start = clock_now();
  while (clock_now() - start < limit) {
    const uint8_t lines = fdc_port_read(REG_SYSTEM);
    if (lines & FDC_DRQ) fdc_port_write(REG_DATA, next());
    if ((lines & FDC_INTRQ) && !(fdc.status & WDS_BUSY)) break;
    advance(poll);
  }
  t.took = clock_now() - start;
  t.status = status();
  return t;
}

struct Wd1793Test : ::testing::Test {
  void SetUp() override {
    fresh_controller(false);
    ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2560)), 1);
    select_drive(0);
  }
  void TearDown() override { fresh_controller(false); }
  // A Seek to `cyl` without verify: starts the motor.
  void seek(uint8_t cyl) {
    fdc_port_write(REG_DATA, cyl);
    cmd(0x10);
    run_until_idle(10000000);
  }
  FloppyDrive& drive() { return fdc.drives[0]; }
};

TEST_F(Wd1793Test, SystemPortShowsIntrqWheneverIdle) {
  status();  // clears INTRQ in rqs
  EXPECT_EQ(fdc.rqs & FDC_INTRQ, 0);
  EXPECT_EQ(fdc_port_read(REG_SYSTEM), 0x80 | 0x3F);
  EXPECT_EQ(fdc_port_read(0x21), 0xFF);  // not a register
}

TEST_F(Wd1793Test, ForceInterruptStopsACommandInEveryForm) {
  struct Case {
    uint8_t v;
    bool intrq_at_once;
  };
  for (const Case c : {Case{0xD0, false}, Case{0xD8, true}, Case{0xD4, true}, Case{0xD1, true}, Case{0xDF, true}}) {
    fdc_port_write(REG_DATA, 60);
    cmd(0x1C);  // seek with verify: long
    advance(5000);
    ASSERT_TRUE(busy());
    cmd(c.v);
    EXPECT_EQ((fdc.rqs & FDC_INTRQ) != 0, c.intrq_at_once) << std::hex << int(c.v);
    EXPECT_EQ(fdc.state, uint32_t(FDC_IDLE));
    EXPECT_FALSE(fdc.status & WDS_BUSY);
    advance(10);
    EXPECT_TRUE(fdc_port_read(REG_SYSTEM) & FDC_INTRQ);
    seek(0);
  }
}

TEST_F(Wd1793Test, ReadSectorNeedsARunningMotorWithoutFast) {
  fdc_port_write(REG_TRACK, 0);
  fdc_port_write(REG_SECTOR, 1);
  cmd(0x80);
  Transfer t = read_transfer(100000);
  EXPECT_TRUE(t.status & WDS_NOT_FOUND);
  EXPECT_TRUE(t.bytes.empty());
  EXPECT_LT(t.took, 1000u);

  seek(0);
  fdc_port_write(REG_SECTOR, 1);
  cmd(0x80);
  t = read_transfer();
  EXPECT_EQ(t.status & (WDS_NOT_FOUND | WDS_CRC_ERROR | WDS_LOST_DATA), 0);
  ASSERT_EQ(t.bytes.size(), 256u);
  const std::vector<uint8_t> img = pattern_trd(1);
  EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), img.begin()));
}

TEST_F(Wd1793Test, RestoreStepsBackToCylinderZero) {
  drive().head_cyl = 40;
  fdc_port_write(REG_TRACK, 40);
  cmd(0x08);  // restore, head load, no verify, 6 ms steps
  const uint64_t took = run_until_idle(10000000, 500);
  EXPECT_EQ(drive().head_cyl, 0);
  EXPECT_EQ(fdc_port_read(REG_TRACK), 0);
  EXPECT_GE(took, 3500u + 40 * 21000u);
  EXPECT_LT(took, 3500u + 41 * 21000u);
  EXPECT_TRUE(status() & WDS_TRACK0);
}

TEST_F(Wd1793Test, StepMovesTheTrackRegisterOnlyWithT) {
  seek(5);
  ASSERT_EQ(drive().head_cyl, 5);
  cmd(0x40);  // step in, T clear
  run_until_idle(1000000);
  EXPECT_EQ(drive().head_cyl, 6);
  EXPECT_EQ(fdc_port_read(REG_TRACK), 5);
  cmd(0x70);  // step out, T set
  run_until_idle(1000000);
  EXPECT_EQ(drive().head_cyl, 5);
  EXPECT_EQ(fdc_port_read(REG_TRACK), 4);
  cmd(0x20);  // step, same direction (out), T clear
  run_until_idle(1000000);
  EXPECT_EQ(drive().head_cyl, 4);
}

TEST_F(Wd1793Test, SeekBeyondTheDiskEndsInSeekErrorAfterTheVerifyLimit) {
  fdc_port_write(REG_DATA, 90);
  cmd(0x1C);  // seek with verify
  const uint64_t took = run_until_idle(30000000, 5000);
  EXPECT_EQ(drive().head_cyl, 86);
  const uint64_t steps = 3500 + 86 * 21000ull + 4 * 21000ull;  // the last 4 steps hit the stop
  EXPECT_GE(took, steps + 4200000 - 5000);
  EXPECT_LE(took, steps + 4200000 + 5000);
  EXPECT_TRUE(status() & WDS_NOT_FOUND);
}

TEST_F(Wd1793Test, ASectorJustPassedCostsAboutOneRevolution) {
  seek(0);
  fdc_port_write(REG_SECTOR, 1);
  cmd(0x80);
  Transfer first = read_transfer();
  ASSERT_EQ(first.bytes.size(), 256u);
  cmd(0x80);
  Transfer again = read_transfer();
  ASSERT_EQ(again.bytes.size(), 256u);
  EXPECT_GT(again.took, 700000u - 60 * 112u);
  EXPECT_LT(again.took, 700000u + 256 * 112u + 2000u);
}

TEST_F(Wd1793Test, ReadAddressGivesTheNextIdWithItsCrc) {
  seek(0);
  cmd(0xC0);
  Transfer t = read_transfer();
  ASSERT_EQ(t.bytes.size(), 6u);
  EXPECT_EQ(t.bytes[0], 0);
  EXPECT_EQ(t.bytes[1], 0);
  EXPECT_GE(t.bytes[2], 1);
  EXPECT_LE(t.bytes[2], 16);
  EXPECT_EQ(t.bytes[3], 1);
  uint8_t id[5] = {0xFE, t.bytes[0], t.bytes[1], t.bytes[2], t.bytes[3]};
  const uint16_t crc = mfm_crc(id, 5);
  EXPECT_EQ(t.bytes[4], crc >> 8);
  EXPECT_EQ(t.bytes[5], crc & 0xFF);
  EXPECT_EQ(t.status & WDS_CRC_ERROR, 0);
}

TEST_F(Wd1793Test, WriteTrackBuildsIdsTheParserAccepts) {
  seek(2);
  // Nine 256-byte sectors numbered 9..1, every data byte 0xA5.
  std::vector<uint8_t> stream;
  auto add = [&](uint8_t b, int n) { stream.insert(stream.end(), size_t(n), b); };
  add(0x4E, 80);
  for (int k = 0; k < 9; ++k) {
    add(0x4E, 40);
    add(0x00, 12);
    add(0xF5, 3);
    stream.insert(stream.end(), {0xFE, 2, 0, uint8_t(9 - k), 1, 0xF7});
    add(0x4E, 22);
    add(0x00, 12);
    add(0xF5, 3);
    add(0xFB, 1);
    add(0xA5, 256);
    add(0xF7, 1);
  }
  size_t i = 0;
  cmd(0xF0);
  Transfer t = write_transfer([&] { return i < stream.size() ? stream[i++] : uint8_t(0x4E); });
  EXPECT_EQ(t.status & WDS_LOST_DATA, 0);
  EXPECT_TRUE(drive().modified & 2);
  invalidate_view(drive().view);
  select_track(drive().view, &drive(), 2, 0, 1);
  TrackView& v = drive().view;
  ASSERT_EQ(v.count, 9u);
  for (unsigned k = 0; k < 9; ++k) {
    EXPECT_EQ(v.sectors[k].r, 9 - k);
    EXPECT_TRUE(v.sectors[k].id_ok);
    EXPECT_TRUE(v.sectors[k].data_ok);
    EXPECT_EQ(v.sectors[k].data[100], 0xA5);
  }
}

TEST_F(Wd1793Test, WriteTrackWithTooManyIdsIsNotFatal) {
  seek(1);
  cmd(0xF0);
  unsigned n = 0;
  const uint8_t pattern[] = {0xF5, 0xFE, 1, 0, 1, 1, 0xF7, 0x4E};  // an ID every 9 bytes
  write_transfer([&] { return pattern[n++ % sizeof pattern]; });
  invalidate_view(drive().view);
  select_track(drive().view, &drive(), 1, 0, 1);
  EXPECT_EQ(drive().view.count, MAX_SECTORS);
  // The controller still works on such a track.
  fdc_port_write(REG_SECTOR, 1);
  cmd(0x80);
  Transfer t = read_transfer(8000000);
  EXPECT_FALSE(t.status & WDS_BUSY);
}

TEST_F(Wd1793Test, WriteSectorThenReadItBack) {
  seek(3);
  fdc_port_write(REG_SECTOR, 5);
  cmd(0xA0);
  unsigned n = 0;
  Transfer w = write_transfer([&] { return uint8_t(0xC0 ^ n++); });
  EXPECT_EQ(w.status & (WDS_LOST_DATA | WDS_NOT_FOUND | WDS_WRITE_PROTECT), 0);
  EXPECT_EQ(drive().modified, 1);
  SectorHeader* s = sector_of(drive(), 3, 0, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->data_ok);
  EXPECT_EQ(s->data[0], 0xC0);
  EXPECT_EQ(s->data[255], uint8_t(0xC0 ^ 255));
  cmd(0x80);
  Transfer r = read_transfer();
  ASSERT_EQ(r.bytes.size(), 256u);
  EXPECT_EQ(r.bytes[17], uint8_t(0xC0 ^ 17));
  EXPECT_EQ(r.status & WDS_CRC_ERROR, 0);
}

TEST_F(Wd1793Test, DeletedMarkShowsAsRecordTypeOnlyWithHlt) {
  seek(4);
  fdc_port_write(REG_SECTOR, 2);
  cmd(0xA1);  // write with the deleted data mark
  write_transfer([] { return uint8_t(0x11); });
  cmd(0x80);
  Transfer r = read_transfer();
  ASSERT_EQ(r.bytes.size(), 256u);
  EXPECT_TRUE(r.status & WDS_HEAD_LOADED);
  fdc_port_write(REG_SYSTEM, 0x14);  // HLT off
  EXPECT_FALSE(status() & 0x20);
}

TEST_F(Wd1793Test, WriteProtectedDriveRefusesWrites) {
  config.write_protect[0] = 1;
  seek(0);
  const std::vector<uint8_t> before(drive().track_data[0][0], drive().track_data[0][0] + STD_TRACK_LEN);
  fdc_port_write(REG_SECTOR, 1);
  cmd(0xA0);
  Transfer w = write_transfer([] { return uint8_t(0xEE); }, 2000000);
  EXPECT_TRUE(w.status & WDS_WRITE_PROTECT);
  EXPECT_EQ(drive().modified, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), drive().track_data[0][0]));
}

TEST_F(Wd1793Test, ErrorsOfTheDataPath) {
  seek(0);
  // A slow program loses data.
  fdc_port_write(REG_SECTOR, 3);
  cmd(0x80);
  Transfer slow = read_transfer(2000000, 300);
  EXPECT_TRUE(slow.status & WDS_LOST_DATA);
  // A bad data CRC is reported at the end; the data still arrives.
  SectorHeader* s = sector_of(drive(), 0, 0, 4);
  ASSERT_NE(s, nullptr);
  s->data[10] ^= 0xFF;
  drive().view.parsed = 0;  // as every writer of track bytes does
  fdc_port_write(REG_SECTOR, 4);
  cmd(0x80);
  Transfer bad = read_transfer();
  EXPECT_EQ(bad.bytes.size(), 256u);
  EXPECT_TRUE(bad.status & WDS_CRC_ERROR);
  // A sector number the track does not carry.
  fdc_port_write(REG_SECTOR, 17);
  cmd(0x80);
  Transfer missing = read_transfer();
  EXPECT_TRUE(missing.status & WDS_NOT_FOUND);
  EXPECT_GE(missing.took, 3500000u);
}

TEST_F(Wd1793Test, FastModeWaitsForTheProgram) {
  config.fdc_fast = 1;
  fdc_port_write(REG_TRACK, 7);  // Fast puts the head where the program believes
  fdc_port_write(REG_SECTOR, 16);
  cmd(0x80);
  Transfer t = read_transfer(2000000, 500);  // far slower than a byte time
  ASSERT_EQ(t.bytes.size(), 256u);
  EXPECT_EQ(t.status & (WDS_LOST_DATA | WDS_NOT_FOUND), 0);
  const std::vector<uint8_t> img = pattern_trd(7 * 32 + 16);
  EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), img.begin() + (7 * 32 + 15) * 256));
}

TEST_F(Wd1793Test, IndexPulseAndTheIdlePeriodAfterTypeOne) {
  seek(0);
  ASSERT_NE(drive().motor_off_t, 0u);
  // INDEX shows during the first 14,000 t-states of each revolution.
  set_clock((clock_now() / 700000 + 1) * 700000 + 100);
  EXPECT_TRUE(status() & WDS_INDEX);
  advance(20000);
  EXPECT_FALSE(status() & WDS_INDEX);
  // After the idle period only NOT READY is left and the motor stops.
  advance(10500000);
  EXPECT_EQ(status(), WDS_NOT_READY);
  EXPECT_EQ(drive().motor_off_t, 0u);
  // Fifteen changes of HLT while idle do the same.
  seek(1);
  for (int i = 0; i < 15; ++i) fdc_port_write(REG_SYSTEM, (i & 1) ? 0x1C : 0x14);
  EXPECT_EQ(status(), WDS_NOT_READY);
}

TEST_F(Wd1793Test, MultiSectorReadRunsUntilNoIdFollows) {
  seek(0);
  fdc_port_write(REG_SECTOR, 14);
  cmd(0x90);  // read sectors, m flag
  Transfer t = read_transfer(30000000);
  EXPECT_EQ(t.bytes.size(), 3u * 256);
  EXPECT_TRUE(t.status & WDS_NOT_FOUND);
  EXPECT_EQ(fdc_port_read(REG_SECTOR), 17);
  const std::vector<uint8_t> img = pattern_trd(16);
  EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), img.begin() + 13 * 256));
}

TEST_F(Wd1793Test, ReadTrackGivesTheRawTrackFromTheIndex) {
  seek(0);
  cmd(0xE0);
  Transfer t = read_transfer();
  ASSERT_EQ(t.bytes.size(), size_t(STD_TRACK_LEN));
  EXPECT_TRUE(std::equal(t.bytes.begin(), t.bytes.end(), drive().track_data[0][0]));
}

TEST_F(Wd1793Test, ReadingWithNoDiskIsNotReady) {
  select_drive(1);
  EXPECT_TRUE(status() & WDS_NOT_READY);
  fdc_port_write(REG_SECTOR, 1);
  cmd(0x80);
  EXPECT_TRUE(fdc_port_read(REG_SYSTEM) & FDC_INTRQ);
  advance(700001);
  EXPECT_FALSE(busy());
}

}  // namespace
