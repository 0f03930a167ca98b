// Presentation per render driver on SDL's headless video driver: one
// present_frame of the "Double size" picture (640 x 480) through each
// driver's own path (the filter drawing into the locked surface, texture or
// bitmap, then the blit, copy or present). A 50 Hz machine leaves 20 ms per
// frame for everything; presenting should take a small part of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "config/settings.h"
#include "host/host_services.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

void set_up(uint32_t driver) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  config = ConfigRecord{};
  config.paper = 17989;
  config.line = 224;
  config.frame = 71680;
  config.border = 1;
  config.model = MODEL_PENTAGON;
  PalettePreset &p = palette_presets[0];
  std::memset(&p, 0, sizeof p);
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(p.levels, levels, sizeof levels);
  p.matrix[0] = p.matrix[4] = p.matrix[8] = 255;
  temp.screen_page = ram_page(5);
  temp.winscale = 1;
  init_video_tables();
  config.filter_index = 1;  // Double size
  config.driver_index = driver;
  video_mode_setter = set_video_mode;
  init_host();
  apply_video_filter();
  std::mt19937 rng(5);
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
}

void BM_PresentFrame(benchmark::State &state) {
  const uint32_t driver = uint32_t(state.range(0));
  set_up(driver);
  for (auto _ : state) present_frame();
  state.SetLabel(std::string(render_drivers[driver].key) + " " + std::to_string(temp.out_width) + "x" +
                 std::to_string(temp.out_height) + "x" + std::to_string(temp.out_bpp));
  release_host();
}

BENCHMARK(BM_PresentFrame)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace
