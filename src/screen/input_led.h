// The Input indicator ([LEDS] Input): which keyboard half-rows the program
// scanned through port FE, and whether it read the Kempston joystick or a
// mouse, since the last displayed frame. It is the one reader that resets
// the input masks it shows.
#pragma once

void draw_input_led();
