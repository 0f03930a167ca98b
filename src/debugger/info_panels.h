// The whole monitor screen, rebuilt on every redraw from the machine and the
// shown CPU: the background, then the panels in their order. The info panels
// (watches or picture, ports, Beta 128, stack, pages, AY, time) and the mouse
// hit-test come with the breakpoints; until then their boxes show the
// background.
#pragma once

void redraw_monitor();
// Acts on host_input.last_click and forgets it.
void handle_monitor_click();
