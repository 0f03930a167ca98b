// Emulated Z80 speed: t-states per host second on a mixed workload (bitwise
// CRC-32 with CB shifts and EXX, LDIR/CPIR, IX/IY-indexed loads, ALU and
// DDCB bit operations, CALL/RET/PUSH/POP/EX (SP),HL, 16-bit ADC/SBC, DAA and
// register bit ops), run on the flat-RAM CPU through z80_run. The counter
// "t_per_s" is the figure to compare with the goal of 1000 M t-states/s on
// the optimised build.
//
// The program, assembled with pasmo into the bytes below:
//   ; Benchmark mix: a little of everything an exerciser or a game does.
//           org     8000h
//   start:  ld      sp, 0f000h
//   main:   ; CRC-32 (bitwise) of 64 bytes at 0C000h
//           ld      hl, 0c000h
//           ld      b, 64
//           exx
//           ld      de, 0ffffh
//           ld      hl, 0ffffh
//           exx
//   crcbyte: ld     a, (hl)
//           inc     hl
//           exx
//           xor     e
//           ld      e, a
//           ld      b, 8
//   crcbit: srl     h
//           rr      l
//           rr      d
//           rr      e
//           jr      nc, nox
//           ld      a, h
//           xor     0edh
//           ld      h, a
//           ld      a, l
//           xor     0b8h
//           ld      l, a
//           ld      a, d
//           xor     083h
//           ld      d, a
//           ld      a, e
//           xor     020h
//           ld      e, a
//   nox:    djnz    crcbit
//           exx
//           djnz    crcbyte
//           ; block copy and a search
//           ld      hl, 0c000h
//           ld      de, 0d000h
//           ld      bc, 128
//           ldir
//           ld      hl, 0d000h
//           ld      bc, 128
//           ld      a, 0ffh
//           cpir
//           ; indexed work over a table
//           ld      ix, 0c000h
//           ld      iy, 0d000h
//           ld      b, 32
//   idx:    ld      a, (ix+0)
//           add     a, (iy+1)
//           ld      (ix+2), a
//           inc     (iy+3)
//           bit     0, (ix+4)
//           set     1, (iy+5)
//           inc     ix
//           inc     iy
//           djnz    idx
//           ; calls, stack, 16-bit arithmetic
//           ld      b, 16
//   calls:  push    bc
//           call    sub16
//           pop     bc
//           djnz    calls
//           ; BCD counter and register bit ops
//           ld      b, 50
//           xor     a
//   bcd:    add     a, 1
//           daa
//           rlca
//           rrca
//           bit     3, a
//           res     7, b
//           set     6, c
//           djnz    bcd
//           ; write back, so the next CRC sees new data
//           ld      hl, (0c000h)
//           inc     hl
//           ld      (0c000h), hl
//           jp      main
//
//   sub16:  ld      hl, 1234h
//           ld      de, 5678h
//           add     hl, de
//           or      a
//           sbc     hl, de
//           adc     hl, hl
//           ex      de, hl
//           ex      (sp), hl
//           ex      (sp), hl
//           ret
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "machine/z80_flat_cpu.h"

namespace {

constexpr uint16_t kOrigin = 0x8000;
constexpr uint8_t kMix[] = {
    0x31, 0x00, 0xF0, 0x21, 0x00, 0xC0, 0x06, 0x40, 0xD9, 0x11, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xD9, 0x7E, 0x23,
    0xD9, 0xAB, 0x5F, 0x06, 0x08, 0xCB, 0x3C, 0xCB, 0x1D, 0xCB, 0x1A, 0xCB, 0x1B, 0x30, 0x10, 0x7C, 0xEE, 0xED,
    0x67, 0x7D, 0xEE, 0xB8, 0x6F, 0x7A, 0xEE, 0x83, 0x57, 0x7B, 0xEE, 0x20, 0x5F, 0x10, 0xE4, 0xD9, 0x10, 0xDA,
    0x21, 0x00, 0xC0, 0x11, 0x00, 0xD0, 0x01, 0x80, 0x00, 0xED, 0xB0, 0x21, 0x00, 0xD0, 0x01, 0x80, 0x00, 0x3E,
    0xFF, 0xED, 0xB1, 0xDD, 0x21, 0x00, 0xC0, 0xFD, 0x21, 0x00, 0xD0, 0x06, 0x20, 0xDD, 0x7E, 0x00, 0xFD, 0x86,
    0x01, 0xDD, 0x77, 0x02, 0xFD, 0x34, 0x03, 0xDD, 0xCB, 0x04, 0x46, 0xFD, 0xCB, 0x05, 0xCE, 0xDD, 0x23, 0xFD,
    0x23, 0x10, 0xE6, 0x06, 0x10, 0xC5, 0xCD, 0x92, 0x80, 0xC1, 0x10, 0xF9, 0x06, 0x32, 0xAF, 0xC6, 0x01, 0x27,
    0x07, 0x0F, 0xCB, 0x5F, 0xCB, 0xB8, 0xCB, 0xF1, 0x10, 0xF3, 0x2A, 0x00, 0xC0, 0x23, 0x22, 0x00, 0xC0, 0xC3,
    0x03, 0x80, 0x21, 0x34, 0x12, 0x11, 0x78, 0x56, 0x19, 0xB7, 0xED, 0x52, 0xED, 0x6A, 0xEB, 0xE3, 0xE3, 0xC9,
};

void BM_Z80MixedWorkload(benchmark::State &state) {
  std::fill(std::begin(flat_ram), std::end(flat_ram), 0);
  std::copy(std::begin(kMix), std::end(kMix), flat_ram + kOrigin);
  for (int i = 0; i < 256; ++i) flat_ram[0xC000 + i] = static_cast<uint8_t>(i * 37 + 11);
  FlatRamCpu cpu;
  cpu.pc.w = kOrigin;
  constexpr uint32_t kSlice = 10'000'000;  // t-states per iteration
  uint64_t total = 0;
  for (auto _ : state) {
    cpu.t = 0;
    z80_run(cpu, kSlice);
    total += cpu.t;
  }
  benchmark::DoNotOptimize(cpu.af.v);
  state.counters["t_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80MixedWorkload)->Unit(benchmark::kMillisecond);

}  // namespace
