// Anti-Text64's recognition data: the 4-pixel glyph patterns and the font
// trie built from them in filter_scratch. The trie is a 16-way tree with one
// level per glyph row: a walk takes one step per row of a 4-pixel column and
// ends on the replacement glyph (a PC font glyph, or an inverted copy of one
// for paper-on-ink text) or on null. Every unused entry leads through a chain
// of default nodes to null, so a walk never meets null before its last step.
#pragma once

#include <cstdint>

#include "filters/filter_scratch.h"

// One character shape: its code in the PC fonts (0 ends a list) and its 8
// rows, top first, the 4 pixels in the low nibble (bit 3 leftmost).
#pragma pack(push, 1)
struct GlyphPattern {
  uint8_t code;
  uint8_t rows[8];
};
#pragma pack(pop)
static_assert(sizeof(GlyphPattern) == 9);

// Runs of 4-pixel fonts, each in ascending code order (glyph_patterns.cpp,
// generated).
extern const GlyphPattern builtin_glyph_patterns[];
// The list in force: the built-in one until the Font Searcher saves its own.
extern const GlyphPattern* glyph_patterns;

// A node entry is 4 bytes: the byte offset of a node from the start of
// filter_scratch, or at the last level the offset of a glyph's first row
// from there (a font glyph lies outside the area, so it may be negative);
// 0, the null node's place, is the null leaf.
inline constexpr unsigned FONT_TRIE_NODE_BYTES = 64, FONT_TRIE_COPY_BYTES = 16;

struct FontTrie {
  uint32_t root;    // offset of the level-1 node
  uint32_t used;    // bytes of filter_scratch in use
  uint32_t height;  // levels (glyph rows matched)
  uint32_t normal_leaves, inverse_leaves;
};
extern FontTrie font_trie;

inline const uint32_t* font_trie_node(uint32_t offset) {
  return reinterpret_cast<const uint32_t*>(filter_scratch + offset);
}
// The glyph a leaf refers to (null for the null leaf).
inline const uint8_t* font_trie_glyph(uint32_t leaf) {
  return leaf ? reinterpret_cast<const uint8_t*>(uintptr_t(filter_scratch) + uintptr_t(int64_t(int32_t(leaf))))
              : nullptr;
}

// build_font_trie (declared with the filter table, screen/filters.h) builds
// the trie for config.font_height rows from glyph_patterns, with the glyphs
// of the font that [VIDEO] fastlines and the height choose. An area too
// small ends the program (exit code 1) after "font table overflow".
