// The HDD page: the byte labels, the scheme enabling the device controls,
// empty devices, image files, and host drives from a fake phys_devices
// table (menu texts, the confirmation, matching names without blanks or
// case, geometry from the identify data).
#include "settings_fixture.h"

namespace {

class HddPage : public SettingsSheetTest {
 protected:
  static Dialog &hdd(Dialog &frame) { return to_tab(frame, "HDD"); }

  // A host drive entry: kind, number, sectors, name, and the identify words
  // 1, 3, 6 (cylinders, heads, sectors) and 60-61 (LBA count).
  static void add_drive(uint32_t kind, uint32_t number, uint32_t sectors, const char *name, uint16_t c = 0,
                        uint16_t h = 0, uint16_t s = 0, uint32_t lba = 0) {
    DeviceDescriptor &d = phys_devices[phys_device_count++];
    d = {};
    d.kind = kind;
    d.drive_number = number;
    d.sector_count = sectors;
    d.adapter = 1, d.target = number;
    std::snprintf(d.display_name, sizeof d.display_name, "%s", name);
    auto word = [&d](unsigned w, uint16_t v) {
      d.identify[2 * w] = uint8_t(v);
      d.identify[2 * w + 1] = uint8_t(v >> 8);
    };
    word(1, c), word(3, h), word(6, s), word(60, uint16_t(lba)), word(61, uint16_t(lba >> 16));
  }
};

TEST(HddByteCount, GroupsOfThreeDigitsIn64Bits) {
  struct Case {
    uint64_t sectors;
    const char *text;
  } cases[] = {
      {0, "- 0 bytes"},
      {1, "- 512 bytes"},
      {2048, "- 1,048,576 bytes"},
      {1024u * 16 * 63, "- 528,482,304 bytes"},
      {16383u * 16 * 63, "- 8,455,200,768 bytes"},  // past 32 bits
      {0xFFFFFFFFu, "- 2,199,023,255,040 bytes"},
  };
  for (const Case &c : cases) EXPECT_EQ(byte_count_text(c.sectors), c.text);
}

TEST_F(HddPage, TheSchemeEnablesTheDevicesAndTypingShowsBytes) {
  const std::string image = make_file("slave.hdd", 6800 * 512);
  boot({{"HDD", "Image1=" + image + "\nCHS1=100/4/17\nLBA1=6800\n"}});
  dialog_steps.steps.push_back([&image](Dialog &frame) {
    Dialog &h = hdd(frame);
    EXPECT_EQ(h.selection(IDC_HDD_SCHEME), 0);  // SCHEME=none
    for (int id : {IDC_HDD_CHOOSE[0], IDC_HDD_CHS[0], IDC_HDD_LBA[0], IDC_HDD_RO[0], IDC_HDD_CHOOSE[1], IDC_HDD_CHS[1],
                   IDC_HDD_LBA[1], IDC_HDD_RO[1]})
      EXPECT_FALSE(h.control(id).enabled) << id;
    EXPECT_EQ(h.text(IDC_HDD_PATH[1]), image) << "paths stay visible";
    EXPECT_EQ(h.text(IDC_HDD_CHS_BYTES[1]), "- 3,481,600 bytes");
    choose(h, IDC_HDD_SCHEME, "DIVIDE");
    EXPECT_EQ(config_edit.hdd_scheme, uint32_t(HDD_DIVIDE)) << "at once";
    EXPECT_TRUE(h.control(IDC_HDD_CHS[1]).enabled);
    h.user_type(IDC_HDD_CHS[1], "1024/16/63");
    EXPECT_EQ(h.text(IDC_HDD_CHS_BYTES[1]), "- 528,482,304 bytes");
    h.user_type(IDC_HDD_CHS[1], "16383/16");  // missing numbers are 0
    EXPECT_EQ(h.text(IDC_HDD_CHS_BYTES[1]), "- 0 bytes");
    h.user_type(IDC_HDD_CHS[1], "16383/16/63");
    h.user_type(IDC_HDD_LBA[1], "16514064");
    EXPECT_EQ(h.text(IDC_HDD_LBA_BYTES[1]), "- 8,455,200,768 bytes");
    h.user_click(IDC_HDD_RO[1]);
    // The empty master: empty, read-only fields.
    EXPECT_EQ(h.text(IDC_HDD_CHS[0]), "");
    EXPECT_TRUE(h.control(IDC_HDD_CHS[0]).read_only);
    EXPECT_TRUE(h.control(IDC_HDD_LBA[0]).read_only);
    frame.user_click(IDOK);
  });
  config.hdd[0].cylinders = 7;  // an empty device keeps its geometry
  open_sheet();
  EXPECT_EQ(config.hdd_scheme, uint32_t(HDD_DIVIDE));
  EXPECT_EQ(config.hdd[1].cylinders, 16383u);
  EXPECT_EQ(config.hdd[1].heads, 16u);
  EXPECT_EQ(config.hdd[1].sectors, 63u);
  EXPECT_EQ(config.hdd[1].lba, 16514064u);
  EXPECT_EQ(config.hdd[1].read_only, 1u);
  EXPECT_EQ(config.hdd[0].cylinders, 7u);
}

TEST_F(HddPage, ImageFilesRemoveAndAMissingFile) {
  boot({{"HDD", "SCHEME=ATM\n"}});
  const std::string image = make_file("disk.hdd", 1000 * 512 + 100);  // a part sector is cut off
  const std::string missing = file("new.hdd");
  std::vector<std::string> paths;
  dialog_steps.steps.push_back([&](Dialog &frame) {
    Dialog &h = hdd(frame);
    // A name that does not exist is offered for creation; nothing creates
    // it, so the device stays as it was.
    dialog_steps.steps.push_back([](Dialog &menu) { menu.user_select(POPUP_MENU, 0); });
    answer_file_dialog(missing);
    dialog_steps.steps.push_back([](Dialog &box) {
      EXPECT_NE(box.text(MSGBOX_TEXT).find("Do you want to create it?"), std::string::npos);
      box.user_click(IDYES);
    });
    h.user_click(IDC_HDD_CHOOSE[1]);
    paths.push_back(h.text(IDC_HDD_PATH[1]));
    dialog_steps.steps.push_back([](Dialog &menu) { menu.user_select(POPUP_MENU, 0); });
    answer_file_dialog(image);
    h.user_click(IDC_HDD_CHOOSE[1]);
    paths.push_back(h.text(IDC_HDD_PATH[1]));
    EXPECT_EQ(h.text(IDC_HDD_LBA[1]), "1000");
    EXPECT_FALSE(h.control(IDC_HDD_LBA[1]).read_only);
    dialog_steps.steps.push_back([](Dialog &menu) { menu.user_close(); });  // nothing chosen
    h.user_click(IDC_HDD_CHOOSE[1]);
    paths.push_back(h.text(IDC_HDD_PATH[1]));
    dialog_steps.steps.push_back([](Dialog &menu) { menu.user_select(POPUP_MENU, 1); });  // "Remove device"
    h.user_click(IDC_HDD_CHOOSE[1]);
    paths.push_back(h.text(IDC_HDD_PATH[1]));
    EXPECT_EQ(h.text(IDC_HDD_LBA[1]), "");
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(paths, (std::vector<std::string>{"", image, image, ""}));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(HddPage, HostDrivesFromTheTable) {
  add_drive(DEV_HOST_HDD, 0, 2048 * 500, "<WDC WD5000,WX 123>", 16383, 16, 63, 976773168u);
  add_drive(DEV_HOST_CD, 1, 0, "<HL-DT-ST DVD,K1>");
  add_drive(DEV_ASPI_CD, 3, 0, "<TSST,9>");
  add_drive(DEV_HDD_IMAGE, 0, 0, "<image,0>");                      // not a host drive: not offered
  add_drive(DEV_HOST_HDD, 2, 2048, "<OLD DISK,77>", 20, 4, 26, 0);  // LBA 0: from CHS
  boot({{"HDD", "SCHEME=ATM\nCHS0=1/1/1\nLBA0=1\n"}});
  // As [HDD] Image0 would have it; the fake drives cannot be opened, so
  // the apply step would have cleared it.
  std::snprintf(config.hdd[0].image, sizeof config.hdd[0].image, "%s", "<wdcwd5000, wx123>");
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &h = hdd(frame);
    // Stored with other blanks and case: still the table's first drive.
    EXPECT_EQ(h.text(IDC_HDD_CHS[0]), "16383/16/63");
    EXPECT_EQ(h.text(IDC_HDD_LBA[0]), std::to_string(976773168u));
    EXPECT_TRUE(h.control(IDC_HDD_CHS[0]).read_only);

    dialog_steps.steps.push_back([](Dialog &menu) {
      EXPECT_EQ(menu.control(POPUP_MENU).items,
                (std::vector<std::string>{"Select image file...", "Remove device", "",
                                          "HDD 0: <WDC WD5000,WX 123>, 500 Mb", "CD-ROM 1: <HL-DT-ST DVD,K1>",
                                          "CD-ROM 1.3: <TSST,9>", "HDD 2: <OLD DISK,77>, 1 Mb"}));
      menu.user_select(POPUP_MENU, 6);
    });
    dialog_steps.steps.push_back([](Dialog &box) {
      EXPECT_EQ(box.caption, "Warning");
      EXPECT_TRUE(box.control(IDNO).res.style & CS_DEFAULT);
      box.user_enter();  // No
    });
    h.user_click(IDC_HDD_CHOOSE[1]);
    EXPECT_EQ(h.text(IDC_HDD_PATH[1]), "") << "No leaves the device";

    dialog_steps.steps.push_back([](Dialog &menu) { menu.user_select(POPUP_MENU, 6); });
    dialog_steps.steps.push_back([](Dialog &box) { box.user_click(IDYES); });
    h.user_click(IDC_HDD_CHOOSE[1]);
    EXPECT_EQ(h.text(IDC_HDD_PATH[1]), "<OLD DISK,77>");
    EXPECT_EQ(h.text(IDC_HDD_CHS[1]), "20/4/26");
    EXPECT_EQ(h.text(IDC_HDD_LBA[1]), "2080");
    EXPECT_EQ(h.text(IDC_HDD_LBA_BYTES[1]), "- 1,064,960 bytes");
    frame.user_click(IDOK);
  });
  testing::internal::CaptureStdout();
  open_sheet();
  const std::string printed = testing::internal::GetCapturedStdout();
  // What the sheet stored; the apply step then fails to open the fake drive
  // and says so.
  EXPECT_STREQ(config_edit.hdd[1].image, "<OLD DISK,77>");
  EXPECT_NE(printed.find("failed to open <OLD DISK,77>"), std::string::npos) << printed;
  // A host drive keeps its stored geometry: the table's is shown only.
  EXPECT_EQ(config_edit.hdd[0].cylinders, 1u);
  EXPECT_EQ(config_edit.hdd[0].lba, 1u);
}

TEST_F(HddPage, OnlyTheFirstSixteenDrivesLendTheirGeometry) {
  for (int i = 0; i < 17; ++i) {
    const std::string name = "<DISK " + std::to_string(i) + ",S>";
    add_drive(DEV_HOST_HDD, uint32_t(i), 2048, name.c_str(), 10, 2, 3, 60);
  }
  boot({{"HDD", "SCHEME=ATM\nCHS1=5/5/5\nLBA1=125\n"}});
  std::snprintf(config.hdd[0].image, sizeof config.hdd[0].image, "%s", "<DISK 15,S>");
  std::snprintf(config.hdd[1].image, sizeof config.hdd[1].image, "%s", "<DISK 16,S>");
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &h = hdd(frame);
    EXPECT_EQ(h.text(IDC_HDD_CHS[0]), "10/2/3");
    EXPECT_TRUE(h.control(IDC_HDD_CHS[0]).read_only);
    EXPECT_EQ(h.text(IDC_HDD_CHS[1]), "5/5/5");  // entry 16: stored values, editable
    EXPECT_FALSE(h.control(IDC_HDD_CHS[1]).read_only);
    EXPECT_EQ(find_physical_device("<disk16,s>"), 16);
    EXPECT_EQ(find_physical_device("<disk 17,s>"), -1);
    frame.user_close();
  });
  open_sheet();
}

}  // namespace
