// The SOUND, AY and EFF7 pages: bars that read 0 and look disabled with
// sound off, volumes clamped to the bar, the General Sound controls by card
// type, the module's proposed file name and its save (through a file beside
// the target), the typed chip clock and the EFF7 latch that a Cancel keeps.
#include <sys/stat.h>

#include "machine/machine_state.h"
#include "settings_fixture.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t ConfigRecord::*const volume_fields[9] = {
    &ConfigRecord::beeper_vol, &ConfigRecord::mic_out_vol,  &ConfigRecord::mic_in_vol,
    &ConfigRecord::ay_vol,     &ConfigRecord::covox_fb_vol, &ConfigRecord::covox_dd_vol,
    &ConfigRecord::sd_vol,     &ConfigRecord::bass_vol,     &ConfigRecord::gs_vol,
};

class SoundPage : public SettingsSheetTest {
 protected:
  void TearDown() override {
    gs_module_source = gs_loaded_module;
    dialog_script = {};
    SettingsSheetTest::TearDown();
  }
  static Dialog &sound(Dialog &frame) { return to_tab(frame, "SOUND"); }
  static std::vector<int> positions(Dialog &d) {
    std::vector<int> at;
    for (int id : IDC_SND_BARS) at.push_back(d.position(id));
    return at;
  }
};

TEST_F(SoundPage, BarsReadZeroAndLookDisabledWhileSoundIsOff) {
  boot({{"SOUND", "Enabled=0\nSoundDrv=none\nBeeperVol=9000\nGSVol=100\n"}});
  const std::vector<int> stored = {8192, 1000, 1000, 4000, 8192, 4000, 4000, 8000, 100};
  dialog_steps.steps.push_back([&](Dialog &frame) {
    Dialog &s = sound(frame);
    EXPECT_TRUE(s.checked(IDC_SND_DISABLE));
    EXPECT_EQ(positions(s), std::vector<int>(9, 0));
    for (int id : IDC_SND_BARS) {
      EXPECT_TRUE(s.control(id).greyed) << id;
      EXPECT_EQ(s.control(id).range_max, 8192) << id;
    }
    EXPECT_FALSE(s.control(IDC_SND_GS).enabled) << "GSTYPE=none";  // greyed by type, not only by sound

    s.user_click(IDC_SND_DISABLE);  // sound on: the stored volumes come back at once
    EXPECT_EQ(config_edit.sound_enabled, 1u);
    EXPECT_EQ(positions(s), stored);
    for (int id : IDC_SND_BARS) EXPECT_FALSE(s.control(id).greyed) << id;

    s.user_click(IDC_SND_DISABLE);  // off again: OK keeps every volume
    EXPECT_EQ(positions(s), std::vector<int>(9, 0));
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.sound_enabled, 0u);
  EXPECT_EQ(config.beeper_vol, 9000u);
  EXPECT_EQ(config.gs_vol, 100u);

  // Left with sound on, a volume beyond the bar is stored as its end.
  dialog_steps.steps.push_back([](Dialog &frame) {
    sound(frame).user_click(IDC_SND_DISABLE);
    sound(frame).user_slide(IDC_SND_BARS[1], 2500);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.sound_enabled, 1u);
  EXPECT_EQ(config.beeper_vol, 8192u);
  EXPECT_EQ(config.mic_out_vol, 2500u);
  for (int i = 2; i < 9; ++i) EXPECT_EQ(config.*volume_fields[i], uint32_t(stored[size_t(i)])) << i;
}

// Which General Sound controls work, decided once by [SOUND] GSTYPE (and,
// for "&save mod", a module the high-level card holds).
TEST_F(SoundPage, GeneralSoundControlsFollowTheCardType) {
  static const uint8_t module[] = {'s', 'o', 'n', 'g'};
  struct Case {
    const char *gs_type;
    bool module;
    bool reset, gs, bass, save;
  } cases[] = {
      {"none", true, false, false, false, false},
      {"Z80", true, true, true, false, false},
      {"BASS", false, true, true, true, false},
      {"BASS", true, true, true, true, true},
  };
  make_file("gs.rom", 512 * 1024);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.gs_type) + (c.module ? " with a module" : ""));
    boot({{"SOUND", std::string("Enabled=0\nGSTYPE=") + c.gs_type + "\n"}, {"ROM", "GS=gs.rom\n"}});
    gs_module_source = c.module ? +[] { return GsModule{module, sizeof module}; } : +[] { return GsModule{}; };
    dialog_steps.steps.push_back([&c](Dialog &frame) {
      Dialog &s = sound(frame);
      EXPECT_EQ(s.control(IDC_SND_GS_RESET).enabled, c.reset);
      EXPECT_EQ(s.control(IDC_SND_GS).enabled, c.gs);
      EXPECT_EQ(s.control(IDC_SND_GS_LABEL).enabled, c.gs);
      EXPECT_EQ(s.control(IDC_SND_BASS).enabled, c.bass);
      EXPECT_EQ(s.control(IDC_SND_BASS_LABEL).enabled, c.bass);
      EXPECT_EQ(s.control(IDC_SND_SAVE_MOD).enabled, c.save);
      frame.user_close();
    });
    open_sheet();
  }
}

TEST(ModuleFileName, ForbiddenCharactersAndControlBytesBecomeBlanks) {
  struct Case {
    std::string title, name;
  } cases[] = {
      {std::string("a:b\x07"
                   "c",
                   5),
       "a b c"},
      {"\"*/<>?\\|ok", "        ok"},
      {std::string("tune\0\0\0\0", 8), "tune"},  // NUL padding is no part of the name
      {"Zig-Zag (remix).", "Zig-Zag (remix)."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(module_file_name(reinterpret_cast<const uint8_t *>(c.title.data()), c.title.size()), c.name);
}

// "&save mod" writes the whole module at once, whatever becomes of the
// sheet; a file it cannot put in place is reported and the old one stays.
TEST_F(SoundPage, SaveModWritesTheModuleOrSaysWhyNot) {
  boot({{"SOUND", "Enabled=0\nGSTYPE=BASS\n"}});
  static std::string module;
  module = std::string("title:\x01 with more than twenty bytes") + std::string(2000, '\x42');
  gs_module_source = [] { return GsModule{reinterpret_cast<const uint8_t *>(module.data()), uint32_t(module.size())}; };
  dialog_script.active = true;  // the save dialog and the boxes answer from here
  const std::string saved = file("tune"), kept = file("kept.mod");
  std::filesystem::create_directory(kept);  // a folder: the rename over it fails
  dialog_script.saves = {{true, saved}, {true, kept}, {true, file("gone/x.mod")}};
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &s = sound(frame);
    ASSERT_TRUE(s.control(IDC_SND_SAVE_MOD).enabled);
    for (int i = 0; i < 3; ++i) s.user_click(IDC_SND_SAVE_MOD);
    frame.user_close();
  });
  open_sheet();
  ASSERT_EQ(dialog_script.requests.size(), 3u);
  EXPECT_STREQ(dialog_script.requests[0].title, "Save music from GS");
  EXPECT_STREQ(dialog_script.requests[0].name, "title   with more th");
  ASSERT_EQ(dialog_script.requests[0].filters.size(), 1u);
  EXPECT_EQ(dialog_script.requests[0].filters[0].text, "Amiga music module (MOD)");
  EXPECT_EQ(dialog_script.requests[0].filters[0].pattern, "*.mod");
  EXPECT_EQ(read_file(saved + ".mod"), module) << "the default extension is added";
  EXPECT_TRUE(std::filesystem::is_directory(kept));
  ASSERT_EQ(dialog_script.shown.size(), 2u);
  EXPECT_EQ(dialog_script.shown[0].rfind("Save music from GS: Can't save " + kept + ": ", 0), 0u)
      << dialog_script.shown[0];
  EXPECT_EQ(dialog_script.shown[1].rfind("Save music from GS: Can't save " + file("gone/x.mod") + ": ", 0), 0u)
      << dialog_script.shown[1];
  // No temporary file is left behind.
  size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    files += entry.path().filename().string().rfind("kept.mod.", 0) == 0;
  EXPECT_EQ(files, 0u);
}

TEST_F(SoundPage, AyChoicesAndATypedClock) {
  boot();
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &ay = to_tab(frame, "AY");
    EXPECT_EQ(ay.control(IDC_AY_CLOCK).items, (std::vector<std::string>{"1750000", "1774400", "3500000"}));
    EXPECT_EQ(ay.text(IDC_AY_CLOCK), "1774400");
    EXPECT_EQ(ay.control(IDC_AY_SCHEME).items.size(), 6u);
    EXPECT_EQ(ay.selection(IDC_AY_SCHEME), 1) << "Scheme=default";
    EXPECT_EQ(ay.selection(IDC_AY_CHIP), 1) << "Chip=YM";
    EXPECT_EQ(ay.control(IDC_AY_STEREO).items, (std::vector<std::string>{"ABC", "ACB", "mono"}));
    choose(ay, IDC_AY_CLOCK, "3500000");
    EXPECT_EQ(ay.text(IDC_AY_CLOCK), "3500000");
    ay.user_type(IDC_AY_CLOCK, "2000000");
    choose(ay, IDC_AY_SCHEME, "turbo-sound // Halvik");
    choose(ay, IDC_AY_STEREO, "mono");
    ay.user_click(IDC_AY_SAMPLES);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.ay_fq, 2000000u);
  EXPECT_EQ(config.ay_scheme, AY_SCHEME_DWEP);
  EXPECT_EQ(config.stereo_index, 2u);
  EXPECT_EQ(config.ay_use_samples, 1u);
}

// The lock boxes are settings; the state boxes are the machine's latch,
// written when the page is left, and a Cancel does not take them back.
TEST_F(SoundPage, Eff7LatchIsWrittenOnLeavingAndSurvivesCancel) {
  boot({{"MISC", "EFF7mask=129\n"}});
  comp.latch_eff7 = 0x21;
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &e = to_tab(frame, "EFF7");
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(e.checked(IDC_EFF7_LOCK[i]), i == 0 || i == 7) << i;
      EXPECT_EQ(e.checked(IDC_EFF7_STATE[i]), i == 0 || i == 5) << i;
    }
    e.user_click(IDC_EFF7_STATE[3]);
    e.user_click(IDC_EFF7_STATE[0]);
    e.user_click(IDC_EFF7_LOCK[6]);
    EXPECT_EQ(comp.latch_eff7, 0x21u) << "not before the page is left";
    to_tab(frame, "AY");
    EXPECT_EQ(comp.latch_eff7, 0x28u);
    EXPECT_EQ(config_edit.eff7_mask, 0xC1u);
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(config.eff7_mask, 0x81u);
  EXPECT_EQ(comp.latch_eff7 & 0xEF, 0x28u);  // bit 4 aside, which applying the settings sets
}

}  // namespace
