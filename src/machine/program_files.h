// Names of the files the machine keeps next to the program ("CMOS", "NVRAM").
#pragma once

#include <cstddef>

// Writes program_folder() + '/' + name into `path` (of `size` bytes). A result
// that would not fit is refused with an error message instead of being cut,
// so a shortened name never receives the file: returns false then.
bool program_file_path(char* path, size_t size, const char* name);
