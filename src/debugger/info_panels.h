// The whole monitor screen, rebuilt on every redraw from the machine and the
// shown CPU: the background, then the panels in their order. This unit draws
// the information panels (watches or the ZX picture, ports, Beta 128, stack,
// pages, AY, time), holds their actions and the mouse hit-test with its
// right-click menu; the register, disassembly and memory panels draw
// themselves.
#pragma once

#include <cstdint>

// What the watch panel shows: 0 the watches, 1 the screen as displayed,
// 2 the picture painted up to the beam (the painter draws those two).
extern uint32_t watch_view;
// The addresses of the panel's last three lines.
extern uint32_t watch_addr[3];
// The model's extra paging port as last drawn (-1: none) and its value.
extern int32_t himem_port;
extern uint8_t himem_value;

void redraw_monitor();
// Acts on host_input.last_click and forgets it.
void handle_monitor_click();

// "mon.scrshot", "mon.setwatch", "mon.switchay", "mon.setbank",
// "mon.sethimem".
void monitor_cycle_watch_view();
void monitor_set_watch();
void monitor_switch_ay();
void monitor_set_bank();
void monitor_set_himem();
