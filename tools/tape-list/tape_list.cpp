// tape-list FILE: loads a TAP, TZX or CSW into the tape model and prints its
// pulse table ("pulse <code> <t-states>") and block list ("block <n>
// @<stream offset> <duration> <description>"). Exit code 1 when the file is
// not a tape or was refused.
#include <cstdio>

#include "storage/file_types.h"
#include "storage/tape_image.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tape-list FILE\n");
    return 2;
  }
  const FileType type = read_and_detect(argv[1]);
  bool ok = false;
  switch (type) {
    case FT_TAP: ok = load_tap(); break;
    case FT_TZX: ok = load_tzx(); break;
    case FT_CSW: ok = load_csw(); break;
    default: std::fprintf(stderr, "%s: not a tape file\n", argv[1]); return 1;
  }
  if (!ok) return 1;
  std::fputs(format_tape_image(tape_image).c_str(), stdout);
  std::printf("%zu codes\n", tape_image.stream.size());
  return 0;
}
