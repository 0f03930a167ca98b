// The two calls that frame every emulated frame's picture, the whole-picture
// drawers and the debugger's screen views; the ATM per-line video table.
#pragma once

#include <cstdint>

// First in every emulated frame (skipped ones too): flash phase, ATM line
// table, whether the painter follows the beam.
void begin_video_frame();
// After the CPU's frame unless temp.frame_skipped: completes video_buffer.
void finish_video_frame();

void draw_frame_at_once();
void draw_frame_384x304();

// Debugger views: 0 the displayed page, 1 the other page (any other value
// too), 2 the picture up to the beam with the rest in cyan.
void draw_screen_view(int8_t mode);

// ATM per-line video table: the 200 visible graphics lines are entries 56-255.
struct AtmLine {
  uint32_t offset;
  uint32_t mode;
};
extern AtmLine atm_lines[256];
// Mid-line state of the last mid-frame ATM video mode switch.
extern uint32_t atm_switch_line;
extern uint32_t atm_switch_carry;
extern uint32_t atm_switch_carry_late;
