// libpng, loaded at run time: the program runs without it (PNG screenshots
// are then unavailable). The writer takes 24-bit rows in blue, green, red
// order.
#pragma once

#include <cstdint>
#include <cstdio>

// Loads `name` (null: the system's libpng 1.6) and resolves the writer's
// entry points. False as soon as the library or an entry point is missing;
// a library that was loaded stays loaded until png_library_free.
bool png_library_load(const char *name = nullptr);
bool png_library_loaded();
void png_library_free();
// The library name tried by default.
const char *png_library_default_name();

// Writes an RGB PNG (8 bits per channel, no interlace, compression level 4,
// no row filters) of `height` rows of `width` pixels, rows `stride` bytes
// apart. False with `error` set when libpng reports an error (a short write
// gives "Write Error").
bool png_write_bgr24(std::FILE *file, const uint8_t *bgr, uint32_t width, uint32_t height, uint32_t stride,
                     const char **error);
