// Pasted text typed into OpenSE BASIC on the booted Pentagon: the line
// reaches the BASIC program area through the keyboard matrix alone, with the
// idle fast-forward of the CPU loop as without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/frame_digest.h"
#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "machine/zx_input.h"
#include "screen/screen_tables.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
uint16_t peek16(uint16_t a) { return uint16_t(peek(a) | peek(uint16_t(a + 1)) << 8); }

class PasteIntoBasic : public ShippedMachineTest {
 protected:
  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_paste_"));
    boot_shipped_settings();
    for (int i = 0; i < 300; ++i) emulate_frame();  // boot to the editor
  }
  void TearDown() override {
    clear_paste_text(input);
    ShippedMachineTest::TearDown();
  }

  // The first program line as bytes: number (big-endian), length, text.
  static std::string first_line() {
    const uint16_t prog = peek16(23635), vars = peek16(23627);
    std::string bytes;
    for (uint16_t a = prog; a < vars && bytes.size() < 64; a++) bytes += char(peek(a));
    return bytes;
  }
};

TEST_F(PasteIntoBasic, TypesALineFrameByFrame) {
  config.hold_delay = 2;
  config.release_delay = 2;
  config.newline_delay = 20;
  paste_text_utf8(input, "10 REM hi\n");
  // The first character is taken in frame 2; each one is held 3 frames and
  // released 3, the last of which takes the next character; Enter is
  // released 3 + 20 frames and the last of them finds the end of the text.
  int frames = 0;
  while (input.typer_state != TYPER_NORMAL && frames < 1000) {
    emulate_frame();
    frames++;
  }
  EXPECT_EQ(frames, 2 + 9 * 6 + 3 + (2 + 20 + 1));
  for (int i = 0; i < 50; ++i) emulate_frame();
  const std::string line = first_line();
  ASSERT_GE(line.size(), 4u) << "no program line";
  EXPECT_EQ(uint8_t(line[0]), 0);
  EXPECT_EQ(uint8_t(line[1]), 10);
  EXPECT_EQ(uint8_t(line[2]) | uint8_t(line[3]) << 8, 4);  // REM token, "hi", ENTER
  EXPECT_EQ(line.substr(4, 4),
            "\xEA"
            "hi\r")
      << line;
}

// The editor waits for a key in a busy loop without HALT. With the idle
// fast-forward the boot, the wait and a typed line leave every frame exactly
// as running every instruction does, and the fast-forward takes most frames.
TEST_F(PasteIntoBasic, IdleFastForwardLeavesEveryFrameAsItWas) {
  std::vector<FrameDigest> plain;
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "fast-forward on" : "fast-forward off");
    idle_skip_enabled = skip;
    clear_paste_text(input);
    // A reset keeps RAM and most registers: both runs start from the same.
    std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
    clear_cpu_registers();
    boot_shipped_settings();
    config.hold_delay = 2;
    config.release_delay = 2;
    config.newline_delay = 20;
    const uint32_t skips_before = idle_skips;
    std::vector<FrameDigest> run;
    for (int frame = 0; frame < 500; ++frame) {
      if (frame == 350) paste_text_utf8(input, "10 REM hi\n");
      emulate_frame();
      run.push_back(frame_digest());
    }
    EXPECT_EQ(input.typer_state, TYPER_NORMAL);
    EXPECT_EQ(first_line().substr(4, 4),
              "\xEA"
              "hi\r");
    const uint32_t skips = idle_skips - skips_before;
    if (!skip) {
      EXPECT_EQ(skips, 0u);
      plain = run;
      continue;
    }
    EXPECT_GT(skips, 300u);
    for (size_t frame = 0; frame < run.size(); ++frame) ASSERT_EQ(run[frame], plain[frame]) << "frame " << frame;
  }
  idle_skip_enabled = true;
}

// The shipped layout through pc_key_map: Shift+A is Caps Shift + A, and
// Backspace presses Caps Shift + 0 (DELETE).
TEST_F(PasteIntoBasic, ShippedLayoutMapsHostKeys) {
  std::memset(pc_key_state, 0, sizeof pc_key_state);
  pc_key_state[0x2A] = pc_key_state[0x1E] = 0x80;  // LSHIFT, A
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[0], 0xFE);
  EXPECT_EQ(input.matrix[1], 0xFE);
  std::memset(pc_key_state, 0, sizeof pc_key_state);
  pc_key_state[0x0E] = 0x80;  // BACK
  build_key_matrix(input);
  EXPECT_EQ(input.matrix[0], 0xFE);
  EXPECT_EQ(input.matrix[4], 0xFE);
  EXPECT_EQ(input.matrix[1], 0xFF);
  std::memset(pc_key_state, 0, sizeof pc_key_state);
  build_key_matrix(input);
  for (int row = 0; row < 16; row++) EXPECT_EQ(input.matrix[row], 0xFF) << row;
}

}  // namespace
