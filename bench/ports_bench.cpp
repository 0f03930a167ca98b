// Port decoder throughput: the accesses programs make in tight loops (border
// writes, keyboard and tape reads of port FE, AY register writes) on the
// Pentagon with the usual peripherals enabled.
#include <benchmark/benchmark.h>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "machine/zx_input.h"

namespace {

void pentagon() {
  config = ConfigRecord{};
  config.model = MODEL_PENTAGON;
  config.ram_size = 128;
  config.ay_scheme = AY_SCHEME_DEFAULT;
  config.covox_fb = 1;
  config.cmos = CMOS_DALLAS;
  config.kjoystick = 1;
  temp.ram_mask = 7;
  temp.rom_mask = 3;
  temp.sound_off = 1;
  rom_128 = rom_page(0);
  rom_sos = rom_page(1);
  rom_sys = rom_page(2);
  rom_dos = rom_page(3);
  cpu.frame_t = 71680;
  init_input();
  set_banks();
}

void BM_BorderWrites(benchmark::State &state) {
  pentagon();
  uint8_t colour = 0;
  for (auto _ : state) {
    port_out(0x00FE, colour);
    colour = uint8_t((colour + 1) & 7);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BorderWrites);

void BM_KeyboardReads(benchmark::State &state) {
  pentagon();
  uint32_t port = 0x7FFE;
  for (auto _ : state) {
    benchmark::DoNotOptimize(port_in(port));
    port ^= 0x8100;  // alternate two half-rows
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyboardReads);

void BM_AyRegisterWrites(benchmark::State &state) {
  pentagon();
  uint8_t reg = 0;
  for (auto _ : state) {
    port_out(0xFFFD, reg);
    port_out(0xBFFD, reg);
    reg = uint8_t((reg + 1) & 15);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AyRegisterWrites);

}  // namespace
