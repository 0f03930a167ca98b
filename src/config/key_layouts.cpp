// The PC-key to ZX-key map of the selected layout section "ZX.KEYS.<name>".
// Each PC key may press up to two ZX keys; the either-side pseudo keys (ALT,
// CONTROL, SHIFT) also map both of their real keys.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "config/ini_reader.h"
#include "config/pc_key_names.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "machine/zx_input.h"

namespace {

const char* first_name_of(uint32_t code) {
  // Several names may share a code. Only the first one in the table is looked up in the layout
  // section, so a line written with a later name has no effect.
  for (const PcKeyName& k : pc_key_names)
    if (k.code == code) return k.name;
  return nullptr;
}

bool find_zx_key(const ZxKeyLayout* layout, const char* token, PcKeyHalf& half) {
  if (!layout || !layout->keys) return false;
  for (uint32_t i = 0; i < layout->key_count; ++i) {
    if (strcasecmp(layout->keys[i].name, token) == 0) {
      half = {layout->keys[i].byte, layout->keys[i].mask};
      return true;
    }
  }
  return false;
}

struct PseudoKey {
  uint32_t code, left, right;
};
constexpr PseudoKey pseudo_keys[] = {{PC_KEY_ALT, 56, 184}, {PC_KEY_CONTROL, 29, 157}, {PC_KEY_SHIFT, 42, 54}};

}  // namespace

void load_zx_key_layout(ConfigRecord& record) {
  char section[96];
  std::snprintf(section, sizeof section, "ZX.KEYS.%s", record.keyb_layout);
  for (uint32_t code = 0; code < PC_KEY_CODES; ++code) {
    PcKeyMapping& entry = pc_key_map[code];
    // Both halves are reset before anything is read, so a key without a name or a line keeps no
    // mapping from an earlier layout.
    for (PcKeyHalf& h : entry.half) h = {&input.kjoy, 0xFF};
    const char* name = first_name_of(code);
    if (!name) continue;
    char value[768];
    ini_read_string(section, name, "", value, sizeof value, ini_path);
    const char* separators = " \t;";
    char* save = nullptr;
    char* token = strtok_r(value, separators, &save);
    for (unsigned h = 0; h < 2 && token; ++h, token = strtok_r(nullptr, separators, &save)) {
      PcKeyHalf half;
      // An unknown name still uses up its half: with a bad first name and a good second one, half
      // 0 keeps its default and half 1 is set.
      if (!find_zx_key(record.zx_layout, token, half)) continue;
      entry.half[h] = half;
      for (const PseudoKey& p : pseudo_keys) {
        if (p.code != code) continue;
        // Codes are visited in rising order and each visit resets its own entry, so this copy
        // lasts only for real keys whose codes are below the pseudo key's.
        pc_key_map[p.left].half[h] = half;
        pc_key_map[p.right].half[h] = half;
      }
    }
  }
}
