// What the machine core needs of the debugger: the access-map bits, the
// per-instruction check of the debug frame loop, the breakpoint file and the
// page-trace switches.
#pragma once

#include <cstdint>

class Z80Cpu;

// Bits of a CPU's access_map (one byte per Z80 address).
enum : uint8_t {
  AM_READ = 0x01,
  AM_WRITE = 0x02,
  AM_EXEC = 0x04,
  AM_BPR = 0x10,  // read breakpoint
  AM_BPW = 0x20,  // write breakpoint
  AM_BPX = 0x40,  // execution breakpoint
};

extern uint8_t debug_break;      // the monitor is requested or running
extern uint8_t trace_ram_banks;  // "On-screen watches" page trace switches
extern uint8_t trace_rom_banks;
extern uint32_t debug_cpu;  // 0 the machine's CPU, 1 the General Sound CPU

// The memory ripper's armed state: bit 0 collects reads, bit 1 writes (the
// access_map bits the memory band then leaves in place); 0 when not armed.
extern uint32_t rip_flags;

// The four on-screen watches: compiled expressions (32-bit words ending with
// a 0 word) and their enable flags, set by the "On-screen watches" dialog.
inline constexpr unsigned WATCH_COUNT = 4;
inline constexpr unsigned WATCH_WORDS = 64;
extern uint32_t watch_exprs[WATCH_COUNT][WATCH_WORDS];
extern uint8_t watch_enabled[WATCH_COUNT];

// The value of a compiled expression for `cpu` (its registers and memory);
// the expression language is debugger/expressions.h.
uint32_t eval_break_condition(Z80Cpu& cpu, const uint32_t* slot);

// Before every instruction of the debug loop: executed mark, execution
// breakpoint, run-to and step-over targets, the conditions, the port
// operands; enters the monitor (debugger/monitor.h) on a break.
void check_debug_step(Z80Cpu& cpu);

// Whether the CPU must run the debug loop and accessors.
bool needs_debug_path(const Z80Cpu& cpu);

// "bpx.ini" in the program folder: read at start-up, written at exit (only
// when it was read or was missing; debugger/breakpoints.h).
void load_breakpoints();
void save_breakpoints();

// Replaces the labels of `size` bytes of memory at `base` by those of a
// label file; the number loaded (debugger/labels.h).
int load_label_file(const char* path, const uint8_t* base, uint32_t size);

// The main CPU's callbacks that belong to the debugger.
void main_cpu_page_name(unsigned window, char* text);
uint64_t main_cpu_t_since_stop();
void main_cpu_mark_stop();
