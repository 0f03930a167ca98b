// The font trie of Anti-Text64 and the pattern list in force. The raster
// table's rebuild calls build_font_trie while Anti-Text64 is selected; the
// area is made afresh every time.
#include "filters/font_trie.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "config/settings.h"
#include "host/console.h"
#include "machine/exit_path.h"
#include "screen/filters.h"
#include "screen/pc_font.h"

const GlyphPattern* glyph_patterns = builtin_glyph_patterns;
FontTrie font_trie;

namespace {

uint32_t* node_at(uint32_t offset) { return reinterpret_cast<uint32_t*>(filter_scratch + offset); }

// Room for `bytes` more, or the end of the program: the list in force does
// not fit (neither the built-in list nor a saved one can get here).
uint32_t claim(uint32_t bytes) {
  const uint32_t at = font_trie.used, need = at + bytes;
  if (need > FILTER_SCRATCH_SIZE) {
    set_console_color(CON_ERROR);
    std::printf("font table overflow: size=%u (0x%X) of 0x%X\n", need, need, unsigned(FILTER_SCRATCH_SIZE));
    set_console_color(CON_NORMAL);
    std::fflush(stdout);
    exit_emulator(EXIT_FATAL);
  }
  font_trie.used = need;
  return at;
}

uint32_t make_node(uint32_t fill) {
  const uint32_t at = claim(FONT_TRIE_NODE_BYTES);
  uint32_t* node = node_at(at);
  for (unsigned i = 0; i < 16; ++i) node[i] = fill;
  return at;
}

uint32_t leaf_of(const uint8_t* glyph) {
  return uint32_t(int32_t(int64_t(uintptr_t(glyph)) - int64_t(uintptr_t(filter_scratch))));
}

}  // namespace

void build_font_trie() {
  const unsigned h = config.font_height >= 5 && config.font_height <= 8 ? config.font_height : 8;
  const uint8_t* font;
  unsigned glyph_bytes;
  if (config.fastlines) {
    font = pc_font_8x8, glyph_bytes = 8;
  } else if (h == 8) {
    font = pc_font_8x16, glyph_bytes = 16;
  } else {
    font = pc_font_8x14, glyph_bytes = 14;
  }

  // A leaf holds a glyph's place as a 4-byte offset from the area: the
  // program's fonts and the area lie in one image, well within its reach.
  const int64_t reach = int64_t(uintptr_t(font)) - int64_t(uintptr_t(filter_scratch));
  if (reach < INT32_MIN || reach + 4096 > INT32_MAX) fatal_error("font table out of reach");

  font_trie = FontTrie{0, 0, h, 0, 0};
  make_node(0);  // the null node, at offset 0
  // defaults[L] is the default node of level L; level h's is the null node.
  uint32_t defaults[9] = {};
  for (unsigned level = h - 1; level >= 1; --level) defaults[level] = make_node(defaults[level + 1]);
  font_trie.root = defaults[1];

  for (const unsigned mask : {0u, 0xFu}) {
    for (const GlyphPattern* p = glyph_patterns; p->code; ++p) {
      uint32_t node = font_trie.root;
      unsigned n = (p->rows[0] ^ mask) & 0xF;
      for (unsigned level = 1; level < h; ++level) {
        uint32_t e = node_at(node)[n];
        if (e == defaults[level + 1]) {
          e = make_node(level + 1 < h ? defaults[level + 2] : 0);
          node_at(node)[n] = e;
        }
        node = e;
        n = (p->rows[level] ^ mask) & 0xF;
      }
      if (node_at(node)[n]) continue;  // the first record wins, normal before inverse
      const uint8_t* glyph = font + size_t(p->code) * glyph_bytes;
      if (mask) {
        const uint32_t at = claim(FONT_TRIE_COPY_BYTES);
        uint8_t* copy = filter_scratch + at;
        std::memset(copy, 0xFF, FONT_TRIE_COPY_BYTES);
        for (unsigned r = 0; r < glyph_bytes; ++r) copy[r] = uint8_t(~glyph[r]);
        glyph = copy;
        ++font_trie.inverse_leaves;
      } else {
        ++font_trie.normal_leaves;
      }
      node_at(node)[n] = leaf_of(glyph);
    }
  }
}
