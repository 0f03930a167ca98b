// The AY mixer step of applying the configuration: volume presets of 16 and
// 32 levels, the default for a short one, the volume formula and PSEUDO's
// swapped second chip.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/apply_config.h"
#include "config/ini_reader.h"
#include "config/settings.h"
#include "machine/machine_state.h"
#include "sound/ay_chip.h"
#include "sound/sound_frame.h"
#include "test_folder.h"

namespace {

// Builds the AY mixer from an INI written for the case and checks the numbers that come out. A
// test passes a volume list to use(), which writes the INI, drops the remembered copy and calls
// build_ay_mixer(); the results then lie in the globals config, ay_volume_table, ay_chips and
// comp. SetUp() has to come first, as it registers the preset name "t" that the INI keys carry.
class AyMixer : public ::testing::Test {
 protected:
  TestFolder folder;
  void SetUp() override {
    config = ConfigRecord{};
    config.ay_vol = 4000;
    config.ay_chip = CHIP_YM;
    config.ay_scheme = AY_SCHEME_DEFAULT;
    voltab_preset_names[0] = "t";
    voltab_preset_count = 1;
    stereo_preset_names[0] = "t";
    stereo_preset_count = 1;
  }
  // The preset counts are globals, so they go back to zero for tests that run later in the same
  // process.
  void TearDown() override { voltab_preset_count = stereo_preset_count = 0; }
  void use(const std::string& voltab, const std::string& stereo = "100,10,66,66,10,100") {
    folder.write("vantor.ini", "[AY]\nVOLTAB.t=" + voltab + "\nSTEREO.t=" + stereo + "\n");
    std::snprintf(ini_path, sizeof ini_path, "%s", folder.file("vantor.ini").c_str());
    // The reader may still hold text read from this path, so it is dropped before the mixer reads
    // the new file.
    ini_forget(ini_path);
    build_ay_mixer();
  }
  static std::string levels(unsigned count, unsigned step) {
    std::string text;
    char item[8];
    for (unsigned i = 0; i < count; ++i) {
      std::snprintf(item, sizeof item, "%s%04X", i ? "," : "", (i + 1) * step);
      text += item;
    }
    return text;
  }
};

TEST_F(AyMixer, SixteenLevelsAreUsedInPairs) {
  use(levels(16, 0x100));
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(config.volume_levels[2 * i], (i + 1) * 0x100u) << i;
    EXPECT_EQ(config.volume_levels[2 * i + 1], (i + 1) * 0x100u) << i;
  }
}

TEST_F(AyMixer, ThirtyTwoLevelsAreUsedWhole) {
  use(levels(32, 0x80));
  for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(config.volume_levels[i], (i + 1) * 0x80u) << i;
}

TEST_F(AyMixer, ShortPresetGivesTheDefault) {
  use(levels(15, 0x100));
  // Fifteen entries fit neither size. Had they been used in pairs, level 2 would be the second
  // entry, 0x0200.
  EXPECT_EQ(config.volume_levels[2], 0x0340u);
  EXPECT_EQ(config.volume_levels[31], 0xFFFFu);
}

TEST_F(AyMixer, VolumeFormulaAndPseudoSwap) {
  use(levels(15, 0x100));                       // the default table: level 31 is 0xFFFF
  // The product is 26214000000, past 32 bits; wrapped to 32 bits it would give 22.
  EXPECT_EQ(ay_volume_table[0][0][31], 1333u);  // 4000 x 100 x 65535 / 19660500
  EXPECT_EQ(ay_volume_table[0][1][31], 133u);   // 4000 x 10 x 65535 / 19660500
  EXPECT_EQ(ay_volume_table[1][0][31], 1333u);  // one chip's scheme: the same table
  EXPECT_EQ(ay_chips[0].kind, CHIP_YM);
  config.ay_scheme = AY_SCHEME_PSEUDO;
  // The INI is unchanged, so only the scheme can alter the tables.
  build_ay_mixer();
  EXPECT_EQ(ay_volume_table[1][0][31], 133u);  // channel A right-heavy on the second chip
  EXPECT_EQ(ay_volume_table[1][1][31], 1333u);
}

TEST_F(AyMixer, SingleChipSchemesSelectTheFirstChip) {
  comp.ay_select = 1;
  use(levels(16, 1));
  EXPECT_EQ(comp.ay_select, 0u);
  comp.ay_select = 1;
  config.ay_scheme = AY_SCHEME_QUADRO;
  build_ay_mixer();
  EXPECT_EQ(comp.ay_select, 1u);
}

}  // namespace
