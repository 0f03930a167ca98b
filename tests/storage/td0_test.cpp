// TD0 images: CRC-16, the three data encodings, sectors left out, the
// console lines of unknown encodings, and compressed bodies that must give
// the same disk as the plain image.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/lzhuf_encoder.h"
#include "floppy_fixture.h"
#include "storage/wldr_td0.h"

namespace {

TEST(Td0Crc, KnownVectors) {
  // The check value of the CRC with polynomial 0xA097, start value 0 and no bit reflection.
  EXPECT_EQ(td0_crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x0FB3);
  EXPECT_EQ(td0_crc16(nullptr, 0), 0);
}

// c, h, r and n go into the sector header unchanged. The size code n stands for 128 << n bytes, so
// 1 is 256 and 2 is 512.
struct Td0Sector {
  uint8_t c, h, r, n, flags;
  std::vector<uint8_t> block;  // encoding byte and encoded data
};
struct Td0Track {
  uint8_t cyl, head;
  std::vector<Td0Sector> sectors;
};

// Builds an uncompressed image in memory. The checksum fields stay zero, and the tests expect such
// images to load.
std::vector<uint8_t> td0_image(const std::vector<Td0Track>& tracks, const char* comment = nullptr) {
  std::vector<uint8_t> f = {'T', 'D', 0, 0, 21, 0, 2, uint8_t(comment ? 0x80 : 0), 0, 2, 0, 0};
  if (comment) {
    // The stored length counts the terminating zero, which is copied along with the text.
    const size_t len = std::strlen(comment) + 1;
    f.insert(f.end(), {0, 0, uint8_t(len), uint8_t(len >> 8), 0, 0, 0, 0, 0, 0});
    f.insert(f.end(), comment, comment + len);
  }
  for (const Td0Track& t : tracks) {
    // The sector count is one byte and 255 ends the image, so a track here can hold at most 254
    // sectors.
    f.insert(f.end(), {uint8_t(t.sectors.size()), t.cyl, t.head, 0});
    for (const Td0Sector& s : t.sectors) {
      // The block length is low byte first and includes the encoding byte. The block is written
      // even when the flags say the sector has no data.
      f.insert(f.end(), {s.c, s.h, s.r, s.n, s.flags, 0, uint8_t(s.block.size()), uint8_t(s.block.size() >> 8)});
      f.insert(f.end(), s.block.begin(), s.block.end());
    }
  }
  f.insert(f.end(), {255, 0, 0, 0});
  return f;
}

// Encoding 0 is plain data: byte i is seed + 3 * i modulo 256, so the result is len + 1 bytes
// long.
std::vector<uint8_t> raw_block(uint32_t len, uint8_t seed) {
  std::vector<uint8_t> b = {0};
  for (uint32_t i = 0; i < len; ++i) b.push_back(uint8_t(seed + i * 3));
  return b;
}

// The controller is global, so it is reset on both sides of a test to keep disks from leaking into
// the next one.
struct Td0Test : ::testing::Test {
  void SetUp() override { fresh_controller(); }
  void TearDown() override { fresh_controller(); }
  FloppyDrive& a() { return fdc.drives[0]; }
  // Drops the cached view first so that the sectors are parsed from the current track bytes. The
  // result is the drive's own view, which the next call overwrites.
  TrackView& parsed(unsigned c, unsigned s) {
    invalidate_view(a().view);
    select_track(a().view, &a(), c, s, 1);
    return a().view;
  }
};

TEST_F(Td0Test, EncodingsDecodeToWholeSectors) {
  // Encoding 2 is a list of runs: type 0 copies 4 literal bytes, type 1 repeats a 2-byte pattern
  // twice. That makes 8 bytes for a 256-byte sector.
  std::vector<uint8_t> rle = {2, 0, 4, 'A', 'B', 'C', 'D', 1, 2, 0x12, 0x34};
  const std::vector<uint8_t> img =
      td0_image({{0,
                  0,
                  {
                      {0, 0, 1, 1, 0, {1, 128, 0, 0xE5, 0xE5}},
                      {0, 0, 2, 1, 0, rle},
                      {0, 0, 3, 1, 0x20, raw_block(256, 9)},  // flagged without data: left out
                      {0, 0, 4, 2, 0x02, raw_block(512, 7)},  // CRC-error flag: ignored
                  }}},
                "a comment");
  ASSERT_EQ(load_bytes(0, FT_TD0, img), 1);
  EXPECT_STREQ(a().description, "a comment");
  TrackView& v = parsed(0, 0);
  // Sector 3 is dropped but its block must still be skipped, or sector 4 would be read from the
  // wrong place.
  ASSERT_EQ(v.count, 3u);
  EXPECT_TRUE(std::all_of(v.sectors[0].data, v.sectors[0].data + 256, [](uint8_t b) { return b == 0xE5; }));
  const uint8_t runs[] = {0x41, 0x42, 0x43, 0x44, 0x12, 0x34, 0x12, 0x34, 0};
  EXPECT_EQ(std::memcmp(v.sectors[1].data, runs, sizeof runs), 0);
  // The runs cover only 8 bytes; the rest of the sector is zero-filled.
  EXPECT_EQ(v.sectors[1].data[255], 0);
  EXPECT_EQ(v.sectors[2].r, 4);
  EXPECT_EQ(v.sectors[2].data_len, 512u);
  // 7 + 511 * 3 = 1540, which is 4 modulo 256.
  EXPECT_EQ(v.sectors[2].data[511], uint8_t(7 + 511 * 3));
  EXPECT_TRUE(v.sectors[2].data_ok);
}

TEST_F(Td0Test, UnknownEncodingsSayWhyOnTheConsole) {
  struct Case {
    std::vector<uint8_t> block;
    const char* line;
  };
  // The second block starts with a valid one-byte literal run, so the error comes from the run
  // type 7 after it.
  const Case cases[] = {{{3, 1, 2, 3}, "unknown block type\nbad TD0 file\n"},
                        {{2, 0, 1, 'x', 7, 1, 1}, "unknown RLE block type\nbad TD0 file\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_bytes(0, FT_TD0, td0_image({{0, 0, {{0, 0, 1, 1, 0, c.block}}}})), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // A refused image must leave no track memory in the drive.
    EXPECT_EQ(a().track_memory, nullptr);
  }
}

TEST_F(Td0Test, CompressedBodyGivesTheSameDisk) {
  std::vector<Td0Track> tracks;
  for (uint8_t c = 0; c < 6; ++c)
    for (uint8_t h = 0; h < 2; ++h) {
      Td0Track t{c, h, {}};
      for (uint8_t r = 1; r <= 9; ++r) {
        // The seed varies with cylinder and sector but not with head, so the two sides differ only
        // in their IDs.
        std::vector<uint8_t> b = raw_block(512, uint8_t(c * 16 + r));
        if (r % 3 == 0) b = {1, 0, 1, uint8_t(r), 0};  // a 2-byte pattern 256 times
        t.sectors.push_back({c, h, r, 2, 0, b});
      }
      tracks.push_back(t);
    }
  const std::vector<uint8_t> plain = td0_image(tracks, "packed");
  ASSERT_EQ(load_bytes(0, FT_TD0, plain), 1);
  ASSERT_EQ(load_bytes(1, FT_TD0, td0_compressed(plain)), 1) << disk_image_error();
  FloppyDrive& b = fdc.drives[1];
  ASSERT_EQ(b.cylinders, 6u);
  ASSERT_EQ(b.sides, 2u);
  EXPECT_STREQ(b.description, "packed");
  // Compares whole raw tracks, gaps and IDs included, not just sector data.
  for (unsigned c = 0; c < 6; ++c)
    for (unsigned s = 0; s < 2; ++s)
      EXPECT_EQ(std::memcmp(a().track_data[c][s], b.track_data[c][s], STD_TRACK_LEN), 0) << c << "/" << s;
}

TEST_F(Td0Test, DecoderOutputLongerThanTheBufferIsCounted) {
  std::vector<uint8_t> text(5000, 'z');
  const std::vector<uint8_t> packed = LzhufEncoder().encode(text);
  std::vector<uint8_t> out(100);
  // The return value goes on counting past the capacity, which lets a caller detect output that
  // did not fit.
  EXPECT_GT(td0_unpack(packed.data(), uint32_t(packed.size()), out.data(), 100), 100u);
  std::vector<uint8_t> whole(6000);
  const uint32_t n = td0_unpack(packed.data(), uint32_t(packed.size()), whole.data(), 6000);
  // Extra output after the text is allowed, so only the first 5000 bytes are compared.
  ASSERT_GE(n, 5000u);
  EXPECT_TRUE(std::equal(text.begin(), text.end(), whole.begin()));
  EXPECT_EQ(td0_unpack(packed.data(), 0, whole.data(), 6000), 0u);
  // Enough symbols to make the model halve its counts several times.
  std::vector<uint8_t> noise(120000);
  // A fixed seed repeats the same noise in each run. The high bits are used because the low bits
  // of such a generator have short periods.
  uint32_t x = 12345;
  for (uint8_t& b : noise) {
    x = x * 1103515245u + 12345u;
    b = uint8_t((x >> 16) % 40 + 'a');
  }
  const std::vector<uint8_t> packed_noise = LzhufEncoder().encode(noise);
  std::vector<uint8_t> back(130000);
  ASSERT_GE(td0_unpack(packed_noise.data(), uint32_t(packed_noise.size()), back.data(), uint32_t(back.size())),
            noise.size());
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), back.begin()));
}

TEST_F(Td0Test, TrackTooLongOrTooManyCylindersIsRefused) {
  Td0Track big{0, 0, {}};
  // Each block repeats two zeros 512 times. Six sectors hold 6144 data bytes, leaving too little
  // room for IDs, marks and gaps.
  for (uint8_t r = 1; r <= 6; ++r) big.sectors.push_back({0, 0, r, 3, 0, {1, 0, 2, 0, 0}});
  EXPECT_EQ(load_bytes(0, FT_TD0, td0_image({big})), 0);
  EXPECT_STREQ(disk_image_error(), "track too long");
  EXPECT_EQ(load_bytes(0, FT_TD0, td0_image({{86, 0, {{86, 0, 1, 1, 0, {1, 1, 0, 0, 0}}}}})), 0);
  // Head 2 is refused as well; only sides 0 and 1 exist.
  EXPECT_EQ(load_bytes(0, FT_TD0, td0_image({{0, 2, {{0, 2, 1, 1, 0, {1, 1, 0, 0, 0}}}}})), 0);
}

}  // namespace
