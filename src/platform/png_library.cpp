// The libpng binding through dlopen. libpng reports errors through its error
// function, which must not return: ours notes the message and jumps back to
// the writer, and no object with a destructor lives across that jump.
#include "platform/png_library.h"

#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>

namespace {

// Writes 24-bit BGR pixels as an RGB PNG through libpng functions looked up at run time, so the
// program starts even where the library is absent. Loading fills one shared table of function
// pointers, and writing is refused until all of them are found. During a write, the file, the
// error text and the jump target are globals that the callbacks use, so only one image can be
// written at a time.
struct PngApi {
  void *handle;
  decltype(&::png_error) error;
  decltype(&::png_write_end) write_end;
  decltype(&::png_write_image) write_image;
  decltype(&::png_set_bgr) set_bgr;
  decltype(&::png_write_info) write_info;
  decltype(&::png_set_IHDR) set_IHDR;
  decltype(&::png_set_write_fn) set_write_fn;
  decltype(&::png_destroy_write_struct) destroy_write_struct;
  decltype(&::png_create_info_struct) create_info_struct;
  decltype(&::png_set_compression_level) set_compression_level;
  decltype(&::png_create_write_struct) create_write_struct;
  decltype(&::png_set_filter) set_filter;
  bool ok;
};

PngApi api;

// Looks in api.handle, which must be open by then. The pointer types come from png.h, so the
// loaded library has to match that header.
template <typename F>
bool resolve(F &fn, const char *name) {
  fn = reinterpret_cast<F>(dlsym(api.handle, name));
  return fn != nullptr;
}

std::FILE *current_file;
const char *error_text;
std::jmp_buf error_return;

void write_file(png_structp png, png_bytep data, size_t length) {
  // A short write, as on a full disk, ends in on_error and its jump, so control does not come back
  // here.
  if (std::fwrite(data, 1, length, current_file) != length) api.error(png, "Write Error");
}

void flush_file(png_structp) { std::fflush(current_file); }

[[noreturn]] void on_error(png_structp, png_const_charp message) {
  error_text = message;
  std::longjmp(error_return, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

const char *png_library_default_name() { return "libpng16.so.16"; }

bool png_library_load(const char *name) {
  if (api.ok) return true;
  // The handle is kept even if a symbol is missing; a later call then tries the same library
  // again, whatever name it passes, until png_library_free.
  if (!api.handle) api.handle = dlopen(name ? name : png_library_default_name(), RTLD_NOW | RTLD_LOCAL);
  if (!api.handle) return false;
  api.ok = resolve(api.error, "png_error") && resolve(api.write_end, "png_write_end") &&
           resolve(api.write_image, "png_write_image") && resolve(api.set_bgr, "png_set_bgr") &&
           resolve(api.write_info, "png_write_info") && resolve(api.set_IHDR, "png_set_IHDR") &&
           resolve(api.set_write_fn, "png_set_write_fn") &&
           resolve(api.destroy_write_struct, "png_destroy_write_struct") &&
           resolve(api.create_info_struct, "png_create_info_struct") &&
           resolve(api.set_compression_level, "png_set_compression_level") &&
           resolve(api.create_write_struct, "png_create_write_struct") && resolve(api.set_filter, "png_set_filter");
  return api.ok;
}

bool png_library_loaded() { return api.ok; }

void png_library_free() {
  if (api.handle) dlclose(api.handle);
  // Clearing the table also resets `ok`, so that no stale pointer is called and a new load can
  // start.
  api = PngApi{};
}

bool png_write_bgr24(std::FILE *file, const uint8_t *bgr, uint32_t width, uint32_t height, uint32_t stride,
                     const char **error) {
  *error = nullptr;
  if (!api.ok) {
    *error = "libpng not loaded";
    return false;
  }
  // Kept outside the frame: their values must survive the jump back.
  static png_structp png;
  static png_infop info;
  static png_bytep *rows;
  // libpng compares this version string with its own and returns null when the two are
  // incompatible.
  png = api.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) {
    *error = "png_create_write_struct failed";
    return false;
  }
  // Stays null until created, which tells the error branch whether there is an info struct to
  // destroy.
  info = nullptr;
  rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * (height ? height : 1)));
  current_file = file;
  error_text = nullptr;
  // Returns 0 when first called, and 1 when on_error jumps back from one of the calls below.
  if (setjmp(error_return)) {
    api.destroy_write_struct(&png, info ? &info : nullptr);
    std::free(rows);
    rows = nullptr;
    *error = error_text ? error_text : "libpng error";
    return false;
  }
  api.set_filter(png, 0, PNG_NO_FILTERS);
  api.set_compression_level(png, 4);
  info = api.create_info_struct(png);
  if (!info) {
    api.destroy_write_struct(&png, nullptr);
    std::free(rows);
    rows = nullptr;
    *error = "png_create_info_struct failed";
    return false;
  }
  api.set_write_fn(png, nullptr, write_file, flush_file);
  api.set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  api.write_info(png, info);
  // Set after the header is written: the file declares RGB, and libpng swaps each pixel on the way
  // out, so bytes 10, 20, 30 are stored as 30, 20, 10.
  api.set_bgr(png);
  // The stride may exceed width * 3 when rows are padded. The product is taken in size_t because
  // 32 bits could overflow on a large image.
  for (uint32_t i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(bgr + size_t(i) * stride);
  api.write_image(png, rows);
  api.write_end(png, info);
  std::free(rows);
  rows = nullptr;
  api.destroy_write_struct(&png, &info);
  return true;
}
