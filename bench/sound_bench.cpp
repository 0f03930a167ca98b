// Sound benchmarks: the cost of one frame of a busy AY chip through the
// mixer, of two YM2203s with all six FM channels playing, and of a busy
// SAA1099; and the frame rate the two output drivers pace the emulation at
// (50 frames a second of 882 samples over SDL's audio device for 10 s each,
// and by the host clock when there is no device).
// `fps` is against the wall clock, `fps_by_device` against the samples the
// device consumed in the same time: SDL's dummy and disk drivers sleep a
// whole number of milliseconds per period and so run a little slow on a
// loaded host, while the driver's pacing must follow whatever the device
// takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "config/settings.h"
#include "host/sound_out.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "sound/ay_chip.h"
#include "sound/saa1099.h"
#include "sound/sound_frame.h"
#include "sound/ym2203.h"

namespace {

void write_reg(SoundChip& chip, uint8_t reg, uint8_t value, uint32_t t) {
  chip.selected = reg;
  ay_write(chip, t, value);
}

void set_up_sound() {
  config.int_fq = 50;
  config.frame = 71680;
  config.sound_fq = 44100;
  config.ay_fq = 1774400;
  config.saa_fq = 8000000;
  config.ay_scheme = AY_SCHEME_PSEUDO;
  config.reject_dc = 1;
  config.gs_type = GS_NONE;
  temp.sound_off = 0;
  apply_sound_timings();
}

// Two chips with three tones, noise and a fast envelope, a few register
// writes per frame: about 4,400 chip ticks and many level changes a frame.
void BM_BusyAyFrame(benchmark::State& state) {
  set_up_sound();
  SoundChip& c = ay_chips[0];
  write_reg(c, 7, 0x30, 0);
  write_reg(c, 6, 3, 0);
  for (uint8_t r : {8, 9}) write_reg(c, r, 0x10, 0);
  write_reg(c, 10, 12, 0);
  write_reg(c, 11, 2, 0);
  write_reg(c, 13, 14, 0);
  uint32_t f = 0;
  for (auto _ : state) {
    cpu.t = 0;
    sound_frame_start();
    for (uint32_t w = 0; w < 8; ++w) write_reg(c, uint8_t(w % 6), uint8_t(f * 7 + w * 13), 8000 * w + 100);
    cpu.t = 71680;
    flush_sound_frame();
    benchmark::DoNotOptimize(frame_sample_words[0]);
    f++;
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyAyFrame);

// A frame where nothing sounds: one chip at its reset state (volumes 0,
// noise period 0, so its noise runs at every tick), beeper and tape
// steady, no register written. What every frame of an idle machine costs.
// With `sound_first`, a short tone plays first and dies away: the DC
// filter's output then decays to a tiny value that its decay step rounds
// back to itself, never to 0.
void silent_frames(benchmark::State& state, bool sound_first) {
  set_up_sound();
  config.ay_scheme = AY_SCHEME_DEFAULT;
  apply_sound_timings();
  for (SoundChip& c : ay_chips)
    for (uint8_t r = 0; r < 14; ++r) write_reg(c, r, 0, 0);
  auto frame = [](unsigned f) {
    cpu.t = 0;
    sound_frame_start();
    if (f == 1) write_reg(ay_chips[0], 8, 15, 1000);
    if (f == 2) write_reg(ay_chips[0], 8, 0, 1000);
    cpu.t = 71680;
    flush_sound_frame();
  };
  for (unsigned f = 1; sound_first && f <= 50; ++f) frame(f);
  for (auto _ : state) {
    frame(0);
    benchmark::DoNotOptimize(frame_sample_words[0]);
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_SilentFrame(benchmark::State& state) { silent_frames(state, false); }
void BM_SilentFrameAfterSound(benchmark::State& state) { silent_frames(state, true); }
BENCHMARK(BM_SilentFrame);
BENCHMARK(BM_SilentFrameAfterSound);

// Two YM2203s (DWEP), each with three FM channels of four operators, all
// with feedback and every carrier on an SSG-EG envelope, keyed anew each
// frame; goal 2,000 frames a second.
void BM_BusyFmFrame(benchmark::State& state) {
  set_up_sound();
  config.ay_scheme = AY_SCHEME_DWEP;
  config.ay_chip = CHIP_YM2203;
  for (SoundChip& c : ay_chips) c.kind = CHIP_YM2203;
  fm_mute = 0;
  apply_sound_timings();
  for (SoundChip& c : ay_chips) {
    for (uint8_t ch = 0; ch < 3; ++ch) {
      write_reg(c, uint8_t(0xB0 + ch), uint8_t(0x38 | (ch * 3 % 8)), 0);  // feedback 7, algorithms 0, 3, 6
      for (uint8_t op = 0; op < 4; ++op) {
        const uint8_t r = uint8_t(ch + 4 * op);
        write_reg(c, uint8_t(0x30 + r), uint8_t(op * 2 + 1), 0);
        write_reg(c, uint8_t(0x40 + r), uint8_t(op == 3 ? 0 : 20), 0);
        write_reg(c, uint8_t(0x50 + r), 0x5F, 0);
        write_reg(c, uint8_t(0x60 + r), 12, 0);
        write_reg(c, uint8_t(0x70 + r), 8, 0);
        write_reg(c, uint8_t(0x80 + r), 0x46, 0);
        write_reg(c, uint8_t(0x90 + r), 0x0A, 0);
      }
      write_reg(c, 0xA4 + ch, uint8_t(0x20 + ch), 0);
      write_reg(c, 0xA0 + ch, uint8_t(0x40 * ch), 0);
    }
  }
  uint32_t f = 0;
  for (auto _ : state) {
    cpu.t = 0;
    sound_frame_start();
    for (unsigned k = 0; k < 2; ++k)
      for (uint8_t ch = 0; ch < 3; ++ch) {
        write_reg(ay_chips[k], 0x28, ch, 100 + 600 * ch);                  // key off
        write_reg(ay_chips[k], 0x28, uint8_t(0xF0 | ch), 200 + 600 * ch);  // and on again
        write_reg(ay_chips[k], uint8_t(0xA0 + ch), uint8_t(f * 5 + ch * 40), 300 + 600 * ch);
      }
    cpu.t = 71680;
    flush_sound_frame();
    benchmark::DoNotOptimize(frame_sample_words[0]);
    f++;
  }
  fm_mute = 4;
  free_fm_chips();
  config.ay_chip = CHIP_YM;
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusyFmFrame);

void saa_reg(uint8_t r, uint8_t v, uint32_t t) {
  saa_write_address(r);
  saa_write_data(t, v);
}

// The SAA1099 with six tones, both noise generators (one on channel 3's
// clock) and both envelopes, a few writes a frame; goal 10,000 frames a
// second.
void BM_BusySaaFrame(benchmark::State& state) {
  set_up_sound();
  config.ay_scheme = AY_SCHEME_NONE;
  apply_sound_timings();
  saa_reg(28, 2, 0);
  for (uint8_t c = 0; c < 6; ++c) {
    saa_reg(c, uint8_t(0x9F - 0x11 * c), 0);
    saa_reg(uint8_t(8 + c), uint8_t(30 * c + 17), 0);
  }
  saa_reg(16, 0x43, 0);
  saa_reg(17, 0x25, 0);
  saa_reg(18, 0x34, 0);
  saa_reg(20, 0x3F, 0);
  saa_reg(21, 0x2D, 0);
  saa_reg(22, 0x31, 0);
  saa_reg(24, 0x8A, 0);
  saa_reg(25, 0x96, 0);
  saa_reg(28, 1, 0);
  uint32_t f = 0;
  for (auto _ : state) {
    cpu.t = 0;
    sound_frame_start();
    for (uint32_t w = 0; w < 6; ++w) saa_reg(uint8_t(8 + w), uint8_t(f * 3 + w * 29), 10000 * w + 100);
    cpu.t = 71680;
    flush_sound_frame();
    benchmark::DoNotOptimize(frame_sample_words[0]);
    f++;
  }
  config.ay_scheme = AY_SCHEME_PSEUDO;
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusySaaFrame);

// Frames handed to a driver as fast as it takes them, after a second of
// warm-up; the counter is the frame rate it paced them at (goal: 50 within
// 1 %).
void paced(benchmark::State& state, SoundOutputFn fn) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  set_up_sound();
  config.sound_buffer = 6;
  config.sound_output = fn;
  ds_guard = DS_GUARD_START;
  init_sound_output();
  if (config.sound_output != fn) {
    state.SkipWithError("no sound device");
    return;
  }
  spbsize = 882 * 4;
  double fps = 0, by_device = 0;
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) fn();
    const auto start = std::chrono::steady_clock::now();
    const uint64_t consumed = sound_output_consumed();
    constexpr int FRAMES = 500;
    for (int i = 0; i < FRAMES; ++i) fn();
    fps = FRAMES / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    by_device = FRAMES * 4.0 * config.sound_fq / double(sound_output_consumed() - consumed);
  }
  release_sound_output();
  state.counters["fps"] = fps;
  state.counters["fps_by_device"] = by_device;
  state.counters["device_error_pct"] = (by_device - 50.0) / 50.0 * 100.0;
}
void BM_PacedByRing(benchmark::State& state) { paced(state, ds_output_frame); }
void BM_PacedByQueue(benchmark::State& state) { paced(state, wave_output_frame); }
BENCHMARK(BM_PacedByRing)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedByQueue)->Iterations(1)->Unit(benchmark::kSecond);

// Without a sound device the host clock paces the frames (goal: 50 within
// 2 % over 10 s).
void BM_PacedByClock(benchmark::State& state) {
  set_up_sound();
  double fps = 0;
  for (auto _ : state) {
    clock_output_frame();
    const auto start = std::chrono::steady_clock::now();
    constexpr int FRAMES = 500;
    for (int i = 0; i < FRAMES; ++i) clock_output_frame();
    fps = FRAMES / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["fps"] = fps;
}
BENCHMARK(BM_PacedByClock)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
