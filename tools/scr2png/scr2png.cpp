// scr2png: draws a ZX screen through one of the four size renderers at 8, 16
// or 32 bits per pixel and writes the result as a PNG. The screen is a
// 6912-byte .scr file, or the machine of an INI file run for some frames
// after its reset, or a program booted as the ROM of a model: whatever mode
// the machine shows then (the Pentagon, ATM-Turbo and Profi modes too).
//
//   scr2png [--size 1-4] [--bpp 8|16|32] [--border 0-2] [--border-colour N]
//           [--model NAME] [--filter KEY [--scale N]]
//           (--scr FILE.scr | --ini FILE.ini --boot FRAMES |
//            [--ini FILE.ini] --program FILE --frames FRAMES) OUT.png
//
// --model names the machine ([MISC] HIMEM) in place of the INI's. --program
// is a ROM image the model boots: its 64 KB image, or for the models that
// boot a ROM set (Pentagon, KAY) the 16 KB page of all four ROMs. Without
// --ini the settings are the vantor.ini beside scr2png.
//
// --filter draws through the filter row of that [VIDEO] VIDEO key instead of
// a size renderer (at the size the row gives); --scale is [VIDEO] scale.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/frame.h"
#include "screen/headless_video.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/renderers.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: scr2png [--size 1-4] [--bpp 8|16|32] [--border 0-2] [--border-colour N]\n"
               "               [--model NAME] [--filter KEY [--scale N]]\n"
               "               (--scr FILE.scr | --ini FILE.ini --boot FRAMES |\n"
               "                [--ini FILE.ini] --program FILE --frames FRAMES) OUT.png\n");
  return 2;
}

// One output pixel as 8-bit red, green, blue.
void to_rgb(const uint8_t* p, unsigned bpp, uint8_t* rgb) {
  if (bpp == 8) {
    const PaletteEntry& e = host_palette[*p];
    rgb[0] = e.red, rgb[1] = e.green, rgb[2] = e.blue;
  } else if (bpp == 16) {
    const unsigned v = p[0] | p[1] << 8;  // RGB565
    rgb[0] = uint8_t((v >> 11) << 3), rgb[1] = uint8_t(((v >> 5) & 63) << 2), rgb[2] = uint8_t((v & 31) << 3);
  } else {
    rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
  }
}

// The ROM setting through which `model` boots `image` (an absolute path).
void boot_program(uint32_t model, const std::string& image) {
  char* single = nullptr;
  switch (model) {
    case MODEL_SCORPION: single = config.rom_scorp; break;
    case MODEL_PROFSCORP: single = config.rom_profrom; break;
    case MODEL_PROFI: single = config.rom_profi; break;
    case MODEL_ATM450: single = config.rom_atm1; break;
    case MODEL_ATM710: single = config.rom_atm2; break;
    case MODEL_ATM3: single = config.rom_atm3; break;
    case MODEL_PLUS3: single = config.rom_plus3; break;
    case MODEL_QUORUM: single = config.rom_quorum; break;
    case MODEL_IGROSOFT: single = config.rom_igrosoft; break;
    default: break;  // Pentagon and KAY boot a ROM set
  }
  config.romset_used = single == nullptr;
  if (single) std::snprintf(single, PATH_LEN, "%s", image.c_str());
  else
    for (char* path : config.romset_paths) std::snprintf(path, PATH_LEN, "%s", image.c_str());
}

bool write_png(const char* name, const std::vector<uint8_t>& rgb, unsigned w, unsigned h) {
  FILE* f = std::fopen(name, "wb");
  if (!f) {
    std::perror(name);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "%s: cannot write the PNG\n", name);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned y = 0; y < h; ++y) png_write_row(png, rgb.data() + size_t(y) * w * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned size = 1, bpp = 32, border = 1, border_colour = 7, boot_frames = 0;
  const char *scr = nullptr, *ini = nullptr, *out = nullptr, *model_name = nullptr, *program = nullptr,
             *filter = nullptr;
  int scale = -1;
  for (int i = 1; i < argc; ++i) {
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* a = argv[i];
    const char* v = nullptr;
    if (!std::strcmp(a, "--size") && (v = next())) size = unsigned(std::atoi(v));
    else if (!std::strcmp(a, "--bpp") && (v = next())) bpp = unsigned(std::atoi(v));
    else if (!std::strcmp(a, "--border") && (v = next())) border = unsigned(std::atoi(v));
    else if (!std::strcmp(a, "--border-colour") && (v = next())) border_colour = unsigned(std::atoi(v)) & 7;
    else if (!std::strcmp(a, "--scr") && (v = next())) scr = v;
    else if (!std::strcmp(a, "--boot") && (v = next())) boot_frames = unsigned(std::atoi(v));
    else if (!std::strcmp(a, "--ini") && (v = next())) ini = v;
    else if (!std::strcmp(a, "--model") && (v = next())) model_name = v;
    else if (!std::strcmp(a, "--program") && (v = next())) program = v;
    else if (!std::strcmp(a, "--frames") && (v = next())) boot_frames = unsigned(std::atoi(v));
    else if (!std::strcmp(a, "--filter") && (v = next())) filter = v;
    else if (!std::strcmp(a, "--scale") && (v = next())) scale = std::atoi(v);
    else if (a[0] != '-' && !out) out = a;
    else return usage();
  }
  if (!out || size < 1 || size > 4 || (bpp != 8 && bpp != 16 && bpp != 32) || border > 2 || (!scr == !boot_frames) ||
      (boot_frames && !ini && !program) || (scr && (model_name || program)))
    return usage();
  const int model = model_name ? find_model_by_ini_name(model_name) : -1;
  if (model_name && model < 0) {
    std::fprintf(stderr, "scr2png: no model is called %s\n", model_name);
    return 2;
  }
  std::string settings = ini ? ini : "";
  if (program) {
    if (!std::filesystem::is_regular_file(program)) {
      std::fprintf(stderr, "scr2png: %s: no such program file\n", program);
      return 1;
    }
    if (!ini) settings = std::string(program_folder()) + "/vantor.ini";
  }

  make_z80_flag_tables();
  init_video_tables();
  video_mode_setter = set_headless_video_mode;  // the picture goes to memory, not to a window
  if (boot_frames) {
    set_program_path(out);  // CMOS and NVRAM files of the run land next to the output
    load_config(settings.c_str());
    if (model >= 0) {
      config.model = uint32_t(model);
      config.ram_size = model_info(config.model).default_ram;
    }
    if (program) boot_program(config.model, std::filesystem::absolute(program).string());
    apply_config();
    reset_to_default();
    for (unsigned n = 0; n < boot_frames; ++n) emulate_frame();
  } else {
    std::vector<uint8_t> data(6913);
    FILE* f = std::fopen(scr, "rb");
    if (!f) {
      std::perror(scr);
      return 1;
    }
    const size_t n = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (n != 6912) {
      std::fprintf(stderr, "%s: a screen file holds 6912 bytes, this one %zu\n", scr, n);
      return 1;
    }
    // Without an INI: the default timings and the built-in "default" palette.
    config.paper = 17989, config.line = 224, config.frame = 71680, config.scan_intens = 66;
    config.palette_index = 0;
    PalettePreset& p = palette_presets[0];
    const uint32_t levels[6] = {0, 128, 192, 224, 255, 200};
    std::memcpy(p.levels, levels, sizeof levels);
    p.matrix[0] = p.matrix[4] = p.matrix[8] = 255;
    std::memcpy(ram_page(5), data.data(), 6912);
    temp.screen_page = ram_page(5);
    comp.border_attr = uint8_t(border_colour);
  }
  // The picture at the size and depth asked for.
  config.border = uint8_t(border);
  static const uint32_t rows[5] = {0, 0, 1, 2, 3};
  config.filter_index = rows[size];
  if (filter) {
    size_t row = 0;
    while (filters[row].renderer && std::strcmp(filters[row].key, filter) != 0) ++row;
    if (!filters[row].renderer) {
      std::fprintf(stderr, "scr2png: no filter row \"%s\"\n", filter);
      return 2;
    }
    config.filter_index = uint32_t(row);
  }
  if (scale >= 0) config.scale = uint8_t(scale);
  temp.out_bpp = bpp;
  temp.pixel16 = 0;
  apply_video_filter();
  temp.out_bpp = bpp;
  build_palette();
  // A frame in which nothing is painted is drawn at once at its end, in the
  // geometry just set.
  begin_video_frame();
  finish_video_frame();
  const unsigned w = temp.out_width, h = temp.out_height;
  const int32_t pitch = int32_t(w * bpp / 8);
  std::vector<uint8_t> surface(size_t(pitch) * h);
  filters[config.filter_index].renderer(surface.data(), pitch);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x)
      to_rgb(&surface[size_t(y) * pitch + x * bpp / 8], bpp, &rgb[(size_t(y) * w + x) * 3]);
  return write_png(out, rgb, w, h) ? 0 : 1;
}
