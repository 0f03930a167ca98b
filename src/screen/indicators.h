// The per-frame indicator pass, drawn into video_buffer after the frame is
// finished and before it is presented. For now it is the status message step;
// the [LEDS] indicators come with their own units.
#pragma once

void draw_indicators();
