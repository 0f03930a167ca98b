// Host time per rendered frame for each standard size and depth, on a busy
// random cell picture with the small border (320 x 240).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

void set_up(unsigned row, unsigned bpp, bool noflic) {
  config.border = 1;
  config.scan_intens = 66;
  config.noflic = noflic;
  config.filter_index = row;
  PalettePreset& p = palette_presets[0];
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(p.levels, levels, sizeof levels);
  p.matrix[0] = p.matrix[4] = p.matrix[8] = 255;
  temp.out_bpp = bpp;
  init_video_tables();
  video_mode_setter = set_headless_video_mode;
  apply_video_filter();
  std::mt19937 rng(1);
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
}

void render_frame(benchmark::State& state) {
  const unsigned row = unsigned(state.range(0)), bpp = unsigned(state.range(1));
  set_up(row, bpp, state.range(2) != 0);
  const unsigned scale = row + 1;
  const int32_t pitch = int32_t(temp.src_width * scale * bpp / 8);
  std::vector<uint8_t> surface(size_t(pitch) * temp.src_height * scale);
  const RendererFn render = filters[row].renderer;
  for (auto _ : state) {
    render(surface.data(), pitch);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(filters[row].title) + (state.range(2) ? " NoFlic" : ""));
}

}  // namespace

BENCHMARK(render_frame)
    ->ArgsProduct({{0, 1, 2, 3}, {8, 16, 32}, {0}})
    ->Args({0, 32, 1})
    ->Args({1, 32, 1})
    ->Unit(benchmark::kMicrosecond);
