// The program in a real X window: under an Xvfb of its own vantor shows
// OpenSE BASIC, keys typed with xdotool (each held 150 ms) reach it
// ("PRINT 2+2" gives 4) with a sound device and without one, and the close
// box asks "Exit ?" and ends the program on Yes. Skipped where Xvfb, xdotool
// or Xlib are missing.
#include "x_session.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

struct SoundCase {
  const char *name;
  const char *audio_driver;
};

class XWindow : public XSession, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(XWindow, TypedPrintShowsItsAnswerAndTheCloseBoxAsksBeforeExiting) {
  start_vantor({{"ConfirmExit", "1"}}, GetParam().audio_driver);
  // OpenSE BASIC is up once its start-up line is shown.
  Capture now;
  auto ink_pixels = [&] {
    now = shown();
    size_t ink = 0;
    for (uint32_t p : now.xrgb) ink += dark(p);
    return ink;
  };
  ASSERT_TRUE(wait_for([&] { return ink_pixels() > 500; }, 20000)) << "no start-up line\n" << output();
  ASSERT_EQ(640, now.width) << "Double size with the small border";
  ASSERT_EQ(480, now.height);
  sleep_ms(500);

  focus_and_type_first(Press::Held, "p", 48 + 23 * 16, 2);
  type(Press::Held, {"r", "i", "n", "t", "space", "2"});
  press(Press::Held, "ctrl+k");  // Symbol Shift + K is '+'
  type(Press::Held, {"2", "Return"});

  // "4" in the top-left character cell of the paper (32 x 24 border pixels
  // at twice the size), one ZX pixel per 2 x 2 window pixels, and nothing
  // in the cell beside it: a letter or digit typed twice would show.
  std::ifstream rom("/usr/share/spectrum-roms/opense.rom", std::ios::binary);
  const std::string font(std::istreambuf_iterator<char>(rom), {});
  ASSERT_GE(font.size(), 0x4000u) << "OpenSE ROM not installed";
  auto cell_rows = [&](int column) {
    now = shown();
    std::vector<uint8_t> rows;
    for (int row = 0; row < 8 && now.width == 640; ++row) {
      uint8_t bits = 0;
      for (int col = 0; col < 8; ++col)
        bits = uint8_t(bits << 1 | (dark(now.at(64 + 16 * column + 2 * col, 48 + 2 * row)) ? 1 : 0));
      rows.push_back(bits);
    }
    return rows;
  };
  const std::vector<uint8_t> four(font.begin() + 0x3D00 + ('4' - 0x20) * 8,
                                  font.begin() + 0x3D00 + ('4' - 0x20) * 8 + 8);
  wait_for([&] { return cell_rows(0) == four; }, 10000);
  EXPECT_EQ(four, cell_rows(0)) << "the answer of PRINT 2+2";
  EXPECT_EQ(std::vector<uint8_t>(8, 0), cell_rows(1)) << "only the one digit";
  if (std::string(GetParam().audio_driver) != "dummy") {
    const std::string out = output();
    EXPECT_NE(std::string::npos, out.find("SDL_OpenAudioDevice")) << "why there is no sound\n" << out;
    EXPECT_EQ(out.find("SDL_OpenAudioDevice"), out.rfind("SDL_OpenAudioDevice")) << "said once\n" << out;
  }
  press_close_box(display, main_window());
  Window question = 0;
  ASSERT_TRUE(wait_for([&] { return (question = window_named("Vantor")); }, 10000))
      << "no \"Exit ?\" box; exit " << program_exit(0) << "\n"
      << output();
  EXPECT_EQ(-1, program_exit(300)) << "still running while it asks";
  sleep_ms(300);
  xdotool("windowfocus --sync " + std::to_string(question));
  xdotool("key --window " + std::to_string(question) + " Return");  // Yes is the default button
  EXPECT_EQ(0, program_exit(10000)) << output();
  EXPECT_NE(std::string::npos, output().find("see you later!"));
}

INSTANTIATE_TEST_SUITE_P(Sound, XWindow,
                         ::testing::Values(SoundCase{"with_a_sound_device", "dummy"},
                                           SoundCase{"without_a_sound_device", "no-such-driver"}),
                         [](const ::testing::TestParamInfo<SoundCase> &i) { return std::string(i.param.name); });

#else

TEST(XWindow, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
