// The debugger's services to the machine core: the per-instruction check of
// the debug frame loop, which enters the monitor, and the debug path rule.
// The breakpoint file comes with the breakpoints.
#include "debugger/debug_services.h"

#include <cstdio>

#include "config/settings.h"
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

namespace {
uint32_t no_expression_language(Z80Cpu&, const uint32_t*) { return 0; }
BreakConditionEvaluator break_condition_evaluator = no_expression_language;
}  // namespace

uint32_t eval_break_condition(Z80Cpu& c, const uint32_t* slot) { return break_condition_evaluator(c, slot); }

void set_break_condition_evaluator(BreakConditionEvaluator evaluator) {
  break_condition_evaluator = evaluator ? evaluator : no_expression_language;
}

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
  // 5: conditional breakpoints come with the breakpoints.
  // 6: a condition on OUT or IN sees only the port of the last instruction.
  last_out_port = last_in_port = -1;
  // 7: also a break that a memory breakpoint raised in the last instruction.
  if (c.break_now) run_monitor(c);
}

bool needs_debug_path(const Z80Cpu& c) {
  if (config.led_positions[LED_MEMBAND] & 0x80000000u) return true;
  if (config.model == MODEL_PROFSCORP) return true;
  if (c.cond_bp_count) return true;
  if (!c.access_map) return false;
  for (unsigned a = 0; a < 0x10000; ++a)
    if (c.access_map[a] & (AM_BPR | AM_BPW | AM_BPX)) return true;
  return false;
}

void load_breakpoints() {}
void save_breakpoints() {}

void main_cpu_page_name(unsigned window, char* text) {
  const uint8_t* page = bank_read[window & 3];
  unsigned index = page_index(page);
  if (page_is_ram(page))
    std::snprintf(text, 8, "RAM%02X", index);
  else if (page >= rom)
    std::snprintf(text, 8, "ROM%02X", index - ROM_FIRST_PAGE);
  else
    std::snprintf(text, 8, "CACHE");
}

uint64_t main_cpu_t_since_stop() { return comp.frame_start_t + cpu.t - cpu.stop_t; }
void main_cpu_mark_stop() { cpu.stop_t = comp.frame_start_t + cpu.t; }
