// Test support for the pictures drawn from video memory: an independent
// model of every output pixel of each mode (placement, byte addresses, bit
// rules, host values from the palette levels), a canary surface larger than
// the output, and the set-up of a case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/main_cpu.h"
#include "screen/frame.h"
#include "screen/renderers.h"
#include "screen_fixture.h"

namespace mode_model {

using namespace screen_test;

enum class Mode { pent16_1x, pent16_2x, pent512, atm_ega_1x, atm_ega_2x, atm_hires, atm_text, atm_mode7, profi };
inline const char* const mode_names[] = {"Pent16x1", "Pent16x2", "Pent512",  "AtmEgaX1", "AtmEgaX2",
                                         "AtmHires", "AtmText",  "AtmMode7", "Profi"};

inline bool at_double_size(Mode m) { return m != Mode::pent16_1x && m != Mode::atm_ega_1x; }
inline bool is_atm(Mode m) { return m >= Mode::atm_ega_1x && m <= Mode::atm_mode7; }

struct OutputDepth {
  const char* name;
  unsigned bpp, pixel16;
};
inline const OutputDepth depths[] = {{"8", 8, 0}, {"565", 16, 0}, {"555", 16, 1}, {"Yuy2", 16, 2}, {"32", 32, 0}};

// ---- the model -----------------------------------------------------------

// Every byte of RAM a function of its page and offset.
inline uint8_t coded(unsigned page, unsigned offset) {
  uint32_t v = page * 0x9E3779B1u ^ offset * 0x85EBCA77u;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  return uint8_t(v ^ (v >> 13));
}
inline void fill_coded(std::initializer_list<unsigned> pages) {
  for (unsigned p : pages)
    for (unsigned o = 0; o < PAGE_SIZE; ++o) ram_page(p)[o] = coded(p, o);
}

// Row y of the ZX screen layout, continued below row 191.
inline unsigned zx_row(unsigned y) { return ((y & 0xC0) << 5) + ((y & 7) << 8) + ((y & 0x38) << 2); }

// The colour index of an output pixel and its row kind; a blend of two
// (NoFlic) when `previous` is set; nothing when the pixel keeps its content.
struct Pixel {
  unsigned index, kind;
  std::optional<unsigned> previous;
};
using Expected = std::optional<Pixel>;

// The palette levels of the default preset as the model knows them.
struct HostColours {
  bool machine_palette = false;
  bool noflic = false;

  // A palette code's red, green and blue: two bits a channel, 0/128/192/255.
  static uint32_t level_rgb(unsigned code, unsigned scan) {
    static const uint32_t levels[4] = {0, 128, 192, 255};
    auto ch = [&](unsigned shift) { return (255 * levels[(code >> shift) & 3] >> 8) * scan / 100; };
    return ch(3) << 16 | ch(6) << 8 | ch(0);
  }
  uint32_t rgb(unsigned idx, unsigned kind) const {
    const unsigned scan = kind ? config.scan_intens : 100;
    return machine_palette ? level_rgb(comp.palette_map[idx & 15], scan) : rgb_of_index(idx, scan);
  }
  static uint8_t clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
  static uint32_t pack16(uint32_t rgb, unsigned pixel16, unsigned x) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (pixel16 == 0) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    if (pixel16 == 1) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    // YUY2: Y and U at even columns, Y and V at odd ones.
    const uint32_t y = clamp(0.29 * r + 0.59 * g + 0.14 * b);
    const uint32_t u = clamp(128 - 0.14 * r - 0.29 * g + 0.43 * b);
    const uint32_t v = clamp(128 + 0.36 * r - 0.29 * g - 0.07 * b);
    return y | (x & 1 ? v : u) << 8;
  }
  // The 8-bit output: the palette index of the colour (this frame and the
  // previous agreeing), on a scanline row the darker entry.
  uint32_t index8(unsigned idx, unsigned kind) const {
    if (machine_palette) {
      const unsigned code = comp.palette_map[idx & 15];
      if (!kind || noflic) return code;
      unsigned down = 0;  // every 2-bit level one step down
      for (unsigned shift : {0u, 3u, 6u}) {
        const unsigned l = (code >> shift) & 3;
        down |= (l ? l - 1 : 0) << shift;
      }
      return down;
    }
    return kind && !noflic ? idx : idx * 0x11;
  }
  uint32_t value(const Pixel& p, unsigned x) const {
    if (p.previous) {
      if (temp.out_bpp == 8) return index8(p.index, 0) % 16 + 16 * index8(*p.previous, 0) % 256;
      auto half = [](uint32_t v) { return (v & 0xFEFEFEFEu) >> 1; };
      if (temp.out_bpp == 32) return half(rgb(p.index, p.kind)) + half(rgb(*p.previous, p.kind));
      auto half565 = [&](unsigned i) { return (pack16(rgb(i, p.kind), 0, x) & 0xF7DE) >> 1; };
      return half565(p.index) + half565(*p.previous);
    }
    if (temp.out_bpp == 8) return index8(p.index, p.kind);
    if (temp.out_bpp == 16) return pack16(rgb(p.index, p.kind), temp.pixel16, x);
    return rgb(p.index, p.kind);
  }
};

// Colour indices of the byte rules.
inline unsigned left16(unsigned b) { return (b & 7) + 8 * ((b >> 6) & 1); }
inline unsigned right16(unsigned b) { return ((b >> 3) & 7) + 8 * (b >> 7); }
inline unsigned attr_colour(unsigned a, bool ink) {
  return ink ? (a & 7) + 8 * ((a >> 6) & 1) : ((a >> 3) & 7) + 8 * (a >> 7);
}
inline unsigned zx_colour(unsigned a, bool ink, bool flash_phase) {
  if ((a & 0x80) && flash_phase) ink = !ink;
  const unsigned c = ink ? a & 7 : (a >> 3) & 7;
  return c && (a & 0x40) ? c + 8 : c;
}
inline bool bit(unsigned byte, unsigned x) { return (byte >> (7 - x % 8)) & 1; }

// Which line and row kind output row y shows of a picture whose first row
// is y0: two rows a line, or (fastlines) one row every `s` rows.
inline std::optional<std::pair<unsigned, unsigned>> line_of(unsigned y, unsigned y0, unsigned lines, bool two_rows,
                                                            unsigned s) {
  if (y < y0) return std::nullopt;
  const unsigned d = y - y0;
  if (two_rows) return d / 2 < lines ? std::optional(std::pair(d / 2, d & 1)) : std::nullopt;
  if (d % s || d / s >= lines) return std::nullopt;
  return std::pair(d / s, 0u);
}

struct ModelState {
  Mode mode = Mode::pent16_1x;
  unsigned scale = 1;
  bool fastlines = false, update = false;
  unsigned screen_page = 5;
  unsigned rows_shift = 0, bytes_shift = 0;
  unsigned previous_rows_shift = 0, previous_bytes_shift = 0;  // of the last picture (NoFlic)
  bool flash_phase = false;
  const uint8_t* font = atm_font;  // row r of character c at 256 r + c
  bool sgen_layout = false;        // font is a file: byte 8c + r
  std::vector<uint8_t> cells;      // video_buffer as drawn
  std::vector<uint8_t> previous;   // NoFlic: the 32 KB of the last picture
  uint8_t (*memory)(unsigned page, unsigned offset) = coded;

  uint8_t mem(unsigned page, unsigned offset) const { return memory(page, offset); }

  unsigned glyph(unsigned c, unsigned r) const { return sgen_layout ? font[8 * c + r] : font[256 * r + c]; }
  bool doubled() const { return temp.out_height > temp.src_height; }
  unsigned one_row_step() const { return doubled() && fastlines ? 2 : 1; }

  // The cell picture drawn as by the size renderers (the ZX screen).
  Pixel cell(unsigned sx, unsigned sy, unsigned kind) const { return {index_at(cells.data(), sx, sy), kind, {}}; }
  // A border routine's row mapping at 2x (sx, sy) or nothing.
  std::optional<std::pair<unsigned, unsigned>> source_row_2x(unsigned y) const {
    return line_of(y, 0, temp.src_height, !fastlines, one_row_step());
  }
  Expected zx_border_2x(unsigned x, unsigned y) const {
    if (!update) return {};
    auto r = source_row_2x(y);
    if (!r) return {};
    const unsigned sx = x / 2, sy = r->first;
    const bool paper =
        sx >= temp.border_left && sx < temp.border_left + 256 && sy >= temp.border_top && sy < temp.border_top + 192;
    if (paper) return {};
    return cell(sx, sy, r->second);
  }
  Expected zx_border_1x(unsigned x, unsigned y) const {
    if (!update) return {};
    const bool paper =
        x >= temp.border_left && x < temp.border_left + 256 && y >= temp.border_top && y < temp.border_top + 192;
    if (paper) return {};
    return cell(x, y, 0);
  }
  Expected zx_screen(unsigned x, unsigned y) const {
    if (scale == 1) return cell(x, y, 0);
    auto r = source_row_2x(y);
    if (!r) return {};
    return cell(x / 2, r->first, r->second);
  }

  Expected pent16(unsigned x, unsigned y) const {
    const unsigned width = 256 * scale, x0 = (temp.out_width - width) / 2;
    const unsigned y0 = (doubled() ? 2 : 1) * temp.border_top;
    auto line = scale == 1 ? line_of(y, y0, 192, false, 1) : line_of(y, y0, 192, !fastlines, one_row_step());
    if (!line || x < x0 || x >= x0 + width) return scale == 1 ? zx_border_1x(x, y) : zx_border_2x(x, y);
    const unsigned px = (x - x0) / scale, p = px / 2;
    auto byte_of = [&](unsigned rows, unsigned bytes, bool from_previous) -> unsigned {
      const unsigned L = zx_row((line->first + rows) & 0xFF), q = (p + bytes) & 0x7F;
      const unsigned c = q / 4, j = q % 4;
      const unsigned page = j % 2 ? screen_page : screen_page - 1, offset = L + c + (j >= 2 ? 0x2000 : 0);
      if (from_previous) return previous[(j % 2 ? PAGE_SIZE : 0) + offset];
      return mem(page, offset);
    };
    const unsigned b = byte_of(rows_shift, bytes_shift, false);
    Pixel pix{px & 1 ? right16(b) : left16(b), line->second, {}};
    if (!previous.empty()) {
      const unsigned q = byte_of(previous_rows_shift, previous_bytes_shift, true);
      pix.previous = px & 1 ? right16(q) : left16(q);
    }
    return pix;
  }

  Expected pent512(unsigned x, unsigned y) const {
    const unsigned x0 = 2 * temp.border_left, y0 = 2 * temp.border_top;
    auto line = line_of(y, y0, 192, !fastlines, one_row_step());
    if (!line || x < x0 || x >= x0 + 512) return zx_border_2x(x, y);
    const unsigned X = x - x0, c = X / 16;
    const unsigned b = mem(screen_page, zx_row(line->first) + c + (X % 16 >= 8 ? 0x2000 : 0));
    return Pixel{bit(b, X) ? 7u : 0u, line->second, {}};
  }

  Expected profi(unsigned x, unsigned y) const {
    const unsigned x0 = (temp.out_width - 512) / 2;
    const unsigned y0 = temp.src_height > 240 ? 2 * ((temp.src_height - 240) / 2) : 0;
    auto line = line_of(y, y0, std::min(temp.src_height, 240u), !fastlines, one_row_step());
    if (!line || x < x0 || x >= x0 + 512) return {};
    const unsigned X = x - x0, offset = zx_row(line->first) + X / 16 + (X % 16 < 8 ? 0x2000 : 0);
    const unsigned pixels = screen_page - 1, colours = pixels + 52;
    unsigned a = mem(colours, offset);
    if (config.profi_monochrome) a = comp.border_attr | ((7 - comp.border_attr) << 3);
    return Pixel{attr_colour(a, bit(mem(pixels, offset), X)), line->second, {}};
  }

  // One line of the ATM picture at output column X (0-639 at 2x, 0-319 at 1x).
  unsigned atm_line_pixel(Mode m, unsigned l, uint32_t offset, unsigned X) const {
    const unsigned S = screen_page, A = screen_page - 4;
    if (m == Mode::atm_ega_1x || m == Mode::atm_ega_2x) {
      const unsigned per_column = m == Mode::atm_ega_1x ? 8 : 16;
      const unsigned i = X / per_column, j = (X % per_column) / (per_column / 4);
      const bool right = (X / (per_column / 8)) & 1;
      const unsigned o = (offset + i) & 0x1FFF;
      const unsigned b = mem(j % 2 ? S : A, o + (j >= 2 ? 0x2000 : 0));
      return right ? right16(b) : left16(b);
    }
    const unsigned i = X / 16, o = (offset + i) & 0x1FFF;
    const bool second = (X / 8) & 1;
    if (m == Mode::atm_hires) {
      const unsigned h = second ? 0x2000 : 0;
      return attr_colour(mem(A, h + o), bit(mem(S, h + o), X));
    }
    const unsigned ch = mem(S, o + (second ? 0x2000 : 0));
    const unsigned a = second ? mem(A, o + 1) : mem(A, 0x2000 + o);
    return attr_colour(a, bit(glyph(ch, l & 7), X));
  }

  // Each ATM line's mode (none: not drawn) and video offset.
  struct AtmLine {
    std::optional<Mode> mode;
    uint32_t offset;
  };
  std::vector<AtmLine> atm_lines_model;
  // As the frame start leaves them: 40 l, or in the text mode 448 + 64 (l / 8).
  void frame_start_lines(std::optional<Mode> m) {
    atm_lines_model.clear();
    for (unsigned l = 0; l < 200; ++l)
      atm_lines_model.push_back({m, m == Mode::atm_text ? 448 + 64 * (l / 8) : 40 * l});
  }

  Expected atm(unsigned x, unsigned y) const {
    if (temp.src_width < 320) return zx_screen(x, y);
    const unsigned T = (temp.src_height - 200) / 2, L = (temp.src_width - 320) / 2;
    const unsigned width = 320 * scale, x0 = (temp.out_width - width) / 2;
    const unsigned y0 = (doubled() ? 2 : 1) * T;
    auto line =
        scale == 1 ? line_of(y, y0, 200, false, one_row_step()) : line_of(y, y0, 200, !fastlines, one_row_step());
    if (line && x >= x0 && x < x0 + width) {
      const AtmLine& e = atm_lines_model[line->first];
      if (!e.mode) return {};  // a line of a mode that is not drawn
      Mode lm = *e.mode;
      if (scale == 2 && lm == Mode::atm_ega_1x) lm = Mode::atm_ega_2x;
      if (scale == 1 && lm != Mode::atm_ega_1x) return {};  // at normal size only 16-colour lines
      return Pixel{atm_line_pixel(lm, line->first, e.offset, x - x0), line->second, {}};
    }
    if (!update) return {};
    const auto r = scale == 1 ? line_of(y, 0, temp.src_height, false, 1) : source_row_2x(y);
    if (!r) return {};
    const unsigned sx = x / scale, sy = r->first;
    if (sy >= T && sy < T + 200 && sx >= L && sx < temp.src_width - L) return {};
    return cell(sx, sy, r->second);
  }

  Expected mode7(unsigned x, unsigned y) const {
    const unsigned x0 = (temp.out_width - 512) / 2;
    const unsigned y0 = temp.src_height > 200 ? 2 * ((temp.src_height - 192) / 2) : 0;
    auto line = line_of(y, y0, 192, !fastlines, one_row_step());
    if (!line || x < x0 || x >= x0 + 512) return zx_border_2x(x, y);
    const unsigned n = line->first, X = (x - x0) / 2, c = X / 8;
    const unsigned code = mem(screen_page, 0x1840 + 32 * (n / 32) + ((c + 1) & 31));
    return Pixel{zx_colour(code, bit(glyph(code, n & 7), X), flash_phase), line->second, {}};
  }

  Expected at(unsigned x, unsigned y) const {
    switch (mode) {
      case Mode::pent16_1x:
      case Mode::pent16_2x: return pent16(x, y);
      case Mode::pent512: return pent512(x, y);
      case Mode::profi: return profi(x, y);
      case Mode::atm_mode7: return scale == 2 ? mode7(x, y) : Expected{};
      default: return atm(x, y);
    }
  }
};

// ---- the surface ---------------------------------------------------------

// The output with a canary margin on every side; rows upwards when `flip`.
struct CanarySurface {
  static constexpr unsigned MX = 12, MY = 3;
  unsigned bpp, width, height;
  int32_t stride;
  bool flip;
  std::vector<uint8_t> bytes;
  CanarySurface(unsigned w, unsigned h, unsigned bpp_, bool flip_ = false)
      : bpp(bpp_),
        width(w + 2 * MX),
        height(h + 2 * MY),
        stride(int32_t(width * bpp_ / 8)),
        flip(flip_),
        bytes(size_t(stride) * height, 0xA5) {}
  uint8_t* row_start(unsigned y) { return bytes.data() + size_t(flip ? height - 1 - y : y) * stride; }
  uint8_t* origin() { return row_start(MY) + MX * bpp / 8; }
  int32_t pitch() const { return flip ? -stride : stride; }
  uint32_t at(unsigned sx, unsigned sy) {
    uint32_t v = 0;
    std::memcpy(&v, row_start(sy) + sx * bpp / 8, bpp / 8);
    return v;
  }
  uint32_t canary() const { return bpp == 32 ? 0xA5A5A5A5u : bpp == 16 ? 0xA5A5u : 0xA5u; }
};

// Every pixel of the surface against the model; the first five that differ
// are reported.
inline void expect_model(CanarySurface& out, const ModelState& model, const HostColours& colours,
                         const std::string& name) {
  unsigned bad = 0;
  const unsigned ow = temp.out_width, oh = temp.out_height;
  for (unsigned sy = 0; sy < out.height && bad < 5; ++sy)
    for (unsigned sx = 0; sx < out.width && bad < 5; ++sx) {
      const bool inside = sx >= out.MX && sx < out.MX + ow && sy >= out.MY && sy < out.MY + oh;
      Expected e;
      if (inside) e = model.at(sx - out.MX, sy - out.MY);
      const uint32_t want = e ? colours.value(*e, sx - out.MX) : out.canary();
      const uint32_t got = out.at(sx, sy);
      if (got != want) {
        ++bad;
        ADD_FAILURE() << name << ": output pixel (" << int(sx - out.MX) << "," << int(sy - out.MY) << ")"
                      << (inside ? "" : " outside the output") << (e ? "" : " should keep its content") << ": got 0x"
                      << std::hex << got << " want 0x" << want;
      }
    }
}

// ---- set-up --------------------------------------------------------------

inline uint32_t model_of(Mode m) {
  if (is_atm(m)) return MODEL_ATM710;
  return m == Mode::profi ? MODEL_PROFI : MODEL_PENTAGON;
}

// The machine and output of a case, tables built as the video apply step
// builds them.
inline void set_up(Mode m, unsigned border, const OutputDepth& d, bool fastlines, bool update) {
  reset_screen(border, d.bpp, RF_USE_DRIVER | (at_double_size(m) ? uint32_t(RF_2X) : 0u));
  config.model = model_of(m);
  config.fastlines = uint8_t(fastlines);
  config.update = uint8_t(update);
  temp.pixel16 = d.pixel16;
  std::memcpy(comp.palette_map, default_palette_map, sizeof comp.palette_map);
  temp.palette_dirty = 0;
  build_palette();
  random_picture(video_buffer, 40 + border);
  fill_coded({1, 3, 4, 5, 6, 7, 56, 58});
  std::memset(eff7_counters, 0, sizeof eff7_counters);
}

inline RendererFn renderer_of(Mode m) { return at_double_size(m) ? render_double : render_normal; }

// The latches that select the mode; the ATM line table as the frame start
// fills it.
inline void select_mode(Mode m, bool page7) {
  comp.latch_7ffd = page7 ? 8 : 0;
  temp.screen_page = ram_page(page7 ? 7 : 5);
  switch (m) {
    case Mode::pent16_1x:
    case Mode::pent16_2x: comp.latch_eff7 = 1; break;
    case Mode::pent512: comp.latch_eff7 = 2; break;
    case Mode::profi: comp.latch_dffd = 0x80; break;
    default: {
      static const uint8_t port77[] = {0, 0, 2, 6, 7};
      comp.latch_77 = port77[unsigned(m) - unsigned(Mode::atm_ega_1x)];
      begin_video_frame();
      break;
    }
  }
}

inline ModelState model_for(Mode m, bool fastlines, bool update, bool page7) {
  ModelState model;
  model.mode = m;
  model.scale = at_double_size(m) ? 2 : 1;
  model.fastlines = fastlines;
  model.update = update;
  model.screen_page = page7 ? 7 : 5;
  return model;
}

}  // namespace mode_model
