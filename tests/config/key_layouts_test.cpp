// ZX keyboard layouts from "ZX.KEYS.*" sections and the artifact colour table
// from [COLORS] "atari.*".
#include <gtest/gtest.h>

#include <string>

#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/zx_input.h"
#include "test_folder.h"

namespace {

class IniFixture : public ::testing::Test {
 protected:
  TestFolder folder;
  // Prepares a load: the file is written, the path set and the reader told to forget it, then
  // config is cleared. The layout name "test" makes load_zx_key_layout read [ZX.KEYS.test].
  void use_ini(const std::string& text) {
    folder.write("vantor.ini", text);
    std::snprintf(ini_path, sizeof ini_path, "%s", folder.file("vantor.ini").c_str());
    ini_forget(ini_path);
    config = ConfigRecord{};
    config.zx_layout = &zx_key_layouts[0];
    std::snprintf(config.keyb_layout, sizeof config.keyb_layout, "test");
  }
  // Exact search by name. A miss is recorded as a failure and the first entry returned, so that
  // the reference stays valid.
  static const ZxKeyEntry& key(const ZxKeyLayout& layout, const char* name) {
    for (uint32_t i = 0; i < layout.key_count; ++i)
      if (std::string(layout.keys[i].name) == name) return layout.keys[i];
    ADD_FAILURE() << "no key " << name;
    return layout.keys[0];
  }
  // A PC key has two halves, each with a matrix byte and a mask, so it can press two ZX keys at
  // once.
  static bool maps(unsigned code, unsigned half, uint8_t* byte, uint8_t mask) {
    return pc_key_map[code].half[half].byte == byte && pc_key_map[code].half[half].mask == mask;
  }
  // An unmapped half points at kjoy with 0xFF, a mask without a zero bit; the real keys checked
  // here have one zero bit.
  static bool empty(unsigned code, unsigned half) { return maps(code, half, &input.kjoy, 0xFF); }
};

TEST_F(IniFixture, LayoutsHoldTheirKeys) {
  ASSERT_STREQ(zx_key_layouts[0].name, "default");
  EXPECT_EQ(zx_key_layouts[0].key_count, 45u);
  EXPECT_EQ(zx_key_layouts[1].key_count, 61u);
  EXPECT_EQ(zx_key_layouts[2].key_count, 84u);
  const ZxKeyEntry& ent = key(zx_key_layouts[0], "ENT");
  // ENT is bit 0 of row 6, hence the mask 0xFE.
  EXPECT_EQ(ent.byte, &input.matrix[6]);
  EXPECT_EQ(ent.mask, 0xFE);
  const ZxKeyEntry& fire = key(zx_key_layouts[0], "KFIRE");
  EXPECT_EQ(fire.byte, &input.kjoy);
  // 0xEF has bit 4 clear.
  EXPECT_EQ(fire.mask, 0xEF);
  EXPECT_EQ(key(zx_key_layouts[1], "CPS").mask, 0x7F);  // BK08: bit 7 of row 7
  EXPECT_EQ(key(zx_key_layouts[1], "CPS").byte, &input.matrix[7]);
  EXPECT_EQ(key(zx_key_layouts[2], "NPLUS").byte, &input.matrix[15]);
  EXPECT_EQ(key(zx_key_layouts[2], "NPLUS").mask, 0xDF);
}

TEST_F(IniFixture, OneOrTwoZxKeysPerPcKey) {
  use_ini(
      "[ZX.KEYS.test]\nENTER=ENT SPC\nA=a\nQ=Q;W;E\nZ=NOSUCH X\nCONTROL=CAP\nLCONTROL=SYM\nSHIFT=NOSUCH\nLSHIFT=CAP\n");
  load_zx_key_layout(config);
  const ZxKeyLayout& l = zx_key_layouts[0];
  EXPECT_TRUE(maps(28, 0, key(l, "ENT").byte, key(l, "ENT").mask));
  EXPECT_TRUE(maps(28, 1, key(l, "SPC").byte, key(l, "SPC").mask));
  EXPECT_TRUE(maps(30, 0, &input.matrix[1], 0xFE));  // names compare without case
  EXPECT_TRUE(empty(30, 1));
  EXPECT_TRUE(maps(16, 1, &input.matrix[2], 0xFD));  // ';' separates; the third name is ignored
  EXPECT_TRUE(empty(44, 0));                         // an unknown name maps nothing
  // X keeps the second half although the first name failed; it does not move up.
  EXPECT_TRUE(maps(44, 1, &input.matrix[0], 0xFB));
  // CONTROL presses CAP through both Ctrl keys, over LCONTROL's own line.
  EXPECT_TRUE(maps(29, 0, &input.matrix[0], 0xFE));
  // 157 is the right Ctrl, which has no line of its own in this section.
  EXPECT_TRUE(maps(157, 0, &input.matrix[0], 0xFE));
  // A pseudo-key half that maps nothing leaves the real key's own mapping.
  EXPECT_TRUE(maps(42, 0, &input.matrix[0], 0xFE));
  // SHIFT maps nothing and the right Shift has no line, so nothing reaches it.
  EXPECT_TRUE(empty(54, 0));
  EXPECT_TRUE(empty(1, 0));  // keys the section does not name
}

TEST_F(IniFixture, AtariTableStopsAtTheFirstBadEntry) {
  // G is no hex digit, so reading ends at the third entry and the well-formed fourth one is never
  // stored.
  use_ini("[COLORS]\natari.test=01:00FF00FF,7F:12345678,8G:00000000,90:11111111\natari.empty=\n");
  std::snprintf(config.atari_preset, sizeof config.atari_preset, "test");
  // A stale value at the index of the unread fourth entry shows that the table is cleared before
  // it is filled.
  temp.atari_colors[0x90] = 5;
  load_atari_palette();
  EXPECT_EQ(temp.atari_colors[0x01], 0x00FF00FFu);
  EXPECT_EQ(temp.atari_colors[0x7F], 0x12345678u);
  for (unsigned i = 0; i < 256; ++i)
    if (i != 0x01 && i != 0x7F) {
      EXPECT_EQ(temp.atari_colors[i], 0u) << i;
    }
  EXPECT_STREQ(config.atari_preset, "test");

  std::snprintf(config.atari_preset, sizeof config.atari_preset, "empty");
  load_atari_palette();  // an empty line clears the preset name
  EXPECT_STREQ(config.atari_preset, "");
  // The colours of the earlier preset go as well as its name.
  EXPECT_EQ(temp.atari_colors[0x01], 0u);
}

}  // namespace
