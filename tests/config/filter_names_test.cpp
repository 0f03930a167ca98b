// [VIDEO] Hide, VIDEO and driver: rows chosen and removed by their keys.
#include "config/filter_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<const char *> filter_keys = {"normal",    "double", "triple",   "quad",  "text",
                                               "resampler", "tv",     "bilinear", "scale", "advmame",
                                               "ch_ov",     "ch_hw",  "ch_bl",    "ch_b",  "ch4true"};

std::vector<size_t> removed_rows;
void note_removal(size_t row) { removed_rows.push_back(row); }

struct HideCase {
  const char *hide;
  std::vector<std::string> gone;
  std::vector<size_t> rows_removed;  // as the real table sees them, in order
};

TEST(FilterNames, HideRemovesNamedRows) {
  const HideCase cases[] = {
      {"text tv", {"text", "tv"}, {4, 5}},
      {"tv,text", {"tv", "text"}, {6, 4}},
      {"ch_b ch_bl", {"ch_b", "ch_bl"}, {13, 12}},  // whole keys: ch_b is not ch_bl's start
      {"ch_blx", {}, {}},                           // a letter behind the key: no match
      {"tv;text", {"tv"}, {6}},                     // the value ends at ';'
      {"", {}, {}},
      {"xtv", {"tv"}, {6}},  // the character before a key is not looked at
      {"quadtv", {"tv"}, {6}},
      {"TV", {"tv"}, {6}},
  };
  for (const auto &c : cases) {
    std::vector<const char *> keys = filter_keys;
    removed_rows.clear();
    size_t count = hide_named_rows(c.hide, keys.data(), keys.size(), note_removal);
    EXPECT_EQ(count, filter_keys.size() - c.gone.size()) << c.hide;
    keys.resize(count);
    for (const auto &g : c.gone)
      for (const char *k : keys) EXPECT_NE(std::string(k), g) << c.hide;
    EXPECT_EQ(removed_rows, c.rows_removed) << c.hide;
  }
}

TEST(FilterNames, SelectionAfterHideNamesTheReducedTable) {
  std::vector<const char *> keys = filter_keys;
  size_t count = hide_named_rows("text tv", keys.data(), keys.size(), nullptr);
  EXPECT_EQ(select_row_by_key("bilinear", keys.data(), count, true), 5u);
}

struct SelectCase {
  const char *value;
  bool whole_word;
  uint32_t expected;
};

TEST(FilterNames, SelectByKey) {
  const SelectCase filters[] = {
      {"ch_bl", true, 12}, {"ch_b", true, 13},   {"tv ; comment", true, 6}, {"tv;x", true, 6},
      {"tvx", true, 0},    {"unknown", true, 0}, {"DOUBLE", true, 1},       {"", true, 0},
  };
  for (const auto &c : filters)
    EXPECT_EQ(select_row_by_key(c.value, filter_keys.data(), filter_keys.size(), c.whole_word), c.expected) << c.value;

  const std::vector<const char *> drivers = {"ddraw", "ddrawh", "ddrawt", "gdi", "ovr", "blt", "d3d"};
  const SelectCase driver_cases[] = {
      {"ddrawh", false, 1},  // the later, longer key wins
      {"ddraw", false, 0},  {"ddrawt32", false, 2}, {"gdi", false, 3}, {"opengl", false, 0},
  };
  for (const auto &c : driver_cases)
    EXPECT_EQ(select_row_by_key(c.value, drivers.data(), drivers.size(), c.whole_word), c.expected) << c.value;
}

}  // namespace
