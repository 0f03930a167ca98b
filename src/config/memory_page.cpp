// The MEMORY page: model, RAM size, the model's ROM file or a ROM set from
// the INI, cache, CMOS and SMUC. The model, the ROM-set flag and the ROM
// paths change config_edit at once; the radios are stored when the page is
// left. ROM files are checked by the loader's own rules, when chosen and
// again before OK lets the sheet close, so that applying never fails on
// them.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/file_dialog.h"
#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/dialogs.h"
#include "machine/models.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"

namespace {

constexpr uint64_t KB = 1024, BANK = 256 * KB;

bool filling;
std::vector<std::string> romset_names;  // "ROM.<name>" sections, in INI order

const int ram_radios[] = {IDC_RAM_128, IDC_RAM_256, IDC_RAM_512, IDC_RAM_1024, IDC_RAM_4096};
const uint32_t ram_sizes[] = {128, 256, 512, 1024, 4096};
const int cache_radios[] = {IDC_CACHE_NONE, IDC_CACHE_16, IDC_CACHE_32};
const uint8_t cache_sizes[] = {0, 16, 32};
const int cmos_radios[] = {IDC_CMOS_NONE, IDC_CMOS_DALLAS, IDC_CMOS_512BU1};
// The entries of the ROM chooser and the paths they address.
const char *const romset_parts[] = {"BASIC48", "BASIC128", "TR-DOS", "SERVICE"};
const int romset_part_paths[] = {ROMSET_SOS, ROMSET_128, ROMSET_DOS, ROMSET_SYS};

char *chosen_set_path(Dialog &d) {
  const int part = d.selection(IDC_ROMSET_PART);
  return config_edit.romset_paths[romset_part_paths[part >= 0 && part < 4 ? part : 0]];
}

// Size of a file in bytes; false when it does not open.
bool file_size(const char *name, uint64_t &size) {
  std::FILE *f = std::fopen(name, "rb");
  if (!f) return false;
  bool ok = fseeko(f, 0, SEEK_END) == 0;
  const off_t end = ok ? ftello(f) : -1;
  std::fclose(f);
  if (end < 0) return false;
  size = uint64_t(end);
  return true;
}

// A ROM file for the model's single image, by the loader's rules on what it
// reads of the file's start; refused with the box.
bool single_rom_accepted(uint32_t model, const char *file, uint64_t &size) {
  const uint64_t most = uint64_t(single_rom_pages(model)) * 16 * KB;
  if (file_size(file, size) && size && size % (64 * KB) == 0 &&
      single_rom_size_ok(model, uint32_t(std::min(size, most) / KB)))
    return true;
  message_box("Invalid ROM size", "error", Buttons::Ok, BoxIcon::Error);
  return false;
}

void show_rom_size(Dialog &d, uint32_t model, uint64_t size) {
  char text[64];
  if (model == MODEL_PROFSCORP && size > BANK)
    std::snprintf(text, sizeof text, "Loaded ROM size: %u*256K", unsigned(size / BANK));
  else std::snprintf(text, sizeof text, "Loaded ROM size: %uK", unsigned(size / KB));
  d.set_text(IDC_ROM_SIZE, text);
  d.show(IDC_ROM_SIZE, true);
}

// "file:n" into the model's path when it fits; false when it does not.
bool store_with_number(char *path, const char *file, long n, bool with_number) {
  char joined[PATH_LEN + 24];
  if (with_number) std::snprintf(joined, sizeof joined, "%s:%ld", file, n);
  else std::snprintf(joined, sizeof joined, "%s", file);
  if (std::strlen(joined) >= PATH_LEN) return false;
  std::memcpy(path, joined, std::strlen(joined) + 1);
  return true;
}

void select_matching_set(Dialog &d) {
  int match = -1;
  for (size_t i = 0; i < romset_names.size(); ++i)
    if (romset_matches(romset_names[i].c_str())) match = int(i);
  d.set_selection(IDC_ROMSET_LIST, match);
}

void show_set_path(Dialog &d) {
  d.set_text(IDC_ROMSET_PATH, chosen_set_path(d));
  select_matching_set(d);
}

void update_rom_controls(Dialog &d) {
  const bool set = config_edit.romset_used != 0;
  d.show(IDC_ROM_FILE, !set);
  d.show(IDC_ROM_FILE_BROWSE, !set);
  d.show(IDC_ROM_BANK, !set && config_edit.model == MODEL_PROFSCORP);
  for (int id : {IDC_ROMSET_LIST, IDC_ROMSET_PART, IDC_ROMSET_PATH, IDC_ROMSET_PAGE, IDC_ROMSET_BROWSE})
    d.show(id, set);
  d.show(IDC_ROM_SIZE, false);
}

void apply_model_choice(Dialog &d) {
  const uint32_t model = config_edit.model;
  const ModelInfo &m = model_info(model);
  uint32_t checked = 0;
  for (size_t i = 0; i < 5; ++i) {
    d.enable(ram_radios[i], model_allows_ram(model, ram_sizes[i]));
    if (d.checked(ram_radios[i])) checked = ram_sizes[i];
  }
  if (!model_allows_ram(model, checked))
    for (size_t i = 0; i < 5; ++i) d.set_check(ram_radios[i], ram_sizes[i] == m.default_ram);
  if (const char *path = single_rom_path(config_edit, model)) {
    d.enable(IDC_ROM_SINGLE, true);
    d.set_text(IDC_ROM_FILE, path);
  } else {
    d.enable(IDC_ROM_SINGLE, false);
    config_edit.romset_used = 1;
    d.set_check(IDC_ROM_SET, true);
    d.set_check(IDC_ROM_SINGLE, false);
  }
  for (int id : cache_radios) d.enable(id, model != MODEL_ATM450);
  update_rom_controls(d);
}

void fill_lists(Dialog &d) {
  for (const ModelInfo &m : machine_models) d.add_item(IDC_MEM_MODEL, m.title);
  for (const char *part : romset_parts) d.add_item(IDC_ROMSET_PART, part);
  d.set_selection(IDC_ROMSET_PART, 0);
  romset_names.clear();
  char sections[2048];
  ini_read_section_names(sections, sizeof sections, ini_path);
  for (const char *name = sections; *name; name += std::strlen(name) + 1) {
    if (strncasecmp(name, "rom.", 4) != 0) continue;
    romset_names.push_back(name + 4);
    char title[129];
    ini_read_string(name, "title", name + 4, title, sizeof title, ini_path);
    d.add_item(IDC_ROMSET_LIST, title);
  }
}

void load_controls(Dialog &d) {
  filling = true;
  d.set_selection(IDC_MEM_MODEL, int(config_edit.model));
  for (size_t i = 0; i < 5; ++i) d.set_check(ram_radios[i], config_edit.ram_size == ram_sizes[i]);
  d.set_check(IDC_ROM_SINGLE, !config_edit.romset_used);
  d.set_check(IDC_ROM_SET, config_edit.romset_used != 0);
  select_matching_set(d);
  for (size_t i = 0; i < 3; ++i) d.set_check(cache_radios[i], config_edit.cache == cache_sizes[i]);
  for (size_t i = 0; i < 3; ++i) d.set_check(cmos_radios[i], config_edit.cmos == i);
  d.set_check(IDC_SMUC, config_edit.smuc != 0);
  apply_model_choice(d);
  filling = false;
}

void store_controls(Dialog &d) {
  for (size_t i = 0; i < 3; ++i)
    if (d.checked(cache_radios[i])) config_edit.cache = cache_sizes[i];
  for (size_t i = 0; i < 3; ++i)
    if (d.checked(cmos_radios[i])) config_edit.cmos = uint8_t(i);
  for (size_t i = 0; i < 5; ++i)
    if (d.checked(ram_radios[i])) config_edit.ram_size = ram_sizes[i];
  config_edit.smuc = d.checked(IDC_SMUC);
}

// The model's file: a new one keeps the old bank when the loader can read
// that bank of it (else bank 0), and a file above 256 KB is stored with it.
void browse_single_file(Dialog &d) {
  const uint32_t model = config_edit.model;
  char *path = single_rom_path(config_edit, model);
  if (!path) return;
  char file[PATH_LEN];
  long bank = split_rom_path(path, file, sizeof file);
  if (!choose_rom_file(file)) return;
  uint64_t size = 0;
  if (!single_rom_accepted(model, file, size)) return;
  if (size > BANK) {
    char candidate[PATH_LEN + 24];
    std::snprintf(candidate, sizeof candidate, "%s:%ld", file, bank);
    if (bank < 0 || !single_rom_size_ok(model, rom_file_load_kb(candidate, single_rom_pages(model)))) bank = 0;
  }
  if (!store_with_number(path, file, bank, size > BANK)) return;
  d.set_text(IDC_ROM_FILE, path);
  show_rom_size(d, model, size);
}

// The up-down of the chosen ROM of the set: its 16 KB page in the file.
void step_set_page(Dialog &d, int step) {
  char *path = chosen_set_path(d);
  char file[PATH_LEN];
  long page = split_rom_path(path, file, sizeof file);
  uint64_t size = 0;
  const uint64_t pages = file_size(file, size) ? size / (16 * KB) : 0;
  if (uint64_t(page + step) < pages) page += step;
  store_with_number(path, file, page, true);
  show_set_path(d);
}

// The up-down of a PROFSCORP image: its 256 KB bank.
void step_single_bank(Dialog &d, int step) {
  const uint32_t model = config_edit.model;
  char *path = single_rom_path(config_edit, model);
  if (!path) return;
  char file[PATH_LEN];
  long bank = split_rom_path(path, file, sizeof file);
  uint64_t size = 0;
  if (!single_rom_accepted(model, file, size)) return;
  if (uint64_t(bank + step) < size / BANK) bank += step;
  if (!store_with_number(path, file, bank, size > BANK)) return;
  d.set_text(IDC_ROM_FILE, path);
  show_rom_size(d, model, size);
}

void command(Dialog &d, const DialogEvent &e) {
  switch (e.id) {
    case IDC_ROM_SINGLE:
    case IDC_ROM_SET:
      if (e.code != BN_CLICKED) return;
      config_edit.romset_used = e.id == IDC_ROM_SET;
      update_rom_controls(d);
      return;
    case IDC_MEM_MODEL:
      if (e.code != CBN_SELCHANGE || d.selection(IDC_MEM_MODEL) < 0) return;
      config_edit.model = uint32_t(d.selection(IDC_MEM_MODEL));
      filling = true;
      apply_model_choice(d);
      filling = false;
      return;
    case IDC_ROMSET_LIST: {
      const int index = d.selection(IDC_ROMSET_LIST);
      if (e.code != CBN_SELCHANGE || index < 0 || size_t(index) >= romset_names.size()) return;
      read_rom_set_section(config_edit, romset_names[size_t(index)].c_str());
      show_set_path(d);
      return;
    }
    case IDC_ROMSET_PART:
      if (e.code == CBN_SELCHANGE) show_set_path(d);
      return;
    case IDC_ROMSET_BROWSE:
      if (e.code != BN_CLICKED) return;
      choose_rom_file(chosen_set_path(d));
      show_set_path(d);
      return;
    case IDC_ROM_FILE_BROWSE:
      if (e.code == BN_CLICKED) browse_single_file(d);
      return;
    default: return;
  }
}

void step_up_down(Dialog &d, int id, int step) {
  if (id == IDC_ROMSET_PAGE) step_set_page(d, step);
  if (id == IDC_ROM_BANK) step_single_bank(d, step);
}

// The ROMs are loaded by apply_config once the sheet has closed; a file it
// could not load keeps the sheet open instead.
int refuse_unloadable_roms(Dialog &) {
  char problem[2 * PATH_LEN + 128];
  if (check_rom_files(config_edit, problem, sizeof problem)) return PSNRET_NOERROR;
  message_box(problem, "error", Buttons::Ok, BoxIcon::Error);
  return PSNRET_INVALID;
}

}  // namespace

bool romset_matches(const char *name) {
  static const std::unique_ptr<ConfigRecord> scratch = std::make_unique<ConfigRecord>();
  read_rom_set_section(*scratch, name);
  for (int i = 0; i < 4; ++i)
    if (strcasecmp(scratch->romset_paths[i], config_edit.romset_paths[i]) != 0) return false;
  return true;
}

bool choose_rom_file(char *path) {
  FileDialogRequest request;
  request.title = "Select ROM";
  // "All files" is "*" here: a Linux file name need not have a dot.
  request.filters = {{"ROM image (*.ROM)", "*.ROM"}, {"All files", "*"}};
  request.folder = rom_dialog_folder;
  request.max_name = PATH_LEN;
  request.catalogue = false;
  if (!run_file_dialog(request)) return false;
  std::memcpy(path, request.name.c_str(), request.name.size() + 1);
  return true;
}

intptr_t memory_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"MEMORY", fill_lists, load_controls,          store_controls,
                                    command,  &filling,   refuse_unloadable_roms, step_up_down};
  return run_settings_page(page, d, e);
}
