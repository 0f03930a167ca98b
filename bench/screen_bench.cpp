// Host time per rendered frame for each standard size and depth, on a busy
// random cell picture with the small border (320 x 240); and for each mode
// drawn from video memory (Pentagon, ATM-Turbo, Profi) at 1x and 2x with
// the wide border (384 x 300, 768 x 600 at 2x) on random memory. Goal for
// the modes: under 1 ms per 768 x 600 frame at 32 bpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "screen/filters.h"
#include "screen/frame.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

// Puts the shared config, palette and filter state in place for one run. The video tables are
// built after the palette preset is written, and the buffer is filled last, once the filter has
// been applied. The fixed seed gives each run the same bytes, so timings can be compared.
void set_up(unsigned row, unsigned bpp, bool noflic) {
  config.border = 1;
  config.scan_intens = 66;
  config.noflic = noflic;
  config.filter_index = row;
  PalettePreset& p = palette_presets[0];
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(p.levels, levels, sizeof levels);
  // Sets just the diagonal of the 3 x 3 matrix; the other six entries keep what they held.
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
  // Filter rows 0 to 3 draw at 1x to 4x. Row 1 at 32 bpp with a 320 x 240 source gives a pitch of
  // 320 * 2 * 32 / 8 = 2560 bytes and a surface of 2560 * 480 bytes.
  const unsigned scale = row + 1;
  const int32_t pitch = int32_t(temp.src_width * scale * bpp / 8);
  std::vector<uint8_t> surface(size_t(pitch) * temp.src_height * scale);
  const RendererFn render = filters[row].renderer;
  for (auto _ : state) {
    render(surface.data(), pitch);
    // Lets the surface's address escape, so that the clobber after it makes the compiler treat the
    // pixels as read and keep the writes.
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

namespace {

struct ScreenMode {
  const char* name;
  uint32_t model;
  unsigned row;  // filter row: 0 Normal, 1 Double size
  // Port values that render_mode copies into the machine's latches before it draws.
  uint8_t eff7, port77, dffd;
};
// The benchmark's first argument indexes this table unchecked, so a new entry also needs its index
// in the list at the registration.
const ScreenMode screen_modes[] = {
    {"Pentagon 16-colour", MODEL_PENTAGON, 0, 1, 0, 0},
    {"Pentagon 16-colour", MODEL_PENTAGON, 1, 1, 0, 0},
    {"Pentagon 512x192", MODEL_PENTAGON, 1, 2, 0, 0},
    {"ATM 16-colour", MODEL_ATM710, 0, 0, 0, 0},
    {"ATM 16-colour", MODEL_ATM710, 1, 0, 0, 0},
    {"ATM hi-res", MODEL_ATM710, 1, 0, 2, 0},
    {"ATM text", MODEL_ATM710, 1, 0, 6, 0},
    {"ATM mode 7", MODEL_ATM710, 1, 0, 7, 0},
    {"Profi 512x240", MODEL_PROFI, 1, 0, 0, 0x80},
};

void render_mode(benchmark::State& state) {
  const ScreenMode& m = screen_modes[state.range(0)];
  const unsigned bpp = unsigned(state.range(1));
  set_up(m.row, bpp, false);
  config.border = 2;
  config.model = m.model;
  config.update = 1;
  // set_up applied the filter with the small border; applying it again makes the source size
  // follow the wide one before the pitch and surface are computed from it.
  apply_video_filter();
  // The latches are global and outlive a run, so each is written even when 0; otherwise the
  // previous mode's value would remain.
  comp.latch_eff7 = m.eff7;
  comp.latch_77 = m.port77;
  comp.latch_dffd = m.dffd;
  comp.latch_7ffd = 0;
  temp.screen_page = ram_page(5);
  std::mt19937 rng(2);
  for (unsigned p : {1u, 4u, 5u, 56u})
    for (size_t i = 0; i < PAGE_SIZE; ++i) ram_page(p)[i] = uint8_t(rng());
  // Filled again because set_up sized its fill for the smaller picture.
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
  begin_video_frame();  // the ATM line table
  const unsigned scale = m.row + 1;
  const int32_t pitch = int32_t(temp.src_width * scale * bpp / 8);
  std::vector<uint8_t> surface(size_t(pitch) * temp.src_height * scale);
  const RendererFn render = filters[m.row].renderer;
  for (auto _ : state) {
    render(surface.data(), pitch);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(m.name) + (m.row ? " 2x" : " 1x"));
}

}  // namespace

// Nine modes at three depths make 27 runs.
BENCHMARK(render_mode)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 16, 32}})->Unit(benchmark::kMicrosecond);
