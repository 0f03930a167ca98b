// Anti-Text64 as a user meets it: the program started with VIDEO=text and a
// 48K snapshot whose screen holds 64-column text. The screenshot it takes
// (Print) shows the paper exactly as the renderer's model draws that screen,
// the window shows the same picture, and OCR (tesseract, on the screenshot
// scaled 3x by ImageMagick) reads the sentences back. Skipped where Xvfb,
// xdotool, tesseract or ImageMagick are missing.
#include <algorithm>
#include <sstream>

#include "../filters/anti_text64_model.h"
#include "../support/headless_boot.h"
#include "config/settings.h"
#include "machine/frame.h"
#include "screen/palette.h"
#include "storage/file_loader.h"
#include "x_session.h"

namespace {

using namespace x_session;

#if defined(VANTOR_UI_X11) && defined(VANTOR_UI_PNG)

const char *const SENTENCES[] = {
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG",
    "Sixty-four columns of text, read back by eye",
    "Hello from the Spectrum at double size",
};

// A 48K snapshot: the sentences in 4-pixel characters (the first shape the
// built-in list has for each code) on character rows 4, 8 and 12, black on
// white, and a program that loops with interrupts on.
std::vector<uint8_t> text_snapshot() {
  std::vector<uint8_t> sna(27 + 49152, 0);
  uint8_t *h = sna.data(), *mem = sna.data() + 27 - 0x4000;
  h[15] = 0x3A, h[16] = 0x5C;  // IY at the system variables, as the ROM's interrupt expects
  h[19] = 4;                   // IFF2: interrupts on
  h[23] = 0xFE, h[24] = 0x7F;  // SP, with PC 0x8000 on the stack
  h[25] = 1;                   // IM 1
  h[26] = 7;                   // white border
  mem[0x7FFE] = 0x00, mem[0x7FFF] = 0x80;
  mem[0x8000] = 0x18, mem[0x8001] = 0xFE;  // JR $
  for (unsigned i = 0; i < 768; ++i) mem[0x5800 + i] = 0x38;
  const uint8_t *shape[256] = {};
  for (const GlyphPattern *p = builtin_glyph_patterns; p->code; ++p)
    if (!shape[p->code]) shape[p->code] = p->rows;
  for (unsigned s = 0; s < 3; ++s)
    for (unsigned col = 0; SENTENCES[s][col]; ++col) {
      const uint8_t *rows = shape[uint8_t(SENTENCES[s][col])];
      if (!rows) continue;  // the space
      for (unsigned r = 0; r < 8; ++r) {
        const unsigned y = (4 + 4 * s) * 8 + r;
        uint8_t &b = mem[0x4000 + (((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (2 + col / 2))];
        b |= col % 2 ? rows[r] : uint8_t(rows[r] << 4);
      }
    }
  return sna;
}

// The paper as the model draws the snapshot's screen: the snapshot loaded
// here under the same INI, a few frames run, and every paper pixel of the
// 2x picture through the 8-bit colour rule and the host palette.
std::vector<uint32_t> model_paper(const std::string &ini_path, const std::string &sna_path, unsigned &x0,
                                  unsigned &y0) {
  HeadlessBoot boot(ini_path);
  EXPECT_TRUE(load_any_file(sna_path.c_str()));
  for (unsigned n = 0; n < 5; ++n) emulate_frame();

  anti_text64_test::Model model(config.font_height, config.fastlines);
  const unsigned phase = config.pixel_scroll ? model.phase() : 0;
  const std::vector<const uint8_t *> glyphs = model.glyphs(192, phase);
  x0 = 2 * temp.border_left, y0 = 2 * temp.border_top;
  std::vector<uint32_t> paper;
  for (unsigned y = 0; y < 384; ++y)
    for (unsigned x = 0; x < 512; ++x) {
      const unsigned idx = model.index_at(glyphs.data(), y / 2, y % 2, x, phase, false, true);
      const PaletteEntry &e = host_palette[idx * 0x11];
      paper.push_back(uint32_t(e.red) << 16 | e.green << 8 | e.blue);
    }
  return paper;
}

class XWindowAntiText64 : public XSession {};

TEST_F(XWindowAntiText64, TheScreenshotShowsTheModelsPictureAndOcrReadsTheText) {
  if (!on_path("tesseract") || !on_path("convert")) GTEST_SKIP() << "tesseract or ImageMagick not installed";
  const std::vector<uint8_t> sna = text_snapshot();
  folder.write("text64.sna", std::string(sna.begin(), sna.end()));
  const std::string ini = shipped_ini({{"VIDEO", "text"}, {"leds", "0"}, {"Enabled", "0"}});
  folder.write("reference.ini", ini);
  unsigned x0 = 0, y0 = 0;
  const std::vector<uint32_t> want = model_paper(folder.file("reference.ini"), folder.file("text64.sna"), x0, y0);

  ASSERT_NO_FATAL_FAILURE(start_vantor_with(ini, {"text64.sna"}));
  Capture seen, last;
  auto settled = [&] {
    seen = shown();
    const bool same = seen.width > 0 && seen == last;
    last = seen;
    return same;
  };
  ASSERT_TRUE(wait_for(settled, 20000)) << "no steady picture\n" << output();
  xdotool("windowfocus --sync " + std::to_string(main_window()));
  sleep_ms(800);
  press(Press::Tapped, "Print");
  ASSERT_TRUE(wait_for([&] { return fs::exists(folder.file("sshot000000.png")); }, 5000)) << output();
  sleep_ms(300);
  const Capture shot = read_png(folder.file("sshot000000.png"));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);

  size_t wrong = 0;
  std::string first;
  for (unsigned y = 0; y < 384; ++y)
    for (unsigned x = 0; x < 512; ++x)
      if (shot.at(int(x0 + x), int(y0 + y)) != want[y * 512 + x] && !wrong++)
        first = "first at paper pixel " + std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(wrong, 0u) << first;

  // The window shows what the screenshot holds.
  ASSERT_TRUE(wait_for(settled, 5000));
  ASSERT_EQ(seen.width, shot.width);
  ASSERT_EQ(seen.height, shot.height);
  EXPECT_TRUE(seen.xrgb == shot.xrgb) << "the window differs from the screenshot";

  const RunResult ocr = run_command(
      "cd " + folder.path() + " && convert sshot000000.png -scale 300% big.png && tesseract big.png - 2>/dev/null");
  ASSERT_EQ(ocr.exit_code, 0) << ocr.output;
  for (const char *sentence : SENTENCES) {
    std::istringstream words(sentence);
    std::string word;
    unsigned read = 0, total = 0;
    while (words >> word) {
      word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == ',' || c == '-'; }), word.end());
      ++total;
      read += ocr.output.find(word) != std::string::npos;
    }
    // A word or two may come back with one letter wrong.
    EXPECT_GE(read + 1, total) << sentence << "\nread: " << ocr.output;
  }
}

#else

TEST(XWindowAntiText64, NeedsXlibAndLibpng) { GTEST_SKIP() << "built without Xlib or libpng"; }

#endif

}  // namespace
