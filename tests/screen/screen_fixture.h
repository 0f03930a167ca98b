// Shared set-up of the screen tests: a Pentagon with the default palette, the
// small border and the default timings, tables built as apply_video_filter
// would build them; plus an independent model of what a pixel should look
// like, written from the colour rules rather than from the tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace screen_test {

inline void reset_screen(unsigned border = 1, unsigned bpp = 32, uint32_t flags = RF_USE_DRIVER) {
  config = ConfigRecord{};
  config.paper = 17989;
  config.line = 224;
  config.frame = 71680;
  config.border = uint8_t(border);
  config.update = 1;
  config.scan_intens = 66;
  config.model = MODEL_PENTAGON;
  config.palette_index = 0;
  PalettePreset& p = palette_presets[0];
  std::memset(&p, 0, sizeof p);
  std::strcpy(p.name, "default");
  const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
  std::memcpy(p.levels, levels, sizeof levels);
  p.matrix[0] = p.matrix[4] = p.matrix[8] = 255;
  comp.latch_7ffd = comp.latch_eff7 = comp.latch_dffd = comp.latch_77 = 0;
  comp.border_attr = 0;
  comp.frames = 0;
  std::memset(temp.atari_colors, 0, sizeof temp.atari_colors);
  temp.render_flags = flags;
  temp.out_bpp = bpp;
  temp.pixel16 = 0;
  temp.frame_skipped = 0;
  temp.screen_page = ram_page(5);
  temp.paint_page = nullptr;
  cpu.t = 0;
  init_video_tables();
  video_mode_setter = set_headless_video_mode;
  set_headless_video_mode();
  build_palette();
  build_raster_table();
}

// A colour index as the default preset shows it when this and the previous
// frame agree: a channel on is 192 (255 when bright), scaled by 255/256.
inline uint32_t rgb_of_index(unsigned idx, unsigned scan_percent = 100) {
  auto ch = [&](unsigned bit) -> uint32_t {
    uint32_t level = (idx >> bit) & 1 ? ((idx & 8) ? 255 : 192) : 0;
    return (255 * level >> 8) * scan_percent / 100;
  };
  return ch(1) << 16 | ch(2) << 8 | ch(0);  // red bit 1, green bit 2, blue bit 0
}

inline uint16_t rgb565(uint32_t rgb) {
  uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The colour index of picture pixel (x, y) of a cell picture.
inline unsigned index_at(const uint8_t* picture, unsigned x, unsigned y) {
  const uint8_t* cell = picture + y * (temp.src_width / 4) + 2 * (x / 8);
  const bool ink = (cell[0] >> (7 - x % 8)) & 1;
  return ink ? cell[1] & 15 : cell[1] >> 4;
}

// The expected output value of a plain colour index at a depth.
inline uint32_t expected_plain(unsigned idx, unsigned bpp, unsigned scan_percent = 100) {
  if (bpp == 8) return scan_percent < 100 ? idx : idx * 0x11;  // scanline: the colour mixed with black
  if (bpp == 16) return rgb565(rgb_of_index(idx, scan_percent));
  return rgb_of_index(idx, scan_percent);
}

// Colour index of screen pixel (x, y) of a 6912-byte screen page, from the ZX
// layout: pixel rows in thirds of 64, attributes in rows of 32.
inline unsigned scr_index(const uint8_t* page, unsigned x, unsigned y, bool flash_phase) {
  const uint8_t pixels = page[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | (x >> 3)];
  const uint8_t attr = page[6144 + (y / 8) * 32 + x / 8];
  bool ink = (pixels >> (7 - (x & 7))) & 1;
  if ((attr & 0x80) && flash_phase) ink = !ink;
  const unsigned colour = ink ? attr & 7 : (attr >> 3) & 7;
  return colour && (attr & 0x40) ? colour + 8 : colour;
}

struct Surface {
  unsigned bpp;
  int32_t pitch;
  std::vector<uint8_t> bytes;
  Surface(unsigned width, unsigned height, unsigned bpp_, uint8_t fill = 0xA5)
      : bpp(bpp_), pitch(int32_t(width * bpp_ / 8 + 16)), bytes(size_t(pitch) * height, fill) {}
  uint8_t* data() { return bytes.data(); }
  uint32_t at(unsigned x, unsigned y) const {
    const uint8_t* p = bytes.data() + size_t(y) * pitch + x * (bpp / 8);
    uint32_t v = 0;
    std::memcpy(&v, p, bpp / 8);
    return v;
  }
};

inline void random_picture(uint8_t* picture, unsigned seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < picture_bytes(); ++i) picture[i] = uint8_t(rng());
}

}  // namespace screen_test
