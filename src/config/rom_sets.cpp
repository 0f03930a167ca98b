// ROM images of the selected model (a ROM set of four 16 KB images, or one
// model image) and the General Sound ROM. Every ROM path may name a position
// inside its file: "name:n" starts at n x 16 KB (n x 256 KB for a ProfROM
// image).
#include "config/rom_sets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini_reader.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "sound/gs.h"

namespace {

constexpr uint32_t KB = 1024;
constexpr uint32_t GS_ROM_BYTES = 512 * KB;

// Splits "file:n" into the file name and n. The first two characters are
// never taken as the separator, so a drive letter stays in the name.
long split_rom_path(const char* path, char* file, size_t size) {
  std::snprintf(file, size, "%s", path);
  size_t length = std::strlen(file);
  for (size_t i = length; i-- > 2;) {
    if (file[i] == ':') {
      file[i] = 0;
      return std::strtol(file + i + 1, nullptr, 10);
    }
  }
  return 0;
}

void fill_ff(uint8_t* destination, size_t bytes) { std::memset(destination, 0xFF, bytes); }

enum class ReadResult { ok, not_found, incorrect };

// Reads at most `max_bytes` from `file` at `offset`; `got` is the byte count.
ReadResult read_image(const char* file, long offset, uint8_t* destination, size_t max_bytes, size_t& got) {
  got = 0;
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return ReadResult::not_found;
  if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0) {
    std::fclose(f);
    return ReadResult::incorrect;
  }
  got = std::fread(destination, 1, max_bytes, f);
  std::fclose(f);
  return ReadResult::ok;
}

// A whole-page load: false (after its message and 0xFF pages) unless a full
// 16 KB page came from the file.
bool load_page(const char* path, uint8_t* page) {
  return load_rom_file(path, page, 1) == 16;
}

void load_gs_rom() {
  bool usable = false;
  if (!config.rom_gs[0]) {
    fill_ff(gs_rom, GS_ROM_BYTES);
  } else {
    char file[PATH_LEN];
    long position = split_rom_path(config.rom_gs, file, sizeof file);
    size_t got = 0;
    ReadResult r = read_image(file, position * long(PAGE_SIZE), gs_rom, GS_ROM_BYTES, got);
    if (r == ReadResult::not_found) {
      print_errorf("ROM file %s not found", file);
      fill_ff(gs_rom, GS_ROM_BYTES);
    } else if (r == ReadResult::incorrect || got == 0 || got % PAGE_SIZE) {
      print_errorf("Incorrect ROM file: %s", config.rom_gs);
      fill_ff(gs_rom, GS_ROM_BYTES);
    } else {
      usable = got == GS_ROM_BYTES;
    }
  }
  if (!usable) {
    print_error("invalid ROM size for NGS (need 512kb), NGS disabled");
    config.gs_type = GS_NONE;
  }
}

// [MISC] RamSize against the model's sizes; an unknown size gets the default.
void check_ram_size() {
  uint32_t size = config.ram_size;
  if (size != 128 && size != 256 && size != 512 && size != 1024 && size != 4096) size = 0;
  if (!model_allows_ram(config.model, size)) {
    const ModelInfo& m = model_info(config.model);
    size = m.default_ram;
    set_console_color(CON_ERROR);
    std::printf("invalid RAM size for %s, using default (%uK)\n", m.title, size);
    set_console_color(CON_NORMAL);
  }
  config.ram_size = size;
}

// Page 0-3 of `rom` per model: which of the four ROMs each holds.
void assign_rom_pointers(unsigned base) {
  uint8_t* p[4] = {rom_page(base), rom_page(base + 1), rom_page(base + 2), rom_page(base + 3)};
  switch (config.model) {
    case MODEL_ATM710:
    case MODEL_ATM3:
      rom_sos = p[0], rom_dos = p[1], rom_128 = p[2], rom_sys = p[3];
      break;
    case MODEL_PLUS3:
      rom_128 = p[0], rom_sys = p[1], rom_dos = p[2], rom_sos = p[3];
      break;
    case MODEL_PROFI:
    case MODEL_ATM450:
    case MODEL_QUORUM:
      rom_sys = p[0], rom_dos = p[1], rom_128 = p[2], rom_sos = p[3];
      break;
    default:  // Pentagon, Scorpion, ProfScorp, KAY, Igrosoft
      rom_128 = p[0], rom_sos = p[1], rom_sys = p[2], rom_dos = p[3];
      break;
  }
}

// The four images of a ROM set; returns the ROM size in KB.
uint32_t load_rom_set_files() {
  if (!config.romset_paths[ROMSET_SOS][0]) {
    fill_ff(rom_sos, PAGE_SIZE);
    fatal_error("failed to load BASIC48 ROM");
  }
  if (!load_page(config.romset_paths[ROMSET_SOS], rom_sos)) fatal_error("failed to load BASIC48 ROM");
  if (!load_page(config.romset_paths[ROMSET_128], rom_128) && config.reset_rom == ROM_MODE_128)
    config.reset_rom = ROM_MODE_SOS;
  if (!load_page(config.romset_paths[ROMSET_DOS], rom_dos)) config.beta128 = 0;
  if (!load_page(config.romset_paths[ROMSET_SYS], rom_sys) && config.reset_rom == ROM_MODE_SYS)
    config.reset_rom = ROM_MODE_SOS;
  return 64;
}

// One model image; returns the ROM size in KB (fatal on a wrong size).
uint32_t load_model_image() {
  const char* path = nullptr;
  switch (config.model) {
    case MODEL_SCORPION: path = config.rom_scorp; break;
    case MODEL_PROFI: path = config.rom_profi; break;
    case MODEL_ATM450: path = config.rom_atm1; break;
    case MODEL_PLUS3: path = config.rom_plus3; break;
    case MODEL_QUORUM: path = config.rom_quorum; break;
    case MODEL_PROFSCORP: {
      uint32_t size = load_rom_file(config.rom_profrom, rom, 16);
      if (size != 64 && size != 128 && size != 256) fatal_error("invalid PROF-ROM size");
      return size;
    }
    case MODEL_ATM710:
    case MODEL_ATM3: {
      uint32_t size = load_rom_file(config.model == MODEL_ATM710 ? config.rom_atm2 : config.rom_atm3, rom, ROM_PAGES);
      if (size != 64 && size != 128 && size != 512 && size != 1024) fatal_error("invalid ROM size for ATM bios");
      assign_rom_pointers(size / 16 - 4);  // the last 64 KB of the image
      return size;
    }
    case MODEL_IGROSOFT: {
      uint32_t size = load_rom_file(config.rom_igrosoft, rom, ROM_PAGES);
      if (size != 256) fatal_error("invalid IGROSOFT-ROM size");
      return size;
    }
    default:  // Pentagon and KAY have no single image
      fatal_error("ROMSET should be defined for this memory model");
  }
  uint32_t size = load_rom_file(path, rom, ROM_PAGES);
  if (size != 64) fatal_error("invalid ROM filesize");
  return size;
}

}  // namespace

uint32_t load_rom_file(const char* path, uint8_t* destination, unsigned pages) {
  const size_t bytes = size_t(pages) * PAGE_SIZE;
  if (!path || !path[0]) {
    fill_ff(destination, bytes);
    return 0;
  }
  char file[PATH_LEN];
  long position = split_rom_path(path, file, sizeof file);
  const long unit = pages == 16 ? 16 * long(PAGE_SIZE) : long(PAGE_SIZE);
  size_t got = 0;
  ReadResult r = read_image(file, position * unit, destination, bytes, got);
  if (r == ReadResult::ok && got && got % PAGE_SIZE == 0) return uint32_t(got / KB);
  if (r == ReadResult::not_found)
    print_errorf("ROM file %s not found", file);
  else
    print_errorf("Incorrect ROM file: %s", path);
  fill_ff(destination, bytes);
  return 0;
}

void read_rom_set_section(ConfigRecord& record, const char* name) {
  char section[PATH_LEN + 8];
  std::snprintf(section, sizeof section, "ROM.%s", name);
  static const char* const keys[4] = {"sos", "dos", "128", "sys"};
  for (int i = 0; i < 4; ++i) {
    char* path = record.romset_paths[i];
    ini_read_string(section, keys[i], "", path, PATH_LEN, ini_path);
    if (path[0]) resolve_program_path(path);
  }
}

void load_rom_set() {
  if (config.gs_type == GS_Z80) load_gs_rom();

  check_ram_size();
  assign_rom_pointers(0);

  uint32_t rom_kb = config.romset_used ? load_rom_set_files() : load_model_image();

  if (config.model == MODEL_PROFSCORP) {
    temp.profrom_mask = rom_kb == 128 ? 1 : rom_kb == 256 ? 3 : 0;
    comp.profrom_bank &= temp.profrom_mask;
    const unsigned b = comp.profrom_bank;
    rom_128 = rom_page(4 * b);
    rom_sos = rom_page(4 * b + 1);
    rom_sys = rom_page(4 * b + 2);
    rom_dos = rom_page(4 * b + 3);
    set_banks();
  } else {
    temp.profrom_mask = 0;
  }

  load_label_file(config.sos_labels, rom_sos, PAGE_SIZE);

  // The card has at most 4 MB (256 pages).
  const uint32_t gs_pages = config.ngs_ram_size ? (config.ngs_ram_size - 1) / 16 : 0;
  gs.page_mask = uint8_t(gs_pages < GS_RAM_PAGES ? gs_pages : GS_RAM_PAGES - 1);
  temp.ram_mask = uint8_t((config.ram_size - 1) / 16);
  temp.rom_mask = uint8_t((rom_kb - 1) / 16);

  apply_banks();

  for (Z80Cpu* c : cpu_by_index)
    if (c) c->debug_path = needs_debug_path(*c);
}
