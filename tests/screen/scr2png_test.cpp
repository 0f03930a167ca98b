// The scr2png tool end to end: a .scr file through each size filter and
// depth, read back from the PNG and compared pixel by pixel with the picture
// the screen rules give.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "screen_fixture.h"

namespace fs = std::filesystem;
using namespace screen_test;

namespace {

// Runs the scr2png program as a child process and checks the picture, exit code or message it
// leaves. The parameterised test writes a random screen file, passes the case's numbers on the
// command line, reads the PNG back as RGB and works out the wanted colour of each output pixel
// from the border geometry, the screen layout and the depth. The later tests go through run_tool,
// which also captures the text output; one compares a booted program's screen with the machine
// model, the other checks refusals. The tests skip when the tool is not built.
struct ToolCase {
  unsigned size, bpp, border, border_colour;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.size << "x" << c.bpp << " border " << c.border << " colour " << c.border_colour;
}

// The PNG as 8-bit red, green, blue.
bool read_rgb_png(const fs::path& file, png_image& image, std::vector<uint8_t>& rgb) {
  // libpng wants a zeroed structure with its version set before the read begins. The begin call
  // fills in size and format; the format is then replaced by plain RGB, which must happen before
  // PNG_IMAGE_SIZE, as that works from it. A failure at either stage returns false.
  image = png_image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
}

class Scr2Png : public ::testing::TestWithParam<ToolCase> {};

// The 8-bit scanline colour: the colour mixed with black in the palette.
uint32_t scan8_rgb(unsigned idx) {
  // A channel that is on has level 128, or 200 when index bit 3 is set, scaled by 255/256: index 5
  // gives 127 in green and blue, index 13 gives 199 in both. Index 8 is as black as index 0.
  auto ch = [&](unsigned bit) -> uint32_t {
    uint32_t level = (idx >> bit) & 1 ? ((idx & 8) ? 200 : 128) : 0;
    return 255 * level >> 8;
  };
  return ch(1) << 16 | ch(2) << 8 | ch(0);
}

// Takes a colour through the 16-bit depth and back. The lost low bits return as zeros, not as a
// copy of the high ones: 191 becomes 184 in red and blue but 188 in green, which keeps six bits.
uint32_t via_rgb565(uint32_t rgb) {
  const uint16_t v = rgb565(rgb);
  return uint32_t((v >> 11) << 3) << 16 | uint32_t(((v >> 5) & 63) << 2) << 8 | uint32_t((v & 31) << 3);
}

TEST_P(Scr2Png, WritesThePictureOfAScreenFile) {
  const ToolCase c = GetParam();
  const fs::path tool = fs::path(VANTOR_BIN_DIR) / "scr2png";
  if (!fs::exists(tool)) GTEST_SKIP() << "scr2png was not built";
  // The process id keeps apart the files of test processes that run side by side.
  const fs::path dir = fs::temp_directory_path() / ("vantor_scr2png_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> scr(6912);
  std::mt19937 rng(c.size * 100 + c.bpp);
  for (auto& b : scr) b = uint8_t(rng());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool opens the file.
  std::ofstream((dir / "in.scr").string(), std::ios::binary).write(reinterpret_cast<char*>(scr.data()), 6912);
  const std::string cmd = tool.string() + " --scr " + (dir / "in.scr").string() + " --size " + std::to_string(c.size) +
                          " --bpp " + std::to_string(c.bpp) + " --border " + std::to_string(c.border) +
                          " --border-colour " + std::to_string(c.border_colour) + " " + (dir / "out.png").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  png_image image{};
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_rgb_png(dir / "out.png", image, rgb));
  // The picture is in memory by now. The files go before the comparisons, since a failed ASSERT
  // leaves the test at once.
  fs::remove_all(dir);

  // Indexed by the border setting. The large border is not symmetric: 300 rows with 64 above the
  // picture leave 44 below it.
  static const unsigned widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300}, lefts[3] = {0, 32, 64},
                        tops[3] = {0, 24, 64};
  ASSERT_EQ(image.width, widths[c.border] * c.size);
  ASSERT_EQ(image.height, heights[c.border] * c.size);
  const unsigned left = lefts[c.border], top = tops[c.border];
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x) {
      const unsigned sx = x / c.size, sy = y / c.size;
      const bool paper = sx >= left && sx < left + 256 && sy >= top && sy < top + 192;
      // scr_index runs just for picture pixels; in the border sx - left could wrap below zero.
      // Random attributes may set the flash bit, and false asks for the phase in which ink and
      // paper are not swapped.
      const unsigned idx = paper ? scr_index(scr.data(), sx - left, sy - top, false) : c.border_colour;
      const bool scan = c.size == 2 && (y & 1);
      // The odd rows of the doubled size darken in two ways: at 8 bpp a plain channel is 127,
      // mixed with black in the palette; at the other depths it is 66 % of 191, which is 126. The
      // 16-bit rounding comes last, on the darkened value, so 126 in blue becomes 120.
      uint32_t want = scan ? (c.bpp == 8 ? scan8_rgb(idx) : rgb_of_index(idx, 66)) : rgb_of_index(idx);
      if (c.bpp == 16) want = via_rgb565(want);
      const uint8_t* p = &rgb[(size_t(y) * image.width + x) * 3];
      const uint32_t got = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
      ASSERT_EQ(got, want) << "pixel (" << x << "," << y << ") index " << idx;
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndDepths, Scr2Png,
                         ::testing::Values(ToolCase{1, 32, 1, 2}, ToolCase{1, 8, 0, 0}, ToolCase{2, 8, 1, 5},
                                           ToolCase{2, 16, 2, 1}, ToolCase{3, 16, 1, 6}, ToolCase{4, 32, 0, 7}),
                         [](const auto& info) {
                           // gtest wants unique names. Border and colour are not part of them, so
                           // a second case with the same size and depth would clash.
                           return std::to_string(info.param.size) + "x" + std::to_string(info.param.bpp);
                         });

}  // namespace

#include "mode_model.h"

namespace {

// exit_code is -1 when the pipe cannot be opened or the tool does not exit normally, a value no
// real exit code has.
struct ToolRun {
  int exit_code;
  std::string output;
};

ToolRun run_tool(const std::string& args) {
  // popen catches stdout alone, so 2>&1 joins stderr to it. The string goes through the shell,
  // which splits args at spaces.
  const std::string cmd = (fs::path(VANTOR_BIN_DIR) / "scr2png").string() + " " + args + " 2>&1";
  ToolRun r{-1, ""};
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    // The output has been read to its end by now. pclose waits for the tool and returns a wait
    // status, which has to be taken apart to get the exit code.
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

// The model reads its memory through this function, so it must agree with what the booted program
// leaves in its screen pages. Page 4, offset 0x0123 gives 0x23 ^ 0xC1 ^ 0x04 = 0xE6.
uint8_t program_pattern(unsigned page, unsigned offset) {
  const unsigned a = 0xC000 + offset;
  return uint8_t((a & 0xFF) ^ (a >> 8) ^ page);
}

TEST(Scr2PngProgram, SavesTheProfiScreenOfAProgramBootedOnTheModel) {
  if (!fs::exists(fs::path(VANTOR_BIN_DIR) / "scr2png")) GTEST_SKIP() << "scr2png was not built";
  const fs::path image = fs::path(VANTOR_MODE_PROGRAMS) / "profi_512x240.rom";
  if (!fs::exists(image)) GTEST_SKIP() << "the mode programs were not assembled (pasmo missing)";
  const fs::path dir = fs::temp_directory_path() / ("vantor_scr2png_prog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ToolRun r = run_tool("--model PROFI --program " + image.string() + " --frames 60 --size 2 --ini " +
                             VANTOR_BIN_DIR + "/vantor.ini " + (dir / "out.png").string());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  png_image png{};
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_rgb_png(dir / "out.png", png, rgb));
  fs::remove_all(dir);
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);

  // The shipped settings: the small border, scanlines at 66 %, the machine
  // palette at its reset values.
  using namespace mode_model;
  // The tool ran in its own process and left none of its state here, so these globals are set to
  // match it.
  reset_screen(1, 32, RF_USE_DRIVER | RF_2X);
  std::memcpy(comp.palette_map, default_palette_map, sizeof comp.palette_map);
  ModelState model = model_for(Mode::profi, false, true, false);
  model.memory = program_pattern;
  HostColours colours;
  colours.machine_palette = true;
  for (unsigned y = 0; y < png.height; ++y)
    for (unsigned x = 0; x < png.width; ++x) {
      // Beside the 512-pixel picture the tool's blank surface shows.
      const Expected e = model.at(x, y);
      const uint8_t* p = &rgb[(size_t(y) * png.width + x) * 3];
      ASSERT_EQ(uint32_t(p[0]) << 16 | p[1] << 8 | p[2], e ? colours.value(*e, x) : 0u)
          << "pixel (" << x << "," << y << ")";
    }
}

// A command line that makes no sense, be it an unknown model or a screen file together with a
// model, ends with 2; a program file that does not exist ends with 1.
TEST(Scr2PngProgram, UnknownModelsAndMissingProgramsAreRefused) {
  if (!fs::exists(fs::path(VANTOR_BIN_DIR) / "scr2png")) GTEST_SKIP() << "scr2png was not built";
  const std::string out = (fs::temp_directory_path() / "vantor_never_written.png").string();
  ToolRun r = run_tool("--model SPECCY --program /dev/null --frames 1 " + out);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("no model is called SPECCY"), std::string::npos) << r.output;
  r = run_tool("--model ATM710 --program /nonexistent.rom --frames 1 " + out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("no such program file"), std::string::npos) << r.output;
  r = run_tool("--model ATM710 --scr x.scr " + out);
  EXPECT_EQ(r.exit_code, 2) << "a screen file runs no machine";
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
