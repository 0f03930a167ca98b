// Frame start and finish of the picture, the whole-picture drawers and the
// debugger's screen views. The start decides whether the painter follows the
// beam this frame; the finish paints the rest, or draws the whole picture at
// once when nothing visible happened while the beam ran.
#include "screen/frame.h"

#include <cstring>

#include "config/filter_names.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "screen/atm_screen.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

AtmLine atm_lines[256];
uint32_t atm_switch_line;
uint32_t atm_switch_carry;
uint32_t atm_switch_carry_late;

static bool is_atm_model(uint32_t m) { return m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3; }

static void painting_off() {
  temp.paint_page = nullptr;
  ray.painted_t = RAY_OFF;
}

static void painting_on() {
  temp.paint_page = temp.screen_page;
  ray.mode = RAY_GAP;
  ray.painted_t = 0;
  ray.cursor = raster_table;
}

static void fill_atm_lines() {
  if (config.model == MODEL_ATM450) {
    const uint32_t mode = (comp.atm450_ctrl[0] >> 5) & 3;
    for (unsigned n = 56; n < 256; ++n) atm_lines[n] = {40 * (n - 56), mode};
    return;
  }
  const uint32_t m = comp.latch_77 & 7;
  for (unsigned n = 0; n < 256; ++n) {
    uint32_t offset = m == 6 ? 64 * (n / 8) : n < 56 ? 0 : 40 * (n - 56);
    atm_lines[n] = {offset, m};
  }
  atm_switch_line = atm_switch_carry = atm_switch_carry_late = 0;
}

// Only the Double size filter draws the Profi picture; the others go on
// showing the ZX screen, which must then still be painted.
static bool profi_picture_shown() {
  const size_t rows = filter_row_count();
  return filters[config.filter_index < rows ? config.filter_index : 0].renderer == render_double;
}

static bool painter_follows_beam() {
  if (temp.render_flags & RF_CHUNKY) return false;
  switch (config.model) {
    case MODEL_PROFI: return !(comp.latch_dffd & 0x80) || !profi_picture_shown();
    // Without a border the ATM picture does not fit: the ZX screen is shown.
    case MODEL_ATM710:
    case MODEL_ATM3: return (comp.latch_77 & 7) == 3 || !atm_frame_fits();
    case MODEL_ATM450: return (comp.atm450_ctrl[0] & 0x60) == 0x60 || !atm_frame_fits();
    default: return true;
  }
}

void begin_video_frame() {
  if (comp.frames % 16 == 0) {
    build_attr_colors(!config.flash_color && (comp.frames & 16));
    if (is_atm_model(config.model)) build_atm_color_tables();
  }
  if (temp.frame_skipped) {
    painting_off();
    return;
  }
  if (painter_follows_beam()) {
    painting_on();
    return;
  }
  painting_off();
  if (is_atm_model(config.model)) fill_atm_lines();
  // The renderers of these modes still take the border from video_buffer.
  if (config.update) painting_on();
}

void finish_video_frame() {
  if (ray.painted_t == RAY_OFF) {
    if (comp.latch_eff7 & 0x40) draw_frame_384x304();
    return;
  }
  if (ray.painted_t == 0) {
    draw_frame_at_once();
    return;
  }
  paint_ray_to(0x7FFF0000);
}

static uint8_t* fill_border_cells(uint8_t* cell, size_t count, uint8_t colour) {
  for (size_t i = 0; i < count; ++i, cell += 2) {
    cell[0] = 0;
    cell[1] = colour;
  }
  return cell;
}

// The last whole drawing and everything it was drawn from. An idle frame
// (no screen write, no border change, the same flash phase) has the same
// inputs as the one before: its cells are then copied back from the drawing
// rather than drawn again. The copy also undoes whatever was drawn over the
// cells since (indicators, status text, the debugger's views), exactly as a
// new drawing would.
namespace {

struct Span {
  uint32_t first, end;
};

struct AtOnceDrawing {
  bool known = false;
  uint8_t border = 0;
  bool border_only = false;
  uint32_t width = 0, height = 0, top = 0, left = 0, right = 0, bottom = 0;
  size_t bytes = 0;  // of video_buffer the drawing wrote
  const uint32_t* attr_table = nullptr;
  Span pixel_span{}, attr_span{};
  uint8_t colours[sizeof attr_colors];
  uint8_t pixels[0x4000];  // the screen bytes read, from pixel_span.first on
  uint8_t attrs[0x4000];   // from attr_span.first on
  uint8_t cells[VIDEO_BUFFER_SIZE];
};
AtOnceDrawing at_once;

// The bytes of the page a table of 192 row offsets reads, 32 a row.
Span span_of(const uint32_t* offsets) {
  Span s{offsets[0], offsets[0] + 32};
  for (unsigned j = 1; j < 192; ++j) {
    if (offsets[j] < s.first) s.first = offsets[j];
    if (offsets[j] + 32 > s.end) s.end = offsets[j] + 32;
  }
  return s;
}

bool same_inputs(uint8_t border, const uint8_t* page) {
  const AtOnceDrawing& d = at_once;
  if (!d.known || d.border != border || d.border_only != bool(config.border_only) || d.width != temp.src_width ||
      d.height != temp.src_height || d.top != temp.border_top || d.left != temp.border_left ||
      d.right != temp.border_right || d.bottom != temp.border_bottom)
    return false;
  if (d.border_only) return true;
  return d.attr_table == ray.attr_table && std::memcmp(d.colours, attr_colors, sizeof d.colours) == 0 &&
         std::memcmp(d.pixels, page + d.pixel_span.first, d.pixel_span.end - d.pixel_span.first) == 0 &&
         std::memcmp(d.attrs, page + d.attr_span.first, d.attr_span.end - d.attr_span.first) == 0;
}

void remember_drawing(uint8_t border, const uint8_t* page, const uint8_t* drawn_end) {
  AtOnceDrawing& d = at_once;
  d.bytes = size_t(drawn_end - video_buffer);
  d.border = border;
  d.border_only = config.border_only != 0;
  d.width = temp.src_width;
  d.height = temp.src_height;
  d.top = temp.border_top;
  d.left = temp.border_left;
  d.right = temp.border_right;
  d.bottom = temp.border_bottom;
  d.attr_table = ray.attr_table;
  d.pixel_span = span_of(line_offsets);
  d.attr_span = span_of(ray.attr_table);
  d.known = d.pixel_span.end - d.pixel_span.first <= sizeof d.pixels &&
            d.attr_span.end - d.attr_span.first <= sizeof d.attrs && d.bytes <= sizeof d.cells;
  if (!d.known) return;
  std::memcpy(d.colours, attr_colors, sizeof d.colours);
  std::memcpy(d.pixels, page + d.pixel_span.first, d.pixel_span.end - d.pixel_span.first);
  std::memcpy(d.attrs, page + d.attr_span.first, d.attr_span.end - d.attr_span.first);
  std::memcpy(d.cells, video_buffer, d.bytes);
}

}  // namespace

void draw_frame_at_once() {
  const uint8_t c = uint8_t(comp.border_attr * 0x11);
  const size_t row_cells = temp.src_width / 8;
  const uint8_t* page = temp.screen_page;
  if (same_inputs(c, page)) {
    std::memcpy(video_buffer, at_once.cells, at_once.bytes);
    return;
  }
  uint8_t* cell = video_buffer;
  if (config.border_only) {
    remember_drawing(c, page, fill_border_cells(cell, row_cells * temp.src_height, c));
    return;
  }
  cell = fill_border_cells(cell, row_cells * temp.border_top, c);
  for (unsigned j = 0; j < 192; ++j) {
    cell = fill_border_cells(cell, temp.border_left / 8, c);
    const uint8_t* pixels = page + line_offsets[j];
    const uint8_t* attrs = page + ray.attr_table[j];
    for (unsigned i = 0; i < 32; ++i, cell += 2) {
      cell[0] = pixels[i];
      cell[1] = attr_colors[attrs[i]];
    }
    cell = fill_border_cells(cell, temp.border_right / 8, c);
  }
  remember_drawing(c, page, fill_border_cells(cell, row_cells * temp.border_bottom, c));
}

void draw_frame_384x304() {
  const uint32_t page_offset = (comp.latch_7ffd & 8) ? 0x8000 : 0;
  const uint32_t width = temp.src_width, height = temp.src_height;
  const unsigned first = width == 384 ? 0 : (304 - height) / 2;
  uint8_t* cell = video_buffer;
  // Bytes of a screen pair as cells: `count` bytes from byte `from` of the pair.
  auto put = [&](const OverscanPair& pr, unsigned from, unsigned count) {
    const uint8_t* pixels = ram + pr.pixels + page_offset + from;
    const uint8_t* attrs = ram + pr.attrs + page_offset + from;
    for (unsigned i = 0; i < count; ++i, cell += 2) {
      cell[0] = pixels[i];
      cell[1] = attr_colors[attrs[i]];
    }
  };
  for (unsigned r = 0; r < height && first + r < 304; ++r) {
    const OverscanPair* line = overscan_lines[first + r];
    if (width == 384) {
      for (unsigned p = 0; p < 6; ++p) put(line[p], 0, 8);
    } else if (width == 320) {
      put(line[0], 4, 4);
      for (unsigned p = 1; p < 5; ++p) put(line[p], 0, 8);
      put(line[5], 0, 4);
    } else {
      for (unsigned p = 1; p < 5; ++p) put(line[p], 0, 8);
    }
  }
}

static void apply_paging() {
  if (config.model == MODEL_IGROSOFT) set_banks_igrosoft();
  else set_banks();
}

void draw_screen_view(int8_t mode) {
  if (mode == 2) {
    paint_ray();
    if (ray.painted_t > config.frame) return;
    uint8_t* from = nullptr;
    if (ray.mode == RAY_GAP) {
      from = ray.cursor[1].dest;
    } else {
      const uint32_t s = ray.cursor[-1].t_end;
      from = ray.cursor->dest + 2 * ((ray.painted_t - s) / 4 + 1);
    }
    if (!from || from < video_buffer) return;
    uint8_t* end = video_buffer + VIDEO_BUFFER_SIZE;
    for (; from + 1 < end; from += 2) {
      from[0] = 0;
      from[1] = 0x55;
    }
    return;
  }
  const bool other = mode != 0;
  if (other) {
    comp.latch_7ffd ^= 8;
    apply_paging();
  }
  draw_frame_at_once();
  if (other) {
    comp.latch_7ffd ^= 8;
    apply_paging();
  }
}
