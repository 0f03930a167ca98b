// The frame resampler's set-up (cadence, weights, weighted colour tables) and
// its renderer.
#include "filters/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/filter_names.h"
#include "config/settings.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/video_buffer.h"

// build_resampler_tables fills this and render_frame_resampler reads it, so a change of mode, rate
// or colours needs a new build before the next frame is drawn.
ResamplerState resampler;

namespace {

void warn(const char* text) {
  set_console_color(CON_WARNING);
  std::printf("warning: %s\n", text);
  set_console_color(CON_NORMAL);
}

// Bytes of one weighted table in each table mode.
constexpr uint32_t TABLE_BYTES[3] = {8192, 32768, 16384};

// The colour-table part a weighted table is made from, unweighted.
void base_table(uint32_t mode, uint8_t* out) {
  const auto& t = color_tables;
  for (unsigned c = 0; c < 256; ++c) {
    // Two pixels per entry, one 32-bit word each, indexed by attribute * 4 + pixel bits; bit 1 is
    // the left pixel.
    if (mode == 0) {
      const uint32_t clear = t.paper_ink32[0][0][c], set = t.paper_ink32[0][1][c];
      for (unsigned p = 0; p < 4; ++p) {
        store32(out + (c * 4 + p) * 8, p & 2 ? set : clear);
        store32(out + (c * 4 + p) * 8 + 4, p & 1 ? set : clear);
      }
    } else if (mode == 1) {
      // Four pixels per entry, two to a word: the high half of the nibble comes first.
      for (unsigned n = 0; n < 16; ++n) {
        store32(out + (c * 16 + n) * 8, t.pair[0][c][n >> 2]);
        store32(out + (c * 16 + n) * 8 + 4, t.pair[0][c][n & 3]);
      }
    } else {
      for (unsigned n = 0; n < 16; ++n) store32(out + (c * 16 + n) * 4, t.nibble8[0][c][n]);
    }
  }
}

// Adds b to a byte by byte, each byte modulo 256.
inline uint32_t add_bytes(uint32_t a, uint32_t b) {
  // The low seven bits are added with no carry out of the byte, and the top bits are put in by
  // exclusive or: 0xF0 + 0x20 gives 0x10 and leaves the next byte alone.
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

ResamplerPlan plan_resampler(uint32_t int_fq, uint32_t refresh, uint32_t mode, uint32_t frames) {
  ResamplerPlan plan;
  uint32_t n = 1, m = 1;
  // Zero rates must stay out of the subtraction loop, which would never end; they keep a cycle of
  // 1 to 1. Rates of 50 and 60 have the divisor 10 and l = 300, so n = 6 shown frames cover m = 5
  // source frames.
  if (int_fq && refresh) {
    uint32_t a = int_fq, b = refresh;
    while (a != b) {  // the greatest common divisor by repeated subtraction
      if (a > b) a -= b;
      else b -= a;
    }
    const uint32_t l = int_fq * refresh / a;
    n = l / int_fq;
    m = l / refresh;
  }
  const uint32_t f = mode == RSM_SIMPLE ? 2 : frames;
  plan.cycle = n;
  plan.frames_per_cycle = m;
  plan.frame_count = f;
  plan.cadence.assign(n, 0);
  plan.weights.assign(size_t(n) * f, 0.0);
  if (mode == RSM_SIMPLE) {
    // Position k spans k * m / n to (k + 1) * m / n source frames, and the cadence counts the
    // frame boundaries crossed. With n = 6 and m = 5, k = 1 runs from 5/6 to 10/6: one boundary,
    // with 4 of its 5 sixths beyond it, so the weights are 0.8 and 0.2.
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t a = k * m / n, b = (k + 1) * m / n;
      plan.cadence[k] = uint8_t(b - a);
      const uint32_t r = a == b ? m : (k + 1) * m % n;
      plan.weights[k * 2] = double(r) / m;
      plan.weights[k * 2 + 1] = double(m - r) / m;
    }
    return plan;
  }
  // The low-pass filter is laid out on a grid n times finer than the source frames, hence the
  // division by n.
  const double cutoff = (mode == RSM_FULL ? 0.9 : mode == RSM_2C ? 0.5 : 0.33333333) / n;
  const double pi = 4 * std::atan(1.0);
  const uint32_t taps = n * f + 1, centre = n * f / 2;
  std::vector<double> h(taps);
  for (uint32_t i = 0; i < taps; ++i) {
    // A sinc under a Hamming window; the centre tap is set directly because the formula would
    // divide 0 by 0 there.
    const double x = double(i) - double(centre);
    h[i] = i == centre ? cutoff : std::sin(pi * cutoff * x) / (pi * x) * (0.54 - 0.46 * std::cos(2 * pi * i / (n * f)));
  }
  double lowest = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // Both bounds are rounded up, which the added 1 does because n and m have no common divisor.
    // With n = 6 and m = 5, k = 1 gives a = 1, b = 2 and phase 1. The cadences of a cycle add up
    // to m.
    const uint32_t a = k * m / n + (k > 0), b = (k + 1) * m / n + (k + 1 < n);
    plan.cadence[k] = uint8_t(b - a);
    const uint32_t phase = a * n - k * m;
    double negative = 0;
    for (uint32_t j = 0; j < f; ++j) {
      // Only each n-th tap is used for a position, so the factor n brings the sum of its weights
      // back to about 1.
      const double w = n * h[phase + j * n];
      plan.weights[k * f + j] = w;
      if (w < 0) negative += w;
    }
    lowest = std::min(lowest, negative);
  }
  // The largest negative sum any position can reach, in colour steps: -0.1 gives 25.
  plan.bias = uint32_t(-lowest * 255);
  return plan;
}

void build_resampler_tables() {
  ResamplerState& r = resampler;
  r.position = 0;
  r.ring_slot = 0;
  const size_t rows = filter_row_count();
  const bool selected =
      filters[config.filter_index < rows ? config.filter_index : 0].renderer == render_frame_resampler;
  // With another filter selected, the cadence still points at a valid one-frame cycle.
  if (!selected) {
    r.cycle = 1;
    r.frame_count = 1;
    r.cadence = RESAMPLER_ONE_FRAME;
    return;
  }
  // The mode also gives the pixels per 32-bit word, 1 << mode, so the shift below yields the words
  // in a line.
  r.table_mode = temp.out_bpp == 8 ? 2 : (temp.out_bpp == 16 && temp.pixel16 == 2) ? 1 : 0;
  r.line_units = temp.src_width >> r.table_mode;

  uint32_t int_fq = config.int_fq, refresh = temp.refresh;
  if (!int_fq || !refresh) {
    warn("frame resampler: the display refresh rate is unknown; equal rates are assumed");
    int_fq = refresh = 1;
  }
  uint32_t frames = config.rsm_frames;
  if (config.rsm_mode != RSM_SIMPLE && (frames < 2 || frames > RESAMPLER_MAX_FRAMES)) {
    char text[96];
    frames = std::clamp<uint32_t>(frames, 2, RESAMPLER_MAX_FRAMES);
    std::snprintf(text, sizeof text, "frame resampler: rsm.frames=%u is out of 2..8, %u is used", config.rsm_frames,
                  frames);
    warn(text);
  }
  const ResamplerPlan plan = plan_resampler(int_fq, refresh, config.rsm_mode, frames);

  r.cycle = plan.cycle;
  r.frame_count = plan.frame_count;
  const uint32_t table_bytes = TABLE_BYTES[r.table_mode];
  r.stride = r.frame_count * table_bytes;
  // The extra byte per position holds the cadence, stored behind the tables. Its pointer must be
  // taken after the resize, which may move the buffer.
  r.tables.resize((size_t(r.stride) + 1) * r.cycle);
  uint8_t* cadence = r.tables.data() + size_t(r.stride) * r.cycle;
  std::copy(plan.cadence.begin(), plan.cadence.end(), cadence);
  r.cadence = cadence;
  // The bias is repeated in all four bytes of a word, and the scale shrinks the colours by the
  // same amount to make room for it.
  r.bias = plan.bias * 0x01010101u;
  const double scale = 255.0 - plan.bias;

  std::vector<uint8_t> base(table_bytes);
  base_table(r.table_mode, base.data());
  uint8_t* out = r.tables.data();
  // The renderer relies on this order: position, then source frame, then table entry.
  for (uint32_t k = 0; k < r.cycle; ++k)
    for (uint32_t j = 0; j < r.frame_count; ++j) {
      const double w = plan.weights[size_t(k) * r.frame_count + j];
      for (uint32_t i = 0; i < table_bytes; ++i) {
        double v = base[i] * w * scale / 256;
        v = std::min(v, 255.0);
        if (v < 0) v += 256;  // a negative weight is stored as its two's complement
        *out++ = uint8_t(v);
      }
    }
}

void render_frame_resampler(uint8_t* surface, int32_t pitch) {
  ResamplerState& r = resampler;
  // The accumulator limits a line to 512 words; wider lines, or a call before the tables exist,
  // draw nothing.
  if (r.frame_count < 1 || r.tables.empty() || r.line_units > 512) return;
  const uint32_t table_bytes = TABLE_BYTES[r.table_mode];
  const uint8_t* position_tables = r.tables.data() + size_t(r.position % r.cycle) * r.stride;
  const unsigned cells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  for (unsigned line = 0; line < temp.src_height; ++line) {
    uint32_t* acc = r.accumulator;
    // Starting from the bias keeps negative contributions from pulling a byte below 0. Sums may
    // wrap on the way, as the additions are modulo 256 and only the total counts.
    std::fill(acc, acc + r.line_units, r.bias);
    for (uint32_t j = 0; j < r.frame_count; ++j) {
      const uint8_t* table = position_tables + size_t(j) * table_bytes;
      // Weight table j belongs to the j-th ring slot counted from ring_slot, wrapping at
      // frame_count.
      const uint8_t* cell = frame_ring_slot((r.ring_slot + j) % r.frame_count) + line * row_bytes;
      uint32_t* a = acc;
      for (unsigned i = 0; i < cells; ++i, cell += 2) {
        const unsigned p = cell[0], c = cell[1];
        if (r.table_mode == 0) {
          for (unsigned g = 0; g < 4; ++g, a += 2) {
            const uint8_t* e = table + (c * 4 + ((p >> (6 - 2 * g)) & 3)) * 8;
            a[0] = add_bytes(a[0], load32(e));
            a[1] = add_bytes(a[1], load32(e + 4));
          }
        } else if (r.table_mode == 1) {
          for (unsigned half = 0; half < 2; ++half, a += 2) {
            const uint8_t* e = table + (c * 16 + (half ? p & 15 : p >> 4)) * 8;
            a[0] = add_bytes(a[0], load32(e));
            a[1] = add_bytes(a[1], load32(e + 4));
          }
        } else {
          a[0] = add_bytes(a[0], load32(table + (c * 16 + (p >> 4)) * 4));
          a[1] = add_bytes(a[1], load32(table + (c * 16 + (p & 15)) * 4));
          a += 2;
        }
      }
    }
    // The signed product lets a negative pitch address a bottom-up surface.
    uint8_t* dest = surface + ptrdiff_t(line) * pitch;
    // These 16-bit formats are summed at 8 bits per channel and packed only here: 0x00FF8040
    // becomes 0xFC08 in 5-6-5. The left pixel goes into the low half of the word.
    if (temp.out_bpp == 16 && r.table_mode == 0) {
      const bool rgb565 = temp.pixel16 == 0;
      for (unsigned x = 0; x < r.line_units; x += 2) {
        uint32_t word = 0;
        for (unsigned h = 0; h < 2; ++h) {
          const uint32_t v = acc[x + h], b = v & 0xFF, g = (v >> 8) & 0xFF, red = (v >> 16) & 0xFF;
          const uint32_t px =
              rgb565 ? (b >> 3) | (g >> 2) << 5 | (red >> 3) << 11 : (b >> 3) | (g >> 3) << 5 | (red >> 3) << 10;
          word |= px << (16 * h);
        }
        store32(dest + 2 * x, word);
      }
    } else {
      std::memcpy(dest, acc, size_t(r.line_units) * 4);
    }
  }
}
