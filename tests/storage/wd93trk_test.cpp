// Raw tracks: CRC vectors, the standard layout built by format_track, what
// the parser lists and refuses to list, and the drive's disk lifecycle.
#include <gtest/gtest.h>

#include "floppy_fixture.h"

namespace {

// The default start value equals the CRC state after three 0xA1 syncs from 0xFFFF, so a caller may
// leave the syncs out: both ID calls must give 0xFA0C.
TEST(MfmCrc, KnownVectors) {
  const uint8_t id[] = {0xFE, 0x00, 0x00, 0x01, 0x01};
  EXPECT_EQ(mfm_crc(id, 5), 0xFA0C);
  const uint8_t with_syncs[] = {0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00, 0x01, 0x01};
  EXPECT_EQ(mfm_crc(with_syncs, 8, 0xFFFF), 0xFA0C);
  // A 0xFB data mark followed by 256 zero bytes; the CrcModes test stores this CRC, 0xE122,
  // byte-swapped.
  uint8_t data[257] = {0xFB};
  EXPECT_EQ(mfm_crc(data, 257), 0xE122);
}

struct TrackTest : ::testing::Test {
  FloppyDrive d;
  void SetUp() override {
    d.number = 0xFF;
    ASSERT_TRUE(insert_blank_disk(d, 86, 2));
  }
  void TearDown() override { eject_disk(d); }
  // Drops the cached view first, so select_track really looks the track up again. The result is
  // d.view itself: a later track() call also changes the `v` a test already holds.
  TrackView& track(unsigned c, unsigned s, int parse = 0) {
    invalidate_view(d.view);
    select_track(d.view, &d, c, s, parse);
    return d.view;
  }
  // Fills a header in the view and leaves the track bytes alone; format_track writes those once
  // the test has set v.count. Call track() first, because the cylinder comes from the view. id_ok
  // and data_ok carry CRC modes here, but after parsing they hold the check results.
  void set_sector(unsigned k, uint8_t r, uint8_t n, uint8_t* data, uint8_t id_mode = 0, uint8_t data_mode = 0) {
    SectorHeader& s = d.view.sectors[k];
    s = SectorHeader{};
    s.c = uint8_t(d.view.cyl);
    s.r = r;
    s.n = n;
    s.data = data;
    s.id_ok = id_mode;
    s.data_ok = data_mode;
  }
};

// With no sectors the layout is 80 gap bytes, 12 zeros, three 0xC2 syncs and 0xFC, which fill
// offsets 0 to 95. The syncs carry mark bits, the 0xFC behind them does not.
TEST_F(TrackTest, EmptyFormatIsIndexAreaThenGap) {
  TrackView& v = track(0, 0);
  v.count = 0;
  ASSERT_TRUE(format_track(v));
  EXPECT_EQ(v.data[79], 0x4E);
  EXPECT_EQ(v.data[80], 0x00);
  EXPECT_EQ(v.data[92], 0xC2);
  EXPECT_TRUE(mark_bit(v.marks, 94));
  EXPECT_EQ(v.data[95], 0xFC);
  for (uint32_t i = 96; i < STD_TRACK_LEN; ++i) ASSERT_EQ(v.data[i], 0x4E) << i;
  EXPECT_FALSE(mark_bit(v.marks, 95));
}

TEST_F(TrackTest, TrdosTrackParsesInTrackOrderWithGoodCrcs) {
  TrackView& v = track(3, 1);
  for (unsigned k = 0; k < 16; ++k) set_sector(k, trdos_interleave[1][k], 1, ZERO_DATA);
  v.count = 16;
  // The 96-byte index area plus 16 sectors of 256 data bytes and 102 bytes of overhead: 96 + 16 *
  // 358 = 5824.
  EXPECT_EQ(formatted_length(v), 5824u);
  ASSERT_TRUE(format_track(v));
  // Parsing replaces the headers set above with what the track bytes say, so the checks below test
  // the written track.
  track(3, 1, 1);
  ASSERT_EQ(v.count, 16u);
  for (unsigned k = 0; k < 16; ++k) {
    EXPECT_EQ(v.sectors[k].r, trdos_interleave[1][k]);
    EXPECT_EQ(v.sectors[k].c, 3);
    EXPECT_TRUE(v.sectors[k].id_ok);
    EXPECT_TRUE(v.sectors[k].data_ok);
    EXPECT_EQ(v.sectors[k].data_len, 256u);
  }
  EXPECT_EQ(v.t_per_byte, 112u);
}

TEST_F(TrackTest, CrcModesAndStoredValues) {
  TrackView& v = track(0, 0);
  set_sector(0, 1, 1, ZERO_DATA, CRC_BAD, CRC_COMPUTED);
  set_sector(1, 2, 1, ZERO_DATA, CRC_COMPUTED, CRC_BAD);
  set_sector(2, 3, 1, ZERO_DATA, CRC_STORED, CRC_STORED);
  v.sectors[2].id_crc = 0x1234;    // written low byte first
  v.sectors[2].data_crc = 0x22E1;  // the right CRC of zeros (E1 22), low byte first
  v.count = 3;
  ASSERT_TRUE(format_track(v));
  track(0, 0, 1);
  ASSERT_EQ(v.count, 3u);
  // A bad ID CRC does not hide the sector: it is still listed and its data field is found and
  // judged separately.
  EXPECT_FALSE(v.sectors[0].id_ok);
  EXPECT_TRUE(v.sectors[0].data_ok);
  EXPECT_TRUE(v.sectors[1].id_ok);
  EXPECT_FALSE(v.sectors[1].data_ok);
  EXPECT_EQ(v.sectors[2].id_crc, 0x1234);
  EXPECT_FALSE(v.sectors[2].id_ok);
  EXPECT_TRUE(v.sectors[2].data_ok);
}

// Size code 3 means 1024 bytes, so five sectors need 96 + 5 * 1126 = 5726 bytes and six would need
// 6852, more than the track holds.
TEST_F(TrackTest, FiveKilobyteSectorsFitAndSixDoNot) {
  TrackView& v = track(0, 0);
  for (unsigned k = 0; k < 6; ++k) set_sector(k, uint8_t(k + 1), 3, ZERO_DATA);
  v.count = 5;
  EXPECT_EQ(formatted_length(v), 5726u);
  EXPECT_TRUE(format_track(v));
  track(0, 0);
  for (unsigned k = 0; k < 6; ++k) set_sector(k, uint8_t(k + 1), 3, ZERO_DATA);
  // Copied so that the refusal can be shown to leave the track bytes as they were, with no
  // half-written layout.
  std::vector<uint8_t> before(v.data, v.data + v.length);
  v.count = 6;
  EXPECT_FALSE(format_track(v));  // refused, not an exit
  EXPECT_TRUE(std::equal(before.begin(), before.end(), v.data));
}

// Hand-made track bytes: an ID with its data mark placed `gap` bytes behind
// the ID's first sync, followed by `mark`.
void put_syncs(TrackView& v, uint32_t at, uint8_t b) {
  // The mark bit is set along with the byte, since an MFM sync differs from an equal data byte by
  // its missing clock bit, kept here in v.marks.
  for (int k = 0; k < 3; ++k) {
    v.data[at + k] = b;
    set_mark(v.marks, at + k, true);
  }
}

TEST_F(TrackTest, DataFieldMustFollowCloselyWithADataMark) {
  struct Case {
    uint32_t data_sync_offset;  // from the ID's first sync byte
    uint8_t mark;
    bool has_data;
  };
  // The accepted distance ends somewhere between 48 and 52 bytes; 0xF8 counts as a data mark just
  // like 0xFB, while 0xFE starts an ID and so gives no data.
  const Case cases[] = {{30, 0xFB, true}, {30, 0xF8, true}, {48, 0xFB, true}, {52, 0xFB, false}, {30, 0xFE, false}};
  for (const Case& c : cases) {
    TrackView& v = track(1, 0);
    // All cases reuse one track, so the bytes and marks of the case before must go, or its data
    // field could be found again.
    std::memset(v.data, 0x4E, v.length);
    std::memset(v.marks, 0, STD_MARKS_LEN);
    put_syncs(v, 100, 0xA1);
    const uint8_t id[] = {0xFE, 1, 0, 1, 1};
    std::memcpy(v.data + 103, id, 5);
    const uint16_t crc = mfm_crc(id, 5);
    // On the track the CRC goes high byte first, directly behind the five ID bytes at 103 to 107.
    v.data[108] = uint8_t(crc >> 8);
    v.data[109] = uint8_t(crc);
    put_syncs(v, 100 + c.data_sync_offset, 0xA1);
    v.data[103 + c.data_sync_offset] = c.mark;
    track(1, 0, 1);
    // At least one, not exactly one: in the last case the second sync group is followed by 0xFE
    // and may be listed as an ID too.
    ASSERT_GE(v.count, 1u);
    EXPECT_EQ(v.sectors[0].data != nullptr, c.has_data) << "offset " << c.data_sync_offset << " mark " << int(c.mark);
    EXPECT_EQ(v.sectors[0].data_len, c.has_data ? 256u : 0u);
  }
}

TEST_F(TrackTest, CrowdedTrackListsAtMost256IdsWithoutEndingTheProgram) {
  TrackView& v = track(0, 0);
  std::memset(v.data, 0, v.length);
  std::memset(v.marks, 0, STD_MARKS_LEN);
  // One marked sync and an 0xFE every 8 bytes give over 700 ID starts, far above the list's limit.
  // The bound keeps at + 1 inside the track.
  for (uint32_t at = 0; at + 8 < v.length; at += 8) {
    v.data[at] = 0xA1;
    set_mark(v.marks, at, true);
    v.data[at + 1] = 0xFE;
  }
  track(0, 0, 1);
  EXPECT_EQ(v.count, MAX_SECTORS);
  EXPECT_TRUE(v.overflow);
}

TEST_F(TrackTest, CylinderRangeOfAViewAndTimingOfOddTracks) {
  // The disk has 86 cylinders, so 85 is the last; selecting 86 gives a view with null data and no
  // sectors.
  EXPECT_NE(track(85, 1).data, nullptr);
  TrackView& v = track(86, 0, 1);
  EXPECT_EQ(v.data, nullptr);
  EXPECT_EQ(v.count, 0u);
  d.track_len[2][0] = 6400;  // a longer track (same slot is fine for the view)
  // A turn's time is shared among the track's bytes, so more bytes mean less time for each: 109
  // here against 112 at the standard length.
  EXPECT_EQ(track(2, 0).t_per_byte, 109u);
}

TEST_F(TrackTest, RepeatedSelectKeepsTheParsedList) {
  TrackView& v = track(0, 0);
  set_sector(0, 7, 1, ZERO_DATA);
  v.count = 1;
  format_track(v);
  // Calls select_track directly, because track() would invalidate the view and hide whether the
  // list is kept.
  select_track(v, &d, 0, 0, 1);
  ASSERT_EQ(v.count, 1u);
  v.sectors[0].r = 99;  // a repeated call must not parse again
  select_track(v, &d, 0, 0, 1);
  EXPECT_EQ(v.sectors[0].r, 99);
  v.parsed = 0;  // a writer's mark: the next parsing call rebuilds
  select_track(v, &d, 0, 0, 1);
  EXPECT_EQ(v.sectors[0].r, 7);
}

TEST(FloppyDrive, EjectClearsEverythingAndIsHarmlessWithoutDisk) {
  FloppyDrive& d = fdc.drives[2];
  eject_disk(d);
  eject_disk(d);
  ASSERT_TRUE(insert_blank_disk(d, 40, 1));
  // The size is rounded down to a multiple of 4096 and then one more 4096 is added, even when the
  // product is already a multiple.
  EXPECT_EQ(d.track_memory_size, 40u * TRACK_SLOT / 4096 * 4096 + 4096);
  EXPECT_EQ(d.track_data[1][0], d.track_memory + TRACK_SLOT);
  // These fields get non-default values first, so the zeros checked after the eject must come from
  // eject_disk.
  d.modified = 3;
  d.head_cyl = 12;
  std::strcpy(d.file_name, "x.trd");
  config.write_protect[2] = 1;
  eject_disk(d);
  EXPECT_EQ(d.track_memory, nullptr);
  EXPECT_EQ(d.cylinders, 0u);
  EXPECT_EQ(d.modified, 0);
  EXPECT_EQ(d.head_cyl, 0);
  EXPECT_EQ(d.file_name[0], 0);
  EXPECT_EQ(config.write_protect[2], 0);
  EXPECT_EQ(d.view.drive, nullptr);
  // The drive's number is its identity, not disk state, and must survive the clearing.
  EXPECT_EQ(d.number, 2);
}

}  // namespace
