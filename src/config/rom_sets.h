// ROM sets, ZX keyboard layouts and the Atari colour table from the INI.
// load_config calls read_rom_set_section and picks config.zx_layout from
// zx_key_layouts; apply_config calls the rest.
#pragma once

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
void load_zx_key_layout(ConfigRecord &record);
void load_atari_palette();
