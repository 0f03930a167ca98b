// The indicators' literal cases, one table over the cells: each case sets
// the state an indicator reads, runs the indicator pass and reads the cells
// back (text through the on-screen font, bar lengths, inks, whole bytes).
#include <gtest/gtest.h>

#include <functional>

#include "../support/rom_program.h"
#include "indicator_fixture.h"
#include "machine/models.h"
#include "screen/pc_font.h"
#include "sound/gsz80.h"
#include "sound/ym2203.h"

using namespace indicator_test;

namespace {

constexpr uint8_t PAPER = 0x70;  // the picture every case starts from: paper 7, no pixels

// Draws from the global state and also changes some of it: the keyboard rows, icon flags, bank
// marks and access marks are consumed. A second call may therefore draw something else, and
// several cases rely on that.
void pass() { draw_indicators(); }

uint8_t pixels_of(CellPlace p) { return cell_at(p)[0]; }
uint8_t colour_of(CellPlace p) { return cell_at(p)[1]; }
// Both bytes must still be as filled, so a cell that was given only a new colour counts as drawn.
bool untouched(CellPlace p) { return pixels_of(p) == 0 && colour_of(p) == PAPER; }

// --- Perf ---

void perf_show_t_with_halt() {
  config.perf_show_t = 1;
  place(LED_PERF, 0, 0);
  fps = 50.0025;
  cpu.frame_t = 69888;
  cpu.halt_t = 17472;
  pass();
  const CellPlace p = place_of(LED_PERF);
  EXPECT_EQ(" 17472*50.00", text_at(p, 0, 12));
  // Seven cells; 56 x 17,472 / 69,888 = 14: pixels 1 to 13.
  const uint8_t bar[8] = {0x7F, 0xFC, 0, 0, 0, 0, 0, PAPER};
  // Pixel 0 and the pixels from 14 on stay blank. The first cell holds pixels 1 to 7 (0x7F), the
  // second 8 to 13 (0xFC), and the rest have the bar's colour without pixels.
  for (int32_t k = 0; k < 7; ++k) {
    EXPECT_EQ(bar[k], pixels_of(p.at(k, 8))) << k;
    EXPECT_EQ(0x9A, colour_of(p.at(k, 8))) << k;
  }
  EXPECT_TRUE(untouched(p.at(7, 8)));
}

void perf_halt_quarter_of_the_frame() {
  place(LED_PERF, 0, 0);
  cpu.frame_t = 69888;
  cpu.halt_t = 17472;
  pass();
  const CellPlace p = place_of(LED_PERF);
  // Five cells; 40 x 17,472 / 69,888 = 10: pixels 1 to 9.
  const uint8_t bar[5] = {0x7F, 0xC0, 0, 0, 0};
  // Without the t-state text the bar is five cells wide instead of seven, so the same quarter ends
  // at pixel 10: 0x7F covers 1 to 7 and 0xC0 covers 8 and 9.
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(bar[k], pixels_of(p.at(k, 8))) << k;
  EXPECT_TRUE(untouched(p.at(5, 8)));
}

void perf_show_t_without_halt() {
  config.perf_show_t = 1;
  place(LED_PERF, 0, 0);
  fps = 50.0025;
  // With no halt time set, the text shows cpu.t in place of halt_t, and the value is not cut to
  // the frame length.
  cpu.t = 71690;  // past the frame end, where the frame loop left it
  pass();
  EXPECT_EQ(" 71690*50.00", text_at(place_of(LED_PERF), 0, 12));
  // Eight cells cover the full seven-cell width the bar would have here, and one cell more.
  for (int32_t k = 0; k < 8; ++k) EXPECT_TRUE(untouched(place_of(LED_PERF).at(k, 8))) << "no bar";
}

// --- Input ---

void input_only_fefe_read() {
  place(LED_INPUT, 16, 16);
  // A cleared bit means the row was scanned; here it is bit 0 alone. Its mark is in the left cell
  // of row 7.
  input.led_rows = 0xFE;
  pass();
  const CellPlace p = place_of(LED_INPUT);
  // Even rows are background. Ink and paper are both 9, so old pixels there are invisible and need
  // not be cleared.
  for (int32_t r = 0; r < 9; r += 2) {
    EXPECT_EQ(0x99, colour_of(p.at(0, r)));
    EXPECT_EQ(0x99, colour_of(p.at(1, r)));
    EXPECT_EQ(0, pixels_of(p.at(0, r))) << "pixels of the background rows kept";
  }
  // The four odd rows of two cells make eight marks, one for each bit of led_rows. Ink 15 shows a
  // scanned row and ink 0 an idle one; the pixels are the same for both.
  for (int32_t r = 1; r < 9; r += 2) {
    EXPECT_EQ(0x7F, pixels_of(p.at(0, r)));
    EXPECT_EQ(0xFE, pixels_of(p.at(1, r)));
    EXPECT_EQ(r == 7 ? 0x9F : 0x90, colour_of(p.at(0, r))) << "only CAPS-V scanned, row " << r;
    EXPECT_EQ(0x90, colour_of(p.at(1, r))) << r;
  }
  EXPECT_TRUE(untouched(p.at(2, 0)) && untouched(p.at(3, 0))) << "no icons";
  EXPECT_EQ(0xFF, input.led_rows) << "reset for the next frame";
}

void input_icons_without_port_fe() {
  place(LED_INPUT, 16, 16);
  // Only the icon flags are set, and no bit of led_rows is cleared. The keyboard box must stay
  // away even though the typer is holding a key, while the icons keep their places in cells 2 and
  // 3.
  input.led_flags = INPUT_LED_JOYSTICK | INPUT_LED_MOUSE;
  input.typer_state = TYPER_KEY_HELD;
  pass();
  const CellPlace p = place_of(LED_INPUT);
  EXPECT_TRUE(untouched(p) && untouched(p.at(1, 1))) << "no keyboard box";
  const uint8_t joystick[12] = {0x10, 0x38, 0x1C, 0x1C, 0x1C, 0x1C, 0x08, 0x00, 0x7E, 0xFF, 0x00, 0xE7};
  const uint8_t mouse[12] = {0x0C, 0x12, 0x01, 0x79, 0xB5, 0xB5, 0xB5, 0xFC, 0xFC, 0xFC, 0xFC, 0x78};
  for (int32_t r = 0; r < 12; ++r) {
    EXPECT_EQ(joystick[r], pixels_of(p.at(2, r)));
    EXPECT_EQ(mouse[r], pixels_of(p.at(3, r)));
    EXPECT_EQ(0x7F, colour_of(p.at(2, r)));
  }
  // The pass clears the flags, so an icon lasts one frame unless the device is read again.
  EXPECT_EQ(0, input.led_flags);
}

void input_while_typing() {
  place(LED_INPUT, 16, 16);
  input.led_rows = 0x7F;  // SPACE-B
  // An active typer changes the paper from 9 to 2: 0x99, 0x9F and 0x90 become 0x22, 0x2F and 0x20.
  // The cleared bit 7 marks the right cell of row 7, opposite bit 0.
  input.typer_state = TYPER_KEY_RELEASED;
  pass();
  const CellPlace p = place_of(LED_INPUT);
  EXPECT_EQ(0x22, colour_of(p));
  EXPECT_EQ(0x2F, colour_of(p.at(1, 7)));
  EXPECT_EQ(0x20, colour_of(p.at(0, 7)));
}

// --- AY ---

void ay_tone_noise_and_silent_channel() {
  place(LED_AY, 0, 0);
  SoundChip& c = ay_chips[0];
  // Zero bits enable: 0x2E is 101110 in binary, so bit 0 (tone A) and bit 4 (noise B) are on.
  // Channel C has volume 10 but neither source, so its volume must not draw a bar.
  c.regs[7] = 0x2E;  // A tone; B noise; C neither
  c.regs[8] = 15, c.regs[9] = 8, c.regs[10] = 10;
  pass();
  const CellPlace p = place_of(LED_AY);
  // A channel takes two bar rows and a gap row, so A, B and C start at rows 0, 3 and 6.
  for (int32_t r : {0, 1}) {
    EXPECT_EQ(15, bar_at(p.at(0, r)));
    EXPECT_EQ(15u, ink_at(p.at(0, r)));
    EXPECT_EQ(15u, ink_at(p.at(1, r)));
  }
  EXPECT_TRUE(untouched(p.at(0, 2))) << "gap row";
  for (int32_t r : {3, 4}) {
    EXPECT_EQ(8, bar_at(p.at(0, r)));
    EXPECT_EQ(14u, ink_at(p.at(0, r)));
  }
  for (int32_t r : {6, 7}) EXPECT_TRUE(untouched(p.at(0, r)) && untouched(p.at(1, r))) << "channel C draws nothing";
}

void ay_envelope_periods() {
  struct {
    uint16_t period;
    uint32_t env_level;
    int length;
  } periods[] = {{20, 0, 1}, {24, 0, 6}, {40, 0, 14}, {4096, 23, 11}};
  for (const auto& e : periods) {
    fill_picture(0, PAPER);
    place(LED_AY, 0, 0);
    SoundChip& c = ay_chips[0];
    c.regs[7] = 0x3E;  // A tone only
    // Bit 4 makes the channel take its volume from the envelope. The upper row then has ink 12,
    // while the lower row tells tone from noise.
    c.regs[8] = 0x10;
    // The period is split into low and high bytes: 4096 is 0x1000, so register 11 gets 0 and
    // register 12 gets 0x10.
    c.regs[11] = uint8_t(e.period), c.regs[12] = uint8_t(e.period >> 8);
    c.env_level = e.env_level;
    pass();
    const CellPlace p = place_of(LED_AY);
    EXPECT_EQ(e.length, bar_at(p)) << e.period;
    EXPECT_EQ(e.length, bar_at(p.at(0, 1))) << e.period;
    EXPECT_EQ(12u, ink_at(p)) << e.period;
    EXPECT_EQ(15u, ink_at(p.at(0, 1))) << "tone on";
    // 0x36 clears bit 3 as well, adding noise to the tone of channel A. With both on, the noise
    // ink 14 wins.
    c.regs[7] = 0x36;  // noise on too
    pass();
    EXPECT_EQ(14u, ink_at(p.at(0, 1))) << "noise on";
  }
}

void ay_pseudo_and_quadro() {
  place(LED_AY, 0, 0);
  const CellPlace p = place_of(LED_AY);
  // Chip 1 sounds in both halves of the case, so the scheme alone decides whether it is drawn.
  // Chip 0's three channels of three rows put chip 1 at row 9.
  ay_chips[1].regs[7] = 0x3E;
  ay_chips[1].regs[8] = 15;
  config.ay_scheme = AY_SCHEME_PSEUDO;
  pass();
  EXPECT_TRUE(untouched(p.at(0, 9))) << "PSEUDO: chip 0 only";
  config.ay_scheme = AY_SCHEME_QUADRO;
  pass();
  EXPECT_EQ(15, bar_at(p.at(0, 9))) << "QUADRO: chip 1 after chip 0's nine rows";
  EXPECT_EQ(15, bar_at(p.at(0, 10)));
}

void fm_thresholds_and_colours() {
  static Ym2203Chip fm;
  fm = Ym2203Chip{};
  // The values sit on both sides of the length steps: 4 gives 15 and 5 gives 14; 9 gives 14 and 10
  // gives 13; 35 gives 11 and 36 gives 10; 761 still gives one pixel and 762 none.
  const uint32_t attenuations[3][4] = {{0, 5, 9, 10}, {761, 762, 1023, 5000}, {1, 4, 35, 36}};
  const int lengths[3][4] = {{15, 14, 14, 13}, {1, 0, 0, 0}, {15, 15, 11, 10}};
  const uint8_t algorithms[3] = {4, 0, 5};
  // Stored operators 1, 3, 2, 4.
  const unsigned colours[3][4] = {{12, 12, 15, 15}, {9, 12, 11, 15}, {11, 14, 14, 14}};
  for (unsigned ch = 0; ch < 3; ++ch) {
    fm.channels[ch].algorithm = algorithms[ch];
    for (unsigned op = 0; op < 4; ++op) fm.channels[ch].operators[op].attenuation = attenuations[ch][op];
  }
  fm.mode = 0x40;  // channel 3 special mode
  config.ay_chip = CHIP_YM2203;
  ay_chips[0].fm = &fm;
  place(LED_AY, 0, 0);
  pass();
  const CellPlace p = place_of(LED_AY);
  for (unsigned ch = 0; ch < 3; ++ch)
    for (unsigned op = 0; op < 4; ++op) {
      // The FM rows follow the nine AY rows. A channel has four operator rows and a gap, so
      // channel 3 starts at 9 + 5 x 2 = 19.
      const CellPlace row = p.at(0, int32_t(9 + 5 * ch + op));
      EXPECT_EQ(lengths[ch][op], bar_at(row)) << ch << "," << op;
      // A bar of length 0 has no pixel to read an ink from, so its colour is not checked.
      if (lengths[ch][op]) {
        EXPECT_EQ(colours[ch][op], ink_at(row)) << ch << "," << op;
      }
    }
  EXPECT_TRUE(untouched(p.at(0, 13))) << "a gap row after each channel";
  fm.mode = 0x80;
  pass();
  // Row 20 is 9 + 5 x 2 + 1, the second stored operator of channel 3. Its ink was 14 in the
  // special mode and is 15 now.
  EXPECT_EQ(15u, ink_at(p.at(0, 20))) << "the plain table outside the special mode";
  config.ay_chip = CHIP_YM;
  fill_picture(0, PAPER);
  pass();
  EXPECT_TRUE(untouched(p.at(0, 9))) << "FM rows only with [AY] Chip YM2203";
  ay_chips[0].fm = nullptr;
}

void gs_levels_when_the_ay_is_silent() {
  config.gs_type = GS_BASS;
  // The pairs are a level and an ink. 16 is over the bar's limit, so it draws 15 pixels and ink 14
  // replaces the given 13. The rows are laid out like AY channels: two and a gap.
  gs_levels[0] = {16, 13};
  gs_levels[1] = {3, 13};
  gs_levels[2] = {5, 15};
  place(LED_AY, 0, 0);
  pass();
  const CellPlace p = place_of(LED_AY);
  EXPECT_EQ(15, bar_at(p));
  EXPECT_EQ(14u, ink_at(p)) << "a level above 15 in ink 14";
  EXPECT_EQ(15, bar_at(p.at(0, 1)));
  EXPECT_TRUE(untouched(p.at(0, 2)));
  EXPECT_EQ(3, bar_at(p.at(0, 3)));
  EXPECT_EQ(13u, ink_at(p.at(0, 4)));
  EXPECT_EQ(5, bar_at(p.at(0, 6)));
  EXPECT_EQ(15u, ink_at(p.at(0, 7)));
  fill_picture(0, PAPER);
  ay_chips[0].regs[7] = 0x3E;
  ay_chips[0].regs[8] = 1;
  pass();
  EXPECT_EQ(1, bar_at(p)) << "a sounding AY channel hides the card's levels";
  EXPECT_TRUE(untouched(p.at(0, 3)));
  fill_picture(0, PAPER);
  // Tone A is still enabled, but volume 0 makes the AY silent again. The card's levels are also
  // still set, so only GS_NONE keeps them off the picture.
  ay_chips[0].regs[8] = 0;
  config.gs_type = GS_NONE;
  pass();
  EXPECT_TRUE(untouched(p)) << "no card";
}

// --- LOAD: the tape ---

// A tape of two blocks of 1,000,000-t-state pulses: 2,062 and 100 of them.
// At 62,000 x 50 t-states a second block 0 lasts 665.16 s.
void two_block_tape() {
  cpu.frame_t = 62000;
  tape_image.clear();
  tape_image.pulses[0] = 1000000;
  tape_image.pulse_count = 1;
  // The stream holds one byte a pulse, an index into pulses; 0 picks the 1,000,000 t-states. 2,162
  // is 2,062 + 100.
  tape_image.stream.assign(2162, 0);
  tape_image.blocks.resize(2);
  tape_image.blocks[0].stream_offset = 0;
  tape_image.blocks[1].stream_offset = 2062;
  // This comes last because the block times depend on the pulses, stream and offsets filled in
  // above.
  tape_image.sum_block_times();
}

void tape_time_counts_down() {
  place(LED_LOAD, 8, 8);
  two_block_tape();
  play_tape();
  const CellPlace p = place_of(LED_LOAD);
  pass();
  const uint8_t cassette[11][2] = {{0x7F, 0xFE}, {0x80, 0x01}, {0x80, 0x01}, {0x93, 0xC9}, {0xAA, 0x55}, {0x93, 0xC9},
                                   {0x80, 0x01}, {0x8F, 0xF1}, {0x80, 0x01}, {0xB5, 0xA9}, {0xFF, 0xFF}};
  for (int32_t r = 0; r < 11; ++r) {
    EXPECT_EQ(cassette[r][0], pixels_of(p.at(0, r)));
    EXPECT_EQ(cassette[r][1], pixels_of(p.at(1, r)));
    EXPECT_EQ(0x51, colour_of(p.at(0, r)));
  }
  EXPECT_EQ("0:00", text_at(p.at(-1, 12), 0, 4)) << "the first pass fixes the block's start";
  EXPECT_EQ(13u, ink_at(p.at(-1, 12)));
  pass();
  // 665 seconds are 11 minutes and 5 seconds. The minutes have a single digit, written in
  // hexadecimal, so 11 is B.
  EXPECT_EQ("B:05", text_at(p.at(-1, 12), 0, 4));
  // 62,000 t-states x 50 frames is one second; the block then has 664.16 s left, shown as B:04.
  comp.frame_start_t += 62000 * 50;
  pass();
  EXPECT_EQ("B:04", text_at(p.at(-1, 12), 0, 4)) << "a second later";
}

void tape_block_reckoned_afresh() {
  place(LED_LOAD, 8, 8);
  two_block_tape();
  play_tape();
  pass();
  // Block 0's time runs out with the play position 3 pulses into block 1.
  comp.tape.play_ptr = tape_image.stream.data() + 2065;
  // One t-state more than block 0's 2,062 x 1,000,000, so its time has just run out. This pass
  // shows 0:00 and takes the block from the play position: 2,065 lies past block 1's offset of
  // 2,062.
  comp.frame_start_t += 2062000001ull;
  pass();
  const CellPlace p = place_of(LED_LOAD);
  EXPECT_EQ("0:00", text_at(p.at(-1, 12), 0, 4));
  EXPECT_EQ(1u, comp.tape.block_index);
  pass();
  // Three of block 1's 100 pulses are played. 97,000,000 / 3,100,000 is 31.29, shown as whole
  // seconds.
  EXPECT_EQ("0:31", text_at(p.at(-1, 12), 0, 4)) << "97,000,000 t-states left of block 1";
}

void tape_without_block_time() {
  place(LED_LOAD, 8, 8);
  const CellPlace p = place_of(LED_LOAD);
  tape_image.clear();
  tape_image.pulses[0] = 1000000;
  tape_image.stream.assign(10, 0);  // pulses but no block list
  play_tape();
  // Two passes are needed: the first one only fixes a block's start, and a time would count down
  // from the second.
  pass();
  pass();
  EXPECT_EQ(0x7F, pixels_of(p)) << "the cassette";
  EXPECT_TRUE(untouched(p.at(-1, 12))) << "no block, no time";
  two_block_tape();
  play_tape();
  // Only blocks 0 and 1 exist, so index 7 must be refused before the list is read.
  comp.tape.block_index = 7;
  pass();
  EXPECT_TRUE(untouched(p.at(-1, 12))) << "an index past the list";
  // The index is valid again, which leaves the zero frame rate as the only reason for showing no
  // time.
  comp.tape.block_index = 0;
  config.int_fq = 0;
  pass();
  pass();
  EXPECT_TRUE(untouched(p.at(-1, 12))) << "no frame rate to count seconds in";
}

// --- OSW ---

void rom_labels_and_ram_row() {
  config.model = MODEL_PENTAGON;
  config.ram_size = 128;
  use_four_rom_pages(7);
  // Bit 4 of the latch selects the ROM, so the B48 label is lit in ink 12 while DOS and 128 stay
  // in ink 1.
  comp.latch_7ffd = 0x10;  // Basic 48, RAM 0 at 0xC000
  trace_ram_banks = trace_rom_banks = 1;
  place(LED_OSW, 8, 40);
  pass();
  const CellPlace w = place_of(LED_OSW);
  EXPECT_EQ("B48", text_at(w.at(1, 0), 0, 3));
  EXPECT_EQ(12u, ink_at(w.at(1, 0)));
  EXPECT_EQ("DOS", text_at(w.at(4, 0), 0, 3));
  EXPECT_EQ(1u, ink_at(w.at(4, 0)));
  EXPECT_EQ("128", text_at(w.at(1, 8), 0, 3));
  EXPECT_EQ(1u, ink_at(w.at(1, 8)));
  EXPECT_EQ("SYS", text_at(w.at(4, 8), 0, 3));
  // Stars stand for RAM pages 0, 2 and 5, the ones mapped with this latch. One character is a 16
  // KB page, so eight fill a 128 KB row and the next row stays blank.
  EXPECT_EQ("*-*--*--", text_at(w.at(0, 16), 0, 8));
  EXPECT_EQ(13u, ink_at(w.at(0, 16)));
  EXPECT_EQ("        ", text_at(w.at(0, 24), 0, 8)) << "one row of 128 KB";
  // The pass clears the bank marks after drawing, so the next frame starts a new trace.
  for (uint8_t mark : bank_trace) ASSERT_EQ(0, mark);
  comp.latch_7ffd = 0;
  set_banks();
}

void two_watches() {
  // Slots 1 and 3 are shown on the first and second lines: disabled slots take no room, even slot
  // 0, whose expression is compiled.
  watch_enabled[1] = watch_enabled[3] = 1;
  char pc[] = "PC", deadbeef[] = "0DEADBEEF", other[] = "5555";
  ASSERT_TRUE(compile_postfix(pc, watch_exprs[1], WATCH_WORDS));
  ASSERT_TRUE(compile_postfix(deadbeef, watch_exprs[3], WATCH_WORDS));
  ASSERT_TRUE(compile_postfix(other, watch_exprs[0], WATCH_WORDS));  // not enabled
  cpu.pc.w = 0x1234;
  // The two program counters differ, so reading the card's CPU by mistake would show 4321.
  gscpu.pc.w = 0x4321;
  debug_cpu = 1;  // the watches still read the machine's CPU
  place(LED_OSW, 8, 40);
  pass();
  const CellPlace w = place_of(LED_OSW);
  EXPECT_EQ("    1234", text_at(w, 0, 8));
  // The value is right-aligned with blanks for leading zeros, so the ink is read near the line's
  // right end, where there are digits.
  EXPECT_EQ(15u, ink_at(w.at(5, 0)));
  EXPECT_EQ("DEADBEEF", text_at(w.at(0, 8), 0, 8));
  EXPECT_EQ("        ", text_at(w.at(0, 16), 0, 8));
}

// --- MemBand ---

void ripper_keeps_write_marks() {
  std::memset(cpu.access_map, 0, 0x10000);
  cpu.access_map[0x0000] = AM_EXEC;
  cpu.access_map[0x4000] = AM_READ;
  cpu.access_map[0x8000] = AM_WRITE;
  cpu.access_map[0x1234] = AM_BPX;
  // With this flag the pass keeps the write marks and clears the read and execute marks it has
  // shown.
  rip_flags = 2;
  place(LED_MEMBAND, 0, 100);
  const CellPlace b = place_of(LED_MEMBAND);
  pass();
  // Pixels 0 (executed), 32 (read) and 64 (written) of the band from cell 2.
  EXPECT_EQ(0x80, pixels_of(b.at(2, 5)));
  EXPECT_EQ(0x80, pixels_of(b.at(6, 1)));
  EXPECT_EQ(0x80, pixels_of(b.at(10, 3)));
  EXPECT_EQ(AM_WRITE, cpu.access_map[0x8000]);
  EXPECT_EQ(0, cpu.access_map[0x4000]);
  EXPECT_EQ(0, cpu.access_map[0x0000]);
  EXPECT_EQ(AM_BPX, cpu.access_map[0x1234]) << "breakpoints stay";
  pass();
  EXPECT_EQ(0x80, pixels_of(b.at(10, 3))) << "the write is still shown";
  // The first pass cleared the read mark, so the second one must also erase its pixel.
  EXPECT_EQ(0x00, pixels_of(b.at(6, 1)));
  // The monitor's other CPU, the General Sound card's: its own marks, not
  // the machine's.
  debug_cpu = 1;
  std::memset(cpu_by_index[1]->access_map, 0, 0x10000);
  cpu_by_index[1]->access_map[0x4000] = AM_READ;
  fill_picture(0, PAPER);
  pass();
  EXPECT_EQ(0x80, pixels_of(b.at(6, 1))) << "the card's read";
  EXPECT_EQ(0x00, pixels_of(b.at(10, 3))) << "not the machine's write";
  EXPECT_EQ(AM_WRITE, cpu.access_map[0x8000]);
  // The selected CPU and both maps are put back by hand, so no mark from here shows up in a later
  // case.
  debug_cpu = 0;
  std::memset(cpu_by_index[1]->access_map, 0, 0x10000);
  std::memset(cpu.access_map, 0, 0x10000);
}

// --- ZX keyboard ---

void symbol_shift_in_cells_27_and_28() {
  input.typer_state = TYPER_STICKY;
  // Bit 1 of matrix row 7 is symbol shift, and 0 means down. Clearing it in both matrices gives a
  // key really held, with paper 13; down in matrix alone gives paper 10, checked at the end.
  input.matrix[7] &= uint8_t(~0x02);
  input.prev_matrix[7] &= uint8_t(~0x02);
  pass();
  for (int32_t r = 128; r < 144; ++r) {
    EXPECT_EQ(0xD0, colour_of({27, r})) << r;
    EXPECT_EQ(0xD0, colour_of({28, r})) << r;
    // The key's letter is one 8x16 glyph. The font stores 16 bytes a character, so the row within
    // the key is added to 16 x 's'.
    EXPECT_EQ(pc_font_8x16[16 * 's' + (r - 128)], pixels_of({28, r}));
  }
  EXPECT_EQ(0x07, colour_of({30, 128})) << "SPACE up";
  EXPECT_EQ(0x40, colour_of({29, 128})) << "green between the keys";
  input.prev_matrix[7] |= 0x02;  // down only through ghosting
  pass();
  EXPECT_EQ(0xA0, colour_of({27, 128}));
}

// A name and a function without arguments. The functions return void, which GoogleTest's ASSERT
// macros require; a failed one leaves only its own case.
struct Case {
  const char* name;
  std::function<void()> run;
};

// GoogleTest builds test names from these strings, so they must be unique and hold only letters,
// digits and underscores. A function not listed here is not run.
const Case cases[] = {
    {"PerfShowTWithAHalt", perf_show_t_with_halt},
    {"PerfHaltAtAQuarterOfTheFrame", perf_halt_quarter_of_the_frame},
    {"PerfShowTWithoutAHalt", perf_show_t_without_halt},
    {"InputOnlyFEFERead", input_only_fefe_read},
    {"InputIconsWithoutPortFE", input_icons_without_port_fe},
    {"InputWhileTyping", input_while_typing},
    {"AyToneNoiseAndSilentChannel", ay_tone_noise_and_silent_channel},
    {"AyEnvelopePeriods", ay_envelope_periods},
    {"AyPseudoAndQuadro", ay_pseudo_and_quadro},
    {"FmThresholdsAndColours", fm_thresholds_and_colours},
    {"GsLevelsWhenTheAyIsSilent", gs_levels_when_the_ay_is_silent},
    {"TapeTimeCountsDown", tape_time_counts_down},
    {"TapeBlockReckonedAfresh", tape_block_reckoned_afresh},
    {"TapeWithoutBlockTime", tape_without_block_time},
    {"RomLabelsAndRamRow", rom_labels_and_ram_row},
    {"TwoWatches", two_watches},
    {"RipperKeepsWriteMarks", ripper_keeps_write_marks},
    {"SymbolShiftInCells27And28", symbol_shift_in_cells_27_and_28},
};

class IndicatorCells : public ::testing::TestWithParam<Case> {
 protected:
  // The reset comes first because it also sets the picture size; the fill then gives the known
  // background that untouched() compares with.
  void SetUp() override {
    reset_indicators();
    fill_picture(0, PAPER);
  }
  // Runs even when an ASSERT ends a case early, so the indicators' state does not pass to the next
  // test.
  void TearDown() override { reset_indicators(); }
};

TEST_P(IndicatorCells, DrawAsTheCaseSays) { GetParam().run(); }

// The lambda names a test by its case instead of its index, so a failure or a filter shows
// TwoWatches rather than a number.
INSTANTIATE_TEST_SUITE_P(LiteralCases, IndicatorCells, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
