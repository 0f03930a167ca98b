// The price of breakpoints: OpenSE BASIC's idle frames on the Pentagon
// through the fast loop, then through the debug loop with one execution
// breakpoint that is never reached, and with 1 and 16 conditions PC==nnnn
// that never come true. Each reports frames per second, its ratio to the
// fast loop and how many times real time it runs.
//
// Goals: one breakpoint keeps at least a quarter of the fast rate; 16
// conditions still run at least 5 times real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/main_cpu.h"
#include "opense_machine.h"

namespace {

double fast_frames_per_s = 0;

// Never executed by the idle loop, which runs in the ROM.
constexpr uint16_t NEVER = 0xFFF0;

void clear_breakpoints() {
  std::memset(cpu.access_map, 0, 0x10000);
  cpu.cond_bp_count = 0;
  cpu.debug_path = 0;
}

bool set_up(benchmark::State &state) {
  static const bool booted = boot_opense();
  if (!booted) {
    state.SkipWithError("opense-basic is not installed");
    return false;
  }
  temp.sound_off = 1;
  temp.quiet_frame = 0;
  temp.frame_skipped = 0;
  clear_breakpoints();
  return true;
}

// Frames per second of the loop in force.
double run(benchmark::State &state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(emulate_frame());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
  const double real_fps = 3500000.0 / double(config.frame ? config.frame : 71680);
  state.counters["frames_per_s"] = fps;
  state.counters["x_real_time"] = fps / real_fps;
  if (fast_frames_per_s > 0) state.counters["ratio_to_fast"] = fps / fast_frames_per_s;
  return fps;
}

void BM_FastLoop(benchmark::State &state) {
  if (!set_up(state)) return;
  fast_frames_per_s = run(state);
}

void BM_OneBreakpointNeverReached(benchmark::State &state) {
  if (!set_up(state)) return;
  cpu.access_map[NEVER] = AM_BPX;
  cpu.debug_path = 1;
  run(state);
  clear_breakpoints();
}

void BM_ConditionsNeverTrue(benchmark::State &state) {
  if (!set_up(state)) return;
  for (int i = 0; i < state.range(0); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "PC==0%X", unsigned(NEVER + i));
    if (!compile_expression(text, cpu.cond_bp[i], COND_BP_WORDS)) {
      state.SkipWithError("the condition does not compile");
      return;
    }
  }
  cpu.cond_bp_count = uint32_t(state.range(0));
  cpu.debug_path = 1;
  run(state);
  clear_breakpoints();
}

}  // namespace

BENCHMARK(BM_FastLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneBreakpointNeverReached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConditionsNeverTrue)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
