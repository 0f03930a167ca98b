// The "Triple size" and "Quad size" renderers: every source pixel as a block
// of 3 x 3 or 4 x 4 output pixels, normal-row colours only, NoFlic blended
// when on. Each source row is drawn once and copied to the rows below it.
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

// The table value of one source pixel: a byte at 8 bpp, a 16-bit pair word
// (low half for even output columns, high half for odd) or a 32-bit pixel.
template <unsigned BPP, bool NOFLIC>
uint32_t pixel_value(const uint8_t* cur, const uint8_t* prev, unsigned j) {
  const auto& t = color_tables;
  const unsigned ink = (cur[0] >> (7 - j)) & 1;
  if constexpr (!NOFLIC) {
    if constexpr (BPP == 8) return t.paper_ink8[ink][cur[1]];
    if constexpr (BPP == 16) return t.paper_ink16[0][ink][cur[1]];
    return t.paper_ink32[0][ink][cur[1]];
  } else {
    const unsigned pink = (prev[0] >> (7 - j)) & 1;
    if constexpr (BPP == 8)
      return (t.paper_ink8[ink][cur[1]] & 0x0F0F0F0Fu) | (t.paper_ink8[pink][prev[1]] & 0xF0F0F0F0u);
    if constexpr (BPP == 16) return t.paper_ink16_half[0][ink][cur[1]] + t.paper_ink16_half[0][pink][prev[1]];
    return t.paper_ink32_half[0][ink][cur[1]] + t.paper_ink32_half[0][pink][prev[1]];
  }
}

template <unsigned S, unsigned BPP, bool NOFLIC>
void scaled_picture(uint8_t* surface, int32_t pitch) {
  const unsigned ncells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  const size_t out_row_bytes = size_t(S) * temp.src_width * (BPP / 8);
  for (unsigned r = 0; r < temp.src_height; ++r) {
    uint8_t* out = surface + ptrdiff_t(S) * r * pitch;
    const uint8_t* cur = video_buffer + r * row_bytes;
    const uint8_t* prev = frame_ring + r * row_bytes;
    unsigned col = 0;
    for (unsigned i = 0; i < ncells; ++i, cur += 2, prev += 2)
      for (unsigned j = 0; j < 8; ++j) {
        const uint32_t v = pixel_value<BPP, NOFLIC>(cur, prev, j);
        for (unsigned s = 0; s < S; ++s, ++col) {
          if constexpr (BPP == 8) out[col] = uint8_t(v);
          if constexpr (BPP == 16) store16(out + 2 * col, uint16_t(col & 1 ? v >> 16 : v));
          if constexpr (BPP == 32) store32(out + 4 * col, v);
        }
      }
    for (unsigned s = 1; s < S; ++s) std::memcpy(out + ptrdiff_t(s) * pitch, out, out_row_bytes);
  }
}

template <unsigned S>
void render_scaled(uint8_t* surface, int32_t pitch) {
  const bool noflic = config.noflic;
  switch (temp.out_bpp) {
    case 8: noflic ? scaled_picture<S, 8, true>(surface, pitch) : scaled_picture<S, 8, false>(surface, pitch); break;
    case 16: noflic ? scaled_picture<S, 16, true>(surface, pitch) : scaled_picture<S, 16, false>(surface, pitch); break;
    case 32: noflic ? scaled_picture<S, 32, true>(surface, pitch) : scaled_picture<S, 32, false>(surface, pitch); break;
  }
  if (noflic) std::memcpy(frame_ring, video_buffer, picture_bytes());
}

}  // namespace

void render_triple(uint8_t* surface, int32_t pitch) { render_scaled<3>(surface, pitch); }
void render_quad(uint8_t* surface, int32_t pitch) { render_scaled<4>(surface, pitch); }
