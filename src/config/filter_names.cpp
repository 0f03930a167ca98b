// [VIDEO] Hide, VIDEO and driver: rows of the video tables chosen by key.
#include "config/filter_names.h"

#include <strings.h>
#include <cctype>
#include <cstring>

namespace {

bool word_ends(char c) { return !std::isalnum(static_cast<unsigned char>(c)); }

}  // namespace

size_t hide_named_rows(const char *value, const char **keys, size_t count, void (*remove_row)(size_t row)) {
  if (!value) return count;
  size_t length = std::strcspn(value, ";");
  size_t pos = 0;
  while (pos < length) {
    bool removed = false;
    for (size_t row = 0; row < count; ++row) {
      size_t n = std::strlen(keys[row]);
      if (n == 0 || pos + n > length) continue;
      if (strncasecmp(value + pos, keys[row], n) != 0) continue;
      // The end of the value counts as a word end; so does the ';' that cut it.
      if (!word_ends(value[pos + n])) continue;
      for (size_t r = row; r + 1 < count; ++r) keys[r] = keys[r + 1];
      --count;
      if (remove_row) remove_row(row);
      pos += n + 1;  // go on behind the character after the key
      removed = true;
      break;
    }
    if (!removed) ++pos;
  }
  return count;
}

uint32_t select_row_by_key(const char *value, const char *const *keys, size_t count, bool whole_word) {
  uint32_t index = 0;
  if (!value) return index;
  for (size_t row = 0; row < count; ++row) {
    size_t n = std::strlen(keys[row]);
    if (n == 0 || strncasecmp(value, keys[row], n) != 0) continue;
    if (whole_word && !word_ends(value[n])) continue;
    index = uint32_t(row);
  }
  return index;
}
