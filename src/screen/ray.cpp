// The beam schedule and the ray painter. The table turns a frame into
// segments (gap, border stretch, paper stretch) with their end t-states; the
// painter walks it from where it stopped up to "now", two pixels per t-state,
// so a frame in which nothing visible changes costs nothing until its end.
#include "screen/ray.h"

#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

RasterRecord raster_table[RASTER_TABLE_SIZE];
RayState ray = {attr_offsets, RAY_OFF, RAY_GAP, raster_table};
uint8_t clear_frames;

// The port EFF7 latch the table was last built with. Every build records it,
// not only the rebuilds of refresh_raster_table: a table built by the video
// apply step with another multicolour bit must still be rebuilt when the bit
// changes.
static uint8_t eff7_at_build = 0xFF;

// A position word of [LEDS]: bit 31 shown, bits 16-30 y, bits 0-15 x, both
// signed, negative counting from the right or bottom edge. A position outside
// the picture is left undrawn, so no indicator writes outside it.
static uint8_t* led_cell(uint32_t word) {
  if (!(word & 0x80000000u)) return nullptr;
  int32_t x = int16_t(word & 0xFFFF);
  int32_t y = int32_t(word << 1) >> 17;
  const int32_t w = int32_t(temp.src_width), h = int32_t(temp.src_height);
  if (x < 0) x += w;
  if (y < 0) y += h;
  if (x < 0 || x >= w || y < 0 || y >= h) return nullptr;
  return video_buffer + size_t(y) * (w / 4) + 2 * ((x / 8) % 128);
}

// Keeps the picture geometry inside the buffer even if the video mode set-up
// has not run: the border sizes below assume one of the three pictures.
static void check_geometry() {
  static const uint32_t widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300};
  unsigned b = config.border <= 2 ? config.border : 1;
  bool known = false;
  for (unsigned i = 0; i < 3; ++i) known |= temp.src_width == widths[i] && temp.src_height == heights[i];
  if (!known ||
      temp.src_width < (b == 2   ? 384u
                        : b == 1 ? 320u
                                 : 256u) ||
      temp.src_height < (b == 2   ? 300u
                         : b == 1 ? 240u
                                  : 192u)) {
    temp.src_width = widths[b];
    temp.src_height = heights[b];
  }
}

void build_raster_table() {
  if (config.frame < 2000) {
    config.frame = 2000;
    cpu.frame_t = 2000;
  }
  if (config.line < 128) config.line = 128;
  config.border_only &= 1;
  ray.attr_table = (comp.latch_eff7 & 0x20) ? mc_attr_offsets : attr_offsets;
  eff7_at_build = comp.latch_eff7;

  check_geometry();
  uint32_t left = 32, top = 24;
  if (config.border == 0) left = top = 0;
  if (config.border == 2) left = top = 64;
  const uint32_t width = temp.src_width, height = temp.src_height;
  const uint32_t right = width - left - 256;
  const bool border_only = config.border_only;
  temp.border_left = left;
  temp.border_top = top;
  temp.border_right = right;
  temp.border_bottom = border_only ? height - top : height - top - 192;

  const int64_t line = config.line;
  const int64_t t0 = int64_t(config.paper) - int64_t(top) * line;
  auto at = [](int64_t t) { return t < 0 ? 0u : t > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(t); };
  const uint32_t row_bytes = width / 4;

  RasterRecord* r = raster_table;
  *r++ = {at(t0 - left / 2), nullptr, 0, 0, 0};
  for (uint32_t y = 0; y < height; ++y) {
    const int64_t t = t0 + int64_t(y) * line;
    uint8_t* row = video_buffer + y * row_bytes;
    const bool paper = !border_only && y >= top && y < top + 192;
    if (!paper) {
      *r++ = {at(t + (256 + right) / 2), row, RAY_GAP, 0, width / 8};
    } else {
      const uint32_t j = y - top;
      *r++ = {at(t), row, RAY_PAPER, 0, left / 8};
      *r++ = {at(t + 128), row + left / 4, ray.attr_table[j], line_offsets[j], 32};
      *r++ = {at(t + (256 + right) / 2), row + (left + 256) / 4, RAY_GAP, 0, right / 8};
    }
    *r++ = {at(t + line - left / 2), nullptr, 0, 0, 0};
  }
  r[-1].t_end = 0x7FFFFFFF;  // the painter never runs past the table
  *r = {0x7FFFFFFF, nullptr, 0, 0, 0};

  temp.even_m1 = config.even_m1 ? 192 : 0;
  temp.ray_ahead = config.border_4t ? 6 : 0;
  temp.ray_mask = config.border_4t ? 0xFFFFFFFCu : 0xFFFFFFFFu;
  for (unsigned i = 0; i < LED_COUNT; ++i) temp.led_cells[i] = led_cell(config.led_positions[i]);
  if (temp.render_flags & RF_TEXT64) build_font_trie();
  clear_frames = 2;
}

void refresh_raster_table() {
  if ((comp.latch_eff7 ^ eff7_at_build) & 0x20) build_raster_table();
}

static void fill_border(uint8_t* cell, uint32_t count, uint8_t colour) {
  for (uint32_t i = 0; i < count; ++i) {
    cell[2 * i] = 0;
    cell[2 * i + 1] = colour;
  }
}

void paint_ray_to(uint32_t cpu_t) {
  const uint32_t target = (cpu_t + temp.ray_ahead) & temp.ray_mask;
  uint32_t b = ray.painted_t;
  if (b >= target) return;
  const uint8_t c = uint8_t(comp.border_attr * 0x11);
  RasterRecord* cur = ray.cursor;
  uint32_t mode = ray.mode;
  for (;;) {
    if (mode == RAY_GAP) {
      mode = RAY_BORDER;
      b = cur->t_end;
      ++cur;
      if (b >= target) break;
    }
    if (mode == RAY_BORDER) {
      const uint32_t s = cur[-1].t_end;
      uint8_t* cell = cur->dest + 2 * ((b - s) / 4);
      const uint32_t k = (b - s) & 3;
      if (k) {  // resuming inside a cell: the old colour keeps its left 2k pixels
        cell[0] = uint8_t((0xFF00u >> (2 * k)) & 0xFF);
        cell[1] = uint8_t((c & 0xF0) | (cell[1] & 0x0F));
        cell += 2;
        b = b - k + 4;
      }
      const uint32_t end = cur->t_end < target ? cur->t_end : target;
      if (cur->t_end == 0)  // a segment that lies before t-state 0: painted whole at the first call
        fill_border(cur->dest, cur->cells, c);
      else if (b < end) fill_border(cell, (end - b + 3) / 4, c);
      b = end;
      if (end == cur->t_end) {
        mode = cur->next_or_attr;
        ++cur;
      }
      if (end == target) break;
      continue;
    }
    // Paper: whole cells from screen memory; a cell is copied again when
    // painting resumes inside it.
    const uint32_t s = cur[-1].t_end;
    const uint32_t m = (b - s) / 4;
    const uint8_t* pixels = temp.screen_page + cur->pixel_offset + m;
    const uint8_t* attrs = temp.screen_page + cur->next_or_attr + m;
    uint8_t* cell = cur->dest + 2 * m;
    const uint32_t end = cur->t_end < target ? cur->t_end : target;
    if (b < end || cur->t_end == 0) {
      const uint32_t n = cur->t_end == 0 ? cur->cells : (end - b + 3) / 4;
      for (uint32_t i = 0; i < n; ++i) {
        cell[2 * i] = pixels[i];
        cell[2 * i + 1] = attr_colors[attrs[i]];
      }
    }
    b = end;
    if (end == cur->t_end) {
      mode = RAY_BORDER;
      ++cur;
    }
    if (end == target) break;
  }
  ray.painted_t = b;
  ray.cursor = cur;
  ray.mode = mode;
}

void paint_ray() { paint_ray_to(cpu.t); }

uint8_t read_floating_bus() {
  paint_ray();
  if (ray.painted_t == RAY_OFF || ray.mode != RAY_PAPER) return 0xFF;
  const uint32_t now = (cpu.t + temp.ray_ahead) & temp.ray_mask;
  const uint32_t s = ray.cursor[-1].t_end;
  uint32_t i = now > s ? (now - s) / 4 : 0;
  if (i > 31) i = 31;
  return temp.screen_page[ray.cursor->next_or_attr + i];
}
