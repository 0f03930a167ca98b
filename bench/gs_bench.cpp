// General Sound benchmarks. Card ticks per host second for a firmware-like
// load: an IM 1 handler that latches all four channels every card period
// and a main loop that polls the command flag (goal: 240 M a second, ten
// times the card's 24 MHz). And whole Pentagon frames per second on OpenSE
// BASIC's idle loop with the card off and on (sound off, as frame_bench).
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/z80_cpu.h"
#include "opense_machine.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gsz80.h"
#include "sound/sound_frame.h"

namespace {

// The card program (ROM page 0).
const uint8_t firmware_main[] = {
    0xF3,              // 0000 DI
    0x31, 0x00, 0x60,  // 0001 LD SP,6000h
    0xED, 0x56,        // 0004 IM 1
    0x3E, 0x3F,        // 0006 LD A,63
    0xD3, 0x06,        // 0008 OUT (6),A      full volume on all four channels
    0xD3, 0x07,        // 000A OUT (7),A
    0xD3, 0x08,        // 000C OUT (8),A
    0xD3, 0x09,        // 000E OUT (9),A
    0x21, 0x00, 0x60,  // 0010 LD HL,6000h
    0x22, 0x00, 0x40,  // 0013 LD (4000h),HL  sample pointer
    0xFB,              // 0016 EI
    0xDB, 0x04,        // 0017 IN A,(4)       poll the command flag
    0x0F,              // 0019 RRCA
    0x30, 0xFB,        // 001A JR NC,0017h
    0xDB, 0x01,        // 001C IN A,(1)
    0xD3, 0x05,        // 001E OUT (5),A
    0x18, 0xF5,        // 0020 JR 0017h
};
const uint8_t firmware_int[] = {
    0xF5,              // 0038 PUSH AF
    0xE5,              // 0039 PUSH HL
    0x2A, 0x00, 0x40,  // 003A LD HL,(4000h)
    0x7E,              // 003D LD A,(HL)      channel 0 latches
    0x24,              // 003E INC H
    0x7E,              // 003F LD A,(HL)      channel 1
    0x24,              // 0040 INC H
    0x7E,              // 0041 LD A,(HL)      channel 2
    0x24,              // 0042 INC H
    0x7E,              // 0043 LD A,(HL)      channel 3
    0x25, 0x25, 0x25,  // 0044 DEC H x 3
    0x2C,              // 0047 INC L
    0x22, 0x00, 0x40,  // 0048 LD (4000h),HL
    0xE1,              // 004B POP HL
    0xF1,              // 004C POP AF
    0xFB,              // 004D EI
    0xC9,              // 004E RET
};

void load_firmware() {
  std::memset(gs_rom, 0, 32 * PAGE_SIZE);
  std::memcpy(gs_rom, firmware_main, sizeof firmware_main);
  std::memcpy(gs_rom + 0x38, firmware_int, sizeof firmware_int);
  // A sawtooth per channel in the sample window (card RAM page 3, 0x6000).
  uint8_t* samples = gs_ram + 3 * PAGE_SIZE + 0x2000;
  for (unsigned i = 0; i < 0x400; ++i) samples[i] = uint8_t(i * 3);
}

void start_card() {
  config.gs_type = GS_Z80;
  config.gs_vol = 8000;
  load_firmware();
  build_gs_voltab();
  apply_gs_timings();
  gs_reset();
}

void BM_GsCardTicks(benchmark::State& state) {
  make_z80_flag_tables();
  config.int_fq = 50;
  config.frame = 71680;
  config.sound_fq = 44100;
  config.ay_scheme = AY_SCHEME_NONE;
  temp.sound_off = 0;
  start_card();
  apply_sound_timings();
  cpu.t = 0;
  for (auto _ : state) {
    sound_frame_start();
    cpu.t = config.frame;
    flush_sound_frame();
    cpu.t = 0;
  }
  state.counters["card_ticks_per_s"] =
      benchmark::Counter(double(state.iterations()) * double(gs.ticks_per_frame), benchmark::Counter::kIsRate);
  config.gs_type = GS_NONE;
}
BENCHMARK(BM_GsCardTicks)->Unit(benchmark::kMillisecond);

// Argument: 0 without the card, 1 with it.
void BM_PentagonFrames(benchmark::State& state) {
  static const bool booted = boot_opense();
  if (!booted) {
    state.SkipWithError("opense-basic is not installed");
    return;
  }
  if (state.range(0)) {
    start_card();
  } else {
    config.gs_type = GS_NONE;
  }
  temp.sound_off = 1;
  temp.quiet_frame = 0;
  temp.frame_skipped = 0;
  for (auto _ : state) benchmark::DoNotOptimize(emulate_frame());
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  config.gs_type = GS_NONE;
}
BENCHMARK(BM_PentagonFrames)->ArgName("card")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
