// The sound level indicator ([LEDS] AY): per AY channel two bars of its
// volume in colours telling tone, noise and envelope apart; per YM2203 FM
// operator one bar of its loudness; and, when every AY channel is silent,
// the General Sound card's channel levels. Drawn from the chips' registers
// as the frame left them.
#pragma once

#include <cstdint>

#include "screen/picture_cells.h"

extern CellPlace ay_led_cursor;  // where the next bar row goes

extern const uint32_t fm_level_thresholds[16];
extern const uint8_t fm_op_colors[8][4];      // [algorithm][operator 1-4]
extern const uint8_t fm_op_colors_ch3[8][4];  // channel 3 in its special mode

void draw_ay_led();
// One bar row at ay_led_cursor (nothing for level 0), then the cursor moves
// one row down.
void draw_level_bar(uint32_t level, uint32_t colour);
