// Program-folder file names, refused rather than cut when too long.
#include "machine/program_files.h"

#include <cstdio>

#include "config/settings.h"
#include "host/console.h"

bool program_file_path(char* path, size_t size, const char* name) {
  int n = std::snprintf(path, size, "%s/%s", program_folder(), name);
  if (n < 0 || size_t(n) >= size) {
    if (size) path[0] = 0;
    print_errorf("path too long for %s (%d characters, at most %zu)", name, n, size ? size - 1 : 0);
    return false;
  }
  return true;
}
