// asmline ADDRESS: assembles the lines typed on standard input with the
// monitor's one-line assembler, the first at the hex ADDRESS and each next
// one after the bytes of the last. Each line prints as "XXXX BB BB ..."; a
// line no instruction form takes is reported on standard error and skipped,
// and the exit code is then 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "debugger/assembler.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: asmline ADDRESS < LINES\n");
    return 2;
  }
  char *end = nullptr;
  errno = 0;
  const long start = std::strtol(argv[1], &end, 16);
  if (!*argv[1] || *end || errno || start < 0 || start > 0xFFFF) {
    std::fprintf(stderr, "asmline: bad address %s (hex 0000-FFFF)\n", argv[1]);
    return 2;
  }

  unsigned address = unsigned(start);
  bool all_good = true;
  std::string text;
  for (unsigned number = 1; std::getline(std::cin, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const unsigned n = assemble_line(text.c_str(), address);
    if (!n) {
      std::fprintf(stderr, "asmline: line %u: cannot assemble \"%s\"\n", number, text.c_str());
      all_good = false;
      continue;
    }
    std::printf("%04X", address);
    for (unsigned i = 0; i < n; ++i) std::printf(" %02X", asm_output[i]);
    std::printf("\n");
    address = (address + n) & 0xFFFF;
  }
  return all_good ? 0 : 1;
}
