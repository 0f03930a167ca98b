// The main commands on the booted Pentagon (OpenSE BASIC, the shipped
// settings, the host on SDL's headless video driver): each changes the
// machine or the settings and says so on the status line. A few run from
// their hot keys through the host loop and the test key script.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/hot_keys.h"
#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/commands.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/dialogs.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/exit_path.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "machine/z80_cpu.h"
#include "machine/zx_input.h"
#include "platform/clipboard.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "screen/filters.h"
#include "screen/screen_tables.h"
#include "screen/status.h"
#include "screen/video_buffer.h"
#include "storage/file_loader.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace fs = std::filesystem;

namespace {

// Runs the emulator's commands on a booted machine and checks what they leave in the CPU, memory,
// settings, window and files. SetUp() loads the settings, starts the host and emulates 100 frames;
// a test then calls a command directly, or feeds its keys through a script that the host loop
// polls, and reads the message with status(). The machine, settings, input and status line are
// globals, so a test first sets the values it depends on. Clipboard, dialogs and pause events come
// from scripted sources where a test needs them.
constexpr const char *OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

// Reads through the CPU's current paging, so the result depends on which banks are mapped at the
// time.
uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
void poke(uint16_t a, uint8_t v) { main_fast_write(a, v); }

std::string fake_clipboard;
bool fake_clipboard_ok;
// The text is filled in even when the result is false, so a caller has to go by the result.
bool read_fake_clipboard(std::string &text) {
  text = fake_clipboard;
  return fake_clipboard_ok;
}

class Commands : public ShippedMachineTest {
 protected:
  void (*saved_setter)() = nullptr;

  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    enter_scratch_folder("vantor_commands_");
    // The last argument, 0, keeps a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    saved_setter = video_mode_setter;
    video_mode_setter = set_video_mode;
    make_z80_flag_tables();
    init_video_tables();
    load_config((fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    // Set after load_config(), so the INI's values do not replace them, and before init_host(), so
    // the host starts with them.
    config.driver_index = 3;  // GDI: a window of its own, no full-screen mode
    config.full_scr = 0;
    temp.minimized = 0;
    init_host();
    apply_config();
    reset_to_default();
    for (int i = 0; i < 100; ++i) emulate_frame();  // past the ROM's start
    // Drops whatever the start-up put on the status line, so a test sees only its own command's
    // message.
    status_text[0] = 0;
    status_frames = 0;
    clipboard_text_source = read_fake_clipboard;
  }
  void TearDown() override {
    // GoogleTest calls TearDown() even after SetUp() has skipped the test. No host was started
    // then and saved_setter is still null, so releasing the host and restoring the setter must not
    // run.
    if (!saved_program.empty()) {
      set_key_script({});
      release_host();
      video_mode_setter = saved_setter;
      clipboard_text_source = read_clipboard_text;
    }
    ShippedMachineTest::TearDown();
  }
  // The text counts only while status_frames is not zero, which is why tests clear that counter
  // alone to empty the line.
  static std::string status() { return status_frames ? std::string(status_text) : std::string(); }
  // Runs host-loop passes with the key script until something changes the
  // status line (or a few passes went by).
  static void press_keys(std::initializer_list<const char *> names) { press_hot_keys(names); }
};

TEST_F(Commands, ResetsIntoEachRom) {
  struct Case {
    void (*command)();
    const char *text;
    // Points at the ROM pointer variable rather than at the ROM, so the bank is compared with the
    // variable's value after the reset.
    uint8_t *const *rom;
  } cases[] = {
      {reset_to_basic128, "Reset to Basic 128", &rom_128},
      {reset_to_service, "Reset to Service ROM", &rom_sys},
      {reset_to_basic, "Reset to Basic 48", &rom_sos},
      {reset_to_dos, "Reset to TR-DOS", &rom_dos},
  };
  config.beta128 = 1;
  for (const Case &c : cases) {
    status_frames = 0;
    // A pending NMI is planted so the check below shows that the reset cancels it.
    magic_nmi_pending = 5;
    c.command();
    EXPECT_EQ(status(), c.text);
    EXPECT_EQ(status_frames, 50u);
    EXPECT_EQ(bank_read[0], *c.rom) << c.text;
    EXPECT_EQ(cpu.pc.w, 0) << c.text;
    EXPECT_EQ(magic_nmi_pending, 0) << c.text;
  }
}

TEST_F(Commands, ResetsThatDoNotApplyDoNothing) {
  config.cache = 0;
  config.beta128 = 0;
  // A reset would set the PC to 0, so this value shows that none took place.
  cpu.pc.w = 0x1234;
  reset_to_cache();
  reset_to_dos();
  EXPECT_EQ(status(), "");
  EXPECT_EQ(cpu.pc.w, 0x1234);
}

TEST_F(Commands, Basic48ResetLocksThe128Paging) {
  reset_to_basic48_locked();
  EXPECT_EQ(status(), "Reset to Basic 48");
  // 0x30 is bits 4 and 5 of port 7FFD: the Basic 48 ROM, and the lock that makes the port ignore
  // later writes.
  EXPECT_EQ(comp.latch_7ffd, 0x30);
  EXPECT_TRUE(comp.latch_eff7 & 0x04);
  uint8_t *const top = bank_read[3];
  port_out(0x7FFD, 0x07);  // page 7 at the top and Basic 128: refused while locked
  EXPECT_EQ(bank_read[3], top);
  EXPECT_EQ(bank_read[0], rom_sos);
}

TEST_F(Commands, NmiPushesThePcAndStepsOverAHalt) {
  for (bool halted : {false, true}) {
    cpu.pc.w = 0x8000;
    cpu.sp.w = 0xC000;
    cpu.iff1 = 1;
    // 0x76 is HALT. The CPU waits with its PC on that opcode, so the pushed address has to be one
    // further, 0x8001, or the return from the NMI would halt again.
    poke(0x8000, halted ? 0x76 : 0x00);
    cpu.halted = halted;
    nmi_in_place();
    EXPECT_EQ(status(), "NMI to ???");
    EXPECT_EQ(cpu.pc.w, 0x0066);
    EXPECT_EQ(cpu.sp.w, 0xBFFE);
    // The push takes SP from 0xC000 to 0xBFFE, with the low byte at the lower address.
    const uint16_t pushed = uint16_t(peek(0xBFFE) | peek(0xBFFF) << 8);
    EXPECT_EQ(pushed, halted ? 0x8001 : 0x8000) << "halted " << halted;
    EXPECT_EQ(cpu.iff1, 0);
    EXPECT_EQ(cpu.halted, 0);
  }
}

TEST_F(Commands, NmiOnTheAtm3IsLeftToItsInterruptWindow) {
  const uint32_t model = config.model;
  config.model = MODEL_ATM3;
  cpu.pc.w = 0x8000;
  nmi_in_place();
  // Only the model number was changed for the call. The request waits in magic_nmi_pending, and
  // the PC and the status line stay as they were.
  config.model = model;
  EXPECT_EQ(magic_nmi_pending, 1);
  EXPECT_EQ(cpu.pc.w, 0x8000);
  EXPECT_EQ(status(), "");
  // A request left pending could be taken by later emulation.
  magic_nmi_pending = 0;
}

TEST_F(Commands, NmiToDosWaitsOnAScorpionRunningItsRom) {
  const uint32_t model = config.model;
  config.model = MODEL_SCORPION;
  comp.machine_flags &= uint8_t(~MF_DOS_ROM);
  // The wait is for a PC in the ROM area, below 0x4000, here with the DOS ROM flag clear.
  cpu.pc.w = 0x1000;
  nmi_to_dos();
  // The model goes back before the checks, so the second half below runs with the booted machine's
  // own model.
  config.model = model;
  EXPECT_EQ(status(), "") << "no message until the NMI is taken";
  EXPECT_EQ(cpu.pc.w, 0x1000);
  // The wait is fifty times the frame length: a frame of 71680 would make it 3584000.
  EXPECT_EQ(magic_nmi_pending, int32_t(config.frame * 50));
  magic_nmi_pending = 0;

  cpu.pc.w = 0x8000;  // anywhere else it is taken at once
  nmi_to_dos();
  EXPECT_EQ(status(), "NMI to TR-DOS");
  EXPECT_EQ(cpu.pc.w, 0x0066);
  EXPECT_EQ(bank_read[0], rom_dos);
}

TEST_F(Commands, TogglesSayTheirNewState) {
  struct Case {
    void (*command)();
    uint8_t *setting;
    const char *first, *second;
    uint32_t frames;
  } cases[] = {
      {toggle_leds, &config.leds, "leds off", "leds on", 50},
      {toggle_autofire, &config.autofire_on, "autofire on", "autofire off", 30},
      {toggle_xt_keyboard, &config.atm_kbd, "ATM mode on. emulator hotkeys disabled", "ATM mode off", 50},
  };
  // The starting values decide which message comes first: the LEDs start on, the other two off.
  // The second call brings the setting back.
  config.leds = 1;
  config.autofire_on = 0;
  config.atm_kbd = 0;
  for (const Case &c : cases) {
    const uint8_t before = *c.setting;
    c.command();
    EXPECT_EQ(status(), c.first);
    EXPECT_EQ(status_frames, c.frames);
    EXPECT_NE(*c.setting, before);
    c.command();
    EXPECT_EQ(status(), c.second);
    EXPECT_EQ(*c.setting, before);
  }
}

TEST_F(Commands, MaxSpeedSwitchesPacingAndSkipCountAndBack) {
  config.sound_enabled = 1;
  config.skip_frame = 0;
  // 33 differs from the normal skip count of 0, so the two sources of temp.skip_frames can be told
  // apart.
  config.skip_frame_max_speed = 33;
  toggle_max_speed();
  EXPECT_EQ(status(), "Max speed: YES");
  EXPECT_EQ(config.sound_enabled, 0);
  EXPECT_EQ(temp.skip_frames, 33u);
  toggle_max_speed();
  EXPECT_EQ(status(), "Max speed: NO");
  EXPECT_EQ(config.sound_enabled, 1);
  EXPECT_EQ(temp.skip_frames, 0u);
}

TEST_F(Commands, MaxSpeedPriorityFollowsOnlyWithBothSettings) {
  config.high_priority = 1;
  config.share_cpu = 1;
  config.sound_enabled = 1;
  toggle_max_speed();  // maximum speed: normal priority
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
  toggle_max_speed();
  // Going to -10 needs privileges, so without root that value is not checked; going back to 0
  // needs none.
  if (geteuid() == 0) {
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), -10);
  }
  config.high_priority = 0;
  set_process_priority();
  // Sound off is the state that maximum speed leaves, and in it high_priority must not raise the
  // process.
  config.sound_enabled = 0;
  config.high_priority = 1;
  set_process_priority();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(Commands, QuickSaveAndLoadRoundTripTheMachine) {
  poke(0x9000, 0x5A);
  cpu.pc.w = 0x1234;  // an SNA keeps the PC on the stack
  // The stack lies far from 0x9000, so a PC stored on it cannot hit the test byte.
  cpu.sp.w = 0xF000;
  cpu.bc.w = 0xBEEF;
  quick_save1();
  EXPECT_EQ(status(), "Quick save to qsave1.sna");
  EXPECT_EQ(status_frames, 30u);
  ASSERT_TRUE(fs::exists(folder / "qsave1.sna"));
  for (const auto &e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".XXX"), std::string::npos);

  // Wiped first, so the values checked below can only come from the snapshot.
  poke(0x9000, 0);
  cpu.bc.w = 0;
  cpu.pc.w = 0;
  quick_load1();
  EXPECT_EQ(status(), "Quick load from qsave1.sna");
  EXPECT_EQ(peek(0x9000), 0x5A);
  EXPECT_EQ(cpu.bc.w, 0xBEEF);
  EXPECT_EQ(cpu.pc.w, 0x1234);
}

TEST_F(Commands, SaveGoesThroughTheSaveDialog) {
  const DialogScript saved = dialog_script;
  dialog_script = DialogScript{};
  dialog_script.active = true;
  const std::string chosen = (folder / "chosen.sna").string();
  // The leading true accepts the dialog with this path; false would cancel it.
  dialog_script.saves.push_back({true, chosen, 0});
  poke(0x9000, 0xA5);
  save_with_dialog();
  ASSERT_EQ(dialog_script.requests.size(), 1u);
  dialog_script = saved;
  ASSERT_TRUE(fs::exists(chosen));
  poke(0x9000, 0);
  ASSERT_TRUE(load_any_file(chosen.c_str()));
  EXPECT_EQ(peek(0x9000), 0xA5);
}

TEST_F(Commands, QuickLoadWithoutItsFileSaysNothing) {
  quick_load2();
  // The scratch folder holds no qsave2.sna. Another message may appear, but not the claim of a
  // load.
  EXPECT_EQ(status().find("Quick load"), std::string::npos);
}

TEST_F(Commands, FailedQuickSaveKeepsTheOldFile) {
  const fs::path old_file = folder / "qsave3.sna";
  std::ofstream(old_file) << "the previous quick save";
  // A file size limit below a snapshot's size makes every write past it fail,
  // as a full disk would.
  struct sigaction ignore {
  }, saved{};
  // Writing past the limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with EFBIG instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  rlimit limit{}, saved_limit{};
  getrlimit(RLIMIT_FSIZE, &saved_limit);
  limit.rlim_cur = 4096;
  // The hard limit stays as it was, since an unprivileged process could not raise it again
  // afterwards.
  limit.rlim_max = saved_limit.rlim_max;
  setrlimit(RLIMIT_FSIZE, &limit);
  testing::internal::CaptureStdout();
  quick_save3();
  const std::string printed = testing::internal::GetCapturedStdout();
  // The limit goes back before the checks, so the test program's own output is not cut.
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  sigaction(SIGXFSZ, &saved, nullptr);

  EXPECT_EQ(status(), "");
  EXPECT_NE(printed.find("quick save"), std::string::npos) << printed;
  std::ifstream in(old_file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous quick save");
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted before the whole list is compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"qsave3.sna", "sos.l"})) << "no temporary file is left behind";
}

TEST_F(Commands, PasteTypesTheClipboardAndAnEmptyOneStopsTyping) {
  fake_clipboard = "10 PRINT 1\n";
  fake_clipboard_ok = true;
  // Starting from sticky keys shows that a paste takes over the typer.
  input.typer_state = TYPER_STICKY;
  paste_text();
  EXPECT_EQ(input.typer_state, TYPER_KEY_RELEASED);
  EXPECT_EQ(input.typer_count, 1);
  ASSERT_NE(input.paste_buffer, nullptr);
  // The line feed becomes code 13, the Spectrum's Enter.
  EXPECT_STREQ(input.paste_buffer, "10 PRINT 1\r");

  fake_clipboard.clear();
  fake_clipboard_ok = false;
  input.typer_state = TYPER_STICKY;
  paste_text();
  EXPECT_EQ(input.typer_state, TYPER_NORMAL) << "typer idle, sticky keys off";
  EXPECT_EQ(input.paste_buffer, nullptr);
}

TEST_F(Commands, PastedLineRunsInBasic) {
  fake_clipboard = "PRINT 7*6\n";
  fake_clipboard_ok = true;
  press_keys({"Left Shift", "Insert"});  // main.pastetext
  // The buffer is gone once the typing ends, and 300 frames bound the wait if it never does. The
  // 50 frames after it let Basic run the line and print.
  for (int i = 0; i < 300 && input.paste_buffer; ++i) emulate_frame();
  for (int i = 0; i < 50; ++i) emulate_frame();
  // The answer's digits at the top left of the screen.
  const uint16_t chars = uint16_t(peek(23606) | peek(23607) << 8);
  // CHARS (23606) holds an address 256 below the font, so the glyph of code c is at chars + 8c:
  // "4", code 52, is at chars + 416. In the screen's top row the pixel lines of a character are
  // 256 bytes apart, hence line << 8. Eight equal bytes name the character; no match gives '?'.
  auto glyph_at = [&](unsigned col) {
    for (unsigned c = 32; c < 128; ++c) {
      bool same = true;
      for (unsigned line = 0; line < 8 && same; ++line)
        same = temp.screen_page[(line << 8) | col] == peek(uint16_t(chars + c * 8 + line));
      if (same) return char(c);
    }
    return '?';
  };
  EXPECT_EQ(std::string() + glyph_at(0) + glyph_at(1), "42");
}

TEST_F(Commands, KeystickTogglesStickyKeysSilently) {
  input.typer_state = TYPER_NORMAL;
  toggle_keystick();
  EXPECT_EQ(input.typer_state, TYPER_STICKY);
  toggle_keystick();
  EXPECT_EQ(input.typer_state, TYPER_NORMAL);
  EXPECT_EQ(status(), "");
}

TEST_F(Commands, WindowSizesFollowTheFilterScale) {
  struct Case {
    uint32_t filter;  // row of the filter table: 0 normal, 1 double
    void (*command)();
    // Multiplies temp.out_width and out_height, while the message gives filter scale times window
    // factor: the double filter in a double window says 4x with a factor of 2 here.
    unsigned client_factor;
    const char *text;
  } cases[] = {
      {0, set_window_single, 1, "scale: 1x"},
      {0, set_window_double, 2, "scale: 2x"},
      {1, set_window_single, 1, "scale: 2x"},
      {1, set_window_double, 2, "scale: 4x"},
  };
  for (const Case &c : cases) {
    config.filter_index = c.filter;
    apply_video_filter();
    c.command();
    EXPECT_EQ(status(), c.text);
    int w = 0, h = 0;
    window_client_size(w, h);
    EXPECT_EQ(unsigned(w), c.client_factor * temp.out_width) << c.text;
    EXPECT_EQ(unsigned(h), c.client_factor * temp.out_height) << c.text;
  }
}

TEST_F(Commands, WindowSizesAreRefusedInFullScreen) {
  // Only the setting is changed, not the window, so the commands have to go by the setting.
  config.full_scr = 1;
  for (void (*command)() : {set_window_single, set_window_double, maximize_window}) {
    status_frames = 0;
    command();
    EXPECT_EQ(status(), "impossible in fullscreen mode");
    EXPECT_EQ(status_frames, 50u);
  }
  config.full_scr = 0;
}

TEST_F(Commands, FullScreenOnlyForWindowDrivers) {
  // With none of the three window driver flags set, the command has to refuse and leave the
  // setting alone.
  temp.render_flags &= ~uint32_t(RF_GDI | RF_BLT | RF_OVERLAY);
  toggle_fullscreen();
  EXPECT_EQ(status(), "only for overlay/gdi modes");
  EXPECT_EQ(config.full_scr, 0);
  apply_video_filter();  // the GDI driver's flags again
  ASSERT_TRUE(temp.render_flags & RF_GDI);
  toggle_fullscreen();
  EXPECT_EQ(config.full_scr, 1);
  EXPECT_TRUE(window_is_fullscreen());
  toggle_fullscreen();
  EXPECT_EQ(config.full_scr, 0);
  EXPECT_FALSE(window_is_fullscreen());
}

TEST_F(Commands, TapeStartsAndStopsOnlyWhenLoaded) {
  free_tape();
  toggle_tape();
  EXPECT_FALSE(tape_is_playing());
  // One TAP block: the length 3 as a low-high word, then the flag 0xFF, one data byte 0xAA and the
  // checksum 0xFF ^ 0xAA = 0x55.
  const uint8_t tap[] = {0x03, 0x00, 0xFF, 0xAA, 0x55};
  ASSERT_TRUE(load_tap_from(tap, sizeof tap));
  toggle_tape();
  EXPECT_TRUE(tape_is_playing());
  toggle_tape();
  EXPECT_FALSE(tape_is_playing());
  free_tape();
}

TEST_F(Commands, PauseShowsTheWordAndWaitsForAnEvent) {
  // The lambda below captures nothing, so what it writes has to be static. The count is reset
  // because it outlives one run of the test.
  static int calls;
  static uint8_t active_during;
  calls = 0;
  pause_event_source = [] {
    active_during = pause_active;
    ++calls;
    return calls == 3 ? uint32_t('A') : 0u;  // a key on the third look
  };
  const size_t row_bytes = temp.src_width / 4;
  // A byte covers four pixels, so the word begins 8 bytes (32 pixels) from the right edge, one
  // line down. For a width of 320 that is 80 + 72, byte 152.
  uint8_t *const word = video_buffer + row_bytes + (temp.src_width - 32) / 4;
  std::memset(video_buffer, 0, picture_bytes());
  pause_emulation();
  pause_event_source = pump_messages;
  EXPECT_EQ(active_during, 1);
  EXPECT_EQ(pause_active, 0);
  EXPECT_EQ(window_active, 1);
  // Looks one and two find nothing, the third finds the key, and the fourth finds it up, which
  // ends the pause.
  EXPECT_EQ(calls, 4) << "one more look finds the key released";
  bool drawn = false;
  for (size_t line = 0; line < 8; ++line)
    for (size_t b = 0; b < 8; b += 2) drawn |= word[line * row_bytes + b] != 0;
  EXPECT_TRUE(drawn);
}

TEST_F(Commands, PauseEndsWhenTheProgramIsAskedToExit) {
  pause_event_source = [] { return 0u; };  // no key ever comes
  // Set beforehand, as nothing else in this test could end the pause loop.
  exit_flag = 1;
  pause_emulation();
  exit_flag = 0;
  pause_event_source = pump_messages;
  EXPECT_EQ(pause_active, 0);
}

TEST_F(Commands, HotKeysRunThroughTheHostLoop) {
  press_keys({"Left Shift", "F12"});  // main.reset128
  EXPECT_EQ(status(), "Reset to Basic 128");
  press_keys({"Left Ctrl", "Right Shift", "F12"});  // main.reset48, not main.reset128
  EXPECT_EQ(status(), "Reset to Basic 48");
  EXPECT_EQ(comp.latch_7ffd, 0x30);
  // main.monitor; the monitor then polls the same keys, and the second
  // Escape (mon.emul) resumes.
  cpu.dbg_cursor = -1;
  // Script times are poll numbers, and the monitor's polls advance the same count. The first
  // Escape opens the monitor at the next poll and is up one poll later, so the press at + 3 counts
  // as a new one.
  const uint32_t at = host_input.poll_count + 1;
  const uint32_t escape = scancode_from_name("Escape");
  set_key_script({{at, escape, true, false},
                  {at + 1, escape, false, false},
                  {at + 3, escape, true, false},
                  {at + 4, escape, false, false}});
  volatile uint8_t flag = 0;
  for (int i = 0; i < 3; ++i) host_loop_pass(&flag);
  // debug_break back at 0 shows that the monitor was left; the changed cursor below shows that it
  // was entered at all.
  EXPECT_EQ(debug_break, 0);
  EXPECT_NE(cpu.dbg_cursor, -1) << "the monitor puts its cursor on the PC";
  EXPECT_EQ(temp.render_flags & RF_640X480, 0u) << "the emulator's own video is back";
  const DialogScript saved = dialog_script;
  dialog_script = DialogScript{};
  dialog_script.active = true;
  dialog_script.saves.push_back({false, "", 0});  // cancelled
  press_keys({"Left Alt", "F7"});                 // main.savesound
  ASSERT_EQ(dialog_script.requests.size(), 1u);
  EXPECT_STREQ(dialog_script.requests[0].title, "Save Sound");
  dialog_script = saved;
}

// Keys reach the queue as a keyboard sends them: tapped (down and up before
// the next poll) or held over many polls, a hot key runs its action once.
TEST_F(Commands, TappedOrHeldHotKeyRunsItsActionOnce) {
  const uint32_t f9 = scancode_from_name("F9");  // main.leds, a toggle
  // With 0, both edges fall into one poll. With 20, a toggle on each held poll would flip the LEDs
  // an even number of times and end where it began, so the check catches repeats.
  for (uint32_t held_polls : {0u, 20u}) {
    const uint8_t before = config.leds;
    const uint32_t at = host_input.poll_count + 1;
    set_key_script({{at, f9, true, false}, {at + held_polls, f9, false, false}});
    host_input.kbd_ignore = 0;
    volatile uint8_t flag = 0;
    // The five passes beyond the hold let the release be polled too.
    for (uint32_t i = 0; i < held_polls + 5; ++i) host_loop_pass(&flag);
    EXPECT_NE(before, config.leds) << "held for " << held_polls << " polls: toggled once";
  }
}

TEST_F(Commands, KeyTappedBetweenTwoPollsReachesTheMatrixForAFrame) {
  const uint32_t at = host_input.poll_count + 1;
  const uint32_t a = scancode_from_name("A");  // row 1 (port FDFE), bit 0
  set_key_script({{at, a, true, false}, {at, a, false, false}});
  host_input.kbd_ignore = 0;
  volatile uint8_t flag = 0;
  host_loop_pass(&flag);  // the poll after this frame drains the tap
  host_loop_pass(&flag);  // the frame after it sees the key
  // Matrix bits are active low, so 0 is pressed. The script already has the key up, yet it must
  // stay down for this frame or the emulated program would miss it.
  EXPECT_EQ(0, input.matrix[1] & 1);
  host_loop_pass(&flag);
  host_loop_pass(&flag);
  EXPECT_EQ(1, input.matrix[1] & 1) << "released again";
}

TEST_F(Commands, AtmModeLeavesOnlyItsOwnHotKey) {
  toggle_xt_keyboard();
  ASSERT_EQ(config.atm_kbd, 1);
  // Clears the toggle's own message, so only the disabled chord could fill the line.
  status_frames = 0;
  press_keys({"Left Shift", "F12"});
  EXPECT_EQ(status(), "") << "main.reset128 is off while the ATM keyboard has the keys";
  press_keys({"Left Ctrl", "F11"});  // main.xtkbd
  EXPECT_EQ(status(), "ATM mode off");
  EXPECT_EQ(config.atm_kbd, 0);
}

}  // namespace
