// cpm-run FILE.com: runs a CP/M program on a Z80 with 64 KB of flat RAM.
//
// The program is loaded at 0x0100 and entered with a return address of 0 on
// the stack. Only the two console calls the CPU exercisers use are answered:
// BDOS 2 (print E) and 9 (print the '$'-terminated string at DE), trapped
// when PC reaches 5, where a RET then runs as an ordinary instruction. The
// run ends when PC reaches 0 (warm boot); the program's output is followed by
// a last line with the t-states executed, the RET at 5 included.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "machine/z80_flat_cpu.h"

namespace {

constexpr uint16_t kLoadAddress = 0x0100;
constexpr uint16_t kBdosEntry = 0x0005;
// Top of the program area: the word at 6 holds it, as CP/M keeps the base of
// BDOS there and programs set their stack from it.
constexpr uint16_t kTopOfTpa = 0xFE00;
constexpr uint32_t kFoldT = 0x40000000;  // keep the 32-bit `t` far from wrapping

bool last_was_newline = true;

void console_out(uint8_t c) {
  std::fputc(c, stdout);
  last_was_newline = c == '\n';
}

void bdos_call(FlatRamCpu &cpu) {
  switch (cpu.bc.l) {
    case 2: console_out(cpu.de.l); break;
    case 9: {
      // A string with no '$' in the whole of memory ends where it wraps.
      uint16_t a = cpu.de.w;
      for (uint32_t n = 0; n < 0x10000 && flat_ram[a] != '$'; ++n, ++a) console_out(flat_ram[a]);
      break;
    }
    default: {
      static bool warned[256];
      if (!warned[cpu.bc.l]) {
        warned[cpu.bc.l] = true;
        std::fprintf(stderr, "cpm-run: BDOS function %u is not supported; ignored\n", cpu.bc.l);
      }
      break;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cpm-run FILE.com\n");
    return 2;
  }
  const char *path = argv[1];
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "cpm-run: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  FlatRamCpu cpu;
  std::memset(flat_ram, 0, sizeof flat_ram);
  constexpr size_t kMaxSize = kTopOfTpa - kLoadAddress - 2;  // room for the return address
  size_t size = std::fread(flat_ram + kLoadAddress, 1, kMaxSize, f);
  bool too_large = size == kMaxSize && std::fgetc(f) != EOF;
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "cpm-run: cannot read %s\n", path);
    return 1;
  }
  if (size == 0) {
    std::fprintf(stderr, "cpm-run: %s is empty\n", path);
    return 1;
  }
  if (too_large) {
    std::fprintf(stderr, "cpm-run: %s does not fit below 0x%04X (at most %zu bytes)\n", path, kTopOfTpa, kMaxSize);
    return 1;
  }

  flat_ram[kBdosEntry] = 0xC9;  // RET
  flat_ram[6] = kTopOfTpa & 0xFF;
  flat_ram[7] = kTopOfTpa >> 8;
  cpu.sp.w = kTopOfTpa - 2;  // holds 0x0000: a final RET warm-boots
  cpu.pc.w = kLoadAddress;

  uint64_t total_t = 0;
  for (;;) {
    uint16_t pc = cpu.pc.w;
    if (pc == 0) break;
    if (pc == kBdosEntry) bdos_call(cpu);
    z80_step(cpu);
    if (cpu.t >= kFoldT) {
      total_t += cpu.t;
      cpu.t = 0;
      cpu.ei_t = 0xFFFFFFFFu;
    }
  }
  total_t += cpu.t;
  if (!last_was_newline) std::fputc('\n', stdout);
  std::printf("%llu t-states\n", static_cast<unsigned long long>(total_t));
  return 0;
}
