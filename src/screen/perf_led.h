// The Perf indicator ([LEDS] Perf): the frame rate, or with PerfShowT the
// t-state of the frame's first HALT and the rate, and under it a bar of the
// share of the frame the program ran before it halted.
#pragma once

void draw_perf_led();
