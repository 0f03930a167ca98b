// A label file as the program reads one: for the Basic ROM (sos.l, "XXXX
// name" lines) and for RAM ("PP:XXXX name" lines), then the names looked up
// the way the disassembly panel shows them.
#include <cstdint>
#include <string_view>

#include "debugger/disassembler.h"
#include "debugger/labels.h"
#include "fuzz_machine.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  static const std::string path = fuzz_file("user.l");
  fuzz_write_file(path, std::string_view(reinterpret_cast<const char *>(data), size));
  load_label_file(path.c_str(), rom_sos, PAGE_SIZE);
  load_label_file(path.c_str(), ram_page(0), 8 * PAGE_SIZE);
  char line[DISASM_LINE_SIZE];
  char name[64];
  for (unsigned address = 0; address < 0x10000; address += 0x0400) {
    for (unsigned a = address, i = 0; i < 4; ++i) {
      format_disasm_line(cpu, a, line);
      find_label_text(name, a, true);
      a = (a + instruction_length(cpu, a)) & 0xFFFF;
    }
  }
  drop_ram_labels();
  remove_labels_in_range(rom_sos, PAGE_SIZE);
  return 0;
}
