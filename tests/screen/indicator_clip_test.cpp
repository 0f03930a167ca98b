// Every indicator, drawn at its largest, at each corner of the three
// picture sizes (also through negative INI positions): on a canary-filled
// video_memory nothing outside the picture changes, and inside it only the
// cells of the indicator's own box do, so nothing comes round into the
// next or the previous row.
#include <gtest/gtest.h>

#include <vector>

#include "../support/rom_program.h"
#include "indicator_fixture.h"
#include "machine/models.h"
#include "sound/ym2203.h"

using namespace indicator_test;

namespace {

// An indicator in the state that makes it draw its whole shape, and the box
// (relative to its place) that shape may cover.
struct Shape {
  const char* name;
  int led;  // -1: the ZX keyboard, at its fixed place
  void (*arrange)();
  int32_t left, right, bottom;  // cells left of the place, cells from it, rows from it
};

Ym2203Chip loud_fm[2];

void loud_ay() {
  config.ay_scheme = AY_SCHEME_QUADRO;
  config.ay_chip = CHIP_YM2203;
  for (unsigned n = 0; n < 2; ++n) {
    ay_chips[n].regs[7] = 0;
    ay_chips[n].regs[8] = ay_chips[n].regs[9] = ay_chips[n].regs[10] = 15;
    loud_fm[n] = Ym2203Chip{};
    for (FmChannel& ch : loud_fm[n].channels)
      for (FmOperator& op : ch.operators) op.attenuation = 0;
    ay_chips[n].fm = &loud_fm[n];
  }
}
void long_perf() {
  config.perf_show_t = 1;
  fps = 999.0;  // 13 characters
  cpu.halt_t = cpu.frame_t - 1;
}
void reading_floppy() {
  fdc_led_read = 16;
  fdc.drive = &fdc.drives[0];
  fdc.drives[0].head_cyl = 40;
  fdc.side = 1;
}
void playing_tape() {
  tape_image.clear();
  tape_image.pulses[0] = 1000000;
  tape_image.stream.assign(100, 0);
  tape_image.blocks.resize(1);
  tape_image.sum_block_times();
  play_tape();
  status_frames = 0;  // "tape started" is not the indicator's
  draw_indicators();  // the time is shown from the second pass on
}
void every_input() {
  input.led_rows = 0;
  input.led_flags = INPUT_LED_JOYSTICK | INPUT_LED_MOUSE;
}
void clock_text() {
  test_time_now.tm_hour = 23;
  test_tsc_now = 1000000;
}
void every_watch() {
  config.model = MODEL_PENTAGON;
  config.ram_size = 512;
  use_four_rom_pages(31);
  trace_ram_banks = trace_rom_banks = 1;
  for (unsigned i = 0; i < WATCH_COUNT; ++i) {
    char text[] = "0FFFFFFFF";
    ASSERT_TRUE(compile_postfix(text, watch_exprs[i], WATCH_WORDS));
    watch_enabled[i] = 1;
  }
}
void full_band() {
  config.band_bpp = 64;
  std::memset(cpu.access_map, AM_READ | AM_WRITE | AM_EXEC, 0x10000);
}
void sticky_keys() {
  input.typer_state = TYPER_STICKY;
  input.matrix[0] = 0;
}

const Shape shapes[] = {
    {"AY", LED_AY, loud_ay, 0, 2, 48},
    {"Perf", LED_PERF, long_perf, 0, 10, 9},
    {"LoadFloppy", LED_LOAD, reading_floppy, 2, 2, 12},
    {"LoadTape", LED_LOAD, playing_tape, 1, 2, 20},
    {"Input", LED_INPUT, every_input, 0, 4, 12},
    {"Time", LED_TIME, clock_text, 0, 4, 8},
    {"OSW", LED_OSW, every_watch, 0, 7, 16 + 8 * 4 + 32},
    {"MemBand", LED_MEMBAND, full_band, 0, 20, 80},
    {"ZxKeyboard", -1, sticky_keys, 0, 0, 0},
};

uint8_t canary(size_t i) { return uint8_t(i * 7 + 3); }

struct Picture {
  unsigned border;
  const char* size;
};

class IndicatorClip : public ::testing::TestWithParam<Picture> {
 protected:
  void TearDown() override {
    std::memset(cpu.access_map, 0, 0x10000);
    for (SoundChip& c : ay_chips) c.fm = nullptr;
    reset_indicators();
  }
};

TEST_P(IndicatorClip, EveryIndicatorAtEveryCornerStaysInsideItsBox) {
  const int positions[][2] = {{0, 0}, {-1, 0}, {0, -1}, {-1, -1}, {-8, -8}, {1, -8}, {-60, 1}, {-40, -8}, {-64, 50}};
  for (const Shape& s : shapes) {
    for (const auto& pos : positions) {
      reset_indicators(GetParam().border);
      const uint32_t cols = temp.src_width / 8, rows = temp.src_height;
      CellPlace at = {1, 16};
      if (s.led >= 0) {
        place(unsigned(s.led), pos[0], pos[1]);
        ASSERT_NE(nullptr, temp.led_cells[s.led]);
        at = place_of(unsigned(s.led));
      }
      s.arrange();
      for (size_t i = 0; i < sizeof video_memory; ++i) video_memory[i] = canary(i);
      draw_indicators();

      const size_t begin = size_t(video_buffer - video_memory), end = begin + picture_bytes();
      for (size_t i = 0; i < sizeof video_memory; ++i) {
        if (i >= begin && i < end) continue;
        ASSERT_EQ(canary(i), video_memory[i]) << s.name << " wrote outside at " << i;
      }
      const int32_t col0 = s.led >= 0 ? at.col - s.left : 1, col1 = s.led >= 0 ? at.col + s.right : 34;
      const int32_t row0 = s.led >= 0 ? at.row : 16, row1 = s.led >= 0 ? at.row + s.bottom : 160;
      unsigned changed = 0;
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < cols; ++x) {
          const size_t i = begin + y * (temp.src_width / 4) + 2 * x;
          if (video_memory[i] == canary(i) && video_memory[i + 1] == canary(i + 1)) continue;
          ++changed;
          const bool inside = int32_t(x) >= col0 && int32_t(x) < col1 && int32_t(y) >= row0 && int32_t(y) < row1;
          ASSERT_TRUE(inside) << s.name << " at " << pos[0] << "," << pos[1] << " (cell " << at.col << ", row "
                              << at.row << ") changed cell " << x << ", row " << y;
        }
      // The page marks and watches lie 16 rows and more below the OSW's place:
      // near the bottom all of it may fall outside.
      if (s.led != LED_OSW || (pos[0] == 0 && pos[1] == 0)) {
        EXPECT_GT(changed, 0u) << s.name << " at " << pos[0] << "," << pos[1] << " drew nothing";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, IndicatorClip,
                         ::testing::Values(Picture{0, "256x192"}, Picture{1, "320x240"}, Picture{2, "384x300"}),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.size); });

}  // namespace
