// Debugger speed: the 23 lines the disassembly panel draws on every pass of
// the monitor loop (labels on, so each operand also searches the label
// table), and the ALASM table scan over the largest RAM (4 MB), which the
// import menu runs before it opens.
#include <benchmark/benchmark.h>

#include <cstring>

#include "config/settings.h"
#include "debugger/disassembler.h"
#include "debugger/labels.h"
#include "machine/memory.h"
#include "machine/z80_flat_cpu.h"

namespace {

// A byte pattern with every kind of opcode in it.
void fill_pseudo_code(uint8_t *p, size_t n) {
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    p[i] = uint8_t(x >> 16);
  }
}

void BM_DisassemblyPanel(benchmark::State &state) {
  FlatRamCpu cpu;
  fill_pseudo_code(flat_ram, sizeof flat_ram);
  for (unsigned w = 0; w < 4; ++w) bank_read[w] = flat_ram + w * PAGE_SIZE;
  for (unsigned a = 0; a < 0x10000; a += 7) add_label(flat_ram + a, "label_name");
  sort_labels();
  show_labels = true;
  char line[DISASM_LINE_SIZE];
  for (auto _ : state) {
    unsigned address = 0x8000;
    for (int i = 0; i < 23; ++i) address += format_disasm_line(cpu, address, line);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_DisassemblyPanel);

void BM_AlasmScanOf4MB(benchmark::State &state) {
  fill_pseudo_code(ram, RAM_PAGES * PAGE_SIZE);
  config.ram_size = 4096;
  for (auto _ : state) {
    scan_alasm_tables();
    benchmark::DoNotOptimize(labels.alasm_count);
  }
}
BENCHMARK(BM_AlasmScanOf4MB)->Unit(benchmark::kMillisecond);

}  // namespace
