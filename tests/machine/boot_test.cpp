// The shipped configuration boots OpenSE BASIC on the Pentagon with the null
// host: the ROM's frame counter follows the emulated frames and its start-up
// message reaches the screen page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "filters/resampler.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/frame.h"
#include "screen/headless_video.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
uint32_t frames_sysvar() { return peek(23672) | peek(23673) << 8 | peek(23674) << 16; }

// The screen page decoded into text with the ROM's own character set (CHARS
// at 23606 points 256 bytes below the glyph of the space); '?' where a cell
// matches no glyph.
std::string screen_text() {
  const uint8_t* screen = temp.screen_page;
  const uint16_t chars = uint16_t(peek(23606) | peek(23607) << 8);
  std::string text;
  for (unsigned row = 0; row < 24; ++row) {
    for (unsigned col = 0; col < 32; ++col) {
      uint8_t cell[8];
      for (unsigned line = 0; line < 8; ++line) {
        unsigned y = row * 8 + line;
        cell[line] = screen[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | col];
      }
      char found = '?';
      for (unsigned c = 32; c < 128 && found == '?'; ++c) {
        bool same = true;
        for (unsigned line = 0; line < 8 && same; ++line) same = peek(uint16_t(chars + c * 8 + line)) == cell[line];
        if (same) found = char(c);
      }
      text += found;
    }
    text += '\n';
  }
  return text;
}

class Boot : public ShippedMachineTest {
 protected:
  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_boot_"));
    video_mode_setter = set_headless_video_mode;  // no window
    boot_shipped_settings();
  }
};

TEST_F(Boot, OpenSeBasicOnThePentagon) {
  ASSERT_EQ(config.model, MODEL_PENTAGON);
  // What applying the shipped settings derived: [SOUND] Fq 44100 at 50 Hz.
  EXPECT_EQ(temp.samples_per_frame_x64, 56448u);
  EXPECT_EQ(temp.samples_per_frame, 882u);
  EXPECT_EQ(temp.skip_frames, 0u);
  EXPECT_EQ(cpu.frame_t, 71680u);
  for (int i = 0; i < 100; ++i) emulate_frame();  // past the ROM's memory test
  const uint32_t before = frames_sysvar();
  for (int i = 0; i < 200; ++i) emulate_frame();
  EXPECT_EQ(frames_sysvar() - before, 200u);
  const std::string text = screen_text();
  // The last line: the copyright sign (character 0x7F) and the notice.
  EXPECT_EQ(text.substr(23 * 33, 33), " \x7f 1981 Nine Tiles Networks Ltd \n") << text;
}

TEST_F(Boot, OnlyChangedScreenBytesPaint) {
  for (int i = 0; i < 100; ++i) emulate_frame();
  temp.frame_skipped = 0;
  begin_video_frame();
  ASSERT_NE(temp.paint_page, nullptr);
  const uint32_t start = ray.painted_t;
  cpu.t = 40000;
  const uint8_t attr = peek(0x5800);
  main_fast_write(0x5800, attr);  // unchanged: nothing to paint
  EXPECT_EQ(ray.painted_t, start);
  main_fast_write(0x8000, uint8_t(peek(0x8000) ^ 1));  // not the screen: nothing either
  EXPECT_EQ(ray.painted_t, start);
  main_fast_write(0x5800, uint8_t(attr ^ 0x3F));  // a changed attribute paints up to now first
  EXPECT_GT(ray.painted_t, start);
  EXPECT_LE(ray.painted_t, 40000u + 64);
  EXPECT_EQ(peek(0x5800), uint8_t(attr ^ 0x3F));
}

TEST_F(Boot, HostLoopPassesRunFramesUntilTheFlag) {
  volatile uint8_t flag = 0;
  const uint32_t frames = comp.frames;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(host_loop_pass(&flag));
  EXPECT_EQ(comp.frames - frames, 10u);
  flag = 1;
  EXPECT_TRUE(host_loop_pass(&flag));  // the pass finishes, then the loop ends
  EXPECT_EQ(comp.frames - frames, 11u);
}

TEST_F(Boot, SkippedAndQuietFrames) {
  volatile uint8_t flag = 0;
  temp.skip_frames = 2;
  config.sound_enabled = 1;
  // Align with the skip counter: run to the next presented pass.
  for (int i = 0; i < 3 && (host_loop_pass(&flag), temp.frame_skipped); ++i) {
  }
  ASSERT_EQ(temp.frame_skipped, 0);
  const int expected_skipped[] = {1, 1, 0, 1, 1, 0};
  for (int skipped : expected_skipped) {
    host_loop_pass(&flag);
    EXPECT_EQ(temp.frame_skipped, skipped);
    EXPECT_EQ(temp.quiet_frame, skipped);  // sound on: skipped frames are quiet
  }
  config.sound_enabled = 0;  // with sound off no frame is quiet
  for (int i = 0; i < 3; ++i) {
    host_loop_pass(&flag);
    EXPECT_EQ(temp.quiet_frame, 0);
    EXPECT_EQ(temp.sound_off, 1);
  }
}

TEST_F(Boot, CadenceOfZeroRunsNoFrame) {
  volatile uint8_t flag = 0;
  const ResamplerState saved = resampler;
  static const uint8_t cadence[2] = {0, 2};
  resampler.cadence = cadence;
  resampler.cycle = 2;
  resampler.position = 0;
  const uint32_t frames = comp.frames;
  host_loop_pass(&flag);
  EXPECT_EQ(comp.frames, frames);
  host_loop_pass(&flag);
  EXPECT_EQ(comp.frames, frames + 2);
  EXPECT_EQ(resampler.position, 0u);  // wrapped
  resampler = saved;
}

// With the frame resampler the loop runs each position's cadence and stores
// every emulated frame in the next ring slot, in order: a cycle of 50 Hz on
// a 60 Hz display runs and stores five frames in six passes.
TEST_F(Boot, ResamplerRingTakesTheCadenceFramesInOrder) {
  volatile uint8_t flag = 0;
  const uint32_t saved_filter = config.filter_index, saved_refresh = temp.refresh;
  for (uint32_t i = 0; filters[i].renderer; ++i)
    if (filters[i].renderer == render_frame_resampler) config.filter_index = i;
  temp.refresh = 60;
  config.rsm_mode = RSM_FULL;
  config.rsm_frames = 3;
  build_resampler_tables();
  ASSERT_EQ(resampler.cycle, 6u);
  for (unsigned s = 0; s < 3; ++s) std::memset(frame_ring_slot(s), 0xEE, picture_bytes());
  unsigned stored = 0;
  const uint32_t first = comp.frames;
  for (unsigned pass = 0; pass < 12; ++pass) {
    const unsigned due = resampler.cadence[resampler.position];
    host_loop_pass(&flag);
    stored += due;
    EXPECT_EQ(resampler.ring_slot, stored % 3) << "pass " << pass;
    if (due) {  // the slot written last holds the picture of the last frame run
      const uint8_t* last = frame_ring_slot((stored + 2) % 3);
      EXPECT_TRUE(std::equal(last, last + picture_bytes(), video_buffer)) << "pass " << pass;
    }
  }
  EXPECT_EQ(stored, 10u);
  EXPECT_EQ(comp.frames - first, 10u);
  config.filter_index = saved_filter;
  temp.refresh = saved_refresh;
  build_resampler_tables();
}

}  // namespace
