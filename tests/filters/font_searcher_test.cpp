// The Font Searcher driven by dialog steps as a user drives it: fonts planted
// in RAM and in a font file are found in every layout and nibble side, in
// the order the search tries them; Find Next moves on; a failed search
// leaves everything as it was; the up-down, the file masks, the shape test's
// tolerance, and a saved font that Anti-Text64 then recognises.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "config/settings.h"
#include "filters/font_searcher.h"
#include "filters/font_trie.h"
#include "host/dialogs.h"
#include "machine/memory.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "screen/filters.h"
#include "screen/pc_font.h"
#include "storage/file_types.h"

namespace fsys = std::filesystem;

namespace {

using Font = std::vector<std::array<uint8_t, 8>>;

// A whole 4-pixel font: every code of the default ranges from the built-in
// list (the Cyrillic letters it leaves to Latin ones take those shapes), the
// space blank, codes outside the ranges empty.
Font planted_font() {
  Font font(256);
  std::vector<bool> have(256);
  for (const GlyphPattern* p = builtin_glyph_patterns; p->code; ++p)
    if (!have[p->code]) {
      have[p->code] = true;
      std::copy(p->rows, p->rows + 8, font[p->code].begin());
    }
  const struct {
    uint8_t code;
    char like;
  } lookalikes[] = {{0x80, 'A'}, {0x82, 'B'}, {0x85, 'E'}, {0x8A, 'K'}, {0x8C, 'M'}, {0x8D, 'H'}, {0x8E, 'O'},
                    {0x90, 'P'}, {0x91, 'C'}, {0x92, 'T'}, {0x95, 'X'}, {0xA0, 'a'}, {0xA5, 'e'}, {0xAC, 'm'},
                    {0xAD, 'H'}, {0xAE, 'o'}, {0xE0, 'p'}, {0xE1, 'c'}, {0xE3, 'y'}, {0xE5, 'x'}};
  for (const auto& l : lookalikes)
    if (!have[l.code]) font[l.code] = font[uint8_t(l.like)], have[l.code] = true;
  for (unsigned c = 0; c < 256; ++c) {
    const bool in_ranges = (c >= 0x21 && c <= 0x2F) || (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) ||
                           (c >= 0x61 && c <= 0x7A) || (c >= 0x80 && c <= 0x9F) || (c >= 0xA0 && c <= 0xAF) ||
                           (c >= 0xE0 && c <= 0xEF);
    if (!in_ranges) font[c] = {};
    else if (!have[c]) font[c] = font['#'];
  }
  // The blank column on the left, as in the fonts the shape test expects
  // (a glyph touching the left edge above and below would shut in paper).
  for (auto& g : font)
    for (auto& r : g) r = uint8_t(r >> 1);
  // So that the font is found only where character 0 lies (not a row or a
  // character away): ink just outside the space, above and below.
  font[31] = {15, 15, 15, 15, 15, 15, 15, 15};
  font['!'][0] = 2;
  return font;
}

// Writes `font` into `mem` at `base` in a layout and nibble side; in line
// planes also ink in the rows above and below the space.
void plant(uint8_t* mem, uint32_t base, const Font& font, bool linear, bool right) {
  for (unsigned c = 0; c < 256; ++c)
    for (unsigned r = 0; r < 8; ++r) {
      uint8_t& b = mem[base + (linear ? c * 8 + r : c + r * 256)];
      b = right ? uint8_t((b & 0xF0) | font[c][r]) : uint8_t((b & 0x0F) | font[c][r] << 4);
    }
  if (!linear) mem[base + 32 - 256] = mem[base + 32 + 8 * 256] = 0xFF;
}

class FontSearcher : public ::testing::Test {
 protected:
  fsys::path folder;
  void SetUp() override {
    config = ConfigRecord{};
    config.ram_size = 128;
    std::memset(ram, 0, 128 * 1024);
    font_search.offset = 0;
    font_search.height = 8;
    font_search.linear = 0;
    font_search.right = 1;
    font_search.step_x100 = 1;
    font_search.range_21_2f = font_search.range_30_39 = font_search.range_41_5a = font_search.range_61_7a = 1;
    font_search.range_80_9f = font_search.range_ax_ex = 1;
    font_search.range_f0_f1 = font_search.range_other = 0;
    glyph_patterns = builtin_glyph_patterns;
    char name[] = "/tmp/vantor_fontsearch_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder = name;
    dialog_script = {};
    use_dialog_script();
  }
  void TearDown() override {
    fsys::remove_all(folder);
    glyph_patterns = builtin_glyph_patterns;
  }
  static void step(DialogStep s) { dialog_steps.steps.push_back(std::move(s)); }
  // Find Next, then what the state and the controls say.
  struct Found {
    uint32_t offset;
    uint8_t linear, right;
    std::string address;
  };
  static void find_next(std::vector<Found>& out) {
    step([&out](Dialog& d) {
      d.user_click(IDC_FONT_FIND_NEXT);
      out.push_back({font_search.offset, font_search.linear, font_search.right, d.text(IDC_FONT_ADDRESS)});
      EXPECT_EQ(d.checked(IDC_FONT_LINEAR), font_search.linear == 1);
      EXPECT_EQ(d.checked(IDC_FONT_PLANES), font_search.linear == 0);
      EXPECT_EQ(d.checked(IDC_FONT_RIGHT), font_search.right == 1);
      EXPECT_EQ(d.checked(IDC_FONT_LEFT), font_search.right == 0);
    });
  }
  std::string write_file(const char* name, const std::vector<uint8_t>& bytes) {
    const fsys::path p = folder / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  static void open_file(const std::string& path) {
    step([](Dialog& d) { d.user_click(IDC_FONT_OPEN_FILE); });
    step([path](Dialog& f) {
      EXPECT_EQ(f.caption, "Load font from file");
      f.user_type(IDC_FILE_NAME, path);
      f.user_click(IDOK);
    });
  }
};

TEST_F(FontSearcher, AFontInRamIsFoundInEachLayoutAndSide) {
  const Font font = planted_font();
  for (unsigned combo = 0; combo < 4; ++combo) {
    const bool linear = combo & 2, right = combo & 1;
    std::memset(ram, 0, 128 * 1024);
    plant(ram, 0x6000, font, linear, right);
    font_search.offset = 0;
    font_search.linear = 0;
    font_search.right = 1;
    std::vector<Found> found;
    find_next(found);
    run_font_searcher();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].offset, 0x6000u) << combo;
    EXPECT_EQ(found[0].linear, linear) << combo;
    EXPECT_EQ(found[0].right, right) << combo;
    EXPECT_EQ(found[0].address, "06000");
  }
}

TEST_F(FontSearcher, TheSearchTriesTheOtherSideThenTheOtherLayoutAndMovesOnEachTime) {
  const Font font = planted_font();
  // A linear font low in memory and a line-planes one in the high nibbles
  // higher up: from line planes with the low nibble, the other side comes
  // first, whatever the addresses.
  plant(ram, 0x2000, font, true, true);
  plant(ram, 0x9000, font, false, false);
  plant(ram, 0x14000, font, false, false);
  std::vector<Found> found;
  for (int i = 0; i < 4; ++i) find_next(found);
  std::vector<std::string> boxes;
  run_font_searcher();
  ASSERT_EQ(found.size(), 4u);
  // Planes, left, from 1 on: 0x9000; again from 0x9001: 0x14000; then,
  // wrapping, 0x9000 once more; a search never stays put.
  EXPECT_EQ(found[0].offset, 0x9000u);
  EXPECT_EQ(found[0].right, 0);
  EXPECT_EQ(found[1].offset, 0x14000u);
  EXPECT_EQ(found[2].offset, 0x9000u);
  EXPECT_EQ(found[3].offset, 0x14000u);
  for (const Found& f : found) EXPECT_EQ(f.linear, 0);

  // With the plane fonts gone: planes, left, finds nothing; planes, right
  // neither; then linear with the side in force (left) and last linear,
  // right, each from the start address: 0x2000.
  std::memset(ram + 0x8000, 0, 0x18000);
  found.clear();
  find_next(found);
  run_font_searcher();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 0x2000u);
  EXPECT_EQ(found[0].linear, 1);
  EXPECT_EQ(found[0].right, 1);
  EXPECT_EQ(found[0].address, "02000");
}

TEST_F(FontSearcher, FontNotFoundLeavesTheStateAndTheControlsAsTheyWere) {
  font_search.offset = 0x1234;
  font_search.linear = 1;
  font_search.right = 0;
  std::string box, address;
  step([](Dialog& d) { d.user_click(IDC_FONT_FIND_NEXT); });
  step([&](Dialog& b) {
    box = b.caption + ": " + b.text(MSGBOX_TEXT);
    b.user_click(IDOK);
  });
  step([&](Dialog& d) {
    address = d.text(IDC_FONT_ADDRESS);
    EXPECT_TRUE(d.checked(IDC_FONT_LINEAR));
    EXPECT_TRUE(d.checked(IDC_FONT_LEFT));
    d.user_click(IDCANCEL);
  });
  run_font_searcher();
  EXPECT_EQ(box, "font searcher: font not found");
  EXPECT_EQ(address, "01234");
  EXPECT_EQ(font_search.offset, 0x1234u);
  EXPECT_EQ(font_search.linear, 1);
  EXPECT_EQ(font_search.right, 0);
}

TEST_F(FontSearcher, TheUpDownStepsByOneOrByAHundredHex) {
  std::vector<std::string> seen;
  step([&](Dialog& d) {
    d.user_type(IDC_FONT_ADDRESS, "5");
    EXPECT_TRUE(d.checked(IDC_FONT_STEP_X100));
    d.user_updown(IDC_FONT_SPIN, 1);
    seen.push_back(d.text(IDC_FONT_ADDRESS));
    d.user_click(IDC_FONT_STEP_X100);  // off
    d.user_updown(IDC_FONT_SPIN, 1);
    seen.push_back(d.text(IDC_FONT_ADDRESS));
    d.user_type(IDC_FONT_ADDRESS, "0");
    d.user_updown(IDC_FONT_SPIN, -1);  // wraps through the mask
    seen.push_back(d.text(IDC_FONT_ADDRESS));
    seen.push_back(d.text(IDC_FONT_POSITION));
    d.user_type(IDC_FONT_ADDRESS, "zz");  // no number: the offset stays
    d.user_click(IDCANCEL);
  });
  run_font_searcher();
  EXPECT_EQ(seen, (std::vector<std::string>{"00105", "00106", "01FFFF", "bank #07, offset 3FFF"}));
  EXPECT_EQ(font_search.offset, 0x1FFFFu);
  EXPECT_EQ(font_search.step_x100, 0);
}

TEST_F(FontSearcher, AFontFileIsSearchedWithAMaskOfItsSize) {
  const Font font = planted_font();
  std::vector<uint8_t> file(3000, 0);
  plant(file.data(), 0x300, font, true, false);  // 0x300 + 2048 bytes fit in 3000
  const std::string path = write_file("game.fnt", file);
  std::vector<Found> found;
  std::string position;
  open_file(path);
  step([&](Dialog& d) {
    EXPECT_EQ(font_search.mask, 4095u);
    EXPECT_EQ(d.text(IDC_FONT_ADDRESS), "0");
    EXPECT_EQ(d.text(IDC_FONT_POSITION), "file offset 0000");
    d.user_click(IDC_FONT_FIND_NEXT);
    found.push_back({font_search.offset, font_search.linear, font_search.right, d.text(IDC_FONT_ADDRESS)});
    position = d.text(IDC_FONT_POSITION);
  });
  run_font_searcher();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 0x300u);
  EXPECT_EQ(found[0].linear, 1);
  EXPECT_EQ(found[0].right, 0);
  EXPECT_EQ(position, "file offset 0300");

  // Masks by size; an opening resets the source to the RAM again.
  const struct {
    size_t size;
    uint32_t mask;
  } sizes[] = {{1000, 2047}, {3000, 4095}, {2u << 20, 2097151}, {(2u << 20) + 100, 2097151}};
  for (const auto& s : sizes) {
    const std::string p = write_file("f.fnx", std::vector<uint8_t>(s.size, 0x11));
    open_file(p);
    step([&](Dialog&) { EXPECT_EQ(font_search.mask, s.mask) << s.size; });
    run_font_searcher();
    EXPECT_EQ(font_search.source, snbuf);
  }
  step([](Dialog&) {
    EXPECT_EQ(font_search.source, ram);
    EXPECT_EQ(font_search.mask, 128u * 1024 - 1);
  });
  run_font_searcher();

  // A file that is not there is refused (the dialog is then cancelled):
  // nothing changes.
  open_file((folder / "missing.fnt").string());
  step([](Dialog& d) { EXPECT_EQ(font_search.source, ram) << d.caption; });
  run_font_searcher();
}

TEST_F(FontSearcher, UpToTwoShapeChecksMayFail) {
  Font font = planted_font();
  // '0' with a dot inside: three paper regions, as good as a plain one.
  font['0'] = {0x0, 0x4, 0xA, 0xA, 0xE, 0xA, 0x4, 0x0};
  // Break two telling characters: '!' as one piece, '8' with no holes.
  font['!'] = {0x0, 0x4, 0x4, 0x4, 0x4, 0x4, 0x4, 0x0};
  font['8'] = {0x0, 0xE, 0xE, 0xE, 0xE, 0xE, 0xE, 0x0};
  plant(ram, 0x4000, font, true, true);
  font_search.offset = 0x4000;
  font_search.linear = 1;
  font_search.right = 1;
  build_code_filter();
  EXPECT_EQ(count_paper_regions('0'), 3u);
  EXPECT_EQ(count_ink_pieces('!'), 1u);
  EXPECT_EQ(count_paper_regions('8'), 1u);
  EXPECT_TRUE(check_font_shapes());
  // A third difference rejects.
  font['Z'] = {0x0, 0xE, 0x2, 0x0, 0x8, 0xE, 0x0, 0x0};
  plant(ram, 0x4000, font, true, true);
  EXPECT_EQ(count_ink_pieces('Z'), 2u);
  EXPECT_FALSE(check_font_shapes());
  // Every count leaves the work rows empty.
  for (unsigned r = 0; r < 12; ++r)
    for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(font_search.grid[r][x], 0) << r << "," << x;
}

TEST_F(FontSearcher, WithOtherOnCodes1To31NeedInk) {
  const Font font = planted_font();
  plant(ram, 0x4000, font, true, true);
  font_search.range_other = 1;
  std::vector<Found> found;
  find_next(found);
  step([](Dialog& b) { b.user_click(IDOK); });  // "font not found"
  run_font_searcher();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 0u);
  EXPECT_EQ(dialog_steps.shown.back(), "font searcher");
}

TEST_F(FontSearcher, ASaveAtHeight6ZeroesRows6And7AndAntiText64RecognisesTheFont) {
  const Font font = planted_font();
  plant(ram, 0x8000, font, false, true);
  step([](Dialog& d) {
    d.user_type(IDC_FONT_ADDRESS, "8000");
    d.user_select(IDC_FONT_HEIGHT, 1);  // 6 pixels
    d.user_click(IDOK);
  });
  run_font_searcher();
  ASSERT_EQ(glyph_patterns, saved_glyph_patterns);
  unsigned n = 0;
  for (const GlyphPattern* p = saved_glyph_patterns; p->code; ++p, ++n) {
    EXPECT_NE(p->code, 32);
    EXPECT_EQ(p->rows[6], 0);
    EXPECT_EQ(p->rows[7], 0);
    for (unsigned r = 0; r < 6; ++r) EXPECT_EQ(p->rows[r], font[p->code][r]) << int(p->code);
  }
  EXPECT_EQ(n, 15u + 10 + 26 + 26 + 32 + 32);  // every code of the six ranges on at start

  // Applied (the raster table rebuilds the trie): each saved shape is
  // recognised as its code, or as an earlier code of the same shape.
  config.font_height = 6;
  config.fastlines = 0;
  build_font_trie();
  for (const GlyphPattern* p = saved_glyph_patterns; p->code; ++p) {
    uint32_t e = font_trie.root;
    for (unsigned r = 0; r < 6; ++r) e = font_trie_node(e)[p->rows[r]];
    const uint8_t* g = font_trie_glyph(e);
    ASSERT_NE(g, nullptr) << int(p->code);
    const unsigned code = unsigned(g - pc_font_8x14) / 14;
    EXPECT_TRUE(std::equal(p->rows, p->rows + 6, font[code].begin())) << int(p->code);
  }

  // An empty choice of ranges saves only the end record: nothing is recognised.
  step([](Dialog& d) {
    for (int id = IDC_FONT_RANGE_30_39; id <= IDC_FONT_RANGE_OTHER; ++id)
      if (d.checked(id)) d.user_click(id);
    d.user_click(IDOK);
  });
  run_font_searcher();
  EXPECT_EQ(saved_glyph_patterns[0].code, 0);
}

}  // namespace
