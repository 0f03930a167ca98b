// Tape speed: building the pulse stream of a long TAP and of a CSW, and the
// ROM load trap taking a 48 KB block out of the stream in one call.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace {

// Each record is a little-endian length, flag 0xFF, data and an XOR checksum. The length counts
// flag and checksum, so 40000 data bytes store 40002 (0x42, 0x9C); length must stay at or below
// 65533 to fit. x starts at 0xFF because the flag is part of the checksum.
std::vector<uint8_t> long_tap(unsigned records, unsigned length) {
  std::vector<uint8_t> f;
  for (unsigned r = 0; r < records; ++r) {
    f.push_back(uint8_t(length + 2));
    f.push_back(uint8_t((length + 2) >> 8));
    uint8_t x = 0xFF;
    f.push_back(0xFF);
    for (unsigned i = 0; i < length; ++i) {
      const uint8_t v = uint8_t(i * 31 + r);
      f.push_back(v);
      x ^= v;
    }
    f.push_back(x);
  }
  return f;
}

void BM_LoadTap(benchmark::State &state) {
  const std::vector<uint8_t> f = long_tap(16, 40000);  // 640 KB of data
  for (auto _ : state) benchmark::DoNotOptimize(load_tap_from(f.data(), uint32_t(f.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.size()));
}
BENCHMARK(BM_LoadTap)->Unit(benchmark::kMillisecond);

// Run lengths cycle through 8 to 47 samples and avoid zero, which in CSW introduces a four-byte
// length. Each byte is therefore one pulse, and the item rate counts pulses.
void BM_LoadCsw(benchmark::State &state) {
  std::vector<uint8_t> f(0x20, 0);
  const char sig[] = "Compressed Square Wave\x1A";
  std::copy(sig, sig + 23, f.begin());
  f[0x19] = 0x44, f[0x1A] = 0xAC, f[0x1B] = 1, f[0x1C] = 1;  // 44,100 Hz, RLE
  for (unsigned i = 0; i < 1'000'000; ++i) f.push_back(uint8_t(8 + i % 40));
  for (auto _ : state) benchmark::DoNotOptimize(load_csw_from(f.data(), uint32_t(f.size())));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1'000'000);
}
BENCHMARK(BM_LoadCsw)->Unit(benchmark::kMillisecond);

// The tape is loaded once, so each pass must set the registers again and return block_index to 0
// to offer the same block. 0x4000 plus 49152 ends exactly at 0x10000, filling all RAM above the
// ROM.
void BM_TrapLoads48K(benchmark::State &state) {
  const std::vector<uint8_t> f = long_tap(1, 49152);
  load_tap_from(f.data(), uint32_t(f.size()));
  set_banks();
  for (auto _ : state) {
    play_tape();
    cpu.pc.w = 0x056B;
    cpu.ix.w = 0x4000;
    cpu.de.w = 49152;
    tape_load_trap();
    benchmark::DoNotOptimize(cpu.pc.w);
    stop_tape();
    comp.tape.block_index = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 49152);
}
BENCHMARK(BM_TrapLoads48K)->Unit(benchmark::kMicrosecond);

}  // namespace
