// The monitor's one-line assembler: each input line as typed into the
// disassembly panel, at an address taken from the line's position. Whatever
// it assembles must disassemble again into an instruction of the same
// length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/assembler.h"
#include "debugger/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  size_t start = 0;
  for (unsigned n = 0; start <= text.size() && n < 64; ++n) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const unsigned address = (n * 0x1234u) & 0xFFFF;
    const unsigned length = assemble_line(line.c_str(), address);
    if (length > sizeof asm_output) std::abort();
    if (!length) continue;
    uint8_t code[DISASM_CODE_BYTES] = {};
    std::memcpy(code, asm_output, length);
    if (unsigned(disassemble(code, address, false) - code) != length) std::abort();
  }
  return 0;
}
