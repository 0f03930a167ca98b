// A snapshot, tape or disk image as the program loads a file of that name
// (FUZZ_FILE_NAME, one target per kind): the bytes in snbuf, classified by
// the detector and handed to the loader by load_detected_file, the second
// half of load_any_file. Then what the machine does with it: a snapshot
// runs, a tape plays into the ROM's loader through the trap and at normal
// speed, a disk is read through the WD1793 and written in every format.
#include <cstdint>

#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  fuzz_stage(data, size);
  fuzz_load_and_use(FUZZ_FILE_NAME);
  return 0;
}
