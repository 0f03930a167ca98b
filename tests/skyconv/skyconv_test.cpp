// The sky-picture converter: its code read back by a decoder of our own, the
// literal run layouts, the attribute file, the normalisation, the report, and
// the built program run in a scratch folder (with ImageMagick as an outside
// check of the preview).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../config/test_folder.h"
#include "skyconv_core.h"

namespace {

// A picture as the .zxp text holds it: pixel bytes row-major (row y, byte x
// at y * 32 + x) and attributes row-major (row r, column c at r * 32 + c).
struct TextPicture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(32 * 384);
  std::vector<uint8_t> attributes = std::vector<uint8_t>(32 * 48, 0x38);

  uint8_t& at(int column, int row) { return pixels[size_t(row) * 32 + size_t(column)]; }
};

// Our own writer of the text format: two header lines, 384 pixel lines, one
// line, 48 attribute lines of 32 upper-case hex values.
std::string write_zxp(const TextPicture& p, bool lower_case_hex = false) {
  std::string text = "sky picture\nmade by the test\n";
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 32; ++x)
      for (int bit = 7; bit >= 0; --bit) text += (p.pixels[size_t(y) * 32 + size_t(x)] >> bit & 1) ? '1' : '.';
    text += "   (trailing text is ignored)\n";
  }
  text += "attributes\n";
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 32; ++c) {
      char value[4];
      std::snprintf(value, sizeof value, lower_case_hex ? "%02x" : "%02X", p.attributes[size_t(r) * 32 + size_t(c)]);
      text += value;
      if (c < 31) text += ' ';
    }
    text += "\n";
  }
  return text;
}

SkyPicture parse(const std::string& text) {
  SkyPicture picture;
  ZxpError error;
  EXPECT_TRUE(parse_zxp(text, picture, error)) << error.line << ": " << error.message;
  return picture;
}

// A decoder written from the file format's rules, independent of the one the
// program uses: per row in scan order, per column, a pending repeat, an
// escape with its extra count, or a literal byte.
std::vector<uint8_t> reference_decode(const std::vector<uint8_t>& code, uint8_t nu1, uint8_t nu2, bool down) {
  std::vector<uint8_t> rows(32 * 384);  // row-major
  int count[32] = {};
  uint8_t held[32] = {};
  size_t i = 0;
  for (int n = 0; n < 384; ++n) {
    const int y = down ? n : 383 - n;
    for (int c = 0; c < 32; ++c) {
      uint8_t byte;
      if (count[c] > 0) {
        byte = held[c];
        --count[c];
      } else {
        const uint8_t b = i < code.size() ? code[i++] : 0xEE;
        if (b == nu1 || b == nu2) {
          held[c] = b == nu1 ? 0x00 : 0xFF;
          count[c] = i < code.size() ? code[i++] : 0;
          byte = held[c];
        } else {
          byte = b;
        }
      }
      rows[size_t(y) * 32 + size_t(c)] = byte;
    }
  }
  EXPECT_EQ(i, code.size()) << "the code holds bytes past the picture";
  return rows;
}

std::vector<uint8_t> row_major(const SkyPicture& p) {
  std::vector<uint8_t> rows(32 * 384);
  for (int y = 0; y < 384; ++y)
    for (int c = 0; c < 32; ++c) rows[size_t(y) * 32 + size_t(c)] = p.pixel_byte(c, y);
  return rows;
}

// Filled with bytes other than 00 and FF, so only the fixture's own runs are runs.
TextPicture literal_picture() {
  TextPicture p;
  for (int y = 0; y < 384; ++y)
    for (int c = 0; c < 32; ++c) p.at(c, y) = uint8_t(0x40 + (y * 7 + c * 3) % 64);
  return p;
}

struct RoundTripCase {
  const char* name;
  TextPicture (*make)();
};

TextPicture zero_runs() {
  TextPicture p = literal_picture();
  const int runs[] = {128, 256, 257, 384};
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < runs[i]; ++y) p.at(i * 2, y) = 0x00;
  for (int y = 384 - 257; y < 384; ++y) p.at(9, y) = 0xFF;  // a run that ends at the bottom edge
  return p;
}
TextPicture lone_bytes() {
  TextPicture p = literal_picture();
  p.at(3, 10) = 0x00;
  p.at(3, 12) = 0xFF;
  p.at(5, 0) = 0x00;
  p.at(5, 383) = 0xFF;
  p.at(6, 100) = 0x00, p.at(6, 101) = 0x00;  // the shortest run
  p.at(7, 200) = 0xFF, p.at(7, 201) = 0x00;  // two different runs of one
  return p;
}
TextPicture random_picture() {
  TextPicture p;
  std::mt19937 rng(1234);
  for (auto& b : p.pixels) {
    const unsigned r = rng() % 8;
    b = r < 2 ? 0x00 : r < 4 ? 0xFF : uint8_t(0x40 + rng() % 128);  // a set that inverting keeps
  }
  for (auto& a : p.attributes) a = uint8_t(rng());
  return p;
}

class SkyRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SkyRoundTrip, BothDirectionsDecodeToTheNormalisedPixels) {
  SkyPicture picture = parse(write_zxp(GetParam().make()));
  normalise_attributes(picture);
  const SkyEscapes escapes = choose_escapes(picture);
  ASSERT_TRUE(escapes.usable());
  for (SkyDirection d : {SkyDirection::up, SkyDirection::down}) {
    const std::vector<uint8_t> code = encode_pixels(picture, escapes, d);
    EXPECT_LE(code.size(), 18432u);
    EXPECT_EQ(reference_decode(code, escapes.nu1, escapes.nu2, d == SkyDirection::down), row_major(picture))
        << (d == SkyDirection::down ? "down" : "up");
    SkyPicture decoded;
    ASSERT_TRUE(decode_pixels(code, escapes, d, decoded));
    EXPECT_EQ(decoded.pixels, picture.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SkyRoundTrip,
                         testing::Values(RoundTripCase{"ZeroRuns", zero_runs}, RoundTripCase{"LoneBytes", lone_bytes},
                                         RoundTripCase{"Random", random_picture}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exact code of a picture whose column 0 is all 00 and every other byte
// a literal: the run of 384 rows is cut into 128 and 256 rows, starting at the
// top going down and at the bottom going up.
TEST(SkyCode, AnAllZeroColumnIsCutInto128And256Rows) {
  TextPicture p;
  for (int y = 0; y < 384; ++y)
    for (int c = 1; c < 32; ++c) p.at(c, y) = 0x55;
  SkyPicture picture = parse(write_zxp(p));
  const SkyEscapes escapes = choose_escapes(picture);
  ASSERT_EQ(escapes.nu1, 1);
  ASSERT_EQ(escapes.nu2, 2);
  for (SkyDirection d : {SkyDirection::down, SkyDirection::up}) {
    std::vector<uint8_t> expected;
    for (int n = 0; n < 384; ++n) {
      if (n == 0) expected.insert(expected.end(), {1, 127});
      if (n == 128) expected.insert(expected.end(), {1, 255});
      expected.insert(expected.end(), 31, 0x55);
    }
    EXPECT_EQ(encode_pixels(picture, escapes, d), expected);
  }
  // Upward, a run starts at row 383 and extends upward: a zero column that
  // holds 00 only in its lower half codes one run there, and literals above.
  for (int y = 0; y < 192; ++y) p.at(0, y) = 0x77;
  picture = parse(write_zxp(p));
  const std::vector<uint8_t> up = encode_pixels(picture, escapes, SkyDirection::up);
  ASSERT_GE(up.size(), 2u);
  EXPECT_EQ(up[0], 1);
  EXPECT_EQ(up[1], 191);
  const std::vector<uint8_t> down = encode_pixels(picture, escapes, SkyDirection::down);
  EXPECT_EQ(down[0], 0x77);
}

TEST(SkyAttributes, FileIsRowMajorAfterNormalisationAndTheSameBothWays) {
  TextPicture p = literal_picture();
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 32; ++c) p.attributes[size_t(r) * 32 + size_t(c)] = uint8_t(0x08 * (1 + (r + c) % 6) | 0x41);
  SkyPicture picture = parse(write_zxp(p));
  normalise_attributes(picture);
  const std::vector<uint8_t> file = attribute_file(picture);
  ASSERT_EQ(file.size(), 1536u);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 32; ++c) EXPECT_EQ(file[size_t(r) * 32 + size_t(c)], picture.attribute(c, r));
  // The direction only changes the pixel code.
  SkyPicture decoded = picture;
  const SkyEscapes escapes = choose_escapes(picture);
  ASSERT_TRUE(decode_pixels(encode_pixels(picture, escapes, SkyDirection::down), escapes, SkyDirection::down, decoded));
  EXPECT_EQ(attribute_file(decoded), file);
}

// Two cells of one column, the upper and the lower one: what each becomes.
struct NormaliseCase {
  const char* name;
  uint8_t upper, lower;
  uint8_t upper_after, lower_after;
  bool upper_inverted, lower_inverted;
};

class SkyNormalise : public testing::TestWithParam<NormaliseCase> {};

TEST_P(SkyNormalise, SwapsInkAndPaperWhereColoursMeet) {
  const NormaliseCase& k = GetParam();
  SkyPicture picture;
  for (int y = 0; y < 16; ++y) picture.pixel_byte(4, y) = uint8_t(0x0F + y);
  picture.attribute(4, 0) = k.upper;
  picture.attribute(4, 1) = k.lower;
  const std::vector<uint8_t> before = preview_rgb(picture);
  normalise_attributes(picture);
  EXPECT_EQ(picture.attribute(4, 0), k.upper_after);
  EXPECT_EQ(picture.attribute(4, 1), k.lower_after);
  for (int y = 0; y < 16; ++y) {
    const bool inverted = y < 8 ? k.upper_inverted : k.lower_inverted;
    EXPECT_EQ(picture.pixel_byte(4, y), uint8_t((0x0F + y) ^ (inverted ? 0xFF : 0))) << "row " << y;
  }
  EXPECT_EQ(preview_rgb(picture), before) << "the colours a person sees must not change";
}

INSTANTIATE_TEST_SUITE_P(Cells, SkyNormalise,
                         testing::Values(
                             // At the top, a black ink or paper swaps: BRIGHT is kept, FLASH cleared.
                             NormaliseCase{"BlackInkAtTheTop", 0xC8 | 0, 0x1A, 0x41, 0x1A, true, false},
                             NormaliseCase{"BlackPaperAtTheTop", 0x05, 0x2B, 0x28, 0x2B, true, false},
                             NormaliseCase{"NoBlackAtTheTopStays", 0x8A, 0x0B, 0x8A, 0x0B, false, false},
                             // Below: the lower ink equals the upper paper (as it stands after the upper cell's swap).
                             NormaliseCase{"InkMeetsPaperAbove", 0x0A, 0x19, 0x0A, 0x0B, false, true},
                             NormaliseCase{"PaperMeetsInkAbove", 0x0A, 0x53, 0x0A, 0x5A, false, true},
                             NormaliseCase{"SwappedUpperDecidesTheLower", 0x30, 0x33, 0x06, 0x1E, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkyReport, EscapesAndTheirCollisions) {
  TextPicture p = literal_picture();  // uses 0x40-0x7F only
  SkyPicture picture = parse(write_zxp(p));
  SkyEscapes escapes = choose_escapes(picture);
  EXPECT_EQ(report_lines(picture, escapes), (std::vector<std::string>{"NU1=0", "NU2=1"}));
  EXPECT_TRUE(escapes.usable());

  // Every value used: both escapes stay 0 and each zero byte is reported twice.
  for (int i = 0; i < 32 * 384; ++i) p.pixels[size_t(i)] = uint8_t(i % 256);
  picture = parse(write_zxp(p));
  escapes = choose_escapes(picture);
  EXPECT_EQ(escapes.nu1, 0);
  EXPECT_EQ(escapes.nu2, 0);
  EXPECT_FALSE(escapes.usable());
  const std::vector<std::string> lines = report_lines(picture, escapes);
  ASSERT_EQ(lines.size(), 2u + 2 * 48);  // 12,288 bytes hold 48 zero bytes
  EXPECT_EQ(lines[2], "achtung NU1");
  EXPECT_EQ(lines[3], "achtung NU2");

  // One value free: NU1 takes it, NU2 stays 0, and the code could not be read back.
  for (auto& b : p.pixels)
    if (b == 0x9C) b = 0x9D;
  picture = parse(write_zxp(p));
  escapes = choose_escapes(picture);
  EXPECT_EQ(escapes.nu1, 0x9C);
  EXPECT_EQ(escapes.nu2, 0);
  EXPECT_FALSE(escapes.usable());
}

TEST(SkyParse, RefusesWhatWouldShiftOrMisreadThePicture) {
  const std::string good = write_zxp(literal_picture());
  auto line_start = [&](int number) {
    size_t at = 0;
    for (int i = 1; i < number; ++i) at = good.find('\n', at) + 1;
    return at;
  };
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* words;
  };
  std::string short_pixels = good;
  short_pixels.erase(line_start(10) + 100, line_start(11) - 1 - (line_start(10) + 100));  // 100 characters left
  std::string short_attrs = good;
  short_attrs.erase(line_start(400) + 50, 45);
  std::string bad_digit = good;
  bad_digit[line_start(435) + 4] = 'G';
  const Case cases[] = {
      {"ends early", good.substr(0, line_start(200)), 200, "ends before"},
      {"empty", "", 1, "ends before"},
      {"short pixel line", short_pixels, 10, "pixel line of 100 characters"},
      {"short attribute line", short_attrs, 400, "attribute line of 50 characters"},
      {"not a hex digit", bad_digit, 435, "'G' at column 5"},
  };
  for (const Case& k : cases) {
    SkyPicture picture;
    ZxpError error;
    EXPECT_FALSE(parse_zxp(k.text, picture, error)) << k.name;
    EXPECT_EQ(error.line, k.line) << k.name;
    EXPECT_NE(error.message.find(k.words), std::string::npos) << k.name << ": " << error.message;
  }

  // Lower-case digits are hex too, and CR LF line ends read as LF.
  TextPicture p = literal_picture();
  p.attributes[5] = 0xAB;
  std::string crlf;
  for (char c : write_zxp(p, true)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const SkyPicture picture = parse(crlf);
  EXPECT_EQ(picture.attribute(5, 0), 0xAB);
  EXPECT_EQ(picture.pixel_byte(3, 7), p.at(3, 7));
}

// ---- The built program ----

const std::string SKYCONV = std::string(VANTOR_BIN_DIR) + "/skyconv";

RunResult run_skyconv(const TestFolder& folder, const std::string& arguments) {
  return run_command("cd '" + folder.path() + "' && '" + SKYCONV + "' " + arguments);
}

std::string write_bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(SkyconvProgram, WritesBothFilesAndTheReportInEitherDirection) {
  TestFolder folder;
  TextPicture p = zero_runs();
  folder.write("skyscroll_bez1.zxp", write_zxp(p));
  folder.write("skyscroll_night.zxp", write_zxp(lone_bytes()));

  RunResult up = run_skyconv(folder, "");
  ASSERT_EQ(up.exit_code, 0) << up.output;
  SkyPicture picture = parse(write_zxp(p));
  normalise_attributes(picture);
  const SkyEscapes escapes = choose_escapes(picture);
  EXPECT_EQ(up.output, "NU1=" + std::to_string(escapes.nu1) + "\nNU2=" + std::to_string(escapes.nu2) + "\n");
  EXPECT_TRUE(folder.read("skyscr.dat") == write_bytes(encode_pixels(picture, escapes, SkyDirection::up)));
  EXPECT_TRUE(folder.read("skyattr.dat") == write_bytes(attribute_file(picture)));

  RunResult down = run_skyconv(folder, "--night");
  ASSERT_EQ(down.exit_code, 0) << down.output;
  picture = parse(write_zxp(lone_bytes()));
  normalise_attributes(picture);
  const std::string code = folder.read("skyscrdown.dat");
  EXPECT_EQ(reference_decode(std::vector<uint8_t>(code.begin(), code.end()), choose_escapes(picture).nu1,
                             choose_escapes(picture).nu2, true),
            row_major(picture));
  EXPECT_EQ(folder.read("skyattrdown.dat").size(), 1536u);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"skyattr.dat", "skyattrdown.dat", "skyscr.dat", "skyscrdown.dat",
                                             "skyscroll_bez1.zxp", "skyscroll_night.zxp"}));
}

TEST(SkyconvProgram, RefusedInputWritesNothing) {
  struct Case {
    const char* name;
    std::string input;  // empty: no input file at all
    std::string message;
  };
  TextPicture every_value = literal_picture();
  for (int i = 0; i < 32 * 384; ++i) every_value.pixels[size_t(i)] = uint8_t(i % 256);
  const std::string good = write_zxp(literal_picture());
  const Case cases[] = {
      {"missing", "", "skyconv: skyscroll_bez1.zxp: No such file or directory\n"},
      {"ends early", good.substr(0, good.find("\n", 40) + 1),
       "skyconv: skyscroll_bez1.zxp:4: the picture ends before this line"},
      {"every value used", write_zxp(every_value), "the picture uses 256 of the 256 byte values"},
  };
  for (const Case& k : cases) {
    TestFolder folder;
    folder.write("skyscr.dat", "old pixels");
    if (!k.input.empty()) folder.write("skyscroll_bez1.zxp", k.input);
    RunResult r = run_skyconv(folder, "--preview p.png");
    EXPECT_EQ(r.exit_code, 1) << k.name;
    EXPECT_NE(r.output.find(k.message), std::string::npos) << k.name << ": " << r.output;
    EXPECT_TRUE(folder.read("skyscr.dat") == "old pixels") << k.name;
    EXPECT_FALSE(std::filesystem::exists(folder.file("skyattr.dat"))) << k.name;
    EXPECT_FALSE(std::filesystem::exists(folder.file("p.png"))) << k.name;
  }
  // The collision report still comes first, then the error.
  TestFolder folder;
  folder.write("skyscroll_bez1.zxp", write_zxp(every_value));
  RunResult r = run_skyconv(folder, "");
  EXPECT_EQ(r.output.rfind("NU1=0\nNU2=0\nachtung NU1\nachtung NU2\n", 0), 0u) << r.output.substr(0, 80);
}

// A failure while the outputs are written leaves the old files as they were
// and no temporary file behind: the third output's folder is missing, or a
// folder stands where the attribute file would go.
TEST(SkyconvProgram, AFailedWriteKeepsTheOldFiles) {
  struct Case {
    const char* name;
    const char* arguments;
    bool folder_in_the_way;
    const char* message;
  };
  const Case cases[] = {
      {"preview folder missing", "--preview nosuch/p.png", false, "skyconv: nosuch/p.png: No such file or directory"},
      {"folder in the way", "", true, "skyconv: skyattr.dat: Is a directory"},
  };
  for (const Case& k : cases) {
    TestFolder folder;
    folder.write("skyscroll_bez1.zxp", write_zxp(zero_runs()));
    folder.write("skyscr.dat", "old pixels");
    if (k.folder_in_the_way) std::filesystem::create_directory(folder.file("skyattr.dat"));
    else folder.write("skyattr.dat", "old attributes");
    RunResult r = run_skyconv(folder, k.arguments);
    EXPECT_EQ(r.exit_code, 1) << k.name;
    EXPECT_NE(r.output.find(k.message), std::string::npos) << k.name << ": " << r.output;
    EXPECT_TRUE(folder.read("skyscr.dat") == "old pixels") << k.name;
    if (!k.folder_in_the_way) {
      EXPECT_TRUE(folder.read("skyattr.dat") == "old attributes") << k.name;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 3u) << k.name << ": a temporary file was left behind";
  }
}

TEST(SkyconvProgram, OptionsAndUsage) {
  TestFolder folder;
  RunResult help = run_skyconv(folder, "--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("usage: skyconv [--night] [--preview FILE.png]"), std::string::npos);
  for (const char* bad : {"--day", "--preview", "file.zxp"}) {
    RunResult r = run_skyconv(folder, bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.output.find("usage:"), std::string::npos) << bad;
  }
}

// Outside check: a picture drawn by ImageMagick, written as .zxp, previewed
// by the program, is the same picture to ImageMagick's own comparison.
TEST(SkyconvProgram, PreviewEqualsAPictureDrawnByImageMagick) {
  for (const char* tool : {"/usr/bin/convert", "/usr/bin/identify", "/usr/bin/compare"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (Debian package imagemagick)";
  TestFolder folder;
  // Two full-level ZX colours per 8x8 cell: the cell's paper as a flat
  // background, shapes in its ink over the left part; flat cells on the right.
  const char* colours[8] = {"#000000", "#0000FF", "#FF0000", "#FF00FF", "#00FF00", "#00FFFF", "#FFFF00", "#FFFFFF"};
  std::string mvg = "viewbox 0 0 256 384\n";
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 32; ++c) {
      const int paper = (r + c) % 8, ink = (r * 3 + c + 1) % 8 == paper ? (paper + 1) % 8 : (r * 3 + c + 1) % 8;
      const int x = c * 8, y = r * 8;
      char shape[200];
      std::snprintf(shape, sizeof shape, "fill '%s' rectangle %d,%d %d,%d\n", colours[paper], x, y, x + 7, y + 7);
      mvg += shape;
      if (c >= 24) continue;  // flat cells
      if ((r + c) % 3 == 0)
        std::snprintf(shape, sizeof shape, "stroke '%s' line %d,%d %d,%d\nstroke none\n", colours[ink], x + 1, y + 7,
                      x + 7, y + 1);  // the top-left pixel stays paper
      else if ((r + c) % 3 == 1)
        std::snprintf(shape, sizeof shape, "fill '%s' rectangle %d,%d %d,%d\n", colours[ink], x + 2, y + 1, x + 5,
                      y + 4);
      else std::snprintf(shape, sizeof shape, "fill '%s' point %d,%d\n", colours[ink], x + 3, y + 6);
      mvg += shape;
    }
  }
  folder.write("fixture.mvg", mvg);
  const std::string draw = "/usr/bin/convert +antialias mvg:'" + folder.file("fixture.mvg") +
                           "' -define png:color-type=2 '" + folder.file("fixture.png") + "'";
  ASSERT_EQ(run_command(draw).exit_code, 0);

  // Read the drawn picture back as raw RGB, then write it as a .zxp: per
  // cell, the top-left pixel's colour is the paper; any other colour is ink.
  RunResult raw = run_command("/usr/bin/convert '" + folder.file("fixture.png") + "' -depth 8 rgb:-");
  ASSERT_EQ(raw.output.size(), 256u * 384 * 3);
  auto zx_colour = [&](int x, int y) {
    const auto* px = reinterpret_cast<const uint8_t*>(raw.output.data()) + (size_t(y) * 256 + size_t(x)) * 3;
    return (px[2] ? 1 : 0) | (px[0] ? 2 : 0) | (px[1] ? 4 : 0);
  };
  TextPicture p;
  for (int r = 0; r < 48; ++r) {
    for (int c = 0; c < 32; ++c) {
      const int paper = zx_colour(c * 8, r * 8);
      int ink = (paper + 1) % 8;
      for (int y = r * 8; y < r * 8 + 8; ++y) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int colour = zx_colour(c * 8 + bit, y);
          if (colour != paper) ink = colour, byte |= uint8_t(0x80 >> bit);
        }
        p.at(c, y) = byte;
      }
      p.attributes[size_t(r) * 32 + size_t(c)] = uint8_t(paper << 3 | ink | ((r + c) % 5 == 0 ? 0xC0 : 0));
    }
  }
  folder.write("skyscroll_bez1.zxp", write_zxp(p));
  RunResult run = run_skyconv(folder, "--preview p.png");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' '" + folder.file("p.png") + "'").output, "256 384");
  RunResult compare = run_command("/usr/bin/compare -metric AE '" + folder.file("fixture.png") + "' '" +
                                  folder.file("p.png") + "' null:");
  EXPECT_EQ(compare.output, "0") << compare.output;
}

}  // namespace
