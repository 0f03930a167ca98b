// The artifact colour table from the [COLORS] line "atari.<name>": entries
// "II:CCCCCCCC" (index and colour value in hexadecimal) separated by commas.
// The first malformed entry ends the list; the entries before it stay.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "host/temp_state.h"

namespace {
bool hex_digits(const char* p, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return false;
  return true;
}
}  // namespace

void load_atari_palette() {
  std::memset(temp.atari_colors, 0, sizeof temp.atari_colors);
  if (!config.atari_preset[0]) return;
  char key[96];
  std::snprintf(key, sizeof key, "atari.%s", config.atari_preset);
  char value[4000];
  ini_read_string("COLORS", key, "", value, sizeof value, ini_path);
  if (!value[0]) {
    config.atari_preset[0] = 0;
    return;
  }
  for (const char* p = value;;) {
    if (!hex_digits(p, 2) || p[2] != ':' || !hex_digits(p + 3, 8)) break;
    unsigned index = 0, color = 0;
    if (std::sscanf(p, "%02X:%08X", &index, &color) != 2) break;
    temp.atari_colors[index & 0xFF] = color;
    if (p[11] != ',' || !p[12]) break;
    p += 12;
  }
}
