// The "Double size" renderer and the cell-row expanders it shares with the
// border-only routines: every source row becomes a normal row and, unless
// fastlines, a scanline row below it; NoFlic blends or (AltNoFlic) interleaves
// the current and previous pictures.
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/models.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

// The table holds 16 words per colour byte, one for each 4-bit pixel group, so a cell needs two
// lookups and no per-pixel test. A row 320 pixels wide reads 40 cells (80 bytes) and writes 320
// bytes; dest must have room for temp.src_width bytes.
void expand_cells_1x_8(uint8_t* dest, const uint8_t* cells, const uint32_t* table) {
  for (unsigned i = 0, n = temp.src_width / 8; i < n; ++i, cells += 2, dest += 8) {
    const uint32_t* e = table + 16 * cells[1];
    store32(dest, e[cells[0] >> 4]);
    store32(dest + 4, e[cells[0] & 15]);
  }
}

// Here the table has four words per colour byte, one per 2-bit group. Each word is two source
// pixels already doubled, so a cell fills 16 bytes: pixel byte 0xC0 takes entry 3 once, then entry
// 0 three times.
void expand_cells_2x_8(uint8_t* dest, const uint8_t* cells, const uint32_t* table) {
  for (unsigned i = 0, n = temp.src_width / 8; i < n; ++i, cells += 2, dest += 16) {
    const uint32_t* e = table + 4 * cells[1];
    const unsigned p = cells[0];
    store32(dest, e[p >> 6]);
    store32(dest + 4, e[(p >> 4) & 3]);
    store32(dest + 8, e[(p >> 2) & 3]);
    store32(dest + 12, e[p & 3]);
  }
}

// The table is flat: 256 paper words by colour byte, then 256 ink words. One word covers two
// 16-bit pixels, so a single store per source pixel does the horizontal doubling.
void expand_cells_2x_16(uint8_t* dest, const uint8_t* cells, const uint32_t* table) {
  for (unsigned i = 0, n = temp.src_width / 8; i < n; ++i, cells += 2, dest += 32) {
    const uint32_t paper = table[cells[1]], ink = table[256 + cells[1]];
    for (unsigned j = 0; j < 8; ++j) store32(dest + 4 * j, (cells[0] >> (7 - j)) & 1 ? ink : paper);
  }
}

// Same table layout as at 16 bpp, but a word is now one output pixel, hence the two stores per
// source pixel and 64 bytes per cell.
void expand_cells_2x_32(uint8_t* dest, const uint8_t* cells, const uint32_t* table) {
  for (unsigned i = 0, n = temp.src_width / 8; i < n; ++i, cells += 2, dest += 64) {
    const uint32_t paper = table[cells[1]], ink = table[256 + cells[1]];
    for (unsigned j = 0; j < 8; ++j) {
      const uint32_t v = (cells[0] >> (7 - j)) & 1 ? ink : paper;
      store32(dest + 8 * j, v);
      store32(dest + 8 * j + 4, v);
    }
  }
}

namespace {

using Expander = void (*)(uint8_t*, const uint8_t*, const uint32_t*);

// The plain row converter and its table for a depth and row kind.
Expander plain_expander(unsigned bpp) {
  // Any depth other than 8 or 16 falls through to the 32 bpp routine, so callers must pass a
  // supported depth.
  return bpp == 8 ? expand_cells_2x_8 : bpp == 16 ? expand_cells_2x_16 : expand_cells_2x_32;
}
// The shape returned has to match the expander for the same bpp: four words per colour byte at 8
// bpp, paper then ink blocks of 256 at the others.
const uint32_t* plain_table(unsigned bpp, unsigned k) {
  const auto& t = color_tables;
  return bpp == 8 ? &t.pair[k][0][0] : bpp == 16 ? &t.paper_ink16[k][0][0] : &t.paper_ink32[k][0][0];
}

// One NoFlic row: the current cell blended with the one at the same place of
// the previous picture, each pixel by its own bit and colour byte.
template <unsigned BPP>
void noflic_row_2x(uint8_t* out, const uint8_t* cur, const uint8_t* prev, unsigned k) {
  const auto& t = color_tables;
  for (unsigned i = 0, n = temp.src_width / 8; i < n; ++i, cur += 2, prev += 2) {
    const unsigned p = cur[0], c = cur[1], pp = prev[0], pc = prev[1];
    if constexpr (BPP == 8) {
      for (unsigned g = 0; g < 4; ++g) {
        const unsigned sh = 6 - 2 * g;
        // No colour is mixed here: the low nibble of each palette index comes from the current
        // picture and the high nibble from the previous one. Table bytes 0x77 now and 0x22 before
        // give index 0x27, whose palette entry stands for that pair.
        store32(out, (t.pair[k][c][(p >> sh) & 3] & 0x0F0F0F0Fu) | (t.pair[k][pc][(pp >> sh) & 3] & 0xF0F0F0F0u));
        out += 4;
      }
    } else {
      for (unsigned j = 0; j < 8; ++j) {
        const unsigned sh = 7 - j;
        if constexpr (BPP == 16) {
          // The table entries are already halved, so a plain addition gives the blend.
          store32(out, t.paper_ink16_half[k][(p >> sh) & 1][c] + t.paper_ink16_half[k][(pp >> sh) & 1][pc]);
          out += 4;
        } else {
          const uint32_t v = t.paper_ink32_half[k][(p >> sh) & 1][c] + t.paper_ink32_half[k][(pp >> sh) & 1][pc];
          store32(out, v);
          store32(out + 4, v);
          out += 8;
        }
      }
    }
  }
}

// A depth outside these three leaves the row undrawn.
void noflic_row(unsigned bpp, uint8_t* out, const uint8_t* cur, const uint8_t* prev, unsigned k) {
  switch (bpp) {
    case 8: noflic_row_2x<8>(out, cur, prev, k); break;
    case 16: noflic_row_2x<16>(out, cur, prev, k); break;
    case 32: noflic_row_2x<32>(out, cur, prev, k); break;
  }
}

// Two output rows per source row: row kind 0, then row kind 1.
void plain_2x(uint8_t* surface, int32_t pitch, unsigned bpp) {
  // A cell is two bytes for 8 pixels, so a row takes a quarter of its width in bytes: 80 for 320
  // pixels.
  const unsigned row_bytes = temp.src_width / 4;
  const Expander e = plain_expander(bpp);
  for (unsigned r = 0; r < temp.src_height; ++r, surface += 2 * ptrdiff_t(pitch)) {
    const uint8_t* cells = video_buffer + r * row_bytes;
    e(surface, cells, plain_table(bpp, 0));
    e(surface + pitch, cells, plain_table(bpp, 1));
  }
}

// Only reads frame_ring; refreshing it with the picture just drawn is left to the caller.
void noflic_2x(uint8_t* surface, int32_t pitch, unsigned bpp) {
  const unsigned row_bytes = temp.src_width / 4;
  for (unsigned r = 0; r < temp.src_height; ++r, surface += 2 * ptrdiff_t(pitch)) {
    const unsigned o = r * row_bytes;
    noflic_row(bpp, surface, video_buffer + o, frame_ring + o, 0);
    noflic_row(bpp, surface + pitch, video_buffer + o, frame_ring + o, 1);
  }
}

bool is_atm_model(uint32_t m) { return m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3; }

}  // namespace

void render_plain_2x_16(uint8_t* surface, int32_t pitch) { plain_2x(surface, pitch, 16); }
void render_plain_2x_32(uint8_t* surface, int32_t pitch) { plain_2x(surface, pitch, 32); }
// Unlike render_ula_2x, these three do not copy the picture to frame_ring afterwards.
void render_noflic_2x_8(uint8_t* surface, int32_t pitch) { noflic_2x(surface, pitch, 8); }
void render_noflic_2x_16(uint8_t* surface, int32_t pitch) { noflic_2x(surface, pitch, 16); }
void render_noflic_2x_32(uint8_t* surface, int32_t pitch) { noflic_2x(surface, pitch, 32); }

// Fastlines is tested first, so with it AltNoFlic has no effect and NoFlic blends. An unsupported
// depth draws nothing, yet frame_ring is still updated.
void render_ula_2x(uint8_t* surface, int32_t pitch) {
  const unsigned bpp = temp.out_bpp;
  const bool known_depth = bpp == 8 || bpp == 16 || bpp == 32;
  const unsigned row_bytes = temp.src_width / 4;
  if (known_depth) {
    if (config.fastlines) {
      // One output row per source row; on a doubled output every second row.
      const ptrdiff_t step = temp.src_height < temp.out_height ? 2 * ptrdiff_t(pitch) : pitch;
      for (unsigned r = 0; r < temp.src_height; ++r, surface += step) {
        const unsigned o = r * row_bytes;
        if (config.noflic) noflic_row(bpp, surface, video_buffer + o, frame_ring + o, 0);
        else plain_expander(bpp)(surface, video_buffer + o, plain_table(bpp, 0));
      }
    } else if (config.noflic && config.alt_noflic) {
      // The two pictures on alternate rows, trading places every frame.
      const bool even = !(comp.frames & 1);
      // With comp.frames at 6 the current picture takes the upper row of each pair; at 7 it takes
      // the lower one.
      const uint8_t* a = even ? video_buffer : frame_ring;
      const uint8_t* b = even ? frame_ring : video_buffer;
      const Expander e = plain_expander(bpp);
      // Both rows use the normal table, since a darkened second row would make one of the two
      // pictures dimmer.
      const uint32_t* t0 = plain_table(bpp, 0);
      for (unsigned r = 0; r < temp.src_height; ++r, surface += 2 * ptrdiff_t(pitch)) {
        e(surface, a + r * row_bytes, t0);
        e(surface + pitch, b + r * row_bytes, t0);
      }
    } else if (config.noflic) {
      noflic_2x(surface, pitch, bpp);
    } else {
      plain_2x(surface, pitch, bpp);
    }
  }
  // Must follow the drawing: copied earlier, the picture would be blended with itself.
  if (config.noflic) std::memcpy(frame_ring, video_buffer, picture_bytes());
}

// The first match wins, so with both low bits of latch_eff7 set the 512 x 192 screen is drawn, and
// either bit overrides the Profi and ATM renderers. The DFFD bit counts only on the Profi model.
void render_double(uint8_t* surface, int32_t pitch) {
  if (comp.latch_eff7 & 2) return render_512x192_2x(surface, pitch);
  if (comp.latch_eff7 & 1) return render_16colour_2x(surface, pitch);
  if ((comp.latch_dffd & 0x80) && config.model == MODEL_PROFI) return render_profi_2x(surface, pitch);
  if (is_atm_model(config.model)) return render_atm_2x(surface, pitch);
  render_ula_2x(surface, pitch);
}
