// Test support for the monitor: a Pentagon with fixtures/monitor_steps.asm in
// its ROM, the shipped INI's settings and key bindings, a window of SDL's
// headless video driver (GDI), and a script of key presses that the user
// types while the monitor waits.
//
// A press names the keys held ("Left Alt", "0"; the last one is the key that
// goes down last). At each poll or pump of the monitor the next press goes
// into the window's event queue as a keyboard sends it (the keys down, then
// up again in reverse order), typing its character as a US layout does, and
// the monitor's own poll and pump take it from there. Before a press goes
// in its check runs: the monitor has then redrawn and waits, so the screen
// and the machine show what the previous presses left. A press without keys
// is a poll that finds nothing. A click presses a mouse button over a cell
// of the monitor's picture instead. When the script runs out, Escape is pressed
// (the monitor resumes) and the test fails. Only the sleep between polls is
// skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../support/shipped_machine.h"
#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/debug_services.h"
#include "debugger/disasm_panel.h"
#include "debugger/disassembler.h"
#include "debugger/monitor.h"
#include "debugger/register_panel.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "machine/zx_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/screen_tables.h"
#include "storage/wd1793.h"

namespace monitor_test {

constexpr uint32_t FRAME_T = 71680;

struct Press {
  std::vector<std::string> keys;
  std::function<void()> check;
  unsigned button = 0;  // a click: 1 left, 2 middle, 3 right
  int x = 0, y = 0;     // in the picture's pixels
};

inline Press press(std::vector<std::string> keys) { return Press{std::move(keys), nullptr}; }
inline Press check(std::function<void()> f) { return Press{{}, std::move(f)}; }
// A click on a cell of the text screen (inside it, off its corner).
inline Press click(unsigned column, unsigned row, unsigned button = 1) {
  Press p;
  p.button = button;
  p.x = int(column * 8 + 3);
  p.y = int(row * 16 + 5);
  return p;
}
// Typing text: one press a character, shifted where a US keyboard shifts it.
inline std::vector<Press> type_text(const std::string &text) {
  static const std::string shifted_from = "()_+:\"<>?!@#$%^&*";
  static const std::string shifted_keys = "90-=;',./12345678";
  std::vector<Press> out;
  for (char c : text) {
    std::string key;
    bool shift = false;
    if (c >= 'a' && c <= 'z') key = std::string(1, char(c - 'a' + 'A'));
    else if (c >= 'A' && c <= 'Z') key = std::string(1, c), shift = true;
    else if (c == ' ') key = "Space";
    else if (shifted_from.find(c) != std::string::npos)
      key = std::string(1, shifted_keys[shifted_from.find(c)]), shift = true;
    else key = std::string(1, c);
    out.push_back(shift ? press({"Left Shift", key}) : press({key}));
  }
  return out;
}

struct Script {
  std::deque<Press> presses;
  unsigned paints = 0;
  unsigned sleeps = 0;
  unsigned pumps = 0;
  bool ran_out = false;
  std::string last_grid;

  void add(Press p) { presses.push_back(std::move(p)); }
  void add(const std::vector<Press> &ps) {
    for (const Press &p : ps) presses.push_back(p);
  }

  // Puts the next press into the window's queue.
  void type_next() {
    Press p;
    if (presses.empty()) {
      if (!ran_out) ADD_FAILURE() << "the key script ran out; Escape resumes";
      ran_out = true;
      p = press({"Escape"});
    } else {
      p = presses.front();
      presses.pop_front();
    }
    if (p.check) p.check();
    if (p.button) {
      const int x = int(temp.image_x) + p.x, y = int(temp.image_y) + p.y;
      push_mouse_button(window_id(), x, y, p.button, true);
      push_mouse_button(window_id(), x, y, p.button, false);
    }
    std::vector<uint32_t> scancodes;
    for (const std::string &name : p.keys) {
      const uint32_t scancode = scancode_from_name(name.c_str());
      EXPECT_NE(scancode, 0u) << name;
      scancodes.push_back(scancode);
      push_key_event(window_id(), scancode, true);
    }
    for (auto k = scancodes.rbegin(); k != scancodes.rend(); ++k) push_key_event(window_id(), *k, false);
  }
};

inline Script *script;

inline bool scripted_poll() {
  script->type_next();
  return poll_input(input);
}
inline uint32_t scripted_pump() {
  ++script->pumps;
  // A key put back in front of the queue is taken on its own first.
  if (const uint32_t again = pump_messages()) return again;
  script->type_next();
  return pump_messages();
}
inline void scripted_sleep(unsigned) { ++script->sleeps; }
inline void scripted_show(const uint8_t *pixels) {
  ++script->paints;
  window_monitor_host.show(pixels);
}

inline std::vector<uint8_t> fixture_image() {
  std::ifstream f(std::string(VANTOR_FIXTURE_DIR) + "/monitor_steps.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class MonitorMachine : public ShippedMachineTest {
 protected:
  Script keys;
  void (*saved_setter)() = nullptr;

  void SetUp() override {
    const std::vector<uint8_t> image = fixture_image();
    if (image.empty()) GTEST_SKIP() << "the pasmo fixture is missing (pasmo not installed?)";
    enter_scratch_folder("vantor_monitor_");
    make_z80_flag_tables();
    init_video_tables();
    testing::internal::CaptureStdout();
    load_config((std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    testing::internal::GetCapturedStdout();
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
    config.intlen = 32;
    ula_frame_setting = FRAME_T;
    config.frame = FRAME_T;
    temp.ram_mask = 7;
    temp.rom_mask = 3;
    rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
    for (unsigned p = 0; p < 4; ++p) {
      std::memset(rom_page(p), 0xFF, PAGE_SIZE);
      std::memcpy(rom_page(p), image.data(), image.size());
    }
    std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
    comp = MachineState{};
    std::memset(cpu.access_map, 0, 0x10000);
    reset_machine(ROM_MODE_128);
    saved_setter = video_mode_setter;
    video_mode_setter = set_video_mode;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    config.driver_index = 3;  // GDI in a window
    config.full_scr = 0;
    config.sound_enabled = 0;
    temp.minimized = 0;
    testing::internal::CaptureStdout();
    init_host();
    testing::internal::GetCapturedStdout();
    apply_video_filter();
    set_key_script({});
    host_input = HostInputState{};
    script = &keys;
    monitor_host = MonitorHost{scripted_poll, scripted_pump, scripted_sleep, scripted_show};
    window_active = 1;
    debug_break = 0;
    debug_cpu = 0;
    debug_panel = PANEL_DISASM;
    cpu.debug_path = 0;
    cpu.break_now = 0;
    cpu.dbg_column = 0;
    cpu.dbg_top = cpu.dbg_cursor = -1;
    // The time line counts from the last stop; the alternate registers show.
    cpu.stop_t = 0;
    cpu.af_alt.w = cpu.bc_alt.w = cpu.de_alt.w = cpu.hl_alt.w = 0;
    reg_field = 0;
    show_labels = false;
  }

  void TearDown() override {
    if (saved_setter) {
      monitor_host = window_monitor_host;
      release_host();
      video_mode_setter = saved_setter;
      window_active = 0;
      std::memset(cpu.access_map, 0, 0x10000);
      cpu.debug_path = 0;
      cpu.break_now = 0;
      debug_break = 0;
      // Disks a test made go, so that the next test starts with empty drives.
      for (FloppyDrive &d : fdc.drives) {
        eject_disk(d);
        d.modified = 0;
      }
      EXPECT_TRUE(keys.presses.empty()) << keys.presses.size() << " presses were not used";
    }
    ShippedMachineTest::TearDown();
  }

  // The CPU at `pc` with `t` t-states of the frame gone, interrupts off.
  static void start_at(uint16_t pc, uint32_t t = 100) {
    cpu.pc.w = pc;
    cpu.t = t;
    cpu.sp.w = 0xC000;
    cpu.im = 1;
    cpu.iff1 = cpu.iff2 = 0;
    cpu.halted = 0;
    cpu.ei_t = 0xFFFFFFFFu;
    cpu.int_pending = 0;
  }
  static void break_at(uint16_t address) {
    cpu.access_map[address] |= AM_BPX;
    cpu.debug_path = 1;
  }
  // The monitor opened at `pc` by a breakpoint there (0x014A: the fixture's
  // jr $).
  static void open_monitor(uint16_t pc = 0x014A) {
    start_at(pc);
    break_at(pc);
  }
  // Escape with the breakpoints gone, then the frame that runs the script.
  void close_and_run() {
    keys.add(check([] { std::memset(cpu.access_map, 0, 0x10000); }));
    keys.add(press({"Escape"}));
    run_frames(1);
  }
  static uint16_t word_at(uint16_t a) { return uint16_t(*cpu.get_mem_ptr(a) | *cpu.get_mem_ptr(uint16_t(a + 1)) << 8); }
  static void run_frames(unsigned n) {
    for (unsigned i = 0; i < n; ++i) emulate_frame();
  }
  // The characters of a screen row (code page 866).
  static std::string row_text(unsigned y) {
    return std::string(reinterpret_cast<const char *>(debug_screen.chars) + y * DEBUG_COLUMNS, DEBUG_COLUMNS);
  }
  static uint8_t attr_at(unsigned x, unsigned y) { return debug_screen.attrs[y * DEBUG_COLUMNS + x]; }
};

}  // namespace monitor_test
