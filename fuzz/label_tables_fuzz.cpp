// The label tables the XAS and ALASM assemblers leave in emulated RAM, as
// the monitor's import items read them: the input fills RAM from page 6 on
// (XAS keeps its table there), then the XAS bank is found and imported and
// every ALASM candidate the scan lists is imported in turn.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "debugger/labels.h"
#include "fuzz_machine.h"
#include "machine/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  const unsigned pages[] = {6, 7, 0, 1, 3, 4};
  for (unsigned i = 0; i < 6 && size; ++i) {
    const size_t n = std::min<size_t>(size, PAGE_SIZE);
    std::memcpy(ram_page(pages[i]), data, n);
    data += n;
    size -= n;
  }
  find_xas_bank();
  if (labels.xas_bank) import_xas_labels();
  scan_alasm_tables();
  for (unsigned k = 0; k < labels.alasm_count; ++k) import_alasm_labels(k);
  drop_ram_labels();
  return 0;
}
