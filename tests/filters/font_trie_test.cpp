// The font trie against a count of its own made from sets of prefixes, the
// walk's shape over every reachable node, the recognition rules at each
// height, and the built-in list's stated facts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

#include "config/settings.h"
#include "filters/font_trie.h"
#include "screen/filters.h"
#include "screen/pc_font.h"

namespace {

using Key = std::vector<uint8_t>;

struct Expected {
  uint32_t bytes, normal, inverse;
};

// 64 x (h + distinct prefixes of length 1..h-1 over normal and inverted
// patterns) + 16 x inverse leaves; a leaf per distinct h-row shape, normal
// shapes first.
Expected count_by_sets(const GlyphPattern* list, unsigned h) {
  std::set<Key> prefixes, normal, inverse;
  for (unsigned m : {0u, 0xFu})
    for (const GlyphPattern* p = list; p->code; ++p) {
      Key k;
      for (unsigned r = 0; r < h; ++r) k.push_back(uint8_t((p->rows[r] ^ m) & 0xF));
      for (unsigned n = 1; n < h; ++n) prefixes.insert(Key(k.begin(), k.begin() + n));
      if (!m) normal.insert(k);
      else if (!normal.count(k)) inverse.insert(k);
    }
  return {uint32_t(64 * (h + prefixes.size()) + 16 * inverse.size()), uint32_t(normal.size()),
          uint32_t(inverse.size())};
}

class FontTrie : public ::testing::Test {
 protected:
  void TearDown() override { glyph_patterns = builtin_glyph_patterns; }
  static void build(unsigned h, bool fastlines, const GlyphPattern* list = builtin_glyph_patterns) {
    config = ConfigRecord{};
    config.font_height = h;
    config.fastlines = fastlines;
    glyph_patterns = list;
    build_font_trie();
  }
  // The walk of h rows (top first); every step before the last must meet a
  // node (offset 0 is the null node there, whose entries are null leaves).
  static bool is_node(uint32_t e) { return e % 16 == 0 && e + 64 <= font_trie.used; }
  static uint32_t walk(const uint8_t* rows) {
    uint32_t e = font_trie.root;
    for (unsigned r = 0; r < font_trie.height; ++r) {
      if (r) {
        EXPECT_TRUE(is_node(e)) << "no node before the last step, at row " << r;
      }
      e = font_trie_node(e)[rows[r] & 15];
    }
    return e;
  }
  static const uint8_t* font_for(unsigned h, bool fastlines) {
    return fastlines ? pc_font_8x8 : h == 8 ? pc_font_8x16 : pc_font_8x14;
  }
  static unsigned glyph_bytes(unsigned h, bool fastlines) { return fastlines ? 8 : h == 8 ? 16 : 14; }
};

TEST_F(FontTrie, BytesAndLeavesEqualTheSetCountAndEveryPathIsHLevelsDeep) {
  for (unsigned h = 5; h <= 8; ++h)
    for (bool fast : {false, true}) {
      SCOPED_TRACE(testing::Message() << "height " << h << (fast ? ", fastlines" : ""));
      build(h, fast);
      const Expected want = count_by_sets(builtin_glyph_patterns, h);
      EXPECT_EQ(font_trie.used, want.bytes);
      EXPECT_EQ(font_trie.normal_leaves, want.normal);
      EXPECT_EQ(font_trie.inverse_leaves, want.inverse);
      EXPECT_LE(font_trie.used, FILTER_SCRATCH_SIZE);

      // Every node reachable from the root: inner entries refer to nodes
      // inside the used area, and the last level holds only leaves: null, a
      // glyph of the chosen font, or an inverted copy in the area.
      const uint8_t* font = font_for(h, fast);
      const unsigned gb = glyph_bytes(h, fast);
      std::map<uint32_t, unsigned> level_of{{font_trie.root, 1}};
      std::vector<uint32_t> todo{font_trie.root};
      unsigned copies = 0;
      std::set<uint32_t> seen_copies;
      while (!todo.empty()) {
        const uint32_t node = todo.back();
        todo.pop_back();
        const unsigned level = level_of[node];
        for (unsigned n = 0; n < 16; ++n) {
          const uint32_t e = font_trie_node(node)[n];
          if (level < h) {
            ASSERT_TRUE(is_node(e)) << "entry " << e << " at level " << level;
            // Only the last default node may be the null node.
            if (e == 0) {
              ASSERT_EQ(level, h - 1);
            }
            auto [it, fresh] = level_of.emplace(e, level + 1);
            ASSERT_EQ(it->second, level + 1) << "a node reached at two levels";
            if (fresh) todo.push_back(e);
          } else if (e) {
            const uint8_t* g = font_trie_glyph(e);
            const bool in_font = g >= font && g < font + 256 * gb && (g - font) % gb == 0;
            const bool in_area = g >= filter_scratch && g + 16 <= filter_scratch + font_trie.used;
            ASSERT_TRUE(in_font || in_area) << "leaf " << e;
            if (in_area && seen_copies.insert(e).second) ++copies;
          }
        }
      }
      EXPECT_EQ(copies, font_trie.inverse_leaves);
    }
}

TEST_F(FontTrie, BlankAndFullHalfCellsAtEachHeight) {
  const uint8_t blank[8] = {}, full[8] = {15, 15, 15, 15, 15, 15, 15, 15};
  for (bool fast : {false, true}) {
    const unsigned gb = fast ? 8 : 14;
    // Height 5: ',' is the first record with five blank rows; all ink is its inverse.
    build(5, fast);
    EXPECT_EQ(font_trie_glyph(walk(blank)), font_for(5, fast) + 44 * gb);
    const uint8_t* inverted = font_trie_glyph(walk(full));
    ASSERT_NE(inverted, nullptr);
    for (unsigned r = 0; r < gb; ++r) EXPECT_EQ(inverted[r], uint8_t(~font_for(5, fast)[44 * gb + r])) << r;
    // Heights 6 and 7: '_'.
    for (unsigned h : {6u, 7u}) {
      build(h, fast);
      EXPECT_EQ(font_trie_glyph(walk(blank)), font_for(h, fast) + 95 * gb) << h;
    }
    // Height 8: no record is blank.
    build(8, fast);
    EXPECT_EQ(walk(blank), 0u);
  }
}

TEST_F(FontTrie, EveryPatternFindsItsFirstRecordAndNormalShapesBeatInverseOnes) {
  for (unsigned h = 5; h <= 8; ++h) {
    build(h, false);
    std::map<Key, unsigned> first;
    for (const GlyphPattern* p = builtin_glyph_patterns; p->code; ++p)
      first.emplace(Key(p->rows, p->rows + h), p->code);
    for (const GlyphPattern* p = builtin_glyph_patterns; p->code; ++p) {
      const uint8_t* want = font_for(h, false) + first[Key(p->rows, p->rows + h)] * glyph_bytes(h, false);
      ASSERT_EQ(font_trie_glyph(walk(p->rows)), want) << "code " << int(p->code) << " at height " << h;
    }
  }

  // Two records alike in their first five rows: the earlier code wins; the
  // third record's inverse is the second's shape, which stays normal.
  const GlyphPattern list[] = {
      {65, {1, 2, 3, 4, 5, 6, 7, 8}}, {66, {1, 2, 3, 4, 5, 0, 0, 0}}, {67, {14, 13, 12, 11, 10, 15, 15, 15}}, {0, {}}};
  build(5, false, list);
  EXPECT_EQ(font_trie_glyph(walk(list[1].rows)), pc_font_8x14 + 65 * 14);
  EXPECT_EQ(font_trie_glyph(walk(list[2].rows)), pc_font_8x14 + 67 * 14);
  EXPECT_EQ(font_trie.normal_leaves, 2u);
  EXPECT_EQ(font_trie.inverse_leaves, 0u);  // both inverses are normal shapes already
  build(8, false, list);
  EXPECT_EQ(font_trie_glyph(walk(list[1].rows)), pc_font_8x16 + 66 * 16);
  const uint8_t inverse_of_a[8] = {14, 13, 12, 11, 10, 9, 8, 7};
  const uint8_t* g = font_trie_glyph(walk(inverse_of_a));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[0], uint8_t(~pc_font_8x16[65 * 16]));
}

TEST_F(FontTrie, AListOfOnlyTheEndRecordLeavesTheDefaultChain) {
  const GlyphPattern empty[] = {{0, {}}};
  for (unsigned h = 5; h <= 8; ++h) {
    build(h, h % 2 == 0, empty);
    EXPECT_EQ(font_trie.used, 64 * h);
    EXPECT_EQ(font_trie.root, 64 * (h - 1));
    const uint8_t rows[3][8] = {{}, {15, 15, 15, 15, 15, 15, 15, 15}, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const auto& r : rows) EXPECT_EQ(walk(r), 0u);
  }
}

TEST_F(FontTrie, FastlinesLeavesPointIntoThe8x8FontAndCopiesTakeSixteenBytes) {
  for (unsigned h = 5; h <= 8; ++h) {
    build(h, true);
    for (const GlyphPattern* p = builtin_glyph_patterns; p->code; ++p) {
      const uint8_t* g = font_trie_glyph(walk(p->rows));
      ASSERT_TRUE(g >= pc_font_8x8 && g < pc_font_8x8 + sizeof pc_font_8x8);
    }
    EXPECT_EQ(font_trie.used, count_by_sets(builtin_glyph_patterns, h).bytes);
  }
}

using FontTrieDeathTest = FontTrie;

TEST_F(FontTrieDeathTest, AnOversizedListEndsTheProgramWithTheOverflowLine) {
  // Distinct random shapes, far more than the area can hold at height 8.
  static std::vector<GlyphPattern> big;
  uint32_t x = 12345;
  for (unsigned i = 0; i < 4000; ++i) {
    GlyphPattern p{uint8_t(33 + i % 200), {}};
    for (auto& r : p.rows) {
      x = x * 1103515245u + 12345u;
      r = uint8_t(x >> 20) & 15;
    }
    big.push_back(p);
  }
  big.push_back({0, {}});
  EXPECT_EXIT(
      {
        dup2(2, 1);
        build(8, false, big.data());
      },
      ::testing::ExitedWithCode(1), "font table overflow: size=[0-9]+ \\(0x[0-9A-F]+\\) of 0x62000");
}

// The built-in list keeps the facts the recognition relies on.
TEST(BuiltinGlyphPatterns, KeepTheStatedFacts) {
  std::set<unsigned> never = {0, 32, 142, 146, 149, 174};
  for (unsigned c = 176; c <= 223; ++c) never.insert(c);
  for (unsigned c = 242; c <= 255; ++c) never.insert(c);
  std::vector<const GlyphPattern*> list;
  for (const GlyphPattern* p = builtin_glyph_patterns; p->code; ++p) list.push_back(p);
  ASSERT_GT(list.size(), 500u);

  // Runs: ascending codes; 9-31 once each, all in one run.
  std::vector<unsigned> run_of;
  unsigned run = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i && list[i]->code <= list[i - 1]->code) ++run;
    run_of.push_back(run);
  }
  std::map<unsigned, std::vector<size_t>> symbols;
  std::set<std::vector<uint8_t>> shapes;
  std::set<unsigned> codes;
  for (size_t i = 0; i < list.size(); ++i) {
    const GlyphPattern& p = *list[i];
    EXPECT_FALSE(never.count(p.code)) << "code " << int(p.code);
    EXPECT_TRUE(p.code >= 9) << "code " << int(p.code);
    if (p.code < 32) symbols[p.code].push_back(i);
    codes.insert(p.code);
    const std::vector<uint8_t> rows(p.rows, p.rows + 8);
    EXPECT_TRUE(shapes.insert(rows).second) << "shape of code " << int(p.code) << " listed twice";
    unsigned ink = 0;
    for (uint8_t r : rows) {
      EXPECT_EQ(r & 0xF0, 0) << "code " << int(p.code);
      ink |= r;
    }
    EXPECT_NE(ink, 0u) << "blank record, code " << int(p.code);
  }
  // Every code that is not "never" occurs, from 9 on.
  for (unsigned c = 9; c < 256; ++c) EXPECT_EQ(codes.count(c), never.count(c) ? 0u : 1u) << "code " << c;
  ASSERT_EQ(symbols.size(), 23u);
  std::set<unsigned> symbol_runs;
  for (auto& [code, at] : symbols) {
    EXPECT_EQ(at.size(), 1u) << code;
    symbol_runs.insert(run_of[at[0]]);
  }
  EXPECT_EQ(symbol_runs.size(), 1u);

  auto first_blank = [&](unsigned n) {
    for (const GlyphPattern* p : list) {
      unsigned ink = 0;
      for (unsigned r = 0; r < n; ++r) ink |= p->rows[r];
      if (!ink) return unsigned(p->code);
    }
    return 0u;
  };
  EXPECT_EQ(first_blank(5), unsigned(','));
  EXPECT_EQ(first_blank(6), unsigned('_'));
  EXPECT_EQ(first_blank(7), unsigned('_'));
  EXPECT_EQ(first_blank(8), 0u);

  const GlyphPattern *nine = list[symbols[9][0]], *ten = list[symbols[10][0]];
  for (unsigned r = 0; r < 8; ++r) EXPECT_EQ(nine->rows[r] ^ 15, ten->rows[r]);

  // At height 8 both passes stay at least 10 % below the area.
  EXPECT_LE(count_by_sets(builtin_glyph_patterns, 8).bytes, FILTER_SCRATCH_SIZE * 9 / 10);
}

}  // namespace
