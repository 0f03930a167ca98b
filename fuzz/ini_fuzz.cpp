// The INI reader and load_config on an INI built from the input, as the
// program reads its configuration at start-up (FUZZ_INI_HEAD, one target
// per part of the file, is put before the input: the version line, and for
// the key-binding and keyboard-layout targets the head of their section).
// A fatal error of load_config ("wrong ini-file version", HDD geometry
// beyond the limits) is the program's answer to a bad file and ends the
// input. The keyboard-layout target then builds the key map and presses
// every PC key for a frame.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/rom_sets.h"
#include "config/settings.h"
#include "fuzz_machine.h"
#include "machine/zx_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  static const std::string path = fuzz_file("fuzz.ini");
  std::string text = "[*]\nVANTOR=0.37.6\n" FUZZ_INI_HEAD;
  text.append(reinterpret_cast<const char *>(data), size);
  fuzz_write_file(path, text);
  try {
    load_config(path.c_str());
  } catch (const FatalExit &) {
    return 0;
  }
#ifdef FUZZ_KEY_LAYOUT
  load_zx_key_layout(config);
  std::memset(pc_key_state, 0x80, sizeof pc_key_state);
  fuzz_frames(1);
  std::memset(pc_key_state, 0, sizeof pc_key_state);
#endif
  return 0;
}
