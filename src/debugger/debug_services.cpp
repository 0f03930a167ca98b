// The debugger's services to the machine core: the per-instruction check of
// the debug frame loop, which enters the monitor, and the debug path rule.
// The breakpoint file is breakpoints.cpp's.
#include "debugger/debug_services.h"

#include <cstdio>

#include "config/settings.h"
#include "debugger/expressions.h"
#include "debugger/monitor.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"

uint8_t debug_break;
uint8_t trace_ram_banks;
uint8_t trace_rom_banks;
uint32_t debug_cpu;
uint32_t rip_flags;
uint32_t watch_exprs[WATCH_COUNT][WATCH_WORDS];
uint8_t watch_enabled[WATCH_COUNT];

uint32_t eval_break_condition(Z80Cpu& c, const uint32_t* slot) { return evaluate_expression(c, slot); }

void check_debug_step(Z80Cpu& c) {
  // 1, 2: the executed mark and an execution breakpoint.
  uint8_t& mark = c.access_map[c.pc.w];
  mark |= AM_EXEC;
  if (mark & AM_BPX) {
    c.break_now = 1;
    debug_break = 1;
  }
  // 3: the run-to target (-1 never matches).
  if (c.run_to == int32_t(c.pc.w)) {
    c.break_now = 1;
    debug_break = 1;
  }
  // 4: back on the stack level of a step over, just past the call: a
  // restart followed by data bytes returns a little beyond its next
  // instruction.
  if (c.step_sp == int32_t(c.sp.w) && uint32_t(c.run_to) < c.pc.w && c.pc.w < uint32_t(c.run_to) + 256) {
    c.break_now = 1;
    debug_break = 1;
  }
  // 5: the conditions, all of them, with R as a program reads it.
  if (c.cond_bp_count) {
    c.ir.l = c.r();
    for (uint32_t i = 0; i < c.cond_bp_count && i < COND_BP_MAX; ++i)
      if (eval_break_condition(c, c.cond_bp[i])) {
        c.break_now = 1;
        debug_break = 1;
      }
  }
  // 6: a condition on OUT or IN sees only the port of the last instruction.
  last_out_port = last_in_port = -1;
  // 7: also a break that a memory breakpoint raised in the last instruction.
  if (c.break_now) run_monitor(c);
}

bool needs_debug_path(const Z80Cpu& c) {
  if (config.led_positions[LED_MEMBAND] & 0x80000000u) return true;
  if (config.model == MODEL_PROFSCORP) return true;
  if (c.cond_bp_count) return true;
  if (rip_flags) return true;  // the ripper traces through the debug accessors
  if (!c.access_map) return false;
  for (unsigned a = 0; a < 0x10000; ++a)
    if (c.access_map[a] & (AM_BPR | AM_BPW | AM_BPX)) return true;
  return false;
}

void main_cpu_page_name(unsigned window, char* text) {
  const uint8_t* page = bank_read[window & 3];
  const bool scorpion = config.model == MODEL_SCORPION || config.model == MODEL_PROFSCORP;
  if (page_is_ram(page)) {
    std::snprintf(text, 8, "RAM%2X", page_index(page) & 0xFF);
  } else if (page >= rom && page < rom + ROM_PAGES * PAGE_SIZE) {
    std::snprintf(text, 8, "ROM%2X", (page_index(page) - ROM_FIRST_PAGE) & 0x3F);
  }
  if (config.model == MODEL_IGROSOFT) return;
  if (page == rom_sos) std::snprintf(text, 8, "BASIC");
  else if (page == rom_dos) std::snprintf(text, 8, "TRDOS");
  else if (page == rom_128) std::snprintf(text, 8, "B128K");
  else if (page == rom_sys && scorpion) std::snprintf(text, 8, "SVM  ");
  // ProfROM pages beyond the first set have no name of their own.
  if (scorpion && page >= rom && page < rom + ROM_PAGES * PAGE_SIZE && page_index(page) - ROM_FIRST_PAGE > 3)
    std::snprintf(text, 8, "ROM%2X", (page_index(page) - ROM_FIRST_PAGE) & 0x3F);
  if (page == cache_pages) std::snprintf(text, 8, config.cache == 32 ? "CACH0" : "CACHE");
  else if (page == cache_pages + PAGE_SIZE) std::snprintf(text, 8, "CACH1");
}

uint64_t main_cpu_t_since_stop() { return comp.frame_start_t + cpu.t - cpu.stop_t; }
void main_cpu_mark_stop() { cpu.stop_t = comp.frame_start_t + cpu.t; }
