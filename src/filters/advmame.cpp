// "AdvMAME scale": the picture enlarged 2, 3 or 4 times ([VIDEO] scale) by
// the Scale2x and Scale3x edge rules, which round off diagonal steps instead
// of repeating pixels; 4x is Scale2x applied twice. Works on 8-bit palette
// indices, 16-bit and 32-bit pixels alike. Source lines are expanded once
// into a ring of line buffers in filter_scratch.
#include <cstring>

#include "config/settings.h"
#include "filters/filter_scratch.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

constexpr unsigned RING = 8;
constexpr size_t SLOT_BYTES = 4096;  // 768 pixels of 32 bits, the widest line (4x's middle step)

// A ring of expanded lines, each slot tagged with the line it holds.
template <class Pixel>
struct LineRing {
  Pixel* slots;
  int tag[RING];
  explicit LineRing(uint8_t* area) : slots(reinterpret_cast<Pixel*>(area)) {
    for (int& t : tag) t = -1;
  }
  Pixel* slot(unsigned line) { return slots + (line % RING) * (SLOT_BYTES / sizeof(Pixel)); }
};

// One source line as pixels of the output depth; with NoFlic mixed with the
// same line of the previous picture as the size renderers mix it.
template <class Pixel>
void expand_line(Pixel* out, unsigned line) {
  const auto& t = color_tables;
  const unsigned cells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  const uint8_t* cell = video_buffer + line * row_bytes;
  const uint8_t* old = frame_ring + line * row_bytes;
  const bool noflic = config.noflic;
  for (unsigned i = 0; i < cells; ++i, cell += 2, old += 2, out += 8) {
    const unsigned p = cell[0], c = cell[1], pp = old[0], pc = old[1];
    if constexpr (sizeof(Pixel) == 1) {
      for (unsigned half = 0; half < 2; ++half) {
        uint32_t four = t.nibble8[0][c][half ? p & 15 : p >> 4];
        if (noflic) four = (four & 0x0F0F0F0Fu) | (t.nibble8[0][pc][half ? pp & 15 : pp >> 4] & 0xF0F0F0F0u);
        std::memcpy(out + 4 * half, &four, 4);
      }
    } else {
      for (unsigned j = 0; j < 8; ++j) {
        const unsigned bit = (p >> (7 - j)) & 1, old_bit = (pp >> (7 - j)) & 1;
        if constexpr (sizeof(Pixel) == 2)
          out[j] = Pixel(noflic ? t.paper_ink16_half[0][bit][c] + t.paper_ink16_half[0][old_bit][pc]
                                : t.paper_ink16[0][bit][c]);
        else
          out[j] = Pixel(noflic ? t.paper_ink32_half[0][bit][c] + t.paper_ink32_half[0][old_bit][pc]
                                : t.paper_ink32[0][bit][c]);
      }
    }
  }
}

// Scale2x of one line `cur` between `above` and `below`, `width` pixels, into
// two output rows. The edge pixels take themselves as their outer neighbour;
// the rule is written without branches so that the loop runs straight.
template <class Pixel>
inline void scale2x_pixel(Pixel* out0, Pixel* out1, Pixel b, Pixel d, Pixel e, Pixel f, Pixel h) {
  // All ones where a condition holds, so each output is a masked choice.
  auto mask = [](bool c) { return Pixel(0) - Pixel(c); };
  const Pixel edge = mask(b != h) & mask(d != f);
  const Pixel m0 = edge & mask(d == b), m1 = edge & mask(b == f), m2 = edge & mask(d == h), m3 = edge & mask(h == f);
  out0[0] = Pixel((b & m0) | (e & ~m0));
  out0[1] = Pixel((b & m1) | (e & ~m1));
  out1[0] = Pixel((h & m2) | (e & ~m2));
  out1[1] = Pixel((h & m3) | (e & ~m3));
}

// The outputs never overlap the inputs (they are other rows or another ring),
// which the compiler is told so that it can keep the loop in registers.
template <class Pixel>
void scale2x_line(Pixel* __restrict out0, Pixel* __restrict out1, const Pixel* __restrict above,
                  const Pixel* __restrict cur, const Pixel* __restrict below, unsigned width) {
  if (width == 1) {
    scale2x_pixel(out0, out1, above[0], cur[0], cur[0], cur[0], below[0]);
    return;
  }
  scale2x_pixel(out0, out1, above[0], cur[0], cur[0], cur[1], below[0]);
  for (unsigned x = 1; x + 1 < width; ++x)
    scale2x_pixel(out0 + 2 * x, out1 + 2 * x, above[x], cur[x - 1], cur[x], cur[x + 1], below[x]);
  const unsigned last = width - 1;
  scale2x_pixel(out0 + 2 * last, out1 + 2 * last, above[last], cur[last - 1], cur[last], cur[last], below[last]);
}

template <class Pixel>
void scale3x_line(Pixel* out0, Pixel* out1, Pixel* out2, const Pixel* above, const Pixel* cur, const Pixel* below,
                  unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    const unsigned l = x ? x - 1 : 0, r = x + 1 < width ? x + 1 : x;
    const Pixel a = above[l], b = above[x], c = above[r];
    const Pixel d = cur[l], e = cur[x], f = cur[r];
    const Pixel g = below[l], h = below[x], i = below[r];
    Pixel* o0 = out0 + 3 * x;
    Pixel* o1 = out1 + 3 * x;
    Pixel* o2 = out2 + 3 * x;
    if (b != h && d != f) {
      o0[0] = d == b ? d : e;
      o0[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
      o0[2] = b == f ? f : e;
      o1[0] = (d == b && e != g) || (d == h && e != a) ? d : e;
      o1[1] = e;
      o1[2] = (b == f && e != i) || (h == f && e != c) ? f : e;
      o2[0] = d == h ? d : e;
      o2[1] = (d == h && e != i) || (h == f && e != g) ? h : e;
      o2[2] = h == f ? f : e;
    } else {
      for (unsigned k = 0; k < 3; ++k) o0[k] = o1[k] = o2[k] = e;
    }
  }
}

template <class Pixel>
Pixel* row_at(uint8_t* surface, int32_t pitch, unsigned row) {
  return reinterpret_cast<Pixel*>(surface + ptrdiff_t(row) * pitch);
}

template <class Pixel>
void render_scaled(uint8_t* surface, int32_t pitch, unsigned factor) {
  const unsigned width = temp.src_width, height = temp.src_height;
  LineRing<Pixel> source(filter_scratch);
  // The line above the first is the first, the line below the last the last.
  auto line = [&](int y) -> const Pixel* {
    const unsigned clamped = unsigned(y < 0 ? 0 : y >= int(height) ? height - 1 : y);
    Pixel* s = source.slot(clamped);
    if (source.tag[clamped % RING] != int(clamped)) {
      expand_line(s, clamped);
      source.tag[clamped % RING] = int(clamped);
    }
    return s;
  };
  if (factor == 2 || factor == 3) {
    for (unsigned y = 0; y < height; ++y) {
      const Pixel *above = line(int(y) - 1), *cur = line(int(y)), *below = line(int(y) + 1);
      if (factor == 2)
        scale2x_line(row_at<Pixel>(surface, pitch, 2 * y), row_at<Pixel>(surface, pitch, 2 * y + 1), above, cur, below,
                     width);
      else
        scale3x_line(row_at<Pixel>(surface, pitch, 3 * y), row_at<Pixel>(surface, pitch, 3 * y + 1),
                     row_at<Pixel>(surface, pitch, 3 * y + 2), above, cur, below, width);
    }
    return;
  }
  // 4x: Scale2x of the Scale2x picture, whose lines are made two at a time
  // into a second ring.
  LineRing<Pixel> middle(filter_scratch + RING * SLOT_BYTES);
  const unsigned middle_height = 2 * height;
  auto middle_line = [&](int j) -> const Pixel* {
    const unsigned clamped = unsigned(j < 0 ? 0 : j >= int(middle_height) ? middle_height - 1 : j);
    if (middle.tag[clamped % RING] != int(clamped)) {
      const unsigned y = clamped / 2;
      const Pixel *above = line(int(y) - 1), *cur = line(int(y)), *below = line(int(y) + 1);
      scale2x_line(middle.slot(2 * y), middle.slot(2 * y + 1), above, cur, below, width);
      middle.tag[(2 * y) % RING] = int(2 * y);
      middle.tag[(2 * y + 1) % RING] = int(2 * y + 1);
    }
    return middle.slot(clamped);
  };
  for (unsigned j = 0; j < middle_height; ++j) {
    const Pixel *above = middle_line(int(j) - 1), *cur = middle_line(int(j)), *below = middle_line(int(j) + 1);
    scale2x_line(row_at<Pixel>(surface, pitch, 2 * j), row_at<Pixel>(surface, pitch, 2 * j + 1), above, cur, below,
                 2 * width);
  }
}

}  // namespace

void render_advmame(uint8_t* surface, int32_t pitch) {
  const unsigned factor = config.scale;
  if (factor < 2 || factor > 4 || temp.src_width > 384) {
    render_normal(surface, pitch);
    return;
  }
  switch (temp.out_bpp) {
    case 8: render_scaled<uint8_t>(surface, pitch, factor); break;
    case 16: render_scaled<uint16_t>(surface, pitch, factor); break;
    case 32: render_scaled<uint32_t>(surface, pitch, factor); break;
    default: return;
  }
  if (config.noflic) std::memcpy(frame_ring, video_buffer, picture_bytes());
}
