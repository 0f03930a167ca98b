// The sheet's second half on a scratch copy of the shipped INI with a second
// key layout, a dos ROM of our own (so Beta 128 stays on) and a three-block
// tape: one change on each of the EFF7, AY, SOUND, INPUT, TAPE, Beta128 and
// LEDS pages, then OK makes exactly those changes and they are live; Cancel
// changes nothing but the live actions; the tape browser opens at TAPE.
#include "config/commands.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/zx_input.h"
#include "screen/picture_cells.h"
#include "screen/status.h"
#include "settings_fixture.h"
#include "sound/ay_chip.h"
#include "storage/file_loader.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr uint32_t PC_KEY_Q = 16;

// One TAP block: its length, then flag, bytes and the XOR checksum.
void put_tap_block(std::string &tap, uint8_t flag, const std::string &bytes) {
  const size_t n = bytes.size() + 2;
  tap += char(n & 0xFF);
  tap += char(n >> 8);
  uint8_t check = flag;
  tap += char(flag);
  for (char c : bytes) check ^= uint8_t(c);
  tap += bytes;
  tap += char(check);
}

class SheetRun : public SettingsSheetTest {
 protected:
  std::string tape_path, disk_path;

  // Sound on (without an output), Beta 128 with its ROM, the layout
  // "second" beside the shipped one, and the tape loaded.
  void boot_machine() {
    std::ofstream(file("dos.rom"), std::ios::binary) << std::string(16384, '\xC9');
    boot({{"SOUND", "Enabled=1\nSoundDrv=none\n"}, {"Beta128", "beta128=1\n"}, {"ROM.opense", "dos=dos.rom\n"}},
         "\n[ZX.KEYS.second]\nName=Second layout\nQ=KFIRE\n");
    ASSERT_EQ(config.beta128, 1u) << "the dos ROM keeps Beta 128 on";
    ASSERT_EQ(config.sound_enabled, 1u);

    std::string tap, header(17, ' ');
    header[0] = 3;  // bytes
    header.replace(1, 6, "vantor");
    header[11] = 4, header[12] = 0;     // length 4
    header[13] = 0, header[14] = 0x60;  // at 24576
    header[15] = 0, header[16] = char(0x80);
    put_tap_block(tap, 0x00, header);
    put_tap_block(tap, 0xFF, "\x01\x02\x03\x04");
    put_tap_block(tap, 0xFF, std::string(100, '\x55'));
    tape_path = file("three.tap");
    std::ofstream(tape_path, std::ios::binary) << tap;
    ASSERT_TRUE(load_any_file(tape_path.c_str()));
    ASSERT_EQ(tape_image.blocks.size(), 3u);
    tape_player.block_index = 0;

    disk_path = file("disk.trd");
    make_file("disk.trd", 655360);
  }

  // The byte ranges where two records differ, by offset.
  static std::vector<size_t> differing_bytes(const ConfigRecord &a, const ConfigRecord &b) {
    std::vector<size_t> at;
    const auto *pa = reinterpret_cast<const uint8_t *>(&a), *pb = reinterpret_cast<const uint8_t *>(&b);
    for (size_t i = 0; i < sizeof a; ++i)
      if (pa[i] != pb[i]) at.push_back(i);
    return at;
  }
};

TEST_F(SheetRun, OneChangePerPageIsAllThatOkChanges) {
  boot_machine();
  ConfigRecord expected;
  std::memcpy(&expected, &config, sizeof config);
  const std::string ini_before = read_file(ini_file());
  ASSERT_EQ(temp.skip_frames, 0u);  // SkipFrame
  ASSERT_EQ(ay_chips[0].kind, CHIP_YM);
  ASSERT_NE(pc_key_map[PC_KEY_Q].half[0].byte, &input.kjoy);

  dialog_steps.steps.push_back([](Dialog &frame) {
    to_tab(frame, "EFF7").user_click(IDC_EFF7_LOCK[2]);
    choose(to_tab(frame, "AY"), IDC_AY_CHIP, "AY-3-8910");
    to_tab(frame, "SOUND").user_click(IDC_SND_DISABLE);
    choose(to_tab(frame, "INPUT"), IDC_IN_LAYOUT, "Second layout");
    Dialog &tape = to_tab(frame, "TAPE");
    EXPECT_EQ(tape.control(IDC_TAPE_BLOCKS).items,
              (std::vector<std::string>{"Bytes: \"vantor\" 24576,4, crc ok", "data block, 4 bytes, crc ok",
                                        "data block, 100 bytes, crc ok"}));
    tape.user_select(IDC_TAPE_BLOCKS, 1);
    Dialog &beta = to_tab(frame, "Beta128");
    EXPECT_TRUE(beta.checked(IDC_B128_FAST));
    beta.user_click(IDC_B128_FAST);
    to_tab(frame, "LEDS").user_type(IDC_LED_X[LED_AY], "-40");
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_TRUE(dialog_steps.steps.empty());

  expected.eff7_mask = 0x04;
  expected.ay_chip = CHIP_AY;
  expected.sound_enabled = 0;
  std::snprintf(expected.keyb_layout, sizeof expected.keyb_layout, "second");
  expected.fdc_fast = 0;
  expected.led_positions[LED_AY] = 0x80000000u | 1u << 16 | 0xFFD8u;  // on, y 1, x -40
  EXPECT_EQ(config.eff7_mask, 0x04u);
  EXPECT_EQ(config.ay_chip, CHIP_AY);
  EXPECT_EQ(config.sound_enabled, 0u);
  EXPECT_STREQ(config.keyb_layout, "second");
  EXPECT_EQ(config.fdc_fast, 0u);
  EXPECT_EQ(config.led_positions[LED_AY], expected.led_positions[LED_AY]);
  EXPECT_EQ(differing_bytes(expected, config), std::vector<size_t>{}) << "offsets in ConfigRecord changed besides";
  EXPECT_EQ(read_file(ini_file()), ini_before) << "the sheet never writes the INI";

  EXPECT_EQ(temp.skip_frames, 33u);  // SkipFrameMaxSpeed
  EXPECT_STREQ(status_text, "Max speed: YES");
  EXPECT_EQ(ay_chips[0].kind, CHIP_AY);
  EXPECT_EQ(pc_key_map[PC_KEY_Q].half[0].byte, &input.kjoy);
  EXPECT_EQ(pc_key_map[PC_KEY_Q].half[0].mask, 0xEF);  // fire
  EXPECT_EQ(tape_player.block_index, 1u);
  ASSERT_NE(temp.led_cells[LED_AY], nullptr);
  const CellPlace ay = cell_place(temp.led_cells[LED_AY]);
  EXPECT_EQ(ay.col, int32_t(temp.src_width - 40) / 8);
  EXPECT_EQ(ay.row, 1);
}

// Cancel: config as it was; the EFF7 latch, the tape's block and a disk
// loaded through the Beta128 page are the running machine's and stay.
TEST_F(SheetRun, CancelKeepsConfigAndTheLiveActions) {
  boot_machine();
  ConfigRecord before;
  std::memcpy(&before, &config, sizeof config);
  comp.latch_eff7 = 0x10;
  dialog_steps.steps.push_back([this](Dialog &frame) {
    to_tab(frame, "EFF7").user_click(IDC_EFF7_STATE[3]);  // "&ram0 at 0000h"
    to_tab(frame, "AY").user_type(IDC_AY_CLOCK, "2000000");
    to_tab(frame, "TAPE").user_select(IDC_TAPE_BLOCKS, 2);
    Dialog &beta = to_tab(frame, "Beta128");
    EXPECT_FALSE(beta.control(IDC_B128_SAVE[1]).enabled) << "no disk in B";
    beta.user_click(IDC_B128_LOAD[1]);  // the file dialog takes the next step
    EXPECT_EQ(beta.text(IDC_B128_FILE[1]), disk_path);
    EXPECT_TRUE(beta.control(IDC_B128_SAVE[1]).enabled);
    EXPECT_FALSE(beta.control(IDC_B128_UNSAVED[1]).visible);
    frame.user_close();
  });
  dialog_steps.steps.push_back([this](Dialog &files) {
    EXPECT_EQ(files.resource().id, IDD_FILE);
    EXPECT_EQ(files.selection(IDC_FILE_TYPES), 1) << "drive B's filter first";
    files.user_type(IDC_FILE_NAME, disk_path);
    files.user_click(IDOK);
  });
  open_sheet();
  EXPECT_TRUE(dialog_steps.steps.empty());
  EXPECT_EQ(settings_applied, 0);
  EXPECT_EQ(0, std::memcmp(&before, &config, sizeof config));
  EXPECT_EQ(comp.latch_eff7, 0x18u);
  EXPECT_EQ(tape_player.block_index, 2u);
  EXPECT_STREQ(fdc.drives[1].file_name, disk_path.c_str());
  EXPECT_NE(fdc.drives[1].track_memory, nullptr);
}

// With the tape playing the page starts at the block being played; with no
// tape the list is empty and OK leaves the block where it was.
TEST_F(SheetRun, TheBlockListFollowsThePlayer) {
  boot_machine();
  tape_player.block_index = 2;
  play_tape();
  tape_player.play_ptr = tape_image.stream.data() + tape_image.blocks[1].stream_offset + 1;
  tape_led_base_t = 0;
  dialog_steps.steps.push_back([](Dialog &frame) {
    EXPECT_EQ(to_tab(frame, "TAPE").selection(IDC_TAPE_BLOCKS), 1);
    EXPECT_EQ(tape_led_base_t, TAPE_LED_RESTART);
    frame.user_close();
  });
  open_sheet();
  stop_tape();

  free_tape();
  tape_player.block_index = 5;
  dialog_steps.steps.push_back([](Dialog &frame) {
    EXPECT_TRUE(to_tab(frame, "TAPE").control(IDC_TAPE_BLOCKS).items.empty());
    frame.user_click(IDOK);
  });
  open_sheet();
  EXPECT_EQ(settings_applied, 1);
  EXPECT_EQ(tape_player.block_index, 5u);
}

TEST_F(SheetRun, TheTapeBrowserOpensAtTapeAndTheSheetReopensThere) {
  boot();
  std::vector<std::string> shown;
  auto note_page = [&shown](Dialog &frame) {
    shown.push_back(frame.control(SHEET_TABS).items[size_t(sheet_active_page(frame))]);
    frame.user_close();
  };
  dialog_steps.steps.push_back([&](Dialog &frame) {
    to_tab(frame, "AY");
    frame.user_close();
  });
  open_sheet();
  dialog_steps.steps.push_back(note_page);
  run_action("main.tapebrowser");
  dialog_steps.steps.push_back(note_page);
  open_sheet();
  EXPECT_EQ(shown, (std::vector<std::string>{"TAPE", "TAPE"}));
}

// In the monitor the tape browser, like mon.settings, gives the monitor its
// 640 x 480 picture back once the settings are applied.
TEST_F(SheetRun, FromTheMonitorTheTapeBrowserGivesBackItsPicture) {
  boot();
  ActionRecord *browser = nullptr;
  for (ActionRecord *a = cpu_actions; a->name; ++a)
    if (!std::strcmp(a->name, "mon.tapebrowser")) browser = a;
  ASSERT_NE(browser, nullptr);
  debug_break = 1;
  dialog_steps.steps.push_back([](Dialog &frame) {
    EXPECT_EQ(frame.control(SHEET_TABS).items[size_t(sheet_active_page(frame))], "TAPE");
    frame.user_click(IDOK);
  });
  browser->handler();
  debug_break = 0;
  EXPECT_EQ(temp.render_flags, RF_GDI | RF_2X | RF_640X480);
}

}  // namespace
