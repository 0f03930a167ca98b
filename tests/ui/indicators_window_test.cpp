// The indicators in the real window, under an Xvfb of the test's own: with
// the shipped INI the frame rate shows top right and the input box fills
// while OpenSE BASIC scans the keys; a playing tape shows the cassette and
// a falling time (LOAD moved up from the shipped bottom edge, where the
// time falls below the picture); a PrintScreen shot carries the
// indicators; Alt+K shows the ZX keyboard and a key typed with xdotool
// changes colour; F9 clears them all and says "leds off".
//
// The hot keys (F7, PrintScreen, Alt+K, F9) are pressed with xdotool, each
// held as a person holds a key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screen/status.h"
#include "x_session.h"

#ifdef VANTOR_UI_PNG
#include <png.h>
#endif

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

// The picture is shown at twice its size: picture pixel (x, y) is window
// pixel (2x, 2y).
struct Shown {
  Capture c;
  uint32_t at(int x, int y) const { return c.at(2 * x, 2 * y); }
};

uint32_t channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
bool high(uint32_t p, int shift) { return channel(p, shift) > 160; }
bool low(uint32_t p, int shift) { return channel(p, shift) < 100; }
bool yellow(uint32_t p) { return high(p, 16) && high(p, 8) && low(p, 0); }
bool white(uint32_t p) { return high(p, 16) && high(p, 8) && high(p, 0); }
bool blue(uint32_t p) { return low(p, 16) && low(p, 8) && high(p, 0); }
bool cyan(uint32_t p) { return low(p, 16) && high(p, 8) && high(p, 0); }
bool green(uint32_t p) { return low(p, 16) && high(p, 8) && low(p, 0); }
bool black(uint32_t p) { return dark(p); }

// Text of the on-screen font from picture pixel (x, y), `count` characters,
// where `ink` tells the text's pixels; '?' for what is no character.
template <class Pixel, class Ink>
std::string read_text(const Pixel &pixel, int x, int y, int count, Ink ink) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    uint8_t rows[8];
    for (int r = 0; r < 8; ++r) {
      rows[r] = 0;
      for (int k = 0; k < 6; ++k) rows[r] |= uint8_t((ink(pixel(x + 6 * i + k, y + r)) ? 1 : 0) << (7 - k));
    }
    int c = 32;
    while (c < 127 && std::memcmp(rows, osd_font + 8 * c, 8) != 0) ++c;
    s += c < 127 ? char(c) : '?';
  }
  return s;
}

// Seconds of an "M:SS" tape time (minutes in hex), or -1.
int tape_seconds(const std::string &t) {
  if (t.size() != 4 || t[1] != ':' || !isxdigit(t[0]) || !isdigit(t[2]) || !isdigit(t[3])) return -1;
  return std::stoi(t.substr(0, 1), nullptr, 16) * 60 + std::stoi(t.substr(2));
}

// One standard data block of 32,768 bytes 0xFF: about four minutes of tape.
std::string long_tape() {
  std::string block(1, char(0xFF));
  block.append(32768, char(0xFF));
  block += char(0xFF);  // checksum: 0xFF XOR 32,768 x 0xFF
  const size_t n = block.size();
  return std::string{char(n & 0xFF), char(n >> 8)} + block;
}

class XWindowIndicators : public XSession {
 protected:
  Shown shown() { return {capture(display, main_window())}; }
  bool valid(const Shown &s) const { return s.c.width == 640 && s.c.height == 480; }
  std::string fps_text(const Shown &s) const {
    // [LEDS] Perf=1:-60,1: x 260 is cell 32, pixel 256.
    return read_text([&](int x, int y) { return s.at(x, y); }, 256, 1, 9, yellow);
  }
  // Presses a key or chord until `done` holds (the first keys after the
  // focus changed are not taken).
  bool press_until(const std::string &chord, const std::function<bool()> &done) {
    for (int attempt = 0; attempt < 12; ++attempt) {
      press(Press::Held, chord);
      if (wait_for(done, 1000)) return true;
    }
    return false;
  }
};

TEST_F(XWindowIndicators, RateInputTapeKeyboardAndScreenshotShowUntilF9ClearsThem) {
  folder.write("long.tap", long_tape());
  start_vantor_with(shipped_ini({{"LOAD", "1:16,200"}}), {"long.tap"});
  Shown s;
  ASSERT_TRUE(wait_for([&] { return valid(s = shown()) && fps_text(s).substr(5) == " fps"; }, 20000))
      << "no frame rate\n"
      << folder.read("out.txt");

  // The rate is renewed once a second: the second measurement on is the
  // emulated frame rate.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  s = shown();
  const std::string rate = fps_text(s);
  ASSERT_EQ(" fps", rate.substr(5)) << rate;
  const double fps = std::atof(rate.c_str());
  EXPECT_GT(fps, 35.0) << rate;
  EXPECT_LT(fps, 65.0) << rate;
  std::printf("shown frame rate: %s\n", rate.c_str());

  // [LEDS] Input=1:-40,-8: the box at cell 35 of row 232; OpenSE's key
  // scan reads every half-row, so every bar shows the scanned colour.
  EXPECT_TRUE(blue(s.at(284, 232))) << std::hex << s.at(284, 232);
  for (int r = 233; r < 240; r += 2) {
    EXPECT_TRUE(white(s.at(283, r))) << "left bar, row " << r;
    EXPECT_TRUE(white(s.at(292, r))) << "right bar, row " << r;
  }

  // F7 plays the tape: the cassette (LOAD=1:16,200: cell 2 of row 200; its
  // top row paper, then ink), and 12 rows below it the time left.
  auto cassette = [&] {
    const Shown now = shown();
    return valid(now) && cyan(now.at(16, 200)) && blue(now.at(17, 200)) && blue(now.at(16, 201));
  };
  xdotool("windowfocus --sync " + std::to_string(main_window()));
  ASSERT_TRUE(press_until("F7", cassette)) << "no cassette\n" << folder.read("out.txt");
  auto time_left = [&] {
    const Shown now = shown();
    return tape_seconds(read_text([&](int x, int y) { return now.at(x, y); }, 8, 212, 4, cyan));
  };
  ASSERT_TRUE(wait_for([&] { return time_left() > 60; }, 5000)) << "no tape time";
  const int first = time_left();
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  const int later = time_left();
  EXPECT_GT(first, later) << "the time falls";
  EXPECT_GT(later, 0);

#ifdef VANTOR_UI_PNG
  press(Press::Held, "Print");
  ASSERT_TRUE(wait_for([&] { return fs::exists(folder.file("sshot000000.png")); }, 5000)) << "no screenshot";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, folder.file("sshot000000.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  ASSERT_EQ(640u, image.width);
  auto shot = [&](int x, int y) {
    const uint8_t *p = rgb.data() + (size_t(2 * y) * image.width + size_t(2 * x)) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(" fps", read_text(shot, 256, 1, 9, yellow).substr(5)) << "the shot carries the rate";
  EXPECT_TRUE(cyan(shot(16, 200)) && blue(shot(17, 200))) << "and the cassette";
  png_image_free(&image);
#endif

  // Alt+K: sticky keys and the ZX keyboard over the top left; Q (cell 3 of
  // row 64, its blank half) turns from black to bright cyan when toggled.
  ASSERT_TRUE(press_until("alt+k", [&] { return green(shown().at(8, 16)); })) << "no keyboard";
  EXPECT_TRUE(black(shown().at(24, 64)));
  EXPECT_TRUE(press_until("q", [&] { return cyan(shown().at(24, 64)); })) << "Q did not change colour";

  // F9: no indicator, the status says so.
  press(Press::Held, "F9");
  ASSERT_TRUE(wait_for([&] { return !green(shown().at(8, 16)); }, 5000)) << "F9 did not clear them";
  s = shown();
  EXPECT_EQ("leds off", read_text([&](int x, int y) { return s.at(x, y); }, 136, 230, 8, blue));
  EXPECT_EQ(std::string::npos, fps_text(s).find("fps")) << "no frame rate";
  EXPECT_FALSE(cyan(s.at(16, 200))) << "no cassette";
}

#else

TEST(XWindowIndicators, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
