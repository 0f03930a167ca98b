// The settings sheet's frame on a scratch copy of the shipped INI: one change
// per page made live by OK (and the INI left as it was), Cancel re-applying
// the unchanged settings, the start page, and ROM files that the loader
// could not take keeping the sheet open with a box instead of ending the
// program.
#include <unistd.h>

#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/models.h"
#include "screen/ray.h"
#include "settings_fixture.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Successive rows of the beam schedule start one line apart.
uint32_t scheduled_line_length() { return raster_table[3].t_end - raster_table[1].t_end; }

class SettingsSheet : public SettingsSheetTest {};

TEST_F(SettingsSheet, OneChangePerPageBecomesLiveOnOk) {
  boot({{"VIDEO", "VIDEO=normal\nwinscale=2\n"}});
  ASSERT_EQ(temp.winscale, 2u);
  const std::string image = make_file("master.hdd", 10485760);
  const std::string ini_before = read_file(ini_file());

  dialog_steps.steps.push_back([&](Dialog &frame) {
    EXPECT_EQ(frame.caption, "Emulation Settings");
    EXPECT_EQ(frame.control(SHEET_TABS).items, (std::vector<std::string>{"MEMORY", "VIDEO", "ULA", "HDD", "EFF7", "AY",
                                                                         "SOUND", "INPUT", "TAPE", "Beta128", "LEDS"}));
    EXPECT_EQ(sheet_active_page(frame), 0);  // the first opening starts at MEMORY
    page(frame).user_click(IDC_RAM_512);

    to_tab(frame, "ULA").user_type(IDC_ULA_LINE, "228");

    Dialog &video = to_tab(frame, "VIDEO");
    choose(video, IDC_VID_FILTER, "Frame resampler");
    EXPECT_TRUE(video.control(IDC_VID_FIR_SETUP).visible);
    video.user_click(IDC_VID_FIR_SETUP);  // dialog 136 takes the next step
    choose(video, IDC_VID_FILTER, "Double size");

    Dialog &hdd = to_tab(frame, "HDD");
    choose(hdd, IDC_HDD_SCHEME, "ATM");
    hdd.user_click(IDC_HDD_CHOOSE[0]);  // the menu, then the file dialog
    EXPECT_EQ(hdd.text(IDC_HDD_PATH[0]), image);
    EXPECT_EQ(hdd.text(IDC_HDD_CHS[0]), "0/0/0");
    EXPECT_EQ(hdd.text(IDC_HDD_LBA[0]), "20480");
    EXPECT_EQ(hdd.text(IDC_HDD_CHS_BYTES[0]), "- 0 bytes");
    EXPECT_EQ(hdd.text(IDC_HDD_LBA_BYTES[0]), "- 10,485,760 bytes");
    frame.user_click(IDOK);
  });
  dialog_steps.steps.push_back([](Dialog &rsm) {
    EXPECT_EQ(rsm.caption, "Frame Resampler video filter settings");
    EXPECT_TRUE(rsm.checked(IDC_RSM_FIR));  // rsm.mode=FULL
    rsm.user_slide(IDC_RSM_FRAMES, 5);
    rsm.user_click(IDOK);
  });
  dialog_steps.steps.push_back([](Dialog &menu) {
    EXPECT_EQ(menu.control(POPUP_MENU).items, (std::vector<std::string>{"Select image file...", "Remove device"}));
    menu.user_select(POPUP_MENU, 0);
  });
  answer_file_dialog(image);
  open_sheet();

  EXPECT_TRUE(dialog_steps.steps.empty());
  EXPECT_EQ(dialog_steps.shown, (std::vector<std::string>{"Emulation Settings", "Frame Resampler video filter settings",
                                                          "", "Select image file for HDD emulator"}));
  EXPECT_EQ(config.ram_size, 512u);
  EXPECT_EQ(temp.ram_mask, 31u);
  EXPECT_EQ(config.line, 228u);
  EXPECT_EQ(scheduled_line_length(), 228u);
  EXPECT_EQ(cpu.frame_t, config.frame);
  EXPECT_EQ(config.rsm_frames, 5u);
  EXPECT_EQ(config.filter_index, uint32_t(1));
  EXPECT_EQ(temp.render_flags, RF_2X | RF_USE_DRIVER);
  EXPECT_EQ(temp.winscale, 1u);  // a new filter starts at single scale
  EXPECT_EQ(config.hdd_scheme, uint32_t(HDD_ATM));
  EXPECT_STREQ(config.hdd[0].image, image.c_str());
  EXPECT_EQ(config.hdd[0].cylinders, 0u);
  EXPECT_EQ(config.hdd[0].heads, 0u);
  EXPECT_EQ(config.hdd[0].sectors, 0u);
  EXPECT_EQ(config.hdd[0].lba, 20480u);
  EXPECT_STREQ(hdd_dialog_folder, folder.c_str());
  EXPECT_EQ(read_file(ini_file()), ini_before) << "the sheet never writes the INI";
}

TEST_F(SettingsSheet, CancelKeepsConfigButStillReappliesIt) {
  boot();
  ConfigRecord before;
  std::memcpy(&before, &config, sizeof config);
  temp.ram_mask = 0;  // apply_config puts it back
  cpu.frame_t = 1;
  dialog_steps.steps.push_back([](Dialog &frame) {
    page(frame).user_click(IDC_RAM_1024);
    to_tab(frame, "ULA").user_type(IDC_ULA_FRAME, "70000");
    choose(to_tab(frame, "VIDEO"), IDC_VID_FILTER, "Quad size");
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(settings_applied, 0);
  EXPECT_EQ(0, std::memcmp(&before, &config, sizeof config));
  EXPECT_EQ(temp.ram_mask, 7u);
  EXPECT_EQ(cpu.frame_t, 71680u);
}

// A font height of 7 without pixel scrolling shows as "7pix, scroll" on the
// VIDEO page, so leaving that page turns scrolling on; a sheet closed
// without showing the page leaves it off.
TEST_F(SettingsSheet, OkStoresOnlyThePagesShown) {
  boot();
  config.font_height = 7;
  config.pixel_scroll = 0;
  dialog_steps.steps.push_back([](Dialog &frame) { frame.user_click(IDOK); });
  open_sheet();
  EXPECT_EQ(settings_applied, 1);
  EXPECT_EQ(config.pixel_scroll, 0u);
  dialog_steps.steps.push_back([](Dialog &frame) {
    EXPECT_EQ(to_tab(frame, "VIDEO").selection(IDC_VID_FONT), 2);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.font_height, 7u);
  EXPECT_EQ(config.pixel_scroll, 1u);
}

TEST_F(SettingsSheet, ReopensAtThePageLastShown) {
  boot();
  std::vector<int> starts;
  for (const char *leave_on : {"ULA", "HDD", "MEMORY"}) {
    dialog_steps.steps.push_back([&starts, leave_on](Dialog &frame) {
      starts.push_back(sheet_active_page(frame));
      to_tab(frame, leave_on);
      frame.user_close();
    });
    open_sheet();
  }
  dialog_steps.steps.push_back([&starts](Dialog &frame) {
    starts.push_back(sheet_active_page(frame));
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(starts, (std::vector<int>{0, 2, 3, 0}));
}

TEST_F(SettingsSheet, FromTheMonitorTheMonitorPictureComesBack) {
  boot();
  dialog_steps.steps.push_back([](Dialog &frame) {
    choose(to_tab(frame, "VIDEO"), IDC_VID_FILTER, "Normal");
    frame.user_click(IDOK);
  });
  open_settings_from_monitor();
  EXPECT_EQ(config.filter_index, 0u);
  EXPECT_EQ(temp.render_flags, RF_GDI | RF_2X | RF_640X480);
}

// A ROM the loader would refuse is reported in a box when OK is pressed; the
// sheet stays open on the MEMORY page and nothing is applied. The program
// goes on (a fatal error would end this test program).
TEST_F(SettingsSheet, UnloadableRomsKeepTheSheetOpen) {
  boot();
  dialog_script.active = true;  // boxes are logged and answered from the script
  const std::string rom = make_file("plus3.rom", 64 * 1024);
  const uint32_t model = config.model;
  std::vector<bool> open_after_ok;
  dialog_steps.steps.push_back([&](Dialog &frame) {
    Dialog &memory = page(frame);
    choose(memory, IDC_MEM_MODEL, "ZX-Spectrum +3");
    memory.user_click(IDC_ROM_SINGLE);  // [ROM] PLUS3 is empty
    to_tab(frame, "ULA");
    frame.user_click(IDOK);
    open_after_ok.push_back(!frame.ended);
    EXPECT_EQ(sheet_active_page(frame), 0) << "the MEMORY page is shown again";

    answer_file_dialog(rom);
    page(frame).user_click(IDC_ROM_FILE_BROWSE);
    EXPECT_EQ(page(frame).text(IDC_ROM_FILE), rom);
    EXPECT_EQ(page(frame).text(IDC_ROM_SIZE), "Loaded ROM size: 64K");
    unlink(rom.c_str());  // gone before OK
    frame.user_click(IDOK);
    open_after_ok.push_back(!frame.ended);
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(open_after_ok, (std::vector<bool>{true, true}));
  ASSERT_EQ(dialog_script.shown.size(), 2u);
  EXPECT_EQ(dialog_script.shown[0], "error: no ROM file given\ninvalid ROM filesize");
  EXPECT_EQ(dialog_script.shown[1], "error: ROM file " + rom + " not found\ninvalid ROM filesize");
  EXPECT_EQ(config.model, model);
  EXPECT_EQ(settings_applied, 0);
}

}  // namespace
