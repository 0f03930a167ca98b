// The INPUT page: cursor speed positions, the key layout sections of the
// INI (the last one that begins with KeybLayout wins), the fire key list of
// the ZX layout in use, the delays with their up-downs, and the COM port
// list from the host's tty tree plus the port the modem holds.
#include <fcntl.h>
#include <unistd.h>

#include "config/rom_sets.h"
#include "platform/serial_port.h"
#include "settings_fixture.h"
#include "storage/modem.h"

namespace {

class InputPage : public SettingsSheetTest {
 protected:
  std::string sysfs;
  int pty = -1;

  void SetUp() override {
    SettingsSheetTest::SetUp();
    if (IsSkipped()) return;
    // A host with no serial ports at all unless a test makes some.
    sysfs = file("sys_class_tty");
    std::filesystem::create_directory(sysfs);
    serial_sysfs_folder = sysfs.c_str();
  }
  void TearDown() override {
    serial_sysfs_folder = "/sys/class/tty";
    close_com_port();
    if (pty >= 0) close(pty);
    SettingsSheetTest::TearDown();
  }
  void fake_port(unsigned index, const char *type) {
    const std::string dir = sysfs + "/ttyS" + std::to_string(index);
    std::filesystem::create_directory(dir);
    if (type) std::ofstream(dir + "/type") << type;
  }
  static Dialog &input(Dialog &frame) { return to_tab(frame, "INPUT"); }
};

TEST_F(InputPage, CursorSpeedPositionsAreMinusThreeToThree) {
  boot({{"INPUT", "MouseScale=-2\n"}});
  struct Case {
    int position;
    int8_t scale;
  } cases[] = {{0, -3}, {3, 0}, {6, 3}, {5, 2}};
  dialog_steps.steps.push_back([&](Dialog &frame) {
    EXPECT_EQ(input(frame).position(IDC_IN_CURSOR_SPEED), 1);
    for (const Case &c : cases) {
      input(frame).user_slide(IDC_IN_CURSOR_SPEED, c.position);
      to_tab(frame, "AY");
      EXPECT_EQ(int8_t(config_edit.mouse_scale), c.scale) << c.position;
    }
    input(frame);
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(int8_t(config.mouse_scale), 2);
}

TEST_F(InputPage, TheLastLayoutThatBeginsWithTheSettingIsChosen) {
  boot({{"INPUT", "KeybLayout=qwerty\n"}},
       "\n[ZX.KEYS.qwerty]\nName=Qwerty one\n\n[zx.keys.Qwerty2]\nName=Qwerty two\n\n[ZX.KEYS.azerty]\n");
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &in = input(frame);
    EXPECT_EQ(in.control(IDC_IN_LAYOUT).items,
              (std::vector<std::string>{"Default layout: ZX keys in their PC places", "Qwerty one", "Qwerty two",
                                        "ZX.KEYS.azerty"}));
    EXPECT_EQ(in.selection(IDC_IN_LAYOUT), 2);
    to_tab(frame, "AY");
    EXPECT_STREQ(config_edit.keyb_layout, "Qwerty2");
    choose(input(frame), IDC_IN_LAYOUT, "ZX.KEYS.azerty");
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_STREQ(config.keyb_layout, "azerty");
}

// The fire key choices are the key names of the ZX layout in use.
TEST_F(InputPage, TheFireListFollowsTheLayout) {
  struct Case {
    const char *layout, *fire;
  } cases[] = {{"default", "KFIRE"}, {"BK08", "SPC"}, {"quorum", "ENT"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    boot({{"INPUT", std::string("ZXKeyMap=") + c.layout + "\nFire=" + c.fire + "\n"}});
    const ZxKeyLayout *layout = config.zx_layout;
    ASSERT_STREQ(layout->name, c.layout);
    std::vector<std::string> names;
    int fire = -1;
    for (uint32_t i = 0; i < layout->key_count; ++i) {
      if (!std::strcmp(layout->keys[i].name, c.fire) && fire < 0) fire = int(i);
      names.push_back(layout->keys[i].name);
    }
    ASSERT_GE(fire, 0);
    dialog_steps.steps.push_back([&](Dialog &frame) {
      Dialog &in = input(frame);
      EXPECT_EQ(in.control(IDC_IN_FIRE_KEY).items, names);
      EXPECT_EQ(in.selection(IDC_IN_FIRE_KEY), fire);
      in.user_select(IDC_IN_FIRE_KEY, 1);
      in.user_click(IDC_IN_AUTOFIRE);
      frame.user_click(IDOK);
    });
    open_sheet();
    EXPECT_EQ(config.fire_key, 1u);
    EXPECT_EQ(config.autofire_on, 1u);
  }
}

TEST_F(InputPage, DelaysStepWithinAByteAndTypedOnesAreKeptInOne) {
  boot({{"INPUT", "HoldDelay=254\nNewlineDelay=0\n"}});
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &in = input(frame);
    EXPECT_EQ(in.text(IDC_IN_HOLD), "254");
    for (int i = 0; i < 3; ++i) in.user_updown(IDC_IN_HOLD_UD, 1);
    in.user_updown(IDC_IN_NEWLINE_UD, -1);
    in.user_updown(IDC_IN_FIRE_RATE_UD, 1);
    EXPECT_EQ(in.text(IDC_IN_HOLD), "255");
    EXPECT_EQ(in.text(IDC_IN_NEWLINE), "0");
    EXPECT_EQ(in.text(IDC_IN_FIRE_RATE), "2");
    in.user_type(IDC_IN_RELEASE, "300");
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(config.hold_delay, 255u);
  EXPECT_EQ(config.newline_delay, 0u);
  EXPECT_EQ(config.fire_rate, 2u);
  EXPECT_EQ(config.release_delay, 44u);
}

// COMn is /dev/ttyS(n-1): listed when the tty tree gives it a UART type
// other than 0; the port the modem holds is listed whatever the tree says.
TEST_F(InputPage, TheComListComesFromTheTtyTree) {
  fake_port(0, "4\n");
  fake_port(1, "0\n");
  fake_port(3, "1");
  fake_port(4, nullptr);
  fake_port(5, "junk");
  fake_port(200, "4");
  pty = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(grantpt(pty), 0);
  ASSERT_EQ(unlockpt(pty), 0);
  const std::string slave = ptsname(pty);
  boot({{"MISC", "Modem=COM7\nModemPath=" + slave + "\n"}});
  ASSERT_TRUE(modem_port_open());
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &in = input(frame);
    EXPECT_EQ(in.control(IDC_IN_MODEM).items, (std::vector<std::string>{"NONE", "COM1:", "COM4:", "COM7:", "COM201:"}));
    EXPECT_EQ(in.selection(IDC_IN_MODEM), 3);
    choose(in, IDC_IN_MODEM, "COM4:");
    to_tab(frame, "AY");
    EXPECT_EQ(config_edit.modem, 4u);
    EXPECT_EQ(com_port_of(input(frame), IDC_IN_MODEM), 4u);

    // A stored port that is not listed leaves the list as it was.
    config_edit.modem = 9;
    EXPECT_EQ(input(frame).selection(IDC_IN_MODEM), 2);
    choose(input(frame), IDC_IN_MODEM, "NONE");
    to_tab(frame, "AY");
    EXPECT_EQ(config_edit.modem, 0u);
    frame.user_close();
  });
  open_sheet();
  EXPECT_EQ(config.modem, 7u);
}

TEST_F(InputPage, NoListedPortAndNoSelectionKeepsTheStoredPort) {
  // A device that does not open switches the modem off, the setting too.
  boot({{"MISC", "Modem=COM3\nModemPath=" + file("no_tty") + "\n"}});
  EXPECT_EQ(config.modem, 0u);
  config.modem = 3;
  dialog_steps.steps.push_back([](Dialog &frame) {
    Dialog &in = input(frame);
    EXPECT_EQ(in.control(IDC_IN_MODEM).items, std::vector<std::string>{"NONE"});
    EXPECT_EQ(in.selection(IDC_IN_MODEM), -1);
    to_tab(frame, "AY");
    EXPECT_EQ(config_edit.modem, 3u);
    frame.user_close();
  });
  open_sheet();
}

}  // namespace
