// Shared libraries loaded at run time by path (dlopen), for the bindings
// that keep a table of entry points of their own.
#pragma once

// Opens the library at `path`; null on failure with `error` set to the
// loader's reason.
void *shared_library_open(const char *path, const char **error);
// The entry point `name`, or null when the library has none.
void *shared_library_symbol(void *library, const char *name);
void shared_library_close(void *library);
