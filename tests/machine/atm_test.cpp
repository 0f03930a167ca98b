// ATM-Turbo port 77, the v4.50 control latch, the palette and the RAM line
// swap; mid-frame video mode switches in atm_lines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "../support/port_machine.h"
#include "machine/atm.h"
#include "screen/frame.h"
#include "screen/palette.h"

namespace {

// Length of a scan line in units of cpu.t. The tests place the beam at position x of line n with
// cpu.t = n * LINE + x.
constexpr uint32_t LINE = 224;

// A recognisable atm_lines: entry n = {1000 + n, 7}.
void fill_atm_lines() {
  // Mode 7 is not a mode that these tests switch to, so a rewritten entry shows up in its mode as
  // well as its offset.
  for (uint32_t n = 0; n < 256; n++) atm_lines[n] = {1000 + n, 7};
  // A switch leaves its line and carry behind for a later switch on the same line, so stale values
  // would shift the offsets.
  atm_switch_line = atm_switch_carry = atm_switch_carry_late = 0;
}

// config.ram_size counts kilobytes and bounds both this copy and the random fill, so a test sets
// it before calling either.
std::vector<uint8_t> ram_copy() { return std::vector<uint8_t>(ram, ram + size_t(config.ram_size) * 1024); }

void fill_ram_randomly() {
  std::mt19937 gen(1234);
  for (size_t i = 0; i < size_t(config.ram_size) * 1024; i++) ram[i] = uint8_t(gen());
}

// The swap exchanges 32-byte groups inside each 2 KB block. Address 0x0840 has bit 6 set, which
// moves to bit 9 and gives 0x0A00, still in the second block.
TEST(AtmLineSwap, SwapsAddressBits5To7With8To10) {
  reset_port_machine(MODEL_ATM710);
  config.ram_size = 128;
  std::memset(ram, 0, 4096);
  ram[0x0020] = 1;           // bit 5 -> bit 8
  ram[0x0100] = 2;           // bit 8 -> bit 5
  ram[0x07E0] = 3;           // bits 5-10 all set stay
  ram[0x0800 + 0x0040] = 4;  // second block: bit 6 -> bit 9
  swap_ram_lines();
  EXPECT_EQ(ram[0x0100], 1);
  EXPECT_EQ(ram[0x0020], 2);
  EXPECT_EQ(ram[0x07E0], 3);
  EXPECT_EQ(ram[0x0800 + 0x0200], 4);
}

TEST(AtmLineSwap, TwiceIsTheIdentity) {
  reset_port_machine(MODEL_ATM710);
  config.ram_size = 1024;
  fill_ram_randomly();
  const std::vector<uint8_t> before = ram_copy();
  swap_ram_lines();
  // Without this check a swap that does nothing would pass as its own inverse.
  EXPECT_NE(ram_copy(), before);
  swap_ram_lines();
  EXPECT_EQ(ram_copy(), before);
}

TEST(AtmPort77, Bit0TwiceWithMemSwapLeavesRamAsItWas) {
  reset_port_machine(MODEL_ATM710);
  config.ram_size = 512;
  config.atm_mem_swap = 1;
  // The latch starts with bit 0 set, so the first write changes that bit and the second changes it
  // back; each change swaps the RAM once.
  comp.latch_77 = 0x03;
  fill_ram_randomly();
  const std::vector<uint8_t> before = ram_copy();
  write_atm_port77(0x100, 0x02);  // bit 0 off: swapped
  EXPECT_NE(ram_copy(), before);
  write_atm_port77(0x100, 0x03);
  EXPECT_EQ(ram_copy(), before);
}

// 0x23 and 0x03 differ only in bit 5. The mode bits and bit 0 match the latch, so neither the line
// table nor the RAM may be touched, even with the beam in mid-frame and memory swapping enabled.
TEST(AtmPort77, OnlyBit5TogglesTheInterruptAndNothingElse) {
  reset_port_machine(MODEL_ATM710);
  config.ram_size = 512;
  config.atm_mem_swap = 1;
  comp.latch_77 = 0x03;
  fill_atm_lines();
  fill_ram_randomly();
  const std::vector<uint8_t> before = ram_copy();
  cpu.t = 120 * LINE + 100;
  write_atm_port77(0x4300, 0x23);
  EXPECT_EQ(cpu.atm_int_enable, 1);
  EXPECT_EQ(comp.latch_77, 0x23);
  EXPECT_EQ(comp.atm_77_addr, 0x4300u);
  write_atm_port77(0x4300, 0x03);
  EXPECT_EQ(cpu.atm_int_enable, 0);
  EXPECT_EQ(ram_copy(), before);
  for (uint32_t n = 0; n < 256; n++) {
    EXPECT_EQ(atm_lines[n].offset, 1000 + n);
    EXPECT_EQ(atm_lines[n].mode, 7u);
  }
}

// Both writes carry the same data, 0x03; the port address alone turns the page registers off and
// on.
TEST(AtmPort77, PageRegistersOnChangeThePaging) {
  reset_port_machine(MODEL_ATM710);
  comp.atm_pages[0][3] = 0x205;  // RAM page 5 in window 3
  write_atm_port77(0x0000, 0x03);
  EXPECT_EQ(bank_read[3], rom_page(temp.rom_mask));  // registers off: the last ROM page
  write_atm_port77(0x0300, 0x03);
  EXPECT_EQ(bank_read[3], ram_page(5));
}

TEST(AtmVideoSwitch, ModeThreeRebuildsThePictureAreaAnywhere) {
  for (const uint8_t old_mode : {uint8_t(3), uint8_t(0)}) {
    reset_port_machine(MODEL_ATM710);
    fill_atm_lines();
    comp.latch_77 = old_mode;
    cpu.t = 200 * LINE + 150;  // far into the frame
    const uint8_t new_mode = old_mode == 3 ? 6 : 3;
    switch_atm_video_mode(new_mode);
    for (uint32_t n = 0; n < 56; n++) EXPECT_EQ(atm_lines[n].offset, 1000 + n);
    for (uint32_t j = 0; j < 192; j++) {
      EXPECT_EQ(atm_lines[56 + j].offset, 448 + 8 * (j & ~7u)) << j;
      EXPECT_EQ(atm_lines[56 + j].mode, new_mode);
    }
    for (uint32_t n = 248; n < 256; n++) EXPECT_EQ(atm_lines[n].offset, 1984u);
  }
}

TEST(AtmVideoSwitch, BetweenGraphicsModesOnlyTheModeChangesFromTheNextFetch) {
  struct Case {
    uint32_t x;
    uint32_t first_changed;
  };
  for (const Case c : {Case{10, 100}, Case{32, 101}, Case{200, 101}}) {
    reset_port_machine(MODEL_ATM710);
    fill_atm_lines();
    comp.latch_77 = 0;
    cpu.t = 100 * LINE + c.x;
    switch_atm_video_mode(2);
    for (uint32_t n = 0; n < 256; n++) {
      EXPECT_EQ(atm_lines[n].offset, 1000 + n);
      EXPECT_EQ(atm_lines[n].mode, n >= c.first_changed ? 2u : 7u) << "x=" << c.x << " n=" << n;
    }
  }
}

TEST(AtmVideoSwitch, GraphicsToTextMidLineCarriesTheOffset) {
  reset_port_machine(MODEL_ATM710);
  for (uint32_t n = 0; n < 256; n++) atm_lines[n] = {0x100, 0};  // bit 5 clear
  atm_switch_line = atm_switch_carry = atm_switch_carry_late = 0;
  comp.latch_77 = 0;
  cpu.t = 120 * LINE + 100;  // x = 100: k = (68 / 4) & ~7 = 16, rest = 24
  // comp.latch_77 still holds the old mode when the switch is called; the argument is the new one.
  switch_atm_video_mode(6);
  EXPECT_EQ(atm_lines[120].offset, 0x100u);  // line 120 is left as it was
  EXPECT_EQ(atm_lines[120].mode, 0u);
  // s = 0x100 + 16 = 0x110 (bit 5 clear): base = s + rest = 0x128; + 64 at lines that are
  // multiples of 8.
  uint32_t base = 0x128;
  for (uint32_t n = 121; n < 256; n++) {
    if ((n & 7) == 0) base += 64;
    EXPECT_EQ(atm_lines[n].offset, base) << n;
    EXPECT_EQ(atm_lines[n].mode, 6u);
  }
  EXPECT_EQ(atm_switch_line, 120u);
  EXPECT_EQ(atm_switch_carry, 0u);
}

TEST(AtmVideoSwitch, TextToGraphicsMidLineAndASecondSwitchOnTheSameLine) {
  reset_port_machine(MODEL_ATM710);
  for (uint32_t n = 0; n < 256; n++) atm_lines[n] = {0x100, 6};
  atm_switch_line = atm_switch_carry = atm_switch_carry_late = 0;
  comp.latch_77 = 6;
  cpu.t = 90 * LINE + 64;  // k = 8, rest = 32; s = 0x108 (bit 5 clear): base s + 64, d = 64
  switch_atm_video_mode(0);
  for (uint32_t i = 0; i < 256 - 91; i++) {
    EXPECT_EQ(atm_lines[91 + i].offset, 0x108 + 64 + 32 + 40 * i) << i;
    EXPECT_EQ(atm_lines[91 + i].mode, 0u);
  }
  EXPECT_EQ(atm_switch_line, 90u);
  EXPECT_EQ(atm_switch_carry, 64u);

  comp.latch_77 = 0;
  cpu.t = 90 * LINE + 96;  // same line: f = 0x100 + 64 (carry) + k 16 = 0x150, rest 24
  switch_atm_video_mode(6);
  uint32_t base = 0x150 + 24;  // bit 5 of s clear: no extra 64
  for (uint32_t n = 91; n < 256; n++) {
    if ((n & 7) == 0) base += 64;
    EXPECT_EQ(atm_lines[n].offset, base) << n;
  }
}

TEST(AtmVideoSwitch, TextBeforeTheFetchWindow) {
  reset_port_machine(MODEL_ATM710);
  for (uint32_t n = 0; n < 256; n++) atm_lines[n] = {0x120, 0};  // bit 5 set
  comp.latch_77 = 0;
  cpu.t = 99 * LINE + 10;  // line 99 (99 & 7 = 3 < 4), before x = 32
  switch_atm_video_mode(6);
  EXPECT_EQ(atm_lines[99].offset, 0x160u);
  EXPECT_EQ(atm_lines[99].mode, 6u);
  uint32_t f = 0x160 & ~0x38u;
  for (uint32_t n = 100; n < 256; n++) {
    if ((n & 7) == 0) f += 64;
    EXPECT_EQ(atm_lines[n].offset, f) << n;
  }
}

TEST(AtmVideoSwitch, BeyondTheFrameTextSwitchDoesNothing) {
  reset_port_machine(MODEL_ATM710);
  fill_atm_lines();
  comp.latch_77 = 0;
  cpu.t = 256 * LINE + 50;
  switch_atm_video_mode(6);
  for (uint32_t n = 0; n < 256; n++) EXPECT_EQ(atm_lines[n].offset, 1000 + n);
}

// Successive values differ in one bit each: 0x40 to 0xC0 changes only the paging, and 0xC0 to 0x80
// clears bit 6, which swaps the RAM back to its first state.
TEST(Atm450Control, SwapsOnBit6AndRepagesOnBit7) {
  reset_port_machine(MODEL_ATM450);
  config.ram_size = 512;
  config.atm_mem_swap = 1;
  fill_ram_randomly();
  const std::vector<uint8_t> before = ram_copy();
  write_atm450_control(0x40);
  EXPECT_NE(ram_copy(), before);
  EXPECT_EQ(bank_read[1], ram_page(4));  // control bit 7 clear: RAM 4 in window 1
  write_atm450_control(0xC0);
  EXPECT_EQ(bank_read[1], ram_page(5));
  write_atm450_control(0x80);
  EXPECT_EQ(ram_copy(), before);
}

TEST(AtmPalette, WritesTheBorderEntryAndReloadsTheDefault) {
  reset_port_machine(MODEL_ATM3);
  // Entry 0x10 becomes 0xABEF, since 255 - 16 is 0xEF. Only that low byte may reach
  // comp.palette_map; the 0xAB shows whether the high byte leaks in.
  for (uint32_t i = 0; i < 256; i++) atm_palette_map[i] = 0xAB00 | (255 - i);
  // The border colour selects the palette entry that is written and read back, here entry 13.
  comp.border_attr = 13;
  temp.palette_dirty = 0;
  write_atm_palette(0x10);
  EXPECT_EQ(atm_palette[13], 0x10);
  EXPECT_EQ(comp.palette_map[13], 0xEF);
  EXPECT_EQ(temp.palette_dirty, 1);
  EXPECT_EQ(read_atm_palette(), 0x10);
  load_atm_palette();
  EXPECT_EQ(0, std::memcmp(comp.palette_map, default_palette_map, 16));
}

}  // namespace
