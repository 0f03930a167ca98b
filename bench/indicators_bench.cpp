// Host time of the indicator pass with every indicator on: both AY chips
// with their FM parts, the frame rate with its HALT bar, a playing tape, the
// input box with both icons, the clock, the page marks with four watches,
// the memory band at BandBpp 64 (eight rows, the whole access map read and
// cleared) and the sticky-key keyboard. The goal is under 0.1 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/zx_input.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/indicators.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"
#include "sound/ay_chip.h"
#include "sound/ym2203.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace {

Ym2203Chip fm_parts[2];

void place_indicators(const char* const (&positions)[LED_COUNT]) {
  for (unsigned i = 0; i < LED_COUNT; ++i) config.led_positions[i] = parse_led_position(positions[i]);
}

void set_up() {
  config.border = 1;
  config.model = MODEL_PENTAGON;
  config.ram_size = 128;
  config.leds = 1;
  config.perf_show_t = 1;
  config.band_bpp = 64;
  config.int_fq = 50;
  config.ay_scheme = AY_SCHEME_QUADRO;
  config.ay_chip = CHIP_YM2203;
  place_indicators({"1:1,1", "1:-80,1", "1:24,-24", "1:-40,-16", "1:-60,10", "1:1,40", "1:-168,50"});
  init_video_tables();
  video_mode_setter = set_headless_video_mode;
  apply_video_filter();
  build_raster_table();

  temp.ram_mask = 7;
  temp.rom_mask = 3;
  rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
  set_banks();
  cpu.frame_t = 71680;
  cpu.halt_t = 17000;
  for (unsigned n = 0; n < 2; ++n) {
    SoundChip& c = ay_chips[n];
    c.regs[7] = 0x28;
    c.regs[8] = 15, c.regs[9] = 9, c.regs[10] = 0x10;
    c.regs[11] = 40;
    for (unsigned ch = 0; ch < 3; ++ch) {
      fm_parts[n].channels[ch].algorithm = uint8_t(ch + 3);
      for (unsigned op = 0; op < 4; ++op) fm_parts[n].channels[ch].operators[op].attenuation = int32_t(100 * op);
    }
    c.fm = &fm_parts[n];
  }
  tape_image.clear();
  tape_image.pulses[0] = 2168;
  tape_image.stream.assign(20000, 0);
  tape_image.blocks.resize(4);
  for (unsigned b = 0; b < 4; ++b) tape_image.blocks[b].stream_offset = 5000 * b;
  tape_image.sum_block_times();
  play_tape();
  trace_ram_banks = trace_rom_banks = 1;
  for (unsigned i = 0; i < WATCH_COUNT; ++i) {
    watch_enabled[i] = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%X", 0x1000 * i);
    compile_postfix(text, watch_exprs[i], WATCH_WORDS);
  }
  input.typer_state = TYPER_STICKY;
}

void indicator_pass(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    // What a frame leaves for the pass: ports read, memory touched.
    input.led_rows = 0;
    input.led_flags = INPUT_LED_JOYSTICK | INPUT_LED_MOUSE;
    for (unsigned a = 0; a < 0x10000; a += 97) cpu.access_map[a] |= AM_READ | AM_WRITE | AM_EXEC;
    draw_indicators();
    benchmark::DoNotOptimize(video_buffer);
    benchmark::ClobberMemory();
  }
  state.SetLabel("every indicator, BandBpp 64, two chips with FM");
}

// The pass as the shipped [LEDS] has it, on an idle machine: the AY bars
// (silent), the frame rate with its HALT bar, the tape and input boxes.
void shipped_indicator_pass(benchmark::State& state) {
  set_up();
  config.perf_show_t = 0;
  config.ay_scheme = AY_SCHEME_DEFAULT;
  config.ay_chip = CHIP_YM;
  place_indicators({"1:1,1", "1:-60,1", "1:1,-8", "1:-40,-8", "0:-60,10", "0:1,40", "0:-64,50"});
  apply_video_filter();
  for (SoundChip& c : ay_chips) c = SoundChip{};
  stop_tape();
  input.typer_state = TYPER_NORMAL;
  for (auto _ : state) {
    input.led_rows = 0xFE;
    draw_indicators();
    benchmark::DoNotOptimize(video_buffer);
    benchmark::ClobberMemory();
  }
  state.SetLabel("shipped [LEDS], idle");
}

}  // namespace

BENCHMARK(indicator_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(shipped_indicator_pass)->Unit(benchmark::kMicrosecond);
