// Whole emulated frames per host second: the Pentagon on OpenSE BASIC's idle
// loop (HALT, frame interrupt, keyboard scan), sound off, nothing presented.
#include <benchmark/benchmark.h>

#include "host/temp_state.h"
#include "machine/frame.h"
#include "opense_machine.h"

namespace {

void BM_OpenSeIdleFrames(benchmark::State& state) {
  static const bool booted = boot_opense();
  if (!booted) {
    state.SkipWithError("opense-basic is not installed");
    return;
  }
  // What the host loop sets for every frame with sound off: no frame is
  // skipped or quiet, and the sound renderers only keep their time.
  temp.sound_off = 1;
  temp.quiet_frame = 0;
  temp.frame_skipped = 0;
  for (auto _ : state) benchmark::DoNotOptimize(emulate_frame());
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenSeIdleFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
