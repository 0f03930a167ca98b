// Screenshots and video frames: the 24-bit converters, the bitmap and PNG
// writers, the file names and counters, and the failure paths (no libpng, a
// file that cannot be created, a short write inside libpng).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "../config/test_folder.h"
#include "host_fixture.h"
#include "machine/memory.h"
#include "platform/png_library.h"

using namespace host_test;

namespace {

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> xrgb;
};

// Reads the file through libpng's simplified API and packs each pixel as 0x00RRGGBB, dropping the
// alpha byte. On any failure the result keeps width 0 and no pixels, so a caller's check of the
// width fails too.
Decoded decode_png(const std::string &path) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use the tightly packed one, which matches the four bytes per
  // pixel read below.
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return d;
  d.width = image.width;
  d.height = image.height;
  d.xrgb.resize(size_t(d.width) * d.height);
  for (size_t i = 0; i < d.xrgb.size(); ++i) {
    const uint8_t *p = &buffer[i * 4];
    d.xrgb[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  return d;
}

// Each char goes through uint8_t first: where char is signed, 0xFF would otherwise widen to
// 0xFFFFFFFF and spoil the upper bytes. There is no bounds check, so at + 3 must lie inside the
// string.
uint32_t le32(const std::string &s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// One pixel through a converter: the source bytes, the expected blue, green, red.
struct ConverterCase {
  const char *name;
  ScreenshotConverter convert;
  std::vector<uint8_t> source;
  uint32_t width;
  std::vector<uint8_t> bgr;
};

class Converters : public ::testing::TestWithParam<ConverterCase> {};

TEST_P(Converters, GiveTheBlueGreenRedBytes) {
  const ConverterCase &c = GetParam();
  // The converter is given only buffers and a pitch, so the picture size has to be in temp before
  // the call.
  temp.out_width = c.width;
  temp.out_height = 1;
  // The fill 0xEE is in none of the expected rows, so a byte the converter leaves unwritten shows
  // up as a mismatch.
  std::vector<uint8_t> rgb(rgb24_stride() + 8, 0xEE);
  c.convert(rgb.data(), c.source.data(), int32_t(c.source.size()));
  EXPECT_EQ(c.bgr, std::vector<uint8_t>(rgb.begin(), rgb.begin() + c.bgr.size()));
}

// The 16-bit pixels are stored low byte first: 0xE0, 0x07 is 0x07E0, green 63, and 63 * 4 = 252.
// In YUY2 four bytes hold two pixels as Y, U, Y, V, so 255, 128, 0, 128 gives a white and a black
// pixel that share one neutral colour pair.
const ConverterCase converter_cases[] = {
    // 5-6-5 widened by *8 and *4 (no low-bit fill), each channel alone.
    {"rgb565_channels",
     convert_rgb565_to_rgb24,
     {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF},
     4,
     {248, 0, 0, 0, 252, 0, 0, 0, 248, 248, 252, 248}},
    // 1-5-5-5: the top bit is not red.
    {"rgb555_channels",
     convert_rgb555_to_rgb24,
     {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0x00, 0x80},
     4,
     {248, 0, 0, 0, 248, 0, 0, 0, 248, 0, 0, 0}},
    {"rgb32_bytes",
     convert_rgb32_to_rgb24,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
     4,
     {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}},
    // YUY2: white truncates to 250, 249, 249; black stays 0; the clamps.
    {"yuy2_white_black",
     convert_yuy2_to_rgb24,
     {255, 128, 0, 128, 128, 0, 255, 255},
     4,
     {250, 249, 249, 0, 0, 0, 0, 62, 255, 0, 187, 255}},
};

INSTANTIATE_TEST_SUITE_P(EachLayout, Converters, ::testing::ValuesIn(converter_cases),
                         [](const ::testing::TestParamInfo<ConverterCase> &i) { return std::string(i.param.name); });

// Palette entries are red first and the output is blue first, so {10, 20, 30} comes out as 30, 20,
// 10. Index 200 is above 127 and would go wrong if the source bytes were read as signed.
TEST(Converters, Pal8TakesTheHostPalette) {
  host_palette[0] = {10, 20, 30, 0};
  host_palette[200] = {200, 100, 50, 0};
  temp.out_width = 4;
  temp.out_height = 1;
  const uint8_t source[4] = {0, 200, 200, 0};
  uint8_t rgb[12];
  convert_pal8_to_rgb24(rgb, source, 4);
  const uint8_t expected[12] = {30, 20, 10, 50, 100, 200, 50, 100, 200, 30, 20, 10};
  EXPECT_EQ(0, std::memcmp(expected, rgb, 12));
}

// Each test writes into its own folder, reached through the program path. The counters, status
// text and png_ok are globals that earlier tests may have changed, so SetUp sets them anew.
class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_path(folder.file("vantor").c_str());
    screen_test::reset_screen(1, 32);
    screenshot_counter = video_counter = 0;
    status_text[0] = 0;
    temp.png_ok = png_library_load() ? 1 : 0;
  }
  void TearDown() override {
    // The toggle flips the state, so without this check it would start a capture instead of ending
    // one left running by a failed test.
    if (video_capture_on) toggle_video_capture();
  }
  bool exists(const char *name) const { return std::filesystem::exists(folder.file(name)); }
  TestFolder folder;
};

TEST_F(PictureFiles, BitmapOf512x384HasTheDocumentedHeaderAndRowsBottomUp) {
  temp.out_width = 512;
  temp.out_height = 384;
  std::vector<uint8_t> rgb(size_t(rgb24_stride()) * 384);
  // A row is 512 * 3 = 1536 bytes, and every byte holds its row number modulo 256. Row 383 thus
  // holds 127, and the first row holds 0.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i / (512 * 3));  // row number
  const std::string path = folder.file("t.bmp");
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(write_bmp(f, rgb.data()));
  std::fclose(f);
  const std::string bmp = folder.read("t.bmp");
  // 1536 * 384 = 589824 bytes of pixels plus 54 bytes of headers; 1536 is a multiple of 4, so the
  // rows need no padding.
  ASSERT_EQ(589878u, bmp.size());
  EXPECT_EQ("BM", bmp.substr(0, 2));
  EXPECT_EQ(589878u, le32(bmp, 2));
  EXPECT_EQ(54u, le32(bmp, 10));
  EXPECT_EQ(40u, le32(bmp, 14));
  EXPECT_EQ(512u, le32(bmp, 18));
  EXPECT_EQ(384u, le32(bmp, 22));
  // The bit depth is a 16-bit field, so the mask drops the two bytes of the next field that le32
  // reads along with it.
  EXPECT_EQ(24u, le32(bmp, 28) & 0xFFFF);
  EXPECT_EQ(589824u, le32(bmp, 34));
  EXPECT_EQ(uint8_t(383), uint8_t(bmp[54])) << "the last row is stored first";
  EXPECT_EQ(uint8_t(0), uint8_t(bmp[bmp.size() - 1]));
}

TEST_F(PictureFiles, ScrIsTheScreenPageWhateverTheFilter) {
  config.scr_shot = 0;
  for (unsigned i = 0; i < 6912; ++i) temp.screen_page[i] = uint8_t(i * 7);
  // A doubling filter enlarges the shown picture, yet the file must stay at 6912 bytes: 6144 of
  // bitmap and 768 of attributes.
  config.filter_index = FILTER_DOUBLE;
  save_screenshot();
  const std::string scr = folder.read("sshot000000.scr");
  ASSERT_EQ(6912u, scr.size());
  EXPECT_EQ(0, std::memcmp(scr.data(), temp.screen_page, 6912));
  EXPECT_STREQ("saving sshot000000.scr", status_text);
  EXPECT_EQ(30u, status_frames);
  save_screenshot();
  EXPECT_TRUE(exists("sshot000001.scr"));
  EXPECT_EQ(2u, screenshot_counter);
}

TEST_F(PictureFiles, PngAndBmpScreenshotsDecodeToTheShownPicture) {
  ASSERT_TRUE(temp.png_ok) << "libpng 1.6 is a build dependency";
  open_host(FILTER_DOUBLE, DRIVER_GDI, 21);
  present_frame();
  const Picture shown = shown_picture();
  config.scr_shot = 2;
  save_screenshot();
  EXPECT_STREQ("saving sshot000000.png", status_text);
  const Decoded png = decode_png(folder.file("sshot000000.png"));
  ASSERT_EQ(temp.out_width, png.width);
  ASSERT_EQ(temp.out_height, png.height);
  Picture decoded;
  decoded.width = png.width;
  decoded.height = png.height;
  decoded.xrgb = png.xrgb;
  EXPECT_EQ(0u, mismatches(shown, decoded, temp.image_x, temp.image_y, 0));

  config.scr_shot = 1;
  save_screenshot();
  // The counter is shared by the formats, so the bitmap after PNG number 0 gets number 1.
  const std::string bmp = folder.read("sshot000001.bmp");
  ASSERT_EQ(54u + 3u * temp.out_width * temp.out_height, bmp.size());
  const uint32_t y = 37, x = 101;  // a pixel of the bottom-up rows
  const size_t at = 54 + size_t(temp.out_height - 1 - y) * temp.out_width * 3 + x * 3;
  const uint32_t pixel = uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
  EXPECT_EQ(shown.at(temp.image_x + x, temp.image_y + y), pixel);
  close_host();
}

TEST_F(PictureFiles, WithoutLibpngNoFileIsWrittenAndTheStatusSaysSo) {
  config.scr_shot = 2;
  // Cleared after SetUp has loaded the library, to act out a missing one. The counter must stay at
  // 0, so a failed save uses up no number.
  temp.png_ok = 0;
  save_screenshot();
  EXPECT_FALSE(exists("sshot000000.png")) << "an empty file would pass for a screenshot";
  EXPECT_NE(nullptr, std::strstr(status_text, "png unavailable")) << status_text;
  EXPECT_EQ(0u, screenshot_counter);
}

TEST_F(PictureFiles, AFileThatCannotBeCreatedGetsAStatusAndKeepsTheCounter) {
  if (geteuid() == 0) {
    // root writes into a read-only folder: use a folder that is not there.
    set_program_path(folder.file("missing/vantor").c_str());
  } else {
    chmod(folder.path().c_str(), 0500);
  }
  config.scr_shot = 1;
  save_screenshot();
  // Write permission comes back before the checks, since files in a read-only folder cannot be
  // removed by an ordinary user.
  chmod(folder.path().c_str(), 0700);
  EXPECT_STREQ("cannot write sshot000000.bmp", status_text);
  EXPECT_EQ(0u, screenshot_counter);
}

TEST_F(PictureFiles, ShortWriteInsideLibpngEndsTheWriteWithItsError) {
  ASSERT_TRUE(png_library_load());
  std::FILE *full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Every write to /dev/full fails, but a buffered stream could hold this small, well-compressed
  // picture until fclose. Without a buffer the error arises while libpng is writing.
  std::setvbuf(full, nullptr, _IONBF, 0);
  std::vector<uint8_t> rgb(64 * 64 * 3, 0x55);
  const char *error = nullptr;
  EXPECT_FALSE(png_write_bgr24(full, rgb.data(), 64, 64, 64 * 3, &error));
  std::fclose(full);
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("Write Error", error);
  // The library is usable again after the jump out of it.
  std::FILE *ok = std::fopen(folder.file("after.png").c_str(), "wb");
  EXPECT_TRUE(png_write_bgr24(ok, rgb.data(), 64, 64, 64 * 3, &error));
  std::fclose(ok);
  EXPECT_EQ(64u, decode_png(folder.file("after.png")).width);
}

TEST_F(PictureFiles, MissingLibraryIsReportedAndTheRealOneStillLoads) {
  // SetUp has already loaded the library, so it is let go first; the failure must come from the
  // name that does not exist.
  png_library_free();
  EXPECT_FALSE(png_library_load("libpng-that-is-not-there.so.0"));
  EXPECT_FALSE(png_library_loaded());
  png_library_free();
  EXPECT_TRUE(png_library_load());
}

TEST_F(PictureFiles, VideoCaptureWritesNumberedFramesUntilStopped) {
  config.scr_shot = 0;
  toggle_video_capture();
  EXPECT_STREQ("start saving video", status_text);
  // Three calls write numbers 0 to 2 and leave video_counter at 3. The call after the second
  // toggle must add nothing, and screenshots keep a counter of their own.
  for (int i = 0; i < 3; ++i) video_capture_hook();
  toggle_video_capture();
  EXPECT_STREQ("stop saving video", status_text);
  video_capture_hook();
  EXPECT_TRUE(exists("video000000.scr"));
  EXPECT_TRUE(exists("video000002.scr"));
  EXPECT_FALSE(exists("video000003.scr")) << "no frame after the stop";
  EXPECT_EQ(3u, video_counter);
  EXPECT_EQ(0u, screenshot_counter);
}

}  // namespace
