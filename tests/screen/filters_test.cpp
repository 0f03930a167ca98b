// The filter table and apply_video_filter.
#include <gtest/gtest.h>

#include "config/filter_names.h"
#include "screen/filters.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

// Finds a row by key, so a test need not know its position, which shifts when a row is removed.
// The walk ends at the row whose renderer is null. ~0u means the key is absent and is no usable
// index.
uint32_t row_of(const char* key) {
  for (uint32_t i = 0; filters[i].renderer; ++i)
    if (std::strcmp(filters[i].key, key) == 0) return i;
  return ~0u;
}

TEST(ApplyVideoFilter, RenderFlagsOfTheSelectedRow) {
  // Pairs of cases vary one setting: "normal" on MODEL_PROFI gives 0x180008 with the palette on
  // and 0x8 with it off; "advmame" gives 0x9 at scale 3 but 0x8 at scale 5.
  const struct {
    const char* key;
    uint32_t model;
    uint8_t use_palette;
    uint8_t scale;
    uint32_t flags;
  } cases[] = {
      {"triple", MODEL_PENTAGON, 1, 0, 0x9},  {"normal", MODEL_PROFI, 1, 0, 0x180008},
      {"text", MODEL_ATM710, 1, 0, 0x1C0108}, {"normal", MODEL_PROFI, 0, 0, 0x8},
      {"advmame", MODEL_PENTAGON, 0, 3, 0x9}, {"advmame", MODEL_PENTAGON, 0, 5, 0x8},
  };
  for (const auto& c : cases) {
    reset_screen(1, 32);
    config.model = c.model;
    config.use_palette = c.use_palette;
    config.scale = c.scale;
    config.filter_index = row_of(c.key);
    apply_video_filter();
    EXPECT_EQ(temp.render_flags, c.flags) << c.key << " model " << c.model;
  }
}

TEST(ApplyVideoFilter, MachinePaletteAtEightBitsSwitchesNoFlicOffForDriverRowsOnly) {
  for (const char* key : {"normal", "text"}) {
    reset_screen(1, 8);
    config.model = MODEL_PROFI;
    config.use_palette = 1;
    config.noflic = 1;
    config.filter_index = row_of(key);
    apply_video_filter();
    // Both rows start with noflic at 1; "normal" must turn it to 0 and "text" must leave it.
    EXPECT_EQ(config.noflic, std::strcmp(key, "normal") == 0 ? 0 : 1) << key;
  }
}

TEST(ApplyVideoFilter, ResamplerForcesVSyncAndTablesFollowTheMode) {
  reset_screen(1, 32);
  config.vsync = 0;
  config.filter_index = row_of("resampler");
  apply_video_filter();
  EXPECT_EQ(config.vsync, 1);
  // There is no reset between the two modes, so values left from the first call would show here.
  // The border is (384 - 256) / 2 = 64 and the output is 2 x 384 = 768.
  config.filter_index = row_of("double");
  config.border = 2;
  apply_video_filter();
  EXPECT_EQ(temp.src_width, 384u);
  EXPECT_EQ(temp.out_width, 768u);
  EXPECT_EQ(temp.border_left, 64u) << "the raster table is rebuilt for the new geometry";
  EXPECT_EQ(clear_frames, 2);
}

TEST(FilterRows, HidingARowMovesTheLaterOnesUp) {
  // The extra element holds the end row, which moves along with the others.
  FilterRecord copy[FILTER_COUNT + 1];
  std::memcpy(copy, filters, sizeof copy);
  EXPECT_EQ(filter_row_count(), 15u);
  EXPECT_STREQ(filter_row_key(2), "triple");
  remove_filter_row(1);
  EXPECT_EQ(filter_row_count(), 14u);
  EXPECT_STREQ(filter_row_key(1), "triple");
  EXPECT_EQ(filters[1].renderer, copy[2].renderer) << "the row is known by its renderer";
  EXPECT_EQ(filters[14].renderer, nullptr) << "the end row moved up too";
  // The table is global, so it is put back for the other tests. The checks above are EXPECTs,
  // which let a failed one still reach this line.
  std::memcpy(filters, copy, sizeof copy);
}

}  // namespace
