// File kind detection (size, extension and signature rules in their order of
// precedence) and the archive skip-mask wildcard.
#include "storage/file_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "storage_fixture.h"

namespace {

using storage_test::Bytes;

// These values are written straight into config.beta128 by the Detect test, so a table row reads
// as a setting rather than a bare 0 or 1.
enum Beta : uint8_t { BETA_OFF = 0, BETA_ON = 1 };

// One row of the detection table. The size and the head are independent: the staged image has
// exactly size bytes, starts with head and is zero everywhere else.
struct DetectCase {
  const char *label;
  const char *name;
  uint32_t size;
  // A std::string keeps embedded zero bytes, provided the row passes an explicit length or builds
  // the text from pieces.
  std::string head;  // bytes at offset 0
  Beta beta;
  FileType want;
};

// Low byte first: 300 gives 2C 01. The casts drop higher bits, which is why le32 can pass its
// value on unmasked.
std::string le16(unsigned v) { return std::string{char(v), char(v >> 8)}; }
std::string le32(unsigned v) { return le16(v) + le16(v >> 16); }

// A head longer than size is cut off, so the copy never runs past the buffer.
Bytes make(uint32_t size, const std::string &head) {
  Bytes b(size, 0);
  std::memcpy(b.data(), head.data(), std::min<size_t>(head.size(), size));
  return b;
}

// Signature, file count, then 14 bytes per file with the sector count in the last one. Two files
// of one sector need 9 + 28 + 512 = 549 bytes in all, the size the scl_complete row uses.
std::string scl_head(unsigned files, unsigned sectors_each) {
  std::string h = "SINCLAIR" + std::string(1, char(files));
  for (unsigned i = 0; i < files; ++i) {
    std::string entry(14, ' ');
    entry[13] = char(sectors_each);
    h += entry;
  }
  return h;
}

// The 17 header bytes leave the sector count at offset 14 to agree with the file size: 2 sectors
// go with 2 * 256 + 17 = 529 bytes.
std::string hobeta_head(unsigned sectors) {
  std::string h(17, 'x');
  h[13] = 0;
  h[14] = char(sectors);
  return h;
}

// Many rows come in pairs that differ in one property, such as 8192 against 8191 or 8193 bytes, so
// a moved limit fails a single named case. Labels become test names, so they must be unique and
// hold only letters, digits and underscores.
const DetectCase detect_cases[] = {
    {"too_short_even_as_tap", "a.tap", 31, "", BETA_OFF, FT_UNKNOWN},
    {"sna48_by_size", "game.bin", 49179, "", BETA_OFF, FT_SNA48},
    {"sna48_size_named_tap", "game.tap", 49179, "", BETA_OFF, FT_TAP},
    {"sna48_size_named_z80", "game.z80", 49179, "", BETA_OFF, FT_Z80},
    {"upper_case_extension", "GAME.TAP", 100, "", BETA_OFF, FT_TAP},
    {"extension_tape_is_not_tap", "game.tape", 49179, "", BETA_OFF, FT_SNA48},
    {"no_dot_no_extension", "gametap", 49179, "", BETA_OFF, FT_SNA48},
    {"tap_followed_by_space", "game.tap x", 100, "", BETA_OFF, FT_TAP},
    {"sna128_five_pages", "x.sna", 131103, "", BETA_OFF, FT_SNA128},
    {"sna128_six_pages", "x.sna", 147487, "", BETA_OFF, FT_SNA128},
    {"tzx_signature_beats_trd_name", "x.trd", 8192, "ZXTape!\x1A\x01\x14", BETA_ON, FT_TZX},
    {"csw_signature", "x.bin", 35, "Compressed Square Wave\x1A", BETA_OFF, FT_CSW},
    {"csw_needs_more_than_34_bytes", "x.bin", 34, "Compressed Square Wave\x1A", BETA_OFF, FT_UNKNOWN},
    {"sp_wins_over_tap_name", "x.tap", 38 + 100, "SP" + le16(100), BETA_OFF, FT_SP},
    {"sp_length_must_match", "x.bin", 38 + 100, "SP" + le16(99), BETA_OFF, FT_UNKNOWN},
    {"trd_multiple_of_256", "x.trd", 8192, "", BETA_ON, FT_TRD},
    {"trd_not_multiple_of_256", "x.trd", 8193, "", BETA_ON, FT_UNKNOWN},
    {"trd_with_beta_off", "x.trd", 8192, "", BETA_OFF, FT_UNKNOWN},
    {"isd_by_name", "x.isd", 8192, "", BETA_ON, FT_ISD},
    {"pro_by_name", "x.pro", 8192, "", BETA_ON, FT_PRO},
    {"isd_too_small", "x.isd", 8191, "", BETA_ON, FT_UNKNOWN},
    {"hobeta_by_sector_count", "x.$b", 2 * 256 + 17, hobeta_head(2), BETA_ON, FT_HOBETA},
    {"hobeta_with_beta_off", "x.$b", 2 * 256 + 17, hobeta_head(2), BETA_OFF, FT_UNKNOWN},
    {"scl_complete", "x.scl", 9 + 14 * 2 + 256 * 2, scl_head(2, 1), BETA_ON, FT_SCL},
    {"scl_one_byte_short", "x.scl", 9 + 14 * 2 + 256 * 2 - 1, scl_head(2, 1), BETA_ON, FT_UNKNOWN},
    {"fdi_geometry_ok", "x.fdi", 64, "FDI" + std::string(1, 0) + le16(86) + le16(2), BETA_ON, FT_FDI},
    {"fdi_too_many_cylinders", "x.fdi", 64, "FDI" + std::string(1, 0) + le16(87) + le16(2), BETA_ON, FT_UNKNOWN},
    {"td0_lower_case", "x.bin", 64, std::string("td\0\0\x15\0\0\0\0\x02", 10), BETA_ON, FT_TD0},
    {"td0_bad_version", "x.bin", 64, std::string("TD\0\0\x16\0\0\0\0\x02", 10), BETA_ON, FT_UNKNOWN},
    {"udi_length_field", "x.udi", 64, "UDI!" + le32(60) + std::string("\0\x50\x01", 3), BETA_ON, FT_UDI},
    {"udi_wrong_length", "x.udi", 64, "UDI!" + le32(64) + std::string("\0\x50\x01", 3), BETA_ON, FT_UNKNOWN},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const DetectCase &c, std::ostream *os) { *os << c.label; }

class Detect : public ::testing::TestWithParam<DetectCase> {};

// Detection is given only the name, so the image must be staged and the Beta setting made before
// the call. The check is an EXPECT because an ASSERT would return early and leave the changed
// config.beta128 to later tests.
TEST_P(Detect, Classifies) {
  const DetectCase &c = GetParam();
  const uint8_t saved = config.beta128;
  config.beta128 = c.beta;
  storage_test::stage(make(c.size, c.head));
  EXPECT_EQ(detect_file_type(c.name), c.want);
  config.beta128 = saved;
}

INSTANTIATE_TEST_SUITE_P(Rules, Detect, ::testing::ValuesIn(detect_cases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(ReadAndDetect, SizeLimitsAndMissingFiles) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/vantor-detect-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // A file that fills SNBUF_SIZE exactly already counts as too big; one byte less is the largest
  // accepted.
  storage_test::write_file(dir + "/full.bin", Bytes(SNBUF_SIZE, 0));
  storage_test::write_file(dir + "/almost.bin", Bytes(SNBUF_SIZE - 1, 0));
  EXPECT_EQ(read_and_detect((dir + "/full.bin").c_str()), FT_TOO_BIG);
  EXPECT_EQ(read_and_detect((dir + "/almost.bin").c_str()), FT_UNKNOWN);
  // Checked before the next read can change the global.
  EXPECT_EQ(snapsize, SNBUF_SIZE - 1);
  EXPECT_EQ(read_and_detect((dir + "/absent.tap").c_str()), FT_CANT_OPEN);
  std::filesystem::remove_all(dir);
}

TEST(Wildcard, Masks) {
  struct Case {
    const char *name, *mask;
    bool want;
  };
  // A mask must cover the whole name, ignoring case, and a star may stand for nothing. In
  // "mississippi" the mask "*s?p*i" fits only from the fourth s ("sip"), so earlier tries must be
  // given up. The last row shows that a semicolon does not separate masks here: otherwise its
  // first half would match.
  const Case cases[] = {
      {"readme.txt", "*.txt", true},
      {"ac", "a*c", true},
      {"a", "a*", true},
      {"abc", "*", true},
      {"ab", "?bc", false},
      {"x.nfo", "*.NFO", true},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"", "*", true},
      {"a", "?", true},
      {"", "?", false},
      {"file_id.diz", "*.d?z", true},
      {"aXbXc", "*b*c", true},
      {"abcd", "*b*c", false},
      {"abab", "*ab", true},
      {"aaa", "a*a*a", true},
      {"aa", "a*a*a", false},
      {"x.tap", "**", true},
      {"mississippi", "*sip*", true},
      {"mississippi", "*s?p*i", true},
      // An [ARC] SkipFiles mask of many stars once took exponential time.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
      {"readme.txt", "************EADME*;*.n", false},
  };
  for (const Case &c : cases) EXPECT_EQ(match_wildcard(c.name, c.mask), c.want) << c.name << " vs " << c.mask;
}

}  // namespace
