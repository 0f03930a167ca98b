// Live parameter keys on the shipped configuration (status texts, steps,
// clamps, wrap-around) and the filter and driver list dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "config/apply_config.h"
#include "config/live_keys.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/machine_state.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"
#include "screen/status.h"

namespace fs = std::filesystem;

namespace {

// The keys under test work on globals such as config, live_params and status_text, so SetUp
// reloads the shipped INI and clears the selection and the status before each test.
class LiveKeys : public ::testing::Test {
 protected:
  fs::path folder;
  std::string saved_program;
  void SetUp() override {
    // Skipping here returns before folder and saved_program are set; TearDown tests both for empty
    // for that reason.
    if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) GTEST_SKIP() << "opense-basic is not installed";
    folder = fs::temp_directory_path() / ("vantor_live_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    saved_program = program_path();
    set_program_path((folder / "vantor").c_str());
    init_video_tables();
    // Goes in before the configuration is loaded and applied, so a mode set by either step reaches
    // the headless setter.
    video_mode_setter = set_headless_video_mode;
    load_config((fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    apply_config();
    // No parameter is selected after this; a selection left by an earlier test would let the step
    // keys act.
    live_params = LiveParams{};
    status_text[0] = 0;
    use_dialog_script();
  }
  void TearDown() override {
    if (!saved_program.empty()) set_program_path(saved_program.c_str());
    if (!folder.empty()) fs::remove_all(folder);
  }
  std::string status() { return status_text; }
};

TEST_F(LiveKeys, StepKeysDoNothingBeforeASelectKey) {
  const ConfigRecord before = config;
  increase_param();
  decrease_param_big();
  EXPECT_EQ(status(), "");
  EXPECT_EQ(0, std::memcmp(&before, &config, sizeof config));
}

TEST_F(LiveKeys, SelectFixCyclesTheFiveTimingParameters) {
  config.frame = 71680, config.line = 224, config.paper = 17989;
  const uint8_t preset = config.ula_preset;
  struct Step {
    std::string text;
    int big, small;
  } steps[] = {
      {"71680 t-states / int", 1000, 100}, {"224 t-states / line", 10, 1}, {"paper starts at 17989", 10, 1},
      {"border only: 0", 10, 1},           {"hardware mc: 0", 10, 1},      {"71680 t-states / int", 1000, 100},
  };
  // Six presses for five parameters: the sixth must show the first text again. The first press
  // only enters the timing group, without moving on, which is why the list starts with the frame
  // length.
  for (const Step& s : steps) {
    select_timing_param();
    EXPECT_EQ(status(), s.text);
    EXPECT_EQ(status_frames, 50u);
    EXPECT_EQ(live_params.step_big, s.big);
    EXPECT_EQ(live_params.step_small, s.small);
  }
  EXPECT_EQ(config.ula_preset, preset) << "selecting is no step";
}

TEST_F(LiveKeys, SoundSelectKeepsTheTimingParameter) {
  select_timing_param();
  select_timing_param();  // line
  // Each group remembers its own parameter, and the press that returns to a group shows it without
  // advancing. Timing therefore comes back at index 1, line, and not at 2, paper.
  select_sound_param();
  select_timing_param();
  EXPECT_EQ(live_params.timing_param, 1);
  EXPECT_NE(status().find("t-states / line"), std::string::npos);
}

TEST_F(LiveKeys, TimingStepsShowTheSteppedValueAndMarkThePresetCustom) {
  config.frame = 2500;
  select_timing_param();
  // The status shows 2500 - 1000 = 1500, while the setting itself is held at 2000, so text and
  // setting differ here. The step also sets the preset to 255.
  decrease_param_big();
  EXPECT_EQ(status(), "1500 t-states / int");
  EXPECT_EQ(config.frame, 2000u) << "the raster table's minimum";
  EXPECT_EQ(config.ula_preset, 255);

  for (int i = 0; i < 3; ++i) select_timing_param();  // border only
  increase_param();
  EXPECT_EQ(status(), "border only: 1");
  decrease_param();
  EXPECT_EQ(status(), "border only: 0");
  select_timing_param();  // hardware multicolour
  // The step switches bit 0x20 on and must leave the others alone: 0x04 becomes 0x24. A big step
  // of 10 still gives 1, since the parameter is a switch.
  comp.latch_eff7 = 0x04;
  increase_param_big();
  EXPECT_EQ(status(), "hardware mc: 1");
  EXPECT_EQ(comp.latch_eff7, 0x24);
}

TEST_F(LiveKeys, SoundParametersWrapAround) {
  // With a single preset the first is also the last, and a wrap could not be told from standing
  // still.
  ASSERT_GT(stereo_preset_count, 1u);
  config.stereo_index = 0;
  select_sound_param();
  EXPECT_EQ(status(), std::string("Stereo preset: ") + stereo_preset_names[0]);
  decrease_param();
  EXPECT_EQ(config.stereo_index, stereo_preset_count - 1);
  EXPECT_EQ(status(), std::string("Stereo preset: ") + stereo_preset_names[stereo_preset_count - 1]);

  select_sound_param();
  const uint8_t samples = config.ay_use_samples;
  increase_param_big();
  EXPECT_EQ(config.ay_use_samples, samples ^ 1);
  EXPECT_EQ(status(), std::string("Digital Soundchip: ") + (samples ? "no" : "yes"));

  // Two presses, because the voltab preset, index 2, lies between the sound chip switch and the
  // palette.
  select_sound_param();
  select_sound_param();  // palette
  config.palette_count = 3;
  std::strcpy(palette_presets[0].name, "p0");
  std::strcpy(palette_presets[1].name, "p1");
  std::strcpy(palette_presets[2].name, "p2");
  config.palette_index = 0;
  std::string seen;
  // With three palettes the index runs 0, 1, 2, 0, 1; the two steps down afterwards go from 1 to 0
  // and then to 2.
  for (int i = 0; i < 4; ++i) {
    increase_param();
    seen += status() + ";";
  }
  EXPECT_EQ(seen, "Palette: p1;Palette: p2;Palette: p0;Palette: p1;");
  decrease_param();
  decrease_param();
  EXPECT_EQ(config.palette_index, 2u);
}

TEST_F(LiveKeys, NoPresetsLeaveTheIndexAndAnEmptyStatus) {
  const uint32_t saved = voltab_preset_count;
  voltab_preset_count = 0;
  config.voltab_index = 0;
  live_params.mode = LIVE_SOUND;
  live_params.sound_param = 2;
  // Some text must be there first, otherwise an empty status would not show that the key cleared
  // it.
  std::strcpy(status_text, "old");
  increase_param();
  voltab_preset_count = saved;
  EXPECT_EQ(config.voltab_index, 0);
  EXPECT_EQ(status(), "");
}

TEST_F(LiveKeys, FilterChoiceListsTheTableAndSwitches) {
  config.filter_index = 0;
  apply_video_filter();
  // Queued first because the call that opens the dialog returns only once it is closed; the step
  // plays the user inside it.
  dialog_steps.steps.push_back([](Dialog& d) {
    EXPECT_EQ(d.caption, "Select video filter");
    const auto& items = d.control(IDC_CHOICE_LIST).items;
    ASSERT_GT(items.size(), 2u);
    EXPECT_EQ(items[1], filters[1].title);
    EXPECT_EQ(d.selection(IDC_CHOICE_LIST), 0);
    d.user_double_click(IDC_CHOICE_LIST, 1);
  });
  select_video_filter();
  EXPECT_EQ(config.filter_index, 1u);
  EXPECT_EQ(status(), std::string("Video: ") + filters[1].title);

  // Cancel changes nothing.
  status_text[0] = 0;
  dialog_steps.steps.push_back([](Dialog& d) {
    // Row 2 is highlighted but not confirmed, so closing must leave filter 1 and the render flags
    // in force.
    d.user_select(IDC_CHOICE_LIST, 2);
    d.user_close();
  });
  const uint32_t flags = temp.render_flags;
  select_video_filter();
  EXPECT_EQ(config.filter_index, 1u);
  EXPECT_EQ(temp.render_flags, flags);
  EXPECT_EQ(status(), "");
}

TEST_F(LiveKeys, DriverChoiceOnlyForFiltersThatDrawThroughADriver) {
  temp.render_flags &= ~uint32_t(RF_USE_DRIVER);
  select_render_driver();
  EXPECT_EQ(status(), "Not available for this filter");
  EXPECT_TRUE(dialog_steps.shown.empty());

  temp.render_flags |= RF_USE_DRIVER;
  config.driver_index = 0;
  dialog_steps.steps.push_back([](Dialog& d) {
    EXPECT_EQ(d.caption, "Select driver for rendering");
    EXPECT_EQ(d.control(IDC_CHOICE_LIST).items.front(), render_drivers[0].title);
    d.user_select(IDC_CHOICE_LIST, 1);
    d.user_enter();
  });
  select_render_driver();
  EXPECT_EQ(config.driver_index, 1u);
  EXPECT_EQ(status(), std::string("Render to: ") + render_drivers[1].title);
}

}  // namespace
