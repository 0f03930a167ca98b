// Host palette and colour tables. The renderers never compute a colour: each
// output value is a table entry indexed by a colour byte (or attribute) and a
// group of pixel bits. Everything here is rebuilt when the filter, palette,
// depth, flash phase or machine palette changes. Loading the palette into the
// host display is the presenter's (load_host_palette).
#include "screen/palette.h"

#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/models.h"
#include "screen/filters.h"

// Turns colour bytes into ready output words in stages, each reading the one before. A colour byte
// goes through paper_map or ink_map to a palette index, and palette_color turns that index into a
// pixel word for the output depth. The tables are filled from those words, with row kind 0 for
// normal rows and 1 for the dimmed scanline rows. build_palette runs the whole chain, host palette
// first, while follow_machine_palette redoes just the tables when palette_dirty is set. The index
// layout depends on the render flags, so the host palette and the two maps must be built under the
// same flags.
PaletteEntry host_palette[256];
uint8_t attr_colors[256];
uint32_t attr_colors_w1[256];
uint32_t attr_colors_w3[256];
uint8_t paper_map[256];
uint8_t ink_map[256];
ColorTables color_tables;
uint32_t atm_palette_map[256];

static bool is_atm_model(uint32_t m) { return m == MODEL_ATM450 || m == MODEL_ATM710 || m == MODEL_ATM3; }

// An index beyond the presets falls back to preset 0.
static const PalettePreset& preset_in_use() {
  uint32_t i = config.palette_index;
  return palette_presets[i < MAX_PALETTES ? i : 0];
}

// The range is tested before the cast because converting an out-of-range double to uint8_t is
// undefined.
static uint8_t clamp_byte(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return uint8_t(v);
}

// The YUY2 pair Y U Y V of one colour.
static uint32_t yuy2_pair(unsigned r, unsigned g, unsigned b) {
  // The weights add up to 1.02, so white comes to 260.1 and relies on the clamp to end at 255.
  uint32_t y = clamp_byte(0.29 * r + 0.59 * g + 0.14 * b);
  uint32_t u = clamp_byte(128 - 0.14 * r - 0.29 * g + 0.43 * b);
  uint32_t v = clamp_byte(128 + 0.36 * r - 0.29 * g - 0.07 * b);
  return y | u << 8 | y << 16 | v << 24;
}

// Gives two equal pixels in one word: white is 0xFFFFFFFF in format 0 (5-6-5) and 0x7FFF7FFF in
// format 1 (5-5-5). The YUY2 word already covers two pixels and its halves differ, so it must skip
// the doubling at the end. An unknown format gives 0.
static uint32_t pack16(unsigned r, unsigned g, unsigned b) {
  uint32_t p;
  switch (temp.pixel16) {
    case 0: p = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); break;
    case 1: p = ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3); break;
    case 2: return yuy2_pair(r, g, b);
    default: return 0;
  }
  return p | p << 16;
}

// The word holds four equal indices at 8 bpp, two pixels at 16 and one pixel at 32; another depth
// gives 0. For row kind 1 the deeper formats scale the channels by scan_intens percent. At 8 bpp
// there is no channel to scale, so a darker index is chosen instead, and the index stays as it is
// when scan_intens is 100 or more, or when noflic or an artifact preset is on.
uint32_t palette_color(unsigned index, unsigned k, unsigned depth) {
  index &= 0xFF;
  if (depth == 8) {
    if (k) {
      if (config.scan_intens == 0) return 0;
      if (config.scan_intens < 100 && !config.noflic && !config.atari_preset[0]) {
        unsigned x = index;
        // Bits 1, 4 and 7 are the high halves of the levels and bits 0, 3 and 6 the low halves.
        // Level 3 becomes 2, 2 becomes 1 and 1 becomes 0, so index 0xDB turns into 0x92.
        if (temp.render_flags & RF_LEVEL_PALETTE)  // every 2-bit level one step down
          index = (((x << 1) & x & 0x92) | (~x & (x >> 1) & 0x49)) & 0xFF;
        else index &= 0x0F;  // the colour mixed with black
      }
    }
    return index * 0x01010101u;
  }
  if (depth != 16 && depth != 32) return 0;
  unsigned r = host_palette[index].red, g = host_palette[index].green, b = host_palette[index].blue;
  if (k) {
    r = r * config.scan_intens / 100;
    g = g * config.scan_intens / 100;
    b = b * config.scan_intens / 100;
  }
  if (depth == 32) return r << 16 | g << 8 | b;
  return pack16(r, g, b);
}

static void build_host_palette() {
  const PalettePreset& pr = preset_in_use();
  const uint32_t* L = pr.levels;
  const uint32_t* M = pr.matrix;
  // Indexed by one channel of two colours: bit 0 is the channel and bit 1 the brightness of the
  // low-nibble colour, bits 2 and 3 the same for the high-nibble one. The table is symmetric, so
  // swapping the nibbles gives the same mix. Index 0x77 reads entry 5, the plain level L[2]; 0xFF
  // reads entry 15, the bright level L[4].
  const uint32_t by_frames[16] = {L[0], L[1], L[0], L[5], L[1], L[2], L[1], L[3],
                                  L[0], L[1], L[0], L[5], L[5], L[3], L[5], L[4]};
  const uint32_t by_level[4] = {L[0], L[1], L[2], L[4]};
  for (unsigned i = 0; i < 256; ++i) {
    PaletteEntry& e = host_palette[i];
    e.flags = 0;
    if (temp.render_flags & RF_GREY_PALETTE) {
      // The index itself is the brightness here, scaled by the sum of a matrix row in 256ths, so
      // the entries form a ramp.
      e.red = uint8_t((M[0] + M[1] + M[2]) * i >> 8);
      e.green = uint8_t((M[3] + M[4] + M[5]) * i >> 8);
      e.blue = uint8_t((M[6] + M[7] + M[8]) * i >> 8);
      continue;
    }
    uint32_t xr, xg, xb;
    if (temp.render_flags & RF_LEVEL_PALETTE) {
      xb = by_level[i & 3];
      xr = by_level[(i >> 3) & 3];
      xg = by_level[i >> 6];
    } else {
      unsigned c = i & 15, p = i >> 4;
      auto level = [&](unsigned ch) {
        unsigned idx = ((c >> ch) & 1) + 2 * ((c >> 3) & 1) + 4 * ((p >> ch) & 1) + 8 * ((p >> 3) & 1);
        return by_frames[idx];
      };
      xb = level(0);
      xr = level(1);
      xg = level(2);
    }
    // The matrix is in 256ths. The cast keeps the low eight bits without clamping, so a preset's
    // weights and levels must hold each shifted sum to 255.
    e.red = uint8_t((M[0] * xr + M[1] * xg + M[2] * xb) >> 8);
    e.green = uint8_t((M[3] * xr + M[4] * xg + M[5] * xb) >> 8);
    e.blue = uint8_t((M[6] * xr + M[7] * xg + M[8] * xb) >> 8);
  }
}

// Level code of a colour index: per channel 0 off, 2 on, 3 on and bright.
static uint8_t level_code(unsigned colour) {
  // Colour 10, red and bright, gives 3 << 3 = 0x18; colour 8, bright with no channel, gives 0.
  unsigned lvl = (colour & 8) ? 3 : 2;
  uint8_t code = 0;
  if (colour & 1) code |= lvl;       // blue, bits 0-1
  if (colour & 2) code |= lvl << 3;  // red, bits 3-4
  if (colour & 4) code |= lvl << 6;  // green, bits 6-7
  return code;
}

// Splits a colour byte into paper (high nibble) and ink (low nibble) and gives each an index in
// the layout build_host_palette used. The order of the branches sets which flag wins: grey, then
// machine palette, then levels, then the two-nibble layout.
static void build_ink_paper_maps() {
  const uint32_t flags = temp.render_flags;
  const bool f = config.flash_color && !(flags & RF_640X480);
  for (unsigned c = 0; c < 256; ++c) {
    unsigned ink = c & 15, paper = c >> 4;
    // With flash colours on, bit 7 of the colour byte means flash, not bright paper, so the paper
    // borrows its brightness from the ink: 0x97 has paper 1, not 9.
    unsigned paper2 = f ? (paper & 7) + (ink & 8) : paper;
    bool flash_cell = f && (c & 0x80);
    if (flags & RF_GREY_PALETTE) {
      paper_map[c] = uint8_t(16 * paper2);
      ink_map[c] = uint8_t(16 * ink);
    } else if (flags & RF_MACHINE_PALETTE) {
      paper_map[c] = comp.palette_map[paper];
      ink_map[c] = comp.palette_map[ink];
    } else if (flags & RF_LEVEL_PALETTE) {
      // In a flashing cell the ink pixels show ink and paper mixed, and the paper pixels index 0.
      // Each channel counts how many of the two colours have it, plus one if bright, so the sum
      // never passes 3 and fits its two bits. Paper 1 with ink 7 gives blue 2, red 1 and green 1,
      // which is code 0x4A.
      if (flash_cell) {
        uint8_t code = 0;
        for (unsigned ch = 0; ch < 3; ++ch) {
          unsigned sum = ((paper2 >> ch) & 1) + ((ink >> ch) & 1);
          if (sum && (ink & 8)) ++sum;
          code |= uint8_t(sum << (3 * ch));
        }
        ink_map[c] = code;
        paper_map[c] = 0;
      } else {
        paper_map[c] = level_code(paper2);
        ink_map[c] = level_code(ink);
      }
    } else if (flash_cell) {
      // Ink and paper go into separate nibbles, so the palette entry itself is their mix.
      paper_map[c] = 0;
      ink_map[c] = uint8_t(ink + 16 * paper2);
    } else {
      // Multiplying by 17 repeats the colour in both nibbles, 7 becoming 0x77, so the mix is the
      // colour itself.
      paper_map[c] = uint8_t(17 * paper2);
      ink_map[c] = uint8_t(17 * ink);
    }
  }
}

// The artifact colours of [COLORS] atari.<name>: a colour byte's pixel pairs
// show the mix of two colours instead of plain ink and paper.
static void apply_artifact_colors(unsigned k, unsigned depth) {
  // Replaces entries in the pair and nibble8 tables, so the plain ones must be there first. A zero
  // word in atari_colors leaves that colour byte as it was; otherwise byte m of the word names, in
  // its two nibbles, the colours mixed for pixel pair m.
  auto& t = color_tables;
  for (unsigned c = 0; c < 256; ++c) {
    uint32_t h = temp.atari_colors[c];
    if (!h) continue;
    uint32_t g[4];
    for (unsigned m = 0; m < 4; ++m) {
      unsigned hm = (h >> (8 * m)) & 0xFF;
      uint32_t F = palette_color(ink_map[hm >> 4], k, depth);
      uint32_t G = palette_color(ink_map[hm & 15], k, depth);
      if (F != G) {
        // In the level palette each 2-bit level is averaged, rounding down: 3 with 1 gives 2, and
        // 3 with 0 gives 1. In the other case F supplies the low nibble and G the high one.
        if (depth == 8) {
          if (temp.render_flags & RF_LEVEL_PALETTE)
            G = ((((F ^ G) >> 1) ^ (F & G)) & 0x49494949u) | (((F & G) | ((F | G) & ((F & G) << 1))) & 0x92929292u);
          else G = (F & 0x0F0F0F0Fu) | (G & 0xF0F0F0F0u);
        } else {
          // The mask drops the lowest bit of each channel first, or the shift would push it into
          // the channel below.
          G = ((F & temp.half_mask) >> 1) + ((G & temp.half_mask) >> 1);
        }
      }
      g[m] = G;
      t.pair[k][c][m] = G;
    }
    // A 4-pixel group shows the mix of its two pairs' colours, as a palette
    // index low nibble + 16 x high nibble. The pairs' own mixes already fill
    // both nibbles, so only their low nibbles are combined: adding the whole
    // words would carry into the neighbouring pixels.
    for (unsigned n = 0; n < 16; ++n) t.nibble8[k][c][n] = (g[n >> 2] & 0x0F0F0F0Fu) + 16 * (g[n & 3] & 0x0F0F0F0Fu);
  }
}

// Grows with each rebuild, so comparing it with a remembered value shows whether the tables have
// changed since.
uint32_t color_tables_version;

// The steps build on each other: the maps, then plain entries, then artifact mixes over them. The
// 16-colour bytes, halved values and attribute-indexed copies come last because they read the
// finished tables.
void build_color_tables() {
  ++color_tables_version;
  auto& t = color_tables;
  const unsigned depth = temp.out_bpp;
  build_ink_paper_maps();
  for (unsigned k = 0; k < 2; ++k) {
    for (unsigned c = 0; c < 256; ++c) {
      uint32_t P = palette_color(paper_map[c], k, depth), I = palette_color(ink_map[c], k, depth);
      // Filled with 32-bit colours whatever the output depth, unlike the 16 bpp tables below,
      // which take the words of the current depth.
      t.paper_ink32[k][0][c] = palette_color(paper_map[c], k, 32);
      t.paper_ink32[k][1][c] = palette_color(ink_map[c], k, 32);
      uint8_t p8 = uint8_t(P), i8 = uint8_t(I);
      for (unsigned n = 0; n < 16; ++n) {
        uint32_t w = 0;
        // The leftmost pixel, bit 3 of n, lands in the lowest byte, which is first in memory on a
        // little-endian host. With paper 0x11 and ink 0x77, n = 8 gives 0x11111177.
        for (unsigned b = 0; b < 4; ++b) w |= uint32_t((n >> (3 - b)) & 1 ? i8 : p8) << (8 * b);
        t.nibble8[k][c][n] = w;
      }
      // Bit 1 of m picks the left pixel in the low half and bit 0 the right one in the high half.
      // At 8 bpp each half is two equal indices, so the same table doubles the width.
      for (unsigned m = 0; m < 4; ++m) t.pair[k][c][m] = ((m & 2 ? I : P) & 0xFFFF) | ((m & 1 ? I : P) & 0xFFFF0000u);
      t.paper_ink16[k][0][c] = P;
      t.paper_ink16[k][1][c] = I;
      if (k == 0) {
        t.paper_ink8[0][c] = P;
        t.paper_ink8[1][c] = I;
      }
    }
    if (!(temp.render_flags & RF_640X480)) apply_artifact_colors(k, depth);
  }
  // Pentagon 16-colour / ATM EGA bytes: two pixels, each with its own index.
  for (unsigned k = 0; k < 2; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      // Bits 0-2 and 6 make the left colour, bits 3-5 and 7 the right: 0x47 is colour 15 beside
      // colour 0.
      unsigned left = (b & 7) + 8 * ((b >> 6) & 1), right = ((b >> 3) & 7) + 8 * (b >> 7);
      if (depth == 8) {
        uint32_t l = uint8_t(palette_color(ink_map[left], k, 8)), r = uint8_t(palette_color(ink_map[right], k, 8));
        t.pix16c[k][b][0] = l | l << 8 | r << 16 | r << 24;
        t.pix16c[k][b][1] = 0;
      } else if (depth == 16) {
        // Entry 3 has both pixels in ink, so the word is solid colour.
        t.pix16c[k][b][0] = t.pair[k][left][3];
        t.pix16c[k][b][1] = t.pair[k][right][3];
      } else {
        t.pix16c[k][b][0] = t.paper_ink32[k][1][left];
        t.pix16c[k][b][1] = t.paper_ink32[k][1][right];
      }
    }
  // Halved words let two be added with no carry between channels. In other cases these tables keep
  // their previous contents.
  if (config.noflic && (depth == 16 || depth == 32)) {
    const uint32_t mask = depth == 16 ? temp.half_mask : 0xFEFEFEFEu;
    auto half = [mask](uint32_t v) { return (v & mask) >> 1; };
    for (unsigned k = 0; k < 2; ++k) {
      for (unsigned c = 0; c < 256; ++c) {
        for (unsigned m = 0; m < 4; ++m) t.pair_half[k][c][m] = half(t.pair[k][c][m]);
        for (unsigned pi = 0; pi < 2; ++pi) {
          t.paper_ink16_half[k][pi][c] = half(t.paper_ink16[k][pi][c]);
          t.paper_ink32_half[k][pi][c] = half(t.paper_ink32[k][pi][c]);
        }
        for (unsigned j = 0; j < 2; ++j) t.pix16c_half[k][c][j] = half(t.pix16c[k][c][j]);
      }
    }
  }
  const uint32_t m = config.model;
  // Needs RF_2X and RF_USE_DRIVER set and RF_TEXT64 clear.
  if ((temp.render_flags & (RF_TEXT64 | RF_2X | RF_USE_DRIVER)) == (RF_2X | RF_USE_DRIVER) &&
      (m == MODEL_PROFI || is_atm_model(m))) {
    for (unsigned k = 0; k < 2; ++k)
      for (unsigned a = 0; a < 256; ++a) {
        // Unlike in build_attr_colors, bit 6 brightens just the ink and bit 7 the paper: attribute
        // 0x47 becomes colour byte 0x0F.
        unsigned c = ((a >> 3) & 7) * 16 + (a >> 7) * 128 + (a & 7) + ((a >> 6) & 1) * 8;
        if (depth == 8) std::memcpy(t.attr16.nibble8[k][a], t.nibble8[k][c], sizeof t.nibble8[k][c]);
        else if (depth == 16) std::memcpy(t.attr16.pair[k][a], t.pair[k][c], sizeof t.pair[k][c]);
        else
          for (unsigned pi = 0; pi < 2; ++pi) t.attr16.paper_ink32[k][pi][a] = t.paper_ink32[k][pi][c];
      }
  }
}

// Leaves host_palette and attr_colors alone, so both must have been built before. The dirty mark
// goes last, once the tables match the machine palette.
void follow_machine_palette() {
  if (!temp.palette_dirty) return;
  build_color_tables();
  // Mode 7's tables are copies of the ones just rebuilt.
  if (is_atm_model(config.model)) build_atm_color_tables();
  temp.palette_dirty = 0;
}

// Without flash colours, bright applies to ink and paper, and flashing cells swap them in the
// second phase. With them nothing swaps: flash goes into the paper's bit 3, where
// build_ink_paper_maps expects it, so attribute 0x8F becomes 0x97. Black never gets the bright
// bit.
void build_attr_colors(bool flash_phase) {
  const bool flash_color = config.flash_color;
  for (unsigned a = 0; a < 256; ++a) {
    unsigned ink = a & 7, paper = (a >> 3) & 7;
    bool bright = a & 0x40, flash = a & 0x80;
    if (bright && ink) ink += 8;
    if ((flash_color ? flash : bright) && paper) paper += 8;
    if (flash_phase && !flash_color && flash) {
      unsigned x = ink;
      ink = paper;
      paper = x;
    }
    uint8_t c = uint8_t(paper << 4 | ink);
    attr_colors[a] = c;
    // The colour is already shifted to byte 1 or byte 3, the colour bytes of two neighbouring
    // cells in one little-endian word.
    attr_colors_w1[a] = uint32_t(c) << 8;
    attr_colors_w3[a] = uint32_t(c) << 24;
  }
}

// Moves bit `from` of v to bit `to`.
static uint32_t move_bit(uint32_t v, unsigned from, unsigned to) { return ((v >> from) & 1) << to; }

// Re-indexes the finished tables by attribute through attr_colors, so both must be current. Just
// the table for the output depth is filled.
void build_atm_color_tables() {
  auto& t = color_tables;
  for (unsigned k = 0; k < 2; ++k)
    for (unsigned a = 0; a < 256; ++a) {
      uint8_t c = attr_colors[a];
      switch (temp.out_bpp) {
        case 8:
          for (unsigned m = 0; m < 4; ++m) t.atm_pair8[k][a][m] = t.pair[k][c][m];
          break;
        case 16:
          for (unsigned pi = 0; pi < 2; ++pi) t.atm_paper_ink16[k][pi][a] = t.paper_ink16[k][pi][c];
          break;
        case 32:
          for (unsigned pi = 0; pi < 2; ++pi) t.atm_paper_ink32[k][pi][a] = t.paper_ink32[k][pi][c];
          break;
      }
    }
  const bool atm450 = config.model == MODEL_ATM450;
  for (uint32_t v = 0; v < 256; ++v) {
    // The bits are active low and end up in the level layout of level_code: 0xFF maps to 0, and
    // 0x00 to 0xDB, all three levels at 3. The two wirings differ in which input bits they use.
    uint32_t n = ~v & 0xFF;
    atm_palette_map[v] = atm450 ? move_bit(n, 5, 6) | move_bit(n, 4, 3) | move_bit(n, 3, 0) | move_bit(n, 2, 7) |
                                      move_bit(n, 1, 4) | move_bit(n, 0, 1)
                                : move_bit(n, 7, 6) | move_bit(n, 6, 3) | move_bit(n, 5, 0) | move_bit(n, 4, 7) |
                                      move_bit(n, 1, 4) | move_bit(n, 0, 1);
  }
}

// Chunks of 4 x 4 (or 2 x 2) pixels as one colour: j of 16 pixels ink. Fixed
// levels 191 and 255, independent of the preset.
static void build_chunky_colors() {
  for (unsigned a = 0; a < 256; ++a) {
    unsigned v = (a & 0x40) ? 255 : 191;
    for (unsigned j = 0; j <= 16; ++j) {
      auto level = [&](unsigned ink_bit, unsigned paper_bit) {
        int i = (a >> ink_bit) & 1, p = (a >> paper_bit) & 1;
        // Blends from paper at j = 0 to ink at j = 16. Bright ink on black at j = 4 gives 4 x 255
        // >> 4 = 63. The product cannot go negative, so the unsigned cast keeps its value.
        return unsigned(((i - p) * int(j) + 16 * p) * int(v)) >> 4;
      };
      unsigned b = level(0, 3), r = level(1, 4), g = level(2, 5);
      color_tables.chunky[a][j] = (temp.render_flags & RF_CHUNKY_OVERLAY) ? pack16(r, g, b) : (r << 16 | g << 8 | b);
    }
  }
}

void build_palette() {
  temp.half_mask = 0xFEFEFEFEu;
  // Clears the lowest bit of each channel in both pixels of the word. This must be settled before
  // the tables are built, as mixing and halving use it.
  if (temp.out_bpp == 16 && temp.pixel16 == 0) temp.half_mask = 0xF7DEF7DEu;
  if (temp.out_bpp == 16 && temp.pixel16 == 1) temp.half_mask = 0x7BDE7BDEu;
  // Sets the flags before the builds that read them. Both changes outlast this call.
  if ((temp.render_flags & RF_RESAMPLER) && temp.out_bpp == 8) {
    temp.render_flags |= RF_GREY_PALETTE;
    config.flash_color = 0;
  }
  build_host_palette();
  build_color_tables();
  // Must come before the ATM tables, which look colours up in attr_colors.
  build_attr_colors(false);
  if (is_atm_model(config.model)) build_atm_color_tables();
  if (temp.render_flags & (RF_CHUNKY_SURFACE | RF_CHUNKY_OVERLAY)) build_chunky_colors();
  load_host_palette();
}
