// Disk image readers: where each format's sectors land, the TR-DOS file
// operations, and bad images refused with the drive left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "floppy_fixture.h"

namespace {

// Stores the low 16 bits of v with the low byte first, as the TR-DOS, FDI and SCL builders below
// need. Both at and at + 1 must already exist in b.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A TR-DOS file header: name, type, start, length, size in sectors.
std::vector<uint8_t> trdos_entry(const char* name, char type, uint8_t sectors) {
  // Filling with spaces first pads short names. A name may have at most 8 characters, because byte
  // 8 is then overwritten by the type.
  std::vector<uint8_t> e(14, ' ');
  std::memcpy(e.data(), name, std::strlen(name));
  e[8] = uint8_t(type);
  put16(e, 9, 0x8000);
  // The length in bytes still fits its 16 bits at the largest count: 255 * 256 = 65,280.
  put16(e, 11, sectors * 256u);
  e[13] = sectors;
  return e;
}

// Turns the 14-byte entry into the 17-byte hobeta header: the sector count moves from byte 13 to
// byte 14, and two zero bytes stand where the checksum goes. Only the data area gets fill, since
// resize leaves the existing bytes alone; 4 sectors give 17 + 1024 = 1041 bytes.
std::vector<uint8_t> hobeta(const char* name, uint8_t sectors, uint8_t fill) {
  std::vector<uint8_t> h = trdos_entry(name, 'C', sectors);
  h[13] = 0;
  h.push_back(sectors);
  h.push_back(0);
  h.push_back(0);
  h.resize(17 + sectors * 256u, fill);
  return h;
}

// Builds the signature, the file count, one 14-byte entry per file and then the contents in the
// same order. File i is filled with i + 1, so a single byte read back from the disk tells which
// file landed there.
std::vector<uint8_t> scl(const std::vector<uint8_t>& sizes) {
  std::vector<uint8_t> f = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', uint8_t(sizes.size())};
  for (size_t i = 0; i < sizes.size(); ++i) {
    char name[9];
    std::snprintf(name, sizeof name, "file%u", unsigned(i));
    std::vector<uint8_t> e = trdos_entry(name, 'C', sizes[i]);
    f.insert(f.end(), e.begin(), e.end());
  }
  for (size_t i = 0; i < sizes.size(); ++i) f.insert(f.end(), sizes[i] * 256u, uint8_t(i + 1));
  f.insert(f.end(), 4, 0);  // checksum, ignored
  return f;
}

// Points straight into the drive's track data, so the disk must have a sector 9 on cylinder 0,
// side 0. Byte 0xE4 holds the file count, 0xE5 and 0xE6 the free sectors, low byte first.
uint8_t* info(FloppyDrive& d) { return sector_of(d, 0, 0, 9)->data; }
unsigned free_sectors(FloppyDrive& d) { return info(d)[0xE5] | info(d)[0xE6] << 8; }

// A minimal FDI: one cylinder, one side, the given sector headers.
struct FdiSector {
  // n is the size code: a sector holds 128 << n bytes. In flags, bit n set says that the data
  // checksum is right for that size, and 0x40 says that there is no data field.
  uint8_t r, n, flags;
};
// Lays out a 14-byte file header, one 7-byte track header, 7 bytes per sector, the text with its
// closing zero, and the sector data. The header's offsets at 8 and 10 point to the text and the
// data, so they must follow the number of sectors.
std::vector<uint8_t> fdi(const std::vector<FdiSector>& sectors, const char* text = "hello") {
  const size_t headers = 14 + 7 + 7 * sectors.size();
  const size_t text_len = std::strlen(text) + 1;
  std::vector<uint8_t> f(headers + text_len, 0);
  std::memcpy(f.data(), "FDI", 3);
  put16(f, 4, 1);
  put16(f, 6, 1);
  put16(f, 8, uint32_t(headers));
  put16(f, 10, uint32_t(headers + text_len));
  f[14 + 6] = uint8_t(sectors.size());
  uint32_t off = 0;
  for (size_t i = 0; i < sectors.size(); ++i) {
    uint8_t* h = f.data() + 21 + 7 * i;
    h[0] = 0, h[1] = 0, h[2] = sectors[i].r, h[3] = sectors[i].n, h[4] = sectors[i].flags;
    h[5] = uint8_t(off), h[6] = uint8_t(off >> 8);
    // A sector without a data field takes no room, so the next one gets the same offset. Sizes
    // 256, 256, none and 1024 give offsets 0, 256, 512 and 512.
    if (!(sectors[i].flags & 0x40)) off += 128u << sectors[i].n;
  }
  std::memcpy(f.data() + headers, text, text_len);
  for (uint32_t i = 0; i < off; ++i) f.push_back(uint8_t(i * 13));
  return f;
}

// The controller and its drives are global, so they are renewed on both sides of each test to keep
// one test's disk from reaching the next.
struct DiskImageTest : ::testing::Test {
  void SetUp() override { fresh_controller(); }
  void TearDown() override { fresh_controller(); }
  FloppyDrive& a() { return fdc.drives[0]; }
};

TEST_F(DiskImageTest, TrdFillsLogicalSectorsAndIgnoresBlocksBeyondTheDisk) {
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2560)), 1);
  EXPECT_EQ(a().cylinders, 86u);
  // 86 cylinders * 2 sides * (6250 track bytes + 782 bytes of mark bits) is 1,209,504; rounded up
  // to a multiple of 4096 this gives 1,212,416.
  EXPECT_EQ(a().track_memory_size, 1212416u);
  const std::vector<uint8_t> img = pattern_trd(2560);
  // Logical sector 79 * 32 + 16 + 15 = 2559, the last one in the image.
  SectorHeader* last = sector_of(a(), 79, 1, 16);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(std::equal(last->data, last->data + 256, img.end() - 256));
  SectorHeader* empty = sector_of(a(), 80, 0, 1);
  ASSERT_NE(empty, nullptr);  // formatted, empty
  EXPECT_EQ(empty->data[0], 0);
  EXPECT_EQ(a().view.count, 16u);

  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2880)), 1);  // 737,280 bytes
  // The disk holds 86 * 2 * 16 = 2752 sectors, so the last 128 of the 2880 blocks have no place.
  // The final sector must therefore match block 2751, not the end of the file.
  const std::vector<uint8_t> big = pattern_trd(2752);
  SectorHeader* s = sector_of(a(), 85, 1, 16);
  EXPECT_TRUE(std::equal(s->data, s->data + 256, big.end() - 256));
}

TEST_F(DiskImageTest, InterleaveOrdersTheTrack) {
  config.interleave = 2;
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(32)), 1);
  invalidate_view(a().view);
  select_track(a().view, &a(), 0, 0, 1);
  // The view lists sectors in the order they lie on the track, so this compares the physical
  // sequence and not just which numbers exist.
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(a().view.sectors[k].r, trdos_interleave[2][k]);
}

TEST_F(DiskImageTest, SclWithMoreThanTheStandardFreeSpaceRunsIntoHighCylinders) {
  // 2,600 sectors: ten files of 255 and one of 50.
  std::vector<uint8_t> sizes(10, 255);
  sizes.push_back(50);
  ASSERT_EQ(load_bytes(0, FT_SCL, scl(sizes)), 1);
  EXPECT_EQ(info(a())[0xE4], 11);
  // 2,600 sectors are more than the 2,544 of an empty disk, so the count must stop at zero instead
  // of wrapping round.
  EXPECT_EQ(free_sectors(a()), 0u);
  SectorHeader* cat = sector_of(a(), 0, 0, 1);
  const uint8_t* last = cat->data + 10 * 16;
  EXPECT_GE(last[15] / 2, 80);  // its first TR-DOS track lies on cylinder 80 or above
  // Bytes 14 and 15 are the start sector, counted from 0, and the start track, which counts both
  // sides. Files begin at logical sector 16, so the last starts at 16 + 2550 = 2566: track 160,
  // sector 6, which is cylinder 80, side 0, sector number 7.
  const unsigned L = last[15] * 16u + last[14];
  SectorHeader* s = sector_of(a(), L / 32, (L / 16) % 2, L % 16 + 1);
  EXPECT_EQ(s->data[0], 11);
}

TEST_F(DiskImageTest, HobetaBecomesTheNextFileOfTheDiskInTheDrive) {
  ASSERT_EQ(load_bytes(0, FT_SCL, scl({3, 2})), 1);
  const unsigned free_before = free_sectors(a());
  ASSERT_EQ(load_bytes(0, FT_HOBETA, hobeta("game", 4, 0x77)), 1);
  EXPECT_EQ(info(a())[0xE4], 3);
  EXPECT_EQ(free_sectors(a()), free_before - 4);
  // Catalogue entries are 16 bytes, so the third begins at 32.
  const uint8_t* e = sector_of(a(), 0, 0, 1)->data + 32;
  EXPECT_EQ(std::memcmp(e, "game    C", 9), 0);
  EXPECT_EQ(e[13], 4);
  EXPECT_EQ(e[14], 5);  // first free sector after 3 + 2 sectors of track 1
  EXPECT_EQ(e[15], 1);
  // Track 1 is side 1 of cylinder 0, and sector 5 counted from 0 has the number 6.
  EXPECT_EQ(sector_of(a(), 0, 1, 6)->data[0], 0x77);
  // Into an empty drive: a blank TR-DOS disk first.
  ASSERT_EQ(load_bytes(1, FT_HOBETA, hobeta("solo", 1, 0x55)), 1);
  EXPECT_EQ(info(fdc.drives[1])[0xE4], 1);
}

TEST_F(DiskImageTest, HobetaIsRefusedByADiskThatIsNotTrdos) {
  std::vector<uint8_t> isd(819200, 0x33);
  ASSERT_EQ(load_bytes(0, FT_ISD, isd), 1);
  // A copy, not a pointer, so the comparison after the refusal would show a write to the track.
  const std::vector<uint8_t> before(a().track_data[0][0], a().track_data[0][0] + STD_TRACK_LEN);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_bytes(0, FT_HOBETA, hobeta("game", 2, 1)), 0);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), a().track_data[0][0]));
}

TEST_F(DiskImageTest, CatalogueHoldsAt128Files) {
  ASSERT_TRUE(make_trdos_disk(a()));
  const std::vector<uint8_t> e = trdos_entry("f", 'C', 1);
  const std::vector<uint8_t> data(256, 1);
  // One-sector files use only 128 of the 2,544 free sectors, so the refusal of the next file can
  // come only from the full catalogue: 128 entries of 16 bytes fill the eight sectors before the
  // information sector.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(trdos_add_file(a(), e.data(), data.data())) << i;
  const unsigned free_before = free_sectors(a());
  EXPECT_FALSE(trdos_add_file(a(), e.data(), data.data()));
  EXPECT_EQ(free_sectors(a()), free_before);
  // A file bigger than the free space is refused the same way.
  ASSERT_TRUE(make_trdos_disk(a()));
  const std::vector<uint8_t> huge(255 * 256, 2);
  const std::vector<uint8_t> he = trdos_entry("huge", 'C', 255);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(trdos_add_file(a(), he.data(), huge.data()));
  EXPECT_FALSE(trdos_add_file(a(), he.data(), huge.data()));  // 2544 - 9 * 255 = 249 left
  EXPECT_EQ(free_sectors(a()), 249u);
}

TEST_F(DiskImageTest, BootFileIsAddedOnceAndOnlyToTrdosDisks) {
  const std::string path = (std::filesystem::temp_directory_path() / "h12_boot.$B").string();
  std::vector<uint8_t> boot = hobeta("boot", 1, 0xB0);
  boot[8] = 'B';
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before add_boot_file needs it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(boot.data()), boot.size());
  std::snprintf(config.boot, sizeof config.boot, "%s", path.c_str());
  ASSERT_TRUE(make_trdos_disk(a()));
  add_boot_file(a());
  add_boot_file(a());
  EXPECT_EQ(info(a())[0xE4], 1);
  EXPECT_EQ(std::memcmp(sector_of(a(), 0, 0, 1)->data, "boot    B", 9), 0);
  ASSERT_EQ(load_bytes(0, FT_ISD, std::vector<uint8_t>(819200, 0)), 1);
  add_boot_file(a());  // no TR-DOS information sector of 256 bytes
  EXPECT_EQ(a().modified, 0);
  // The configuration is global too, and fresh state for the next test must not include a path to
  // a file that is about to be removed.
  config.boot[0] = 0;
  std::filesystem::remove(path);
}

TEST_F(DiskImageTest, FdiFlagsBecomeCrcStatesAndMissingDataFields) {
  // With size code 1 the checksum bit is 0x02, so sector 1 is good and sector 2, with 0x01, is
  // bad. Sector 3 has no data field, and sector 4 uses bit 3 for its 1024 bytes.
  ASSERT_EQ(load_bytes(0, FT_FDI, fdi({{1, 1, 0x02}, {2, 1, 0x01}, {3, 1, 0x40}, {4, 3, 0x08}})), 1);
  EXPECT_STREQ(a().description, "hello");
  invalidate_view(a().view);
  select_track(a().view, &a(), 0, 0, 1);
  TrackView& v = a().view;
  ASSERT_EQ(v.count, 4u);
  EXPECT_TRUE(v.sectors[0].data_ok);
  EXPECT_FALSE(v.sectors[1].data_ok);
  EXPECT_EQ(v.sectors[2].data, nullptr);
  EXPECT_EQ(v.sectors[3].data_len, 1024u);
  // The fill i * 13 repeats every 256 bytes, so byte 257 is 13 again, the same as byte 1.
  EXPECT_EQ(v.sectors[1].data[1], 13);  // data of the second sector starts at 256
  EXPECT_EQ(v.sectors[0].data[1], 13);
  // Reading the sector without a data field ends in RECORD NOT FOUND.
  select_drive(0);
  fdc_port_write(REG_DATA, 0);
  // Seeks to the track in the data register, 0, so that the track register agrees with the sector
  // headers when the read command 0x80 looks for sector 3.
  fdc_port_write(REG_CMD, 0x10);
  run_until_idle(1000000);
  fdc_port_write(REG_SECTOR, 3);
  fdc_port_write(REG_CMD, 0x80);
  run_until_idle(10000000, 2000);
  EXPECT_TRUE(fdc_port_read(REG_CMD) & WDS_NOT_FOUND);
}

TEST_F(DiskImageTest, UdiTracksKeepTheirLength) {
  std::vector<uint8_t> u = {'U', 'D', 'I', '!', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  u.push_back(0);
  u.push_back(uint8_t(6400 & 0xFF));
  u.push_back(uint8_t(6400 >> 8));
  // One mark bit per track byte: 6400 / 8 = 800 bytes. Byte 10 is bit 2 of mark byte 1, hence
  // 0x04.
  std::vector<uint8_t> track(6400, 0x4E), marks(800, 0);
  track[10] = 0xA1;
  marks[1] = 0x04;  // byte 10
  u.insert(u.end(), track.begin(), track.end());
  u.insert(u.end(), marks.begin(), marks.end());
  const char text[] = "raw";
  u.insert(u.end(), text, text + 4);
  // Taken before the four trailing bytes are added, as the field does not count them. The size is
  // 16 + 3 + 6400 + 800 + 4 = 7223, so two bytes are enough.
  const uint32_t size_field = uint32_t(u.size());
  u[4] = uint8_t(size_field), u[5] = uint8_t(size_field >> 8);
  u.insert(u.end(), 4, 0);
  ASSERT_EQ(load_bytes(0, FT_UDI, u), 1);
  EXPECT_EQ(a().track_len[0][0], 6400u);
  EXPECT_STREQ(a().description, "raw");
  invalidate_view(a().view);
  select_track(a().view, &a(), 0, 0, 0);
  EXPECT_EQ(a().view.t_per_byte, 109u);
  EXPECT_TRUE(mark_bit(a().view.marks, 10));
  EXPECT_FALSE(mark_bit(a().view.marks, 11));
}

TEST_F(DiskImageTest, IsdAndProNumbering) {
  std::vector<uint8_t> img(819200);
  // Each 1024-byte block starts with its own index modulo 256. Cylinder 79, side 1 begins at block
  // 795, which reads as 27.
  for (size_t i = 0; i < img.size(); i += 1024) img[i] = uint8_t(i / 1024);
  struct Case {
    FileType type;
    unsigned cyl, side;
    uint8_t numbers[5];
    uint8_t h;
  };
  const Case cases[] = {{FT_ISD, 0, 0, {1, 2, 3, 4, 9}, 0},
                        {FT_ISD, 5, 1, {1, 2, 3, 4, 9}, 0},
                        {FT_PRO, 0, 0, {1, 2, 3, 4, 9}, 0},
                        {FT_PRO, 0, 1, {1, 2, 3, 4, 5}, 1},
                        {FT_PRO, 79, 1, {1, 2, 3, 4, 5}, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(load_bytes(0, c.type, img), 1);
    EXPECT_EQ(a().track_memory_size, 1126400u);
    invalidate_view(a().view);
    select_track(a().view, &a(), c.cyl, c.side, 1);
    ASSERT_EQ(a().view.count, 5u);
    for (unsigned k = 0; k < 5; ++k) {
      const SectorHeader& s = a().view.sectors[k];
      EXPECT_EQ(s.r, c.numbers[k]);
      EXPECT_EQ(s.h, c.h);
      EXPECT_EQ(s.data[0], uint8_t(c.cyl * 10 + c.side * 5 + k));
    }
  }
}

TEST_F(DiskImageTest, BadImagesAreRefusedAndTheDriveKeepsItsDisk) {
  // Six sectors of 1024 bytes take 6144 of the 6250 bytes on a track, and the 106 left cannot hold
  // their headers, marks and gaps.
  std::vector<uint8_t> too_long = fdi({{1, 3, 8}, {2, 3, 8}, {3, 3, 8}, {4, 3, 8}, {5, 3, 8}, {6, 3, 8}});
  std::vector<uint8_t> fdi_short = fdi({{1, 1, 2}});
  fdi_short.resize(fdi_short.size() - 200);  // sector data starts, but less than 128 bytes remain
  std::vector<uint8_t> fdi_cut_list = fdi({{1, 1, 2}});
  put16(fdi_cut_list, 4, 3);  // three cylinders announced, one given
  std::vector<uint8_t> udi = {'U', 'D', 'I', '!', 0, 0,    0,    0, 0, 0, 0, 0,
                              0,   0,   0,   0,   0, 0x6A, 0x18, 0, 0, 0, 0};  // 6250 bytes announced, none there
  std::vector<uint8_t> udi_type = udi;
  udi_type[16] = 1;
  // Gives the track its full 6250 data bytes and 782 mark bytes (6250 / 8 rounded up), so that the
  // type is the only thing wrong and no length check can refuse the image first.
  udi_type.resize(16 + 3 + 6250 + 782 + 4);
  std::vector<uint8_t> scl_cut = scl({4, 4});
  // Removes the 4 checksum bytes and 296 bytes of the second file's data.
  scl_cut.resize(scl_cut.size() - 300);
  std::vector<uint8_t> scl_many = scl(std::vector<uint8_t>(129, 1));
  std::vector<uint8_t> hob = hobeta("x", 4, 1);
  // The header still announces 4 sectors, but only 3 follow.
  hob.resize(hob.size() - 256);
  // A 12-byte header and a 4-byte track header announcing one sector, whose 6-byte header stops
  // after 3 bytes.
  std::vector<uint8_t> td0_cut = {'T', 'D', 0, 0, 21, 0, 2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    FileType type;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"FDI track too long", FT_FDI, too_long, "track too long"},
      {"FDI data beyond end", FT_FDI, fdi_short, "beyond the end"},
      {"FDI wrong track count", FT_FDI, fdi_cut_list, "truncated"},
      {"UDI track beyond end", FT_UDI, udi, "truncated"},
      {"UDI unknown track type", FT_UDI, udi_type, "unknown type"},
      {"SCL data cut", FT_SCL, scl_cut, "truncated"},
      {"SCL 129 files", FT_SCL, scl_many, "128 files"},
      {"hobeta cut", FT_HOBETA, hob, "truncated"},
      {"TD0 list cut", FT_TD0, td0_cut, "truncated"},
  };
  for (const Case& c : cases) {
    // Every case starts from a good disk with its own name and modified flag, so a loader that
    // clears or replaces anything before it has checked the whole image fails below.
    ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(64)), 1);
    a().modified = 1;
    std::strcpy(a().file_name, "keep.trd");
    const uint8_t* memory = a().track_memory;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_bytes(0, c.type, c.bytes), 0) << c.name;
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string(disk_image_error()).find(c.reason), std::string::npos)
        << c.name << ": " << disk_image_error();
    EXPECT_NE(out.find(disk_image_error()), std::string::npos) << c.name;
    // The same address shows that the refused load did not swap the drive's track memory for a new
    // block.
    EXPECT_EQ(a().track_memory, memory) << c.name;
    EXPECT_EQ(a().modified, 1) << c.name;
    EXPECT_STREQ(a().file_name, "keep.trd") << c.name;
    // Cylinder 1, side 1, sector 16 is logical sector 63, the last of the 64 loaded; its byte 5 is
    // 63 * 7 + 5 = 446, or 190 modulo 256.
    EXPECT_EQ(sector_of(a(), 1, 1, 16)->data[5], uint8_t(63 * 7 + 5)) << c.name;
  }
}

}  // namespace
