// Whole emulated frames per host second: the Pentagon on OpenSE BASIC's idle
// loop (HALT, frame interrupt, keyboard scan), sound off, nothing presented.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"

namespace fs = std::filesystem;

namespace {

bool boot_opense() {
  if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) return false;
  static const fs::path folder = fs::temp_directory_path() / ("vantor_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  set_program_path((folder / "vantor").c_str());
  make_z80_flag_tables();
  init_video_tables();
  video_mode_setter = set_headless_video_mode;  // no window
  load_config((fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
  config.sound_enabled = 0;
  apply_config();
  reset_to_default();
  for (int i = 0; i < 150; ++i) emulate_frame();  // into the idle loop
  fs::remove_all(folder);
  return true;
}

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
