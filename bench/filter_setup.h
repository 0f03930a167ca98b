// The display-filter benchmarks' set-up: Pentagon timings, the default
// palette levels and a filter row applied headless at a depth; and the
// timing loop of the row applied.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"

inline uint32_t filter_row(const char* key) {
  for (uint32_t i = 0; filters[i].renderer; ++i)
    if (std::strcmp(filters[i].key, key) == 0) return i;
  return 0;
}

// Starts from a fresh settings record; `tune` sets the filter's own settings
// before the row `key` is applied.
template <class Tune>
void apply_filter_row(const char* key, unsigned border, unsigned bpp, Tune&& tune) {
  config = ConfigRecord{};
  config.border = uint8_t(border);
  config.scan_intens = 66;
  config.update = 1;
  config.paper = 17989, config.line = 224, config.frame = 71680, config.int_fq = 50;
  tune();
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
  config.filter_index = filter_row(key);
  apply_video_filter();
  temp.out_bpp = bpp;
  build_palette();
}

// Times the row applied, drawing into a surface large enough for any; one
// frame first settles what the first sets up (the chunky size).
inline void time_applied_filter(benchmark::State& state) {
  clear_frames = 0;
  const RendererFn render = filters[config.filter_index].renderer;
  const int32_t pitch = int32_t(1536 * 4);
  std::vector<uint8_t> surface(size_t(pitch) * 1200 + 64);
  render(surface.data(), pitch);
  for (auto _ : state) {
    render(surface.data(), pitch);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
}
