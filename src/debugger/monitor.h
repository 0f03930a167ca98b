// The monitor: entered synchronously from a CPU's debug frame loop (the
// per-instruction check, debug_services.h), it shows its own 640 x 480
// picture in the emulator's window, runs its own input loop over the three
// panel action tables and returns when an action resumes emulation. This
// unit holds the loop, entering and leaving, the run-control actions (step,
// step over, run to cursor, step out, resume), the CPU and panel switches and
// the three full-screen views of the ZX picture.
#pragma once

#include <cstdint>

#include "machine/z80_cpu.h"

// The host side of the loop, replaceable so that tests drive the monitor
// without a display: the poll of the host loop (true when a key or button
// went down), the message pump of the waiting loops, the sleep between polls
// and the showing of the finished 640 x 480 picture.
struct MonitorHost {
  bool (*poll)();
  uint32_t (*pump)();
  void (*sleep)(unsigned ms);
  void (*show)(const uint8_t *pixels);
};
extern MonitorHost monitor_host;
// The real ones: poll_input, pump_messages, a sleep, a blit to the window.
extern const MonitorHost window_monitor_host;

// The active panel; it selects the action table the loop scans.
enum : uint32_t { PANEL_MEMORY = 1, PANEL_DISASM = 2, PANEL_REGISTERS = 3 };
extern uint32_t debug_panel;

// A CPU's register fields, `t` through `im`, as the panel compares them.
struct RegisterBlock {
  uint32_t t;
  Z80Reg pc, sp, ir;
  uint8_t r_hi, iff1, iff2, halted;
  Z80Reg bc, de, hl, af, ix, iy, bc_alt, de_alt, hl_alt, af_alt, memptr;
  uint32_t ei_t, halt_t;
  uint8_t im;
};
RegisterBlock register_block(const Z80Cpu &cpu);
// Per CPU, its registers at the last leave or single step.
extern RegisterBlock prev_regs[2];

// The CPU the monitor shows (debug_cpu).
Z80Cpu &shown_cpu();

// Runs the monitor for `cpu`; returns once debug_break is clear.
void run_monitor(Z80Cpu &cpu);

// Waits for an input event through monitor_host.pump, repainting while it
// waits (the line editor and the menu); 0 when a click ended the wait.
uint32_t wait_monitor_key();
// Puts the key that went down last in front of the input queue again, so
// that the next wait receives it (a prompt opened by a typed digit starts
// with that digit).
void repost_last_key();

// The run-control, CPU, panel and screen-view actions.
void monitor_step();
void monitor_step_over();
void monitor_run_to_cursor();
void monitor_step_out();
void monitor_resume();
void monitor_switch_cpu();
void monitor_next_panel();
void monitor_prev_panel();
void monitor_screen();
void monitor_alt_screen();
void monitor_ray_screen();
