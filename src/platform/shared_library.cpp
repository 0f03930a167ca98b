// Run-time libraries through dlopen; see shared_library.h.
#include "platform/shared_library.h"

#include <dlfcn.h>

// Wraps dlopen, dlsym and dlclose so that a null handle gives null on lookup and is ignored on
// close. RTLD_NOW makes unresolved functions fail at open, not at first call.
void *shared_library_open(const char *path, const char **error) {
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *reason = dlerror();
    *error = reason ? reason : "";
  }
  return library;
}

void *shared_library_symbol(void *library, const char *name) { return library ? dlsym(library, name) : nullptr; }

void shared_library_close(void *library) {
  if (library) dlclose(library);
}
