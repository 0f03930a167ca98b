// The display filter table and the video apply step. Rows 0-3 render here;
// rows 4-14 belong to the display filters. load_config sees the table through
// the row accessors of config/filter_names.h.
#include "screen/filters.h"

#include "config/filter_names.h"
#include "config/settings.h"
#include "filters/chunky.h"
#include "filters/resampler.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/models.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/renderers.h"

void set_video_mode();

void (*video_mode_setter)() = set_video_mode;

FilterRecord filters[FILTER_COUNT + 1] = {
    {"Normal", render_normal, "normal", 0x8},
    {"Double size", render_double, "double", 0x108},
    {"Triple size", render_triple, "triple", 0x9},
    {"Quad size", render_quad, "quad", 0x208},
    {"Anti-Text64", render_anti_text64, "text", 0x40108},
    {"Frame resampler", render_frame_resampler, "resampler", 0x1008},
    {"TV Emulation", render_tv_emulation, "tv", 0x2080},
    {"Bilinear filter (MMX,fullscr)", render_bilinear, "bilinear", 0x80100},
    {"Vector scaling (fullscr)", render_vector_scaling, "scale", 0x100},
    {"AdvMAME scale (fullscr)", render_advmame, "advmame", 0x8},
    {"Chunky overlay (fast!)", render_chunky_overlay, "ch_ov", 0x20082},
    {"Chunky 32bit hardware (flt,fullscr)", render_chunky_hw32, "ch_hw", 0x18042},
    {"Chunky 16bit, low-res, (flt,fullscr)", render_chunky16_lowres, "ch_bl", 0x14002},
    {"Chunky 16bit, hi-res, (flt,fullscr)", render_chunky16_hires, "ch_b", 0x14102},
    {"Ch4x4 true color (fullscr)", render_chunky4x4_truecolor, "ch4true", 0x18102},
    {nullptr, nullptr, nullptr, 0},
};

size_t filter_row_count() {
  size_t n = 0;
  while (filters[n].renderer) ++n;
  return n;
}

const char* filter_row_key(size_t row) { return filters[row].key; }

void remove_filter_row(size_t row) {
  const size_t n = filter_row_count();
  if (row >= n) return;
  for (size_t r = row; r < n; ++r) filters[r] = filters[r + 1];  // the end row moves up too
}

bool picture_follows_cells(RendererFn renderer) {
  if (config.noflic) return false;
  if (renderer == render_triple || renderer == render_quad) return true;
  if (renderer != render_normal && renderer != render_double) return false;
  const uint32_t m = config.model;
  if (m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3) return false;
  if (renderer == render_normal) return !(comp.latch_eff7 & 1);
  return !(comp.latch_eff7 & 3) && !(m == MODEL_PROFI && (comp.latch_dffd & 0x80));
}

static bool palette_model(uint32_t m) {
  return m == MODEL_PROFI || m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3;
}

void apply_video_filter() {
  if (config.ula_preset < ula_preset_count) read_ula_preset();
  const size_t rows = filter_row_count();
  const FilterRecord& row = filters[config.filter_index < rows ? config.filter_index : 0];
  uint32_t flags = row.flags;
  const bool machine_palette = config.use_palette && palette_model(config.model);
  if (machine_palette) flags |= RF_LEVEL_PALETTE | RF_MACHINE_PALETTE;
  if (row.renderer == render_frame_resampler) config.vsync = 1;
  if (row.renderer == render_advmame) {
    if (config.scale == 2) flags |= RF_2X;
    if (config.scale == 3) flags |= RF_3X;
    if (config.scale == 4) flags |= RF_4X;
  }
  temp.render_flags = flags;
  video_mode_setter();
  // The level-coded palette has no room for NoFlic pairs at 8 bpp. The depth
  // that counts is the one the new mode has, so it is tested after the mode
  // change, before the tables are built for it.
  if (machine_palette && temp.out_bpp == 8 && (flags & (RF_TEXT64 | RF_RESAMPLER | RF_USE_DRIVER)) == RF_USE_DRIVER)
    config.noflic = 0;
  build_palette();
  build_resampler_tables();
  reset_chunky_state();
  build_raster_table();
}
