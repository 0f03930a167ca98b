// "bpx.ini" as the start-up reads it from the program's folder, then the
// text the exit would write back for the maps it gave: read again, that
// text must give the same maps (and so the same text). The address ranges
// of the breakpoint dialogs' lines go through their parser too. The maps
// are cleared afterwards: a breakpoint hit would open the monitor.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/breakpoints.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "fuzz_machine.h"
#include "machine/main_cpu.h"

namespace {

void clear_breakpoints() {
  for (Z80Cpu *c : cpu_by_index)
    if (c && c->access_map)
      for (unsigned a = 0; a < 0x10000; ++a) c->access_map[a] &= uint8_t(~(AM_BPR | AM_BPW | AM_BPX));
  apply_breakpoint_text("", 0);  // the debug paths again
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  fuzz_write_file(fuzz_file("bpx.ini"), text);
  load_breakpoints();
  const std::string written = breakpoint_file_text();
  clear_breakpoints();
  apply_breakpoint_text(written.data(), written.size());
  if (breakpoint_file_text() != written) std::abort();
  clear_breakpoints();

  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    uint32_t first = 0, last = 0;
    if (parse_addr_range(line.c_str(), first, last) && (first > last || last > 0xFFFF)) std::abort();
    start = end + 1;
  }
  return 0;
}
