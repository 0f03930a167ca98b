// Host time per presented frame of every display-filter row at each border
// size and depth, next to the size renderer of the same output size, on a
// busy random picture (and a random screen page for the chunky filters).
//
// Arguments: filter key index (below), border 0-2, depth, variant (the
// AdvMAME factor, the resampler's frame count, or 0).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "filters/resampler.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

const char* const KEYS[] = {"normal", "double", "triple", "quad", "resampler", "tv", "bilinear",
                            "scale",  "advmame", "ch_ov", "ch_hw", "ch_bl", "ch_b", "ch4true"};

uint32_t row_of(const char* key) {
  for (uint32_t i = 0; filters[i].renderer; ++i)
    if (std::strcmp(filters[i].key, key) == 0) return i;
  return 0;
}

void render_filter(benchmark::State& state) {
  const char* key = KEYS[state.range(0)];
  const unsigned border = unsigned(state.range(1)), bpp = unsigned(state.range(2)), variant = unsigned(state.range(3));
  config = ConfigRecord{};
  config.border = uint8_t(border);
  config.scan_intens = 66;
  config.update = 1;
  config.paper = 17989, config.line = 224, config.frame = 71680, config.int_fq = 50;
  config.rsm_mode = RSM_FULL;
  config.rsm_frames = uint8_t(variant ? variant : 2);
  config.scale = uint8_t(variant ? variant : 2);
  PalettePreset& p = palette_presets[0];
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(p.levels, levels, sizeof levels);
  p.matrix[0] = p.matrix[4] = p.matrix[8] = 255;
  temp.out_bpp = bpp;
  temp.pixel16 = 0;
  temp.refresh = 60;
  temp.screen_page = ram_page(5);
  init_video_tables();
  video_mode_setter = set_headless_video_mode;
  config.filter_index = row_of(key);
  apply_video_filter();
  temp.out_bpp = bpp;
  build_palette();
  std::mt19937 rng(1);
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
  for (unsigned s = 0; s < 8; ++s)
    for (size_t i = 0; i < picture_bytes(); ++i) frame_ring_slot(s)[i] = uint8_t(rng());
  for (unsigned i = 0; i < 6912; ++i) temp.screen_page[i] = uint8_t(rng());
  clear_frames = 0;
  const RendererFn render = filters[config.filter_index].renderer;
  // One frame to settle the chunky size (its video mode is set up on the first).
  const int32_t pitch = int32_t(1536 * 4);
  std::vector<uint8_t> surface(size_t(pitch) * 1200 + 64);
  render(surface.data(), pitch);
  for (auto _ : state) {
    render(surface.data(), pitch);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(key) + " " + std::to_string(temp.out_width) + "x" + std::to_string(temp.out_height) +
                 "x" + std::to_string(bpp) + (variant ? " variant " + std::to_string(variant) : ""));
}

}  // namespace

// The size renderers for reference, then each filter row at the depths it draws.
BENCHMARK(render_filter)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {8, 32}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{4}, {0, 1, 2}, {8, 16, 32}, {2, 8}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{5}, {0, 1, 2}, {16}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{6, 7}, {0, 1, 2}, {8}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{8}, {0, 1, 2}, {8, 16, 32}, {2, 3, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{9}, {1}, {16}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{10, 13}, {0, 1, 2}, {32}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(render_filter)->ArgsProduct({{11, 12}, {0, 1, 2}, {16}, {0}})->Unit(benchmark::kMicrosecond);
