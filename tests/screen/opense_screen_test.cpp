// The booted OpenSE BASIC screen at 1x equals its screen page pixel for
// pixel: the picture the ray painter built during the frame, drawn by the
// Normal renderer, against a reference drawn straight from the 6912 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/renderers.h"
#include "screen_fixture.h"

namespace fs = std::filesystem;
using namespace screen_test;

namespace {

constexpr const char* OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

class OpenSeScreen : public ShippedMachineTest {};

TEST_F(OpenSeScreen, NormalRendererShowsTheScreenPagePixelForPixel) {
  if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
  ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_screen_"));
  video_mode_setter = set_headless_video_mode;  // no display: the picture goes to plain memory
  boot_shipped_settings();
  // Colours of the default preset without blending, so that the reference
  // below can name every pixel's colour on its own.
  config.palette_index = 0;
  config.noflic = 0;
  std::memset(temp.atari_colors, 0, sizeof temp.atari_colors);
  temp.out_bpp = 32;
  for (int i = 0; i < 300; ++i) emulate_frame();
  const bool phase = ((comp.frames - 1) >> 4) & 1;  // the phase the last frame was painted in
  build_palette();

  const unsigned w = temp.src_width, h = temp.src_height, left = temp.border_left, top = temp.border_top;
  Surface out(w, h, 32);
  render_normal(out.data(), out.pitch);
  const uint8_t* page = temp.screen_page;
  unsigned ink_pixels = 0;
  for (unsigned y = 0; y < 192; ++y)
    for (unsigned x = 0; x < 256; ++x) {
      const unsigned idx = scr_index(page, x, y, phase);
      ASSERT_EQ(out.at(left + x, top + y), rgb_of_index(idx)) << "screen pixel (" << x << "," << y << ")";
    }
  for (unsigned i = 0; i < 6144; ++i) ink_pixels += unsigned(__builtin_popcount(page[i]));
  EXPECT_GT(ink_pixels, 200u) << "the copyright line is on the screen";
  for (unsigned x = 0; x < w; ++x) EXPECT_EQ(out.at(x, 0), rgb_of_index(comp.border_attr)) << "border";
}

}  // namespace
