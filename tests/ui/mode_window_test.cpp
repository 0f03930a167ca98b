// The extra screen modes in a real X window: the mode programs of the screen
// tests, each booted from its ROM image ([ROM] ATM2, ATM1, PROFI) or, for the
// Pentagon, loaded from tape by OpenSE BASIC, show in the window exactly
// what the renderer draws for the same program run here. Skipped where Xvfb,
// xdotool or Xlib are missing.
#include <algorithm>

#include "../support/headless_boot.h"
#include "../support/mode_program_ini.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "host/present.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/screen_tables.h"
#include "x_session.h"

namespace {

using namespace x_session;

#ifdef VANTOR_UI_X11

// The mode programs in the window: each booted from its ROM image ([ROM]
// ATM2, ATM1, PROFI), the Pentagon one loaded from tape by OpenSE BASIC
// (LOAD "" typed by a key script). Once the program has settled, the window
// shows exactly what the renderer draws for the same program run here.
struct WindowMode {
  const char *program;  // in VANTOR_MODE_PROGRAMS
  const char *model;
};

void PrintTo(const WindowMode &m, std::ostream *os) { *os << m.program; }

class XWindowModes : public XSession, public ::testing::WithParamInterface<WindowMode> {};

// A palette index no table gives: what a mode leaves as it was (the sides of
// the Profi picture) is not compared.
constexpr uint8_t UNDRAWN = 0xA5;

// The second picture of the program run headless for `frames` frames (the
// first consumes the Pentagon scroll counters, as the window's do), at the
// 8 bits of the GDI driver and through its palette.
std::vector<uint32_t> rendered_reference(const std::string &ini_path, unsigned frames) {
  HeadlessBoot boot(ini_path);
  for (unsigned n = 0; n < frames; ++n) emulate_frame();
  const int32_t pitch = int32_t(temp.out_width);
  std::vector<uint8_t> surface(size_t(pitch) * temp.out_height, UNDRAWN);
  selected_renderer()(surface.data(), pitch);
  selected_renderer()(surface.data(), pitch);
  std::vector<uint32_t> xrgb;
  for (uint8_t i : surface) {
    const PaletteEntry &e = host_palette[i];
    xrgb.push_back(i == UNDRAWN ? UNDRAWN : uint32_t(e.red) << 16 | e.green << 8 | e.blue);
  }
  return xrgb;
}

TEST_P(XWindowModes, TheWindowShowsWhatTheRendererDraws) {
  const WindowMode &m = GetParam();
  const bool tape = std::string(m.model) == "PENTAGON";
  const std::string dir = VANTOR_MODE_PROGRAMS;
  const std::string image = dir + "/" + m.program + ".rom";
  if (!fs::exists(image)) GTEST_SKIP() << "the mode programs were not assembled (pasmo missing)";
  if (tape && !fs::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic is not installed";
  // The reference: the ROM image booted here (the tape's code is the same).
  const std::string reference_ini = folder.file("reference.ini");
  std::ofstream(reference_ini) << mode_program_ini(m.model, image);
  const std::vector<uint32_t> want = rendered_reference(reference_ini, 120);
  ASSERT_GT(std::count_if(want.begin(), want.end(), [](uint32_t p) { return p != UNDRAWN; }),
            ptrdiff_t(want.size() / 2));

  if (tape) {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    std::string shipped(std::istreambuf_iterator<char>(in), {});
    shipped.replace(shipped.find("\nleds=1"), 7, "\nleds=0");  // as mode_program_ini has it
    // L O A D space, Symbol Shift + P twice (""), Enter; OpenSE takes words
    // letter by letter.
    std::string keys;
    unsigned poll = 150;
    auto press = [&](const char *key) {
      keys += std::to_string(poll) + " " + key + " down\n" + std::to_string(poll + 4) + " " + key + " up\n";
      poll += 10;
    };
    for (const char *k : {"L", "O", "A", "D", "Space"}) press(k);
    keys += std::to_string(poll) + " Left Ctrl down\n";
    poll += 4;
    press("P");
    press("P");
    keys += std::to_string(poll) + " Left Ctrl up\n";
    poll += 6;
    press("Return");
    folder.write("keys.txt", keys);
    ASSERT_NO_FATAL_FAILURE(
        start_vantor_with(shipped, {dir + "/" + m.program + ".tap"}, {"VANTOR_KEY_SCRIPT=" + folder.file("keys.txt")}));
  } else {
    ASSERT_NO_FATAL_FAILURE(start_vantor_with(mode_program_ini(m.model, image)));
  }
  Capture seen;
  size_t differ = 0;
  const bool same = wait_for(
      [&] {
        seen = capture(display, main_window());
        if (size_t(seen.width) * seen.height != want.size()) return false;
        differ = 0;
        for (size_t i = 0; i < want.size(); ++i) differ += want[i] != UNDRAWN && seen.xrgb[i] != want[i];
        return differ == 0;
      },
      30000);
  EXPECT_TRUE(same) << m.program << ": " << seen.width << " x " << seen.height << " window, " << differ
                    << " pixels differ\n"
                    << folder.read("out.txt");
}

INSTANTIATE_TEST_SUITE_P(EachRom, XWindowModes,
                         ::testing::Values(WindowMode{"atm710_mode6", "ATM710"}, WindowMode{"atm450_latch", "ATM450"},
                                           WindowMode{"profi_512x240", "PROFI"},
                                           WindowMode{"pentagon_16colour", "PENTAGON"}),
                         [](const auto &info) { return std::string(info.param.program); });

#else

TEST(XWindowModes, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
