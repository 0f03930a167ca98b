// ROM sets, ZX keyboard layouts and the Atari colour table from the INI.
// load_config calls read_rom_set_section and picks config.zx_layout from
// zx_key_layouts; apply_config calls the rest.
#pragma once

#include <cstddef>
#include <cstdint>

struct ConfigRecord;

// One ZX key of a layout: its name and the input-state byte it clears.
struct ZxKeyEntry {
  const char *name;
  uint8_t *byte;
  uint8_t mask;  // AND mask: the key's bit cleared
};

struct ZxKeyLayout {
  const char *name;
  const ZxKeyEntry *keys;
  uint32_t key_count;
};

// "default", "BK08", "quorum", in this order.
constexpr int ZX_KEY_LAYOUT_COUNT = 3;
extern const ZxKeyLayout zx_key_layouts[ZX_KEY_LAYOUT_COUNT];

// Reads section "ROM.<name>" into record.romset_paths (sos, dos, 128, sys),
// each non-empty path resolved against the program folder.
void read_rom_set_section(ConfigRecord &record, const char *name);

void load_rom_set();
// Loads at most `pages` x 16 KB of a ROM path (with its optional ":n"
// position) into `destination`; the size loaded in KB, or 0 after filling
// the destination with 0xFF.
uint32_t load_rom_file(const char *path, uint8_t *destination, unsigned pages);

// Splits "file:n" into the file name and n (0 when there is none). The
// first two characters are never taken as the separator, so a drive letter
// stays in the name.
long split_rom_path(const char *path, char *file, size_t size);
// What load_rom_file would load of `path`, without loading or reporting: the
// KB, or 0 with the message it would print in `message` (when given).
uint32_t rom_file_load_kb(const char *path, unsigned pages, char *message = nullptr, size_t size = 0);

// A model's single ROM image: its [ROM] path field in `record` (null for
// PENTAGON and KAY, which take a ROM set only), the 16 KB pages the loader
// reads of it at most (16 for PROFSCORP, whose ":n" counts 256 KB banks),
// and whether the loader takes `kb` KB read from it. The settings sheet
// checks chosen files by the same rules.
char *single_rom_path(ConfigRecord &record, uint32_t model);
unsigned single_rom_pages(uint32_t model);
bool single_rom_size_ok(uint32_t model, uint32_t kb);
// Whether load_rom_set could load the ROMs `record` names without a fatal
// error (the files are looked at, not loaded); false with the reason.
bool check_rom_files(const ConfigRecord &record, char *message, size_t size);
void load_zx_key_layout(ConfigRecord &record);
void load_atari_palette();
