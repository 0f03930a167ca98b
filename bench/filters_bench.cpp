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

#include "filter_setup.h"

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

const char* const KEYS[] = {"normal", "double",  "triple", "quad",  "resampler", "tv",   "bilinear",
                            "scale",  "advmame", "ch_ov",  "ch_hw", "ch_bl",     "ch_b", "ch4true"};

void render_filter(benchmark::State& state) {
  const char* key = KEYS[state.range(0)];
  const unsigned border = unsigned(state.range(1)), bpp = unsigned(state.range(2)), variant = unsigned(state.range(3));
  apply_filter_row(key, border, bpp, [&] {
    config.rsm_mode = RSM_FULL;
    config.rsm_frames = uint8_t(variant ? variant : 2);
    config.scale = uint8_t(variant ? variant : 2);
  });
  std::mt19937 rng(1);
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
  for (unsigned s = 0; s < 8; ++s)
    for (size_t i = 0; i < picture_bytes(); ++i) frame_ring_slot(s)[i] = uint8_t(rng());
  for (unsigned i = 0; i < 6912; ++i) temp.screen_page[i] = uint8_t(rng());
  time_applied_filter(state);
  state.SetLabel(std::string(key) + " " + std::to_string(temp.out_width) + "x" + std::to_string(temp.out_height) + "x" +
                 std::to_string(bpp) + (variant ? " variant " + std::to_string(variant) : ""));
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
