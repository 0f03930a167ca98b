// AY, FM and General Sound levels as bars of at most 15 pixels.
#include "screen/ay_led.h"

#include <algorithm>

#include "config/settings.h"
#include "host/temp_state.h"
#include "sound/ay_chip.h"
#include "sound/gs_services.h"
#include "sound/ym2203.h"

CellPlace ay_led_cursor;

const uint32_t fm_level_thresholds[16] = {4, 9, 15, 23, 35, 48, 70, 105, 140, 195, 243, 335, 452, 608, 761, 1023};

// Carriers (heard directly) are 15, 14 in the channel-3 table; modulators
// 9, 11 or 12.
const uint8_t fm_op_colors[8][4] = {
    {9, 11, 12, 15},  {11, 11, 12, 15}, {12, 11, 12, 15}, {11, 12, 12, 15},
    {12, 15, 12, 15}, {11, 15, 15, 15}, {12, 15, 15, 15}, {15, 15, 15, 15},
};
const uint8_t fm_op_colors_ch3[8][4] = {
    {9, 11, 12, 14},  {11, 11, 12, 14}, {12, 11, 12, 14}, {11, 12, 12, 14},
    {12, 14, 12, 14}, {11, 14, 14, 14}, {12, 14, 14, 14}, {14, 14, 14, 14},
};

namespace {

// A bar of `level` pixels (at most 15; the sixteenth never lights) in ink
// `colour`, or in ink 14 when the level is over 15.
void draw_bar(CellPlace at, uint32_t level, uint32_t colour) {
  if (!level) return;
  const uint32_t bits = (0xFFFF0000u >> std::min(level, 15u)) & 0xFFFF;
  const uint8_t ink = uint8_t(level > 15 ? 14 : colour);
  put_cell_ink(at, uint8_t(bits >> 8), ink);
  put_cell_ink(at.at(1, 0), uint8_t(bits), ink);
}

// The two rows of AY channel k of a chip: level and the two row colours.
struct ChannelBars {
  uint32_t level, first_colour, second_colour;
};

ChannelBars channel_bars(const SoundChip& chip, unsigned k) {
  const uint8_t mixer = chip.regs[7];
  const uint8_t volume = chip.regs[8 + k];
  const bool tone = !(mixer & (1u << k));
  const bool noise = !(mixer & (1u << (k + 3)));
  if (volume & 0x10) {
    const uint32_t period = chip.regs[11] + 256u * chip.regs[12];
    uint32_t level;
    if (period < 1024) {
      // A fast envelope sounds as a buzz whose loudness the volume bar
      // cannot follow: a fixed length by its period instead.
      level = (3 - period / 8) & 15;
      if (!level) level = 6;
    } else {
      level = chip.env_level / 2;
    }
    return {level, 12, noise ? 14u : tone ? 15u : 12u};
  }
  if (!tone && !noise) return {0, 0, 0};
  return {volume & 15u, tone ? 15u : 14u, noise ? 14u : 15u};
}

// The chip stores a channel's operators in the order 1, 3, 2, 4; the colour
// tables go 1, 2, 3, 4.
const unsigned fm_table_column[4] = {0, 2, 1, 3};

// Four rows per FM channel, in the order the chip stores its operators, and
// a row of gap after each channel.
void draw_fm_bars(const Ym2203Chip& fm) {
  const bool ch3_special = (fm.mode & 0xC0) == 0x40;
  for (unsigned ch = 0; ch < 3; ++ch) {
    const FmChannel& channel = fm.channels[ch];
    const uint8_t(&colours)[8][4] = ch == 2 && ch3_special ? fm_op_colors_ch3 : fm_op_colors;
    for (unsigned op = 0; op < 4; ++op) {
      const uint32_t a = uint32_t(std::clamp<int64_t>(channel.operators[op].attenuation, 0, 1023));
      uint32_t k = 0;
      while (a > fm_level_thresholds[k]) ++k;
      draw_level_bar(15 - k, colours[channel.algorithm & 7][fm_table_column[op]]);
    }
    ay_led_cursor.row += 1;
  }
}

}  // namespace

void draw_level_bar(uint32_t level, uint32_t colour) {
  draw_bar(ay_led_cursor, level, colour);
  ay_led_cursor.row += 1;
}

void draw_ay_led() {
  const CellPlace origin = cell_place(temp.led_cells[LED_AY]);
  const unsigned chips = config.ay_scheme > AY_SCHEME_PSEUDO ? 2 : 1;
  ay_led_cursor = origin;
  uint32_t any = 0;
  for (unsigned n = 0; n < chips; ++n) {
    for (unsigned k = 0; k < 3; ++k) {
      const ChannelBars bars = channel_bars(ay_chips[n], k);
      draw_bar(ay_led_cursor, bars.level, bars.first_colour);
      draw_bar(ay_led_cursor.at(0, 1), bars.level, bars.second_colour);
      ay_led_cursor.row += 3;
      any |= bars.level;
    }
  }
  if (config.ay_chip == CHIP_YM2203)
    for (unsigned n = 0; n < chips; ++n)
      if (const Ym2203Chip* fm = ay_chips[n].fm) draw_fm_bars(*fm);
  if (any || config.gs_type == GS_NONE) return;
  ay_led_cursor = origin;
  for (const GsLevel& g : gs_levels) {
    draw_level_bar(g.level, g.colour);
    draw_level_bar(g.level, g.colour);
    ay_led_cursor.row += 1;
  }
}
