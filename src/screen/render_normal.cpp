// The "Normal" renderer: the cell picture at its own size, plain or blended
// with the previous picture (NoFlic), at 8, 16 or 32 bits per pixel.
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/models.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

template <unsigned BPP>
void plain_row(uint8_t* out, const uint8_t* cells, unsigned ncells) {
  const auto& t = color_tables;
  for (unsigned i = 0; i < ncells; ++i, cells += 2) {
    const unsigned pix = cells[0], col = cells[1];
    if constexpr (BPP == 8) {
      // One store writes four pixels: for pix 0xA5 entry 10 gives the left four and entry 5 the
      // right four.
      store32(out, t.nibble8[0][col][pix >> 4]);
      store32(out + 4, t.nibble8[0][col][pix & 15]);
      out += 8;
    } else if constexpr (BPP == 16) {
      // Two bits pick a word of two pixels, leftmost first: pix 0xB4 gives the indexes 2, 3, 1, 0.
      for (unsigned g = 0; g < 4; ++g) store32(out + 4 * g, t.pair[0][col][(pix >> (6 - 2 * g)) & 3]);
      out += 16;
    } else {
      // Ink or paper by a mask per pixel bit, the two colours looked up once.
      const uint32_t paper = t.paper_ink32[0][0][col], ink = t.paper_ink32[0][1][col];
      for (unsigned j = 0; j < 8; ++j) {
        const uint32_t m = 0u - ((pix >> (7 - j)) & 1);
        store32(out + 4 * j, (ink & m) | (paper & ~m));
      }
      out += 32;
    }
  }
}

template <unsigned BPP>
void noflic_row(uint8_t* out, const uint8_t* cur, const uint8_t* prev, unsigned ncells) {
  const auto& t = color_tables;
  for (unsigned i = 0; i < ncells; ++i, cur += 2, prev += 2) {
    const unsigned p = cur[0], c = cur[1], pp = prev[0], pc = prev[1];
    if constexpr (BPP == 8) {
      // Each output byte takes its low four bits from the current picture and its high four from
      // the previous: 0x33 now and 0x55 before give 0x53.
      store32(out, (t.nibble8[0][c][p >> 4] & 0x0F0F0F0Fu) | (t.nibble8[0][pc][pp >> 4] & 0xF0F0F0F0u));
      store32(out + 4, (t.nibble8[0][c][p & 15] & 0x0F0F0F0Fu) | (t.nibble8[0][pc][pp & 15] & 0xF0F0F0F0u));
      out += 8;
    } else if constexpr (BPP == 16) {
      for (unsigned g = 0; g < 4; ++g) {
        const unsigned sh = 6 - 2 * g;
        // The halved entries are added as whole words, so they must leave room for no field to
        // carry into its neighbour.
        store32(out + 4 * g, t.pair_half[0][c][(p >> sh) & 3] + t.pair_half[0][pc][(pp >> sh) & 3]);
      }
      out += 16;
    } else {
      for (unsigned j = 0; j < 8; ++j) {
        const unsigned sh = 7 - j;
        store32(out + 4 * j, t.paper_ink32_half[0][(p >> sh) & 1][c] + t.paper_ink32_half[0][(pp >> sh) & 1][pc]);
      }
      out += 32;
    }
  }
}

template <unsigned BPP>
void plain_picture(uint8_t* surface, int32_t pitch) {
  const unsigned ncells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  // The cast keeps the offset signed, so a negative pitch steps backwards; unsigned r times pitch
  // would wrap.
  for (unsigned r = 0; r < temp.src_height; ++r)
    plain_row<BPP>(surface + ptrdiff_t(r) * pitch, video_buffer + r * row_bytes, ncells);
}

template <unsigned BPP>
void noflic_picture(uint8_t* surface, int32_t pitch) {
  const unsigned ncells = temp.src_width / 8, row_bytes = temp.src_width / 4;
  for (unsigned r = 0; r < temp.src_height; ++r)
    noflic_row<BPP>(surface + ptrdiff_t(r) * pitch, video_buffer + r * row_bytes, frame_ring + r * row_bytes, ncells);
}

bool is_atm_model(uint32_t m) { return m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3; }

}  // namespace

void render_normal_plain(uint8_t* surface, int32_t pitch) {
  switch (temp.out_bpp) {
    case 8: plain_picture<8>(surface, pitch); break;
    case 16: plain_picture<16>(surface, pitch); break;
    case 32: plain_picture<32>(surface, pitch); break;
  }
}

void render_normal(uint8_t* surface, int32_t pitch) {
  // NoFlic wins over the special pictures below, and the copy to frame_ring runs even when out_bpp
  // matches no case.
  if (config.noflic) {
    switch (temp.out_bpp) {
      case 8: noflic_picture<8>(surface, pitch); break;
      case 16: noflic_picture<16>(surface, pitch); break;
      case 32: noflic_picture<32>(surface, pitch); break;
    }
    std::memcpy(frame_ring, video_buffer, picture_bytes());
    return;
  }
  if (comp.latch_eff7 & 1) {
    render_16colour_1x(surface, pitch);
    return;
  }
  if (is_atm_model(config.model)) {
    render_atm_1x(surface, pitch);
    return;
  }
  render_normal_plain(surface, pitch);
}
