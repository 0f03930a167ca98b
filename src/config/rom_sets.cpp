// ROM images of the selected model (a ROM set of four 16 KB images, or one
// model image) and the General Sound ROM. Every ROM path may name a position
// inside its file: "name:n" starts at n x 16 KB (n x 256 KB for a ProfROM
// image).
#include "config/rom_sets.h"

#include <algorithm>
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

// Loads the ROM images for the selected model and the sound card, and can check beforehand whether
// the model's files will load. load_rom_set is the entry: it settles the RAM size, points rom_sos,
// rom_dos, rom_128 and rom_sys at pages of rom, fills the ROM from a four-file set or one model
// image, and then derives the page masks and bank mapping. The loader and check_rom_files share
// split_rom_path, read_image and the table of per-model rules, so both judge a file alike.
constexpr uint32_t KB = 1024;
constexpr uint32_t GS_ROM_BYTES = 512 * KB;

void fill_ff(uint8_t* destination, size_t bytes) { std::memset(destination, 0xFF, bytes); }

enum class ReadResult { ok, not_found, incorrect };

// Reads at most `max_bytes` from `file` at `offset`; `got` is the byte count.
// Without a destination only the count is taken.
ReadResult read_image(const char* file, long offset, uint8_t* destination, size_t max_bytes, size_t& got) {
  got = 0;
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return ReadResult::not_found;
  // Seeking past the end succeeds and then yields a count of 0, which the callers reject; a
  // negative position such as name:-1 is refused here.
  if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0) {
    std::fclose(f);
    return ReadResult::incorrect;
  }
  if (destination) {
    got = std::fread(destination, 1, max_bytes, f);
  } else if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    got = end > offset ? std::min(size_t(end - offset), max_bytes) : 0;
  }
  std::fclose(f);
  return ReadResult::ok;
}

}  // namespace

long split_rom_path(const char* path, char* file, size_t size) {
  std::snprintf(file, size, "%s", path);
  size_t length = std::strlen(file);
  // Searches from the end for the last colon but stops at index 2, so the colon of a drive letter
  // such as C: stays in the name. For disk.rom:3 the file becomes disk.rom and the result 3; no
  // colon, or no digits after it, gives 0.
  for (size_t i = length; i-- > 2;) {
    if (file[i] == ':') {
      file[i] = 0;
      return std::strtol(file + i + 1, nullptr, 10);
    }
  }
  return 0;
}

// A dry run of load_rom_file with the same position unit and whole-page test, but nothing is
// stored and errors go to message instead of the console. Returns the size in KB, or 0 on failure;
// a null message asks for the size only.
uint32_t rom_file_load_kb(const char* path, unsigned pages, char* message, size_t size) {
  if (!path || !path[0]) {
    if (message) std::snprintf(message, size, "no ROM file given");
    return 0;
  }
  char file[PATH_LEN];
  long position = split_rom_path(path, file, sizeof file);
  // With 16 pages the number counts 256 KB banks, so :2 starts at 512 KB; otherwise it counts 16
  // KB pages and :2 starts at 32 KB.
  const long unit = pages == 16 ? 16 * long(PAGE_SIZE) : long(PAGE_SIZE);
  size_t got = 0;
  ReadResult r = read_image(file, position * unit, nullptr, size_t(pages) * PAGE_SIZE, got);
  if (r == ReadResult::ok && got && got % PAGE_SIZE == 0) return uint32_t(got / KB);
  if (!message) return 0;
  if (r == ReadResult::not_found) std::snprintf(message, size, "ROM file %s not found", file);
  else std::snprintf(message, size, "Incorrect ROM file: %s", path);
  return 0;
}

namespace {

// The model images and the sizes the loader takes of each: a mask of
// size / 64 KB, each size a power of two times 64 KB.
struct SingleRomRule {
  uint32_t model;
  // A member pointer lets the same table serve the live config and the record being edited.
  char (ConfigRecord::*path)[PATH_LEN];
  unsigned pages;  // read at most; 16 also makes ":n" count 256 KB banks
  uint32_t sizes;
  const char* refusal;
};
constexpr uint32_t K64 = 1, K128 = 2, K256 = 4, K512 = 8, K1024 = 16;
const SingleRomRule single_rom_rules[] = {
    {MODEL_SCORPION, &ConfigRecord::rom_scorp, ROM_PAGES, K64, "invalid ROM filesize"},
    {MODEL_PROFSCORP, &ConfigRecord::rom_profrom, 16, K64 | K128 | K256, "invalid PROF-ROM size"},
    {MODEL_PROFI, &ConfigRecord::rom_profi, ROM_PAGES, K64, "invalid ROM filesize"},
    {MODEL_ATM450, &ConfigRecord::rom_atm1, ROM_PAGES, K64, "invalid ROM filesize"},
    {MODEL_ATM710, &ConfigRecord::rom_atm2, ROM_PAGES, K64 | K128 | K512 | K1024, "invalid ROM size for ATM bios"},
    {MODEL_ATM3, &ConfigRecord::rom_atm3, ROM_PAGES, K64 | K128 | K512 | K1024, "invalid ROM size for ATM bios"},
    {MODEL_PLUS3, &ConfigRecord::rom_plus3, ROM_PAGES, K64, "invalid ROM filesize"},
    {MODEL_QUORUM, &ConfigRecord::rom_quorum, ROM_PAGES, K64, "invalid ROM filesize"},
    {MODEL_IGROSOFT, &ConfigRecord::rom_igrosoft, ROM_PAGES, K256, "invalid IGROSOFT-ROM size"},
};

const SingleRomRule* single_rom_rule(uint32_t model) {
  for (const SingleRomRule& r : single_rom_rules)
    if (r.model == model) return &r;
  return nullptr;
}

constexpr const char* NO_SINGLE_ROM = "ROMSET should be defined for this memory model";

// A whole-page load: false (after its message and 0xFF pages) unless a full
// 16 KB page came from the file.
bool load_page(const char* path, uint8_t* page) { return load_rom_file(path, page, 1) == 16; }

// Anything but a full 512 KB read ends with gs_type set to GS_NONE. A file of fewer whole pages
// stays in gs_rom but still disables the card; a longer one is cut at 512 KB and accepted.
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
  // base is the first of four consecutive pages. These pointers are also the load targets of
  // load_rom_set_files, so they must be set before it runs.
  uint8_t* p[4] = {rom_page(base), rom_page(base + 1), rom_page(base + 2), rom_page(base + 3)};
  switch (config.model) {
    case MODEL_ATM710:
    case MODEL_ATM3: rom_sos = p[0], rom_dos = p[1], rom_128 = p[2], rom_sys = p[3]; break;
    case MODEL_PLUS3: rom_128 = p[0], rom_sys = p[1], rom_dos = p[2], rom_sos = p[3]; break;
    case MODEL_PROFI:
    case MODEL_ATM450:
    case MODEL_QUORUM: rom_sys = p[0], rom_dos = p[1], rom_128 = p[2], rom_sos = p[3]; break;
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
  // The load always runs, being the left operand; only when it fails is a reset into this ROM
  // redirected to BASIC48. A failed DOS image turns beta128 off instead, which leaves BASIC48 as
  // the one fatal image.
  if (!load_page(config.romset_paths[ROMSET_128], rom_128) && config.reset_rom == ROM_MODE_128)
    config.reset_rom = ROM_MODE_SOS;
  if (!load_page(config.romset_paths[ROMSET_DOS], rom_dos)) config.beta128 = 0;
  if (!load_page(config.romset_paths[ROMSET_SYS], rom_sys) && config.reset_rom == ROM_MODE_SYS)
    config.reset_rom = ROM_MODE_SOS;
  return 64;
}

// One model image; returns the ROM size in KB (fatal on a wrong size).
uint32_t load_model_image() {
  const SingleRomRule* rule = single_rom_rule(config.model);
  if (!rule) fatal_error(NO_SINGLE_ROM);  // Pentagon and KAY have no single image
  const uint32_t size = load_rom_file(config.*rule->path, rom, rule->pages);
  if (!single_rom_size_ok(config.model, size)) fatal_error(rule->refusal);
  // A 512 KB image gives base 512 / 16 - 4 = 28, so pages 28 to 31; 64 KB gives 0, the pointers
  // already in place.
  if (config.model == MODEL_ATM710 || config.model == MODEL_ATM3)
    assign_rom_pointers(size / 16 - 4);  // the last 64 KB of the image
  return size;
}

}  // namespace

char* single_rom_path(ConfigRecord& record, uint32_t model) {
  const SingleRomRule* rule = single_rom_rule(model);
  return rule ? record.*rule->path : nullptr;
}

unsigned single_rom_pages(uint32_t model) {
  const SingleRomRule* rule = single_rom_rule(model);
  return rule ? rule->pages : 0;
}

bool single_rom_size_ok(uint32_t model, uint32_t kb) {
  const SingleRomRule* rule = single_rom_rule(model);
  if (!rule || kb == 0 || kb % 64) return false;
  const uint32_t units = kb / 64;
  // Tests for exactly one bit and then for that bit in the mask. 192 KB is 3 units, which overlaps
  // K64 and K128 but has two bits, so it is refused.
  return (units & (units - 1)) == 0 && (rule->sizes & units) != 0;
}

bool check_rom_files(const ConfigRecord& record, char* message, size_t size) {
  char problem[PATH_LEN + 64] = "";
  if (record.romset_used) {
    // Only BASIC48 is checked, because load_rom_set_files carries on without the other three.
    if (rom_file_load_kb(record.romset_paths[ROMSET_SOS], 1, problem, sizeof problem) == 16) return true;
    std::snprintf(message, size, "%s\nfailed to load BASIC48 ROM", problem);
    return false;
  }
  const SingleRomRule* rule = single_rom_rule(record.model);
  if (!rule) {
    std::snprintf(message, size, "%s", NO_SINGLE_ROM);
    return false;
  }
  const uint32_t kb = rom_file_load_kb(record.*rule->path, rule->pages, problem, sizeof problem);
  if (single_rom_size_ok(record.model, kb)) return true;
  // A nonzero kb means the file was readable but of the wrong size, and problem is still empty;
  // otherwise it already holds the reason.
  if (kb) std::snprintf(problem, sizeof problem, "%s: %uK", record.*rule->path, kb);
  std::snprintf(message, size, "%s\n%s", problem, rule->refusal);
  return false;
}

// destination needs room for the given number of full pages. Failure fills all of them with 0xFF,
// wiping a partial read; success leaves the bytes behind a shorter image as they were. An empty
// path returns 0 without a console message.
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
  if (r == ReadResult::not_found) print_errorf("ROM file %s not found", file);
  else print_errorf("Incorrect ROM file: %s", path);
  fill_ff(destination, bytes);
  return 0;
}

void read_rom_set_section(ConfigRecord& record, const char* name) {
  char section[PATH_LEN + 8];
  std::snprintf(section, sizeof section, "ROM.%s", name);
  // The order has to match the ROMSET_ indexes by which load_rom_set_files picks its paths.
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
    // The mask is the number of 64 KB banks less one: 128 KB has two banks, 256 KB four, and a ROM
    // set counts as one. A profrom_bank of 3 becomes 1 under the 128 KB mask.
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

  // Has to wait until rom_sos points at its final page.
  load_label_file(config.sos_labels, rom_sos, PAGE_SIZE);

  // The card has at most 4 MB (256 pages).
  const uint32_t gs_pages = config.ngs_ram_size ? (config.ngs_ram_size - 1) / 16 : 0;
  gs.page_mask = uint8_t(gs_pages < GS_RAM_PAGES ? gs_pages : GS_RAM_PAGES - 1);
  // For a power-of-two size the last page number doubles as a mask: 128 KB of RAM gives 127 / 16 =
  // 7, and 64 KB of ROM gives 3.
  temp.ram_mask = uint8_t((config.ram_size - 1) / 16);
  temp.rom_mask = uint8_t((rom_kb - 1) / 16);

  apply_banks();

  for (Z80Cpu* c : cpu_by_index)
    if (c) c->debug_path = needs_debug_path(*c);
}
