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

struct ToolCase {
  unsigned size, bpp, border, border_colour;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const ToolCase &c, std::ostream *os) { *os << c.size << "x" << c.bpp << " border " << c.border << " colour " << c.border_colour; }

class Scr2Png : public ::testing::TestWithParam<ToolCase> {};

// The 8-bit scanline colour: the colour mixed with black in the palette.
uint32_t scan8_rgb(unsigned idx) {
  auto ch = [&](unsigned bit) -> uint32_t {
    uint32_t level = (idx >> bit) & 1 ? ((idx & 8) ? 200 : 128) : 0;
    return 255 * level >> 8;
  };
  return ch(1) << 16 | ch(2) << 8 | ch(0);
}

uint32_t via_rgb565(uint32_t rgb) {
  const uint16_t v = rgb565(rgb);
  return uint32_t((v >> 11) << 3) << 16 | uint32_t(((v >> 5) & 63) << 2) << 8 | uint32_t((v & 31) << 3);
}

TEST_P(Scr2Png, WritesThePictureOfAScreenFile) {
  const ToolCase c = GetParam();
  const fs::path tool = fs::path(VANTOR_BIN_DIR) / "scr2png";
  if (!fs::exists(tool)) GTEST_SKIP() << "scr2png was not built";
  const fs::path dir = fs::temp_directory_path() / ("vantor_scr2png_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<uint8_t> scr(6912);
  std::mt19937 rng(c.size * 100 + c.bpp);
  for (auto& b : scr) b = uint8_t(rng());
  std::ofstream((dir / "in.scr").string(), std::ios::binary).write(reinterpret_cast<char*>(scr.data()), 6912);
  const std::string cmd = tool.string() + " --scr " + (dir / "in.scr").string() + " --size " +
                          std::to_string(c.size) + " --bpp " + std::to_string(c.bpp) + " --border " +
                          std::to_string(c.border) + " --border-colour " + std::to_string(c.border_colour) + " " +
                          (dir / "out.png").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "out.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  fs::remove_all(dir);

  static const unsigned widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300}, lefts[3] = {0, 32, 64},
                        tops[3] = {0, 24, 64};
  ASSERT_EQ(image.width, widths[c.border] * c.size);
  ASSERT_EQ(image.height, heights[c.border] * c.size);
  const unsigned left = lefts[c.border], top = tops[c.border];
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x) {
      const unsigned sx = x / c.size, sy = y / c.size;
      const bool paper = sx >= left && sx < left + 256 && sy >= top && sy < top + 192;
      const unsigned idx = paper ? scr_index(scr.data(), sx - left, sy - top, false) : c.border_colour;
      const bool scan = c.size == 2 && (y & 1);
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
                           return std::to_string(info.param.size) + "x" + std::to_string(info.param.bpp);
                         });

}  // namespace
