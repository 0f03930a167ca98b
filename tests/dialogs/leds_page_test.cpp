// The LEDS and Beta128 pages: indicator places stored as they are typed
// (signed, an emptied edit keeping the old value), the enabling by the
// switches, the memory band depth; the drives' buttons, the question before
// a changed disk goes, and the enabling by the interface switch.
#include "settings_fixture.h"
#include "storage/file_loader.h"
#include "storage/wd1793.h"

namespace {

class LedsPage : public SettingsSheetTest {
 protected:
  static Dialog &leds(Dialog &frame) { return to_tab(frame, "LEDS"); }
};

TEST_F(LedsPage, PlacesAreStoredWhileTypingAndShownSigned) {
  boot({{"LEDS", "Time=1:-60,-16384\n"}});
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &l = leds(frame);
    EXPECT_EQ(l.text(IDC_LED_X[LED_PERF]), "-60");
    EXPECT_EQ(l.text(IDC_LED_Y[LED_TIME]), "-16384");  // the far end of 15 bits
    l.user_type(IDC_LED_X[LED_AY], "-40");
    EXPECT_EQ(config_edit.led_positions[LED_AY], 0x8001FFD8u) << "stored at once";
    // An emptied edit leaves its row as it was, whatever the other says.
    ASSERT_EQ(config_edit.led_positions[LED_LOAD], 0xFFF80001u);  // on, y -8, x 1
    l.user_type(IDC_LED_Y[LED_LOAD], "");
    l.user_type(IDC_LED_X[LED_LOAD], "7");
    EXPECT_EQ(config_edit.led_positions[LED_LOAD], 0xFFF80001u);
    l.user_click(IDC_LED_ROW[LED_OSW]);
    EXPECT_EQ(config_edit.led_positions[LED_OSW], 0x80280001u);

    to_tab(frame, "AY");
    Dialog &shown = leds(frame);
    EXPECT_EQ(shown.text(IDC_LED_X[LED_AY]), "-40");
    EXPECT_EQ(shown.text(IDC_LED_Y[LED_LOAD]), "-8");
    EXPECT_EQ(shown.text(IDC_LED_X[LED_LOAD]), "1");  // the typed 7 never counted
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.led_positions[LED_AY], 0x8001FFD8u);
  EXPECT_EQ(config.led_positions[LED_OSW], 0x80280001u);
}

TEST_F(LedsPage, SwitchesEnableTheRowsButKeepTheirPlaces) {
  boot({{"LEDS", "Perf=0:-60,1\nMemBand=1:-64,50\n"}});
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &l = leds(frame);
    EXPECT_FALSE(l.control(IDC_LED_KBD_AY).enabled) << "no keyboard light device here";
    EXPECT_FALSE(l.control(IDC_LED_PERF_T).enabled) << "Perf is off";
    EXPECT_FALSE(l.control(IDC_LED_X[LED_PERF]).enabled);
    EXPECT_TRUE(l.control(IDC_LED_BAND_BPP).enabled);
    l.user_click(IDC_LED_ROW[LED_PERF]);
    EXPECT_TRUE(l.control(IDC_LED_PERF_T).enabled);
    EXPECT_TRUE(l.control(IDC_LED_X[LED_PERF]).enabled);

    std::vector<uint32_t> places(config_edit.led_positions, config_edit.led_positions + LED_COUNT);
    l.user_click(IDC_LED_ENABLE);
    EXPECT_EQ(config_edit.leds, 0u);
    for (int i = 0; i < LED_COUNT; ++i) {
      EXPECT_FALSE(l.control(IDC_LED_ROW[i]).enabled) << i;
      EXPECT_FALSE(l.control(IDC_LED_X[i]).enabled) << i;
      EXPECT_FALSE(l.control(IDC_LED_Y[i]).enabled) << i;
    }
    for (int id : {IDC_LED_PERF_T, IDC_LED_BAND_BPP, IDC_LED_KBD_AY}) EXPECT_FALSE(l.control(id).enabled) << id;
    EXPECT_EQ(std::vector<uint32_t>(config_edit.led_positions, config_edit.led_positions + LED_COUNT), places);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.leds, 0u);
  EXPECT_EQ(config.led_positions[LED_PERF], 0x8001FFC4u);
}

TEST_F(LedsPage, MemoryBandDepthPositions) {
  struct Case {
    uint32_t bpp;
    int position;
    uint32_t stored;
  } cases[] = {{64, 0, 64}, {128, 1, 128}, {256, 2, 256}, {512, 3, 512}, {100, 3, 512}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bpp);
    boot({{"LEDS", "BandBpp=" + std::to_string(c.bpp) + "\n"}});
    config.band_bpp = c.bpp;  // the INI reader keeps only the four depths
    dialog_steps.steps.push_back([&c](Dialog &frame) {
      EXPECT_EQ(leds(frame).position(IDC_LED_BAND_BPP), c.position);
      frame.user_click(IDOK);
    });
    open_sheet();
    EXPECT_EQ(config.band_bpp, c.stored);
  }
}

class Beta128Page : public SettingsSheetTest {
 protected:
  std::string disk;
  void boot_with_disk_in_b() {
    std::ofstream(file("dos.rom"), std::ios::binary) << std::string(16384, '\xC9');
    boot({{"Beta128", "beta128=1\n"}, {"ROM.opense", "dos=dos.rom\n"}});
    ASSERT_EQ(config.beta128, 1u);
    disk = make_file("b.trd", 655360);
    load_drive = 1;
    ASSERT_TRUE(load_any_file(disk.c_str()));
    ASSERT_STREQ(fdc.drives[1].file_name, disk.c_str());
  }
  static Dialog &beta(Dialog &frame) { return to_tab(frame, "Beta128"); }
  // The next box is the save question; `button` answers it.
  static void answer_box(const char *text, int button) {
    dialog_steps.steps.push_back([text, button](Dialog &box) {
      EXPECT_EQ(box.caption, "Save disk");
      EXPECT_EQ(box.text(MSGBOX_TEXT), text);
      box.user_click(button);
    });
  }
};

// Cancel keeps the disk, No removes it unsaved.
TEST_F(Beta128Page, RemovingAChangedDiskAsksFirst) {
  boot_with_disk_in_b();
  fdc.drives[1].modified = 1;
  dialog_steps.steps.push_back([this](Dialog &frame) {
    Dialog &b = beta(frame);
    EXPECT_EQ(b.text(IDC_B128_FILE[1]), disk);
    EXPECT_TRUE(b.control(IDC_B128_UNSAVED[1]).visible);
    EXPECT_FALSE(b.control(IDC_B128_UNSAVED[0]).visible);
    EXPECT_TRUE(b.control(IDC_B128_SAVE[1]).enabled);
    EXPECT_FALSE(b.control(IDC_B128_SAVE[0]).enabled);
    b.user_click(IDC_B128_REMOVE[1]);
    EXPECT_EQ(b.text(IDC_B128_FILE[1]), disk);
    b.user_click(IDC_B128_REMOVE[1]);
    EXPECT_EQ(b.text(IDC_B128_FILE[1]), "");
    EXPECT_FALSE(b.control(IDC_B128_UNSAVED[1]).visible);
    EXPECT_FALSE(b.control(IDC_B128_SAVE[1]).enabled);
    frame.user_close();
  });
  answer_box("Disk B: changed. Save ?", IDCANCEL);
  answer_box("Disk B: changed. Save ?", IDNO);
  open_sheet();
  EXPECT_TRUE(dialog_steps.steps.empty());
  EXPECT_EQ(fdc.drives[1].track_memory, nullptr) << "Cancel of the sheet does not bring it back";
  EXPECT_TRUE(std::filesystem::exists(disk));
}

// The interface switch is stored at once and enables the rest; a click on
// a write-protect box survives a drive action's refresh.
TEST_F(Beta128Page, TheSwitchEnablesTheDrivesAndOptions) {
  boot_with_disk_in_b();
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &b = beta(frame);
    b.user_click(IDC_B128_WP[2]);
    b.user_click(IDC_B128_REMOVE[0]);  // an empty drive: nothing to ask
    EXPECT_TRUE(b.checked(IDC_B128_WP[2]));
    b.user_click(IDC_B128_TRAPS);
    EXPECT_EQ(config_edit.trdos_traps, 0u) << "stored at once";
    b.user_click(IDC_B128_ENABLE);
    EXPECT_EQ(config_edit.beta128, 0u);
    for (int d = 0; d < 4; ++d) {
      EXPECT_FALSE(b.control(IDC_B128_LOAD[d]).enabled) << d;
      EXPECT_FALSE(b.control(IDC_B128_REMOVE[d]).enabled) << d;
      EXPECT_FALSE(b.control(IDC_B128_SAVE[d]).enabled) << d;
    }
    EXPECT_FALSE(b.control(IDC_B128_FAST).enabled);
    EXPECT_FALSE(b.control(IDC_B128_TRAPS).enabled);
    b.user_click(IDC_B128_ENABLE);
    EXPECT_TRUE(b.control(IDC_B128_SAVE[1]).enabled);
    EXPECT_FALSE(b.control(IDC_B128_SAVE[2]).enabled);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.beta128, 1u);
  EXPECT_EQ(config.trdos_traps, 0u);
  EXPECT_EQ(config.write_protect[2], 1u);
  EXPECT_NE(fdc.drives[1].track_memory, nullptr);
}

}  // namespace
