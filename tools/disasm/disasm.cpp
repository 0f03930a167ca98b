// disasm [-l LABELS] FILE ADDRESS: prints the lines the monitor's
// disassembly panel shows for FILE loaded at the hex ADDRESS of a 64 KB flat
// RAM, one instruction per line until the file's bytes are covered.
//
// Without -l the lines show the instruction bytes; with it they show labels,
// as the panel does with labels on. The label file has "XXXX name" lines
// (XXXX a hex address of the 64 KB).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/disassembler.h"
#include "debugger/labels.h"
#include "machine/memory.h"
#include "machine/z80_flat_cpu.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: disasm [-l LABELS] FILE ADDRESS\n");
  return 2;
}

// A hex address 0000-FFFF, or -1.
long parse_address(const char *text) {
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 16);
  if (!*text || *end || errno || value < 0 || value > 0xFFFF) return -1;
  return value;
}

}  // namespace

int main(int argc, char **argv) {
  const char *label_path = nullptr;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "-l") == 0) {
    label_path = argv[arg + 1];
    arg += 2;
  }
  if (argc - arg != 2) return usage();
  const char *path = argv[arg];
  const long start = parse_address(argv[arg + 1]);
  if (start < 0) {
    std::fprintf(stderr, "disasm: bad address %s (hex 0000-FFFF)\n", argv[arg + 1]);
    return 2;
  }

  FlatRamCpu cpu;
  std::memset(flat_ram, 0, sizeof flat_ram);
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "disasm: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const size_t room = 0x10000 - size_t(start);
  const size_t size = std::fread(flat_ram + start, 1, room, f);
  const bool too_large = size == room && std::fgetc(f) != EOF;
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "disasm: cannot read %s\n", path);
    return 1;
  }
  if (too_large) {
    std::fprintf(stderr, "disasm: %s does not fit between %04lX and FFFF (at most %zu bytes)\n", path, start, room);
    return 1;
  }

  // Labels reach memory through the machine's windows: here the flat RAM.
  for (unsigned w = 0; w < 4; ++w) bank_read[w] = flat_ram + w * PAGE_SIZE;
  if (label_path) {
    std::FILE *probe = std::fopen(label_path, "r");
    if (!probe) {
      std::fprintf(stderr, "disasm: cannot open %s: %s\n", label_path, std::strerror(errno));
      return 1;
    }
    std::fclose(probe);
    load_label_file(label_path, flat_ram, sizeof flat_ram);  // bad lines are reported, the rest load
    show_labels = true;
  }

  char line[DISASM_LINE_SIZE];
  for (size_t offset = 0; offset < size;) {
    offset += format_disasm_line(cpu, unsigned(start + offset), line);
    std::puts(line);
  }
  return 0;
}
