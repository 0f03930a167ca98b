// The sound library's mix per emulated frame: 882 stereo frames at
// 44.1 kHz with the high-level General Sound's module and all four sample
// channels playing (goal: under 0.5 ms), mixed on demand (no mixer thread).
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/sound/audio_check.h"
#include "config/settings.h"
#include "sound/bass.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/sound_frame.h"

namespace {

void command(uint8_t c) { gs_hle_command(0xBB, c); }
void data(uint8_t d) { gs_hle_command(0xB3, d); }

// The library started once for every run of the benchmark.
void start_playing() {
  static bool started = false;
  if (started) return;
  started = true;
  config.gs_type = GS_BASS;
  config.sound_fq = 44100;
  config.gs_vol = 8000;
  config.bass_vol = 8000;
  load_bass();
  bass.BASS_SetConfig(BASS_LAYER_CONFIG_MANUAL, 1);
  apply_gs_timings();
  init_gs();
  const std::string module = audio_check::four_channel_module();
  command(0x30);
  for (char b : module) data(uint8_t(b));
  command(0xD2);
  // A looped sample of 2,000 bytes: loop point 0.
  command(0x38);
  for (int i = 0; i < 2000; ++i) data(uint8_t(i * 7));
  command(0xD2);
  data(0);
  command(0x48);
  data(0);
  data(0);
  command(0x31);
  for (uint8_t c = 0x80; c <= 0x83; ++c) {
    data(1);
    command(c);
  }
}

void BM_LibraryMixPerFrame(benchmark::State& state) {
  start_playing();
  std::vector<int16_t> frame(2 * 882);
  for (auto _ : state) {
    bass.pull(frame.data(), 882);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations());
  // Shows that the channels sound (levels 0..32768).
  state.counters["module_level"] = double(bass.BASS_ChannelGetLevel(gs_hle.music) & 0xFFFF);
  state.counters["channel3_level"] = double(bass.BASS_ChannelGetLevel(gs_hle.channels[3].stream) >> 16);
}
BENCHMARK(BM_LibraryMixPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
