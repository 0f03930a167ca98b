// The POKE dialog's list, as its OK button takes the edit box's text: cut to
// the longest list, checked as a whole, then written, then frames run. The
// caret position of a refused list must lie inside the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/poke_dialog.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  if (text.size() > POKE_TEXT_MAX) text.resize(POKE_TEXT_MAX);
  size_t caret = 0;
  if (!parse_poke_list(text, false, &caret)) {
    if (caret > text.size()) std::abort();
    return 0;
  }
  parse_poke_list(text, true);
  fuzz_frames(2);
  return 0;
}
