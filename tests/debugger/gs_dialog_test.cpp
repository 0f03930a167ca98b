// The General Sound dialog over the high-level model: the message box of
// the other card types, then with a module and samples uploaded through
// the card's ports the rows, Play on the module row, Reset, Clear, and a
// sample's preview (without a module the first row is sample 1) heard
// through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../config/test_folder.h"
#include "../sound/audio_check.h"
#include "../sound/hle_machine.h"
#include "debugger/gs_dialog.h"
#include "host/dialogs.h"
#include "host/sound_out.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"
#include "platform/sdl_audio.h"
#include "sound/gs_services.h"
#include "sound/sound_frame.h"

namespace {

using Rows = std::vector<std::string>;

// Sets up the machine with the high-level card and lets queued steps act as the user. A test
// uploads through the ports, pushes a step, and the step runs while open_gs_dialog is open. The
// dialog script, the runner, the card type and the audio driver are global, so TearDown puts them
// back.
class GsDialog : public ::testing::Test {
 protected:
  TestFolder folder;
  std::string saved_driver;
  void SetUp() override {
    // getenv gives null for an unset variable, from which no string can be made. The value is
    // copied because the setenv below may invalidate the pointer.
    saved_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    // Has to come before a test opens the sound output, since SDL reads the driver's name when
    // audio starts.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", folder.file("out.raw").c_str(), 1);
    set_up_gs_machine(GS_BASS);
    load_bass();
    apply_gs_timings();
    init_gs();
    use_dialog_script();
    dialog_script = DialogScript{};
  }
  void TearDown() override {
    release_sound_output();
    release_sound_library();
    config.gs_type = GS_NONE;
    dialog_steps = {};
    dialog_runner = auto_dialog_runner;
    dialog_script = DialogScript{};
    setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  }
  static void command(uint8_t c) { port_out(0xBB, c); }
  static void data(uint8_t d) { port_out(0xB3, d); }
  // Uploads as a program on the machine would: the start command (30 for a module, 38 for a
  // sample), each byte through the data port, then D2 to close.
  static void upload(uint8_t start_command, const std::string &bytes) {
    command(start_command);
    for (char b : bytes) data(uint8_t(b));
    command(0xD2);
  }
  static Rows items(Dialog &d) { return d.control(IDC_GS_LIST).items; }
};

TEST_F(GsDialog, OtherCardTypesGetTheMessageBox) {
  dialog_script.active = true;
  for (uint8_t type : {GS_NONE, GS_Z80}) {
    config.gs_type = type;
    open_gs_dialog();
  }
  // One message for each of the two types, both the same.
  EXPECT_EQ(dialog_script.shown, Rows(2, "Error: high-level GS emulation\nis not initialized"));
  EXPECT_TRUE(dialog_steps.shown.empty());
}

TEST_F(GsDialog, RowsPlayResetAndClear) {
  upload(0x30, audio_check::four_channel_module());
  upload(0x38, std::string(300, char(0x40)));  // sample 1, no loop
  upload(0x38, std::string(200, char(0x40)));  // sample 2, looped from 0
  // The loop start goes out in three data bytes, one before command 48 and two after it; the 40
  // that follows belongs to command 41.
  data(0);
  command(0x48);
  data(0);
  data(0);
  data(40);
  command(0x41);  // volume 40 for sample 2
  command(0x01);  // two commands the interpreter does not know
  command(0x22);
  // Only queued here; it runs inside open_gs_dialog below.
  dialog_steps.steps.push_back([](Dialog &d) {
    EXPECT_EQ(d.caption, "GS high-level emulation");
    EXPECT_EQ(items(d), (Rows{"vantor test (stopped)", " smp 1: v=64, n=60, 300", "*smp 2: v=40, n=60, 200 (L)"}));
    EXPECT_EQ(d.text(IDC_GS_UNHANDLED), "01 22 ");
    d.user_click(IDC_GS_PLAY);  // no row chosen: nothing
    EXPECT_EQ(items(d)[0], "vantor test (stopped)");
    d.user_select(IDC_GS_LIST, 0);
    d.user_click(IDC_GS_PLAY);
    EXPECT_EQ(items(d)[0], "vantor test (playing)");
    EXPECT_TRUE(gs_hle.music_playing);
    // A double click on the row acts like Play and toggles the module back to stopped.
    d.user_double_click(IDC_GS_LIST, 0);
    EXPECT_EQ(items(d)[0], "vantor test (stopped)");
    d.user_click(IDC_GS_CLEAR);
    EXPECT_EQ(d.text(IDC_GS_UNHANDLED), "");
    EXPECT_EQ(items(d).size(), 3u) << "Clear does not refresh the list";
    d.user_click(IDC_GS_RESET);
    EXPECT_EQ(items(d), Rows{}) << "the reset forgets the module and the samples";
    EXPECT_EQ(gs_hle.music, 0u);
    // Ends the dialog, which lets open_gs_dialog return.
    d.user_click(IDOK);
  });
  open_gs_dialog();
  EXPECT_EQ(dialog_steps.shown, Rows{"GS high-level emulation"});
  // The count kept by the interpreter is gone too, not just the text in the dialog.
  EXPECT_EQ(gs_hle.unhandled[0x01], 0);
}

TEST_F(GsDialog, APreviewIsHeardThroughTheSoundOutput) {
  config.sound_output = ds_output_frame;
  init_sound_output();
  if (std::string(audio_driver_name()) != "disk") GTEST_SKIP() << "SDL's disk audio driver is not in use";
  stop_sound();  // as the monitor leaves it
  std::string square;
  // A square wave with a period of 32 samples, 16 at each level.
  for (int i = 0; i < 8000; ++i) square += char(i % 32 < 16 ? 0xC0 : 0x40);
  upload(0x38, square);
  double waited = 0;
  // Capturing waited by reference works because the step runs before this function returns.
  dialog_steps.steps.push_back([&waited](Dialog &d) {
    ASSERT_EQ(items(d), (Rows{"*smp 1: v=64, n=60, 8000"}));
    d.user_select(IDC_GS_LIST, 0);
    const auto start = std::chrono::steady_clock::now();
    d.user_click(IDC_GS_PLAY);
    // Times the click itself, so a preview that held up the dialog too long would show in the
    // limit below.
    waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    d.user_close();
  });
  open_gs_dialog();
  // Released before the file is read, so that the driver has finished writing it.
  release_sound_output();
  EXPECT_LT(waited, 10.5);
  std::ifstream in(folder.file("out.raw"), std::ios::binary);
  const std::string raw(std::istreambuf_iterator<char>(in), {});
  unsigned loud = 0;
  // A frame is four bytes, two 16-bit channels with the left one first; i + 1 < size keeps the
  // two-byte copy inside the data.
  for (size_t i = 0; i + 1 < raw.size(); i += 4) {
    int16_t left;
    std::memcpy(&left, raw.data() + i, 2);
    loud += std::abs(left) > 1000;
  }
  // Half of the 8000 samples uploaded is enough; silence would count none.
  EXPECT_GT(loud, 4000u) << "the preview's samples reached the device";
}

}  // namespace
