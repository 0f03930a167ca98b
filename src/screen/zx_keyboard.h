// The ZX keyboard picture of sticky-key mode: the 40 keys over the top-left
// of the picture, each coloured by its state in the keyboard matrix (up,
// down, or down only through matrix ghosting). Drawn at a fixed place.
#pragma once

void draw_zx_keyboard();
