// The YM2203 and the SAA1099 behind the machine's real port decoder
// (port_out / port_in) on the Pentagon and the Scorpion: the DWEP chip
// select with its FM switch, the 0x7F status reads, FM under the other
// schemes, the SAA ports beside the Beta 128's port FF; and a Z80 program
// (fixtures/fm_saa_tone.asm) whose FM note and SAA tone are measured.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "machine/reset.h"
#include "machine/z80_cpu.h"
#include "sound/ay_chip.h"
#include "sound/saa1099.h"
#include "sound/sound_frame.h"
#include "sound/ym2203.h"
#include "storage/wd1793.h"
#include "support/port_machine.h"

namespace {

// At 50 frames a second this is a CPU clock of 3,584,000, so one frame gives about 882 samples.
constexpr uint32_t FRAME_T = 71680;

int16_t left_of(uint32_t w) { return int16_t(w & 0xFFFF); }

// Counts steps from below the threshold to it or above, one per cycle of a simple wave; a level
// that stays on the threshold is not counted again.
size_t rising_crossings(const std::vector<uint32_t>& s, int threshold) {
  size_t n = 0;
  for (size_t i = 1; i < s.size(); ++i) n += left_of(s[i - 1]) < threshold && left_of(s[i]) >= threshold;
  return n;
}

// DC rejection and the filter are off so that an idle output is exactly 0, which silent() relies
// on. Stereo entries 0 and 3 become 100, the other four 0.
void sound_settings() {
  config.int_fq = 50;
  config.frame = FRAME_T;
  config.sound_fq = 44100;
  config.ay_fq = 1774400;
  config.saa_fq = 8000000;
  config.ay_vol = 4000;
  config.reject_dc = 0;
  config.sound_filter = 0;
  config.gs_type = GS_NONE;
  for (unsigned i = 0; i < 6; ++i) config.stereo[i] = i % 3 == 0 ? 100 : 0;
}

class SoundPorts : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { machine(AY_SCHEME_DWEP); }
  // These globals outlive the test. The DWEP select changes the two FM switches, so they go back
  // to muted (4) and to 0x7F status reads.
  void TearDown() override {
    free_fm_chips();
    fm_mute = 4;
    fm_status_switch = 0;
    config = ConfigRecord{};
  }

  // Builds the machine afresh, so a test can call it again for each scheme or row. The settings
  // follow the port machine's reset, and apply_sound_timings() comes last because it works from
  // them.
  void machine(uint8_t scheme) {
    free_fm_chips();
    reset_port_machine(GetParam());
    sound_settings();
    config.ay_scheme = scheme;
    config.ay_chip = CHIP_YM2203;
    config.saa1099 = 1;
    config.beta128 = 1;
    for (SoundChip& c : ay_chips) c.kind = CHIP_YM2203;
    saa = Saa1099Chip{};
    apply_sound_timings();
  }

  static void out(uint32_t port, uint8_t value) { port_out(port, value); }
  // Both ports have bit 12 set, so under QUADRO this reaches the second chip. Under DWEP a
  // register number must stay clear of the select values such as 0xF8.
  static void fm(uint8_t reg, uint8_t value) {
    out(0xFFFD, reg);
    out(0xBFFD, value);
  }
  // Operator +12 of channel 1 alone, keyed on.
  static void fm_note() {
    // Algorithm 7 sends each operator straight to the output, so this one is heard without the
    // others. 0xA4 precedes 0xA0 because the chip latches the high pitch bits until the low byte
    // arrives: block 4, F-number 0x400. Key-on comes last, when the whole note is set up.
    for (auto [r, v] : {std::pair<uint8_t, uint8_t>{0xB0, 0x07},
                        {0x3C, 0x01},
                        {0x4C, 0},
                        {0x5C, 0x1F},
                        {0x6C, 0},
                        {0xA4, 0x24},
                        {0xA0, 0x00},
                        {0x28, 0x80}})
      fm(r, v);
  }
  // Sound frames with the port writes of `writes` at cpu.t 100.
  template <class F>
  static std::vector<uint32_t> frames(int n, F writes) {
    // Each flush overwrites frame_sample_words, so the frame is copied out before the next one
    // starts. spbsize is in bytes, four per stereo sample.
    std::vector<uint32_t> all;
    for (int f = 0; f < n; ++f) {
      cpu.t = 0;
      sound_frame_start();
      cpu.t = 100;
      if (f == 0) writes();
      cpu.t = FRAME_T;
      flush_sound_frame();
      comp.frame_start_t += FRAME_T;
      all.insert(all.end(), frame_sample_words, frame_sample_words + spbsize / 4);
    }
    return all;
  }
  // A word holds both sides, so a single nonzero sample on either one counts as sound.
  static bool silent(const std::vector<uint32_t>& s) {
    for (uint32_t w : s)
      if (w) return false;
    return true;
  }
  // The operator that fm_note() keys. The chip must already have its FM state, and the reference
  // must not be kept across machine(), which frees it.
  static const FmOperator& carrier(unsigned chip) { return ay_chips[chip].fm->channels[0].operators[3]; }
};

TEST_P(SoundPorts, DwepSelectPicksTheChipByBitZeroAndBitTwoSwitchesFmOn) {
  // For example, 0xFB has bit 0 set and bit 2 clear: chip 1, heard. 0xFE is the reverse: chip 0,
  // silent. Bit 1 varies too and must not matter here.
  struct Case {
    uint8_t select;
    unsigned chip;
    bool heard;
  } cases[] = {{0xF8, 0, true}, {0xF9, 1, true}, {0xFC, 0, false}, {0xFD, 1, false}, {0xFB, 1, true}, {0xFE, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.select));
    // Without a new machine the note keyed in the row before would still be on, and the check of
    // the other chip would fail.
    machine(AY_SCHEME_DWEP);
    const auto s = frames(3, [&] {
      out(0xFFFD, c.select);
      fm_note();
    });
    EXPECT_EQ(comp.ay_select, c.chip);
    EXPECT_EQ(carrier(c.chip).key_on, 1u);
    EXPECT_EQ(carrier(1 - c.chip).key_on, 0u);
    EXPECT_EQ(!silent(s), c.heard);
  }
}

TEST_P(SoundPorts, StatusReadsGive7FUntilASelectWithBitOneSet) {
  EXPECT_EQ(port_in(0xFFFD), 0x7F);
  out(0xFFFD, 0xF8);
  EXPECT_EQ(port_in(0xFFFD), 0x7F);
  out(0xFFFD, 0xFA);
  // 8 has bit 1 clear, yet the read below still returns the register: an ordinary register number
  // leaves the status switch alone.
  out(0xFFFD, 8);
  out(0xBFFD, 0x0C);
  EXPECT_EQ(port_in(0xFFFD), 0x0C);
  out(0xFFFD, 0xF8);
  EXPECT_EQ(port_in(0xFFFD), 0x7F);
}

TEST_P(SoundPorts, OtherSchemesRenderFmSilently) {
  for (uint8_t scheme : {AY_SCHEME_DEFAULT, AY_SCHEME_PSEUDO, AY_SCHEME_QUADRO, AY_SCHEME_ZIB}) {
    SCOPED_TRACE(int(scheme));
    machine(scheme);
    out(0xFFFD, 0xF8);  // a DWEP select value, a register number here
    const auto s = frames(3, fm_note);
    EXPECT_TRUE(silent(s));
    // fm_note() writes through 0xFFFD and 0xBFFD, both with bit 12 set, so QUADRO sends it to chip
    // 1.
    const unsigned chip = scheme == AY_SCHEME_QUADRO ? 1 : 0;  // port bit 12 picks it there
    // Silence alone could mean that the writes got lost; a running envelope and a moved phase show
    // that the FM part was rendered and only muted.
    EXPECT_NE(carrier(chip).eg_state, EG_OFF) << "the note was played";
    EXPECT_NE(carrier(chip).phase, 0u);
    EXPECT_EQ(fm_mute, 4u);
  }
  // And under DWEP until the select switches the sound on.
  machine(AY_SCHEME_DWEP);
  EXPECT_TRUE(silent(frames(3, fm_note)));
}

TEST_P(SoundPorts, SaaPortsOutsideTheDosPortsAndBeta128PortFfInside) {
  // Port 0x01FF selects the register and 0x00FF writes its data; bit 0 of register 28 enables all
  // sound.
  out(0x01FF, 28);
  out(0x00FF, 1);
  EXPECT_EQ(saa.selected, 28u);
  EXPECT_EQ(saa.all_enable, 1u);

  comp.machine_flags |= MF_DOS_PORTS;
  const uint8_t system_before = fdc.system;
  out(0x01FF, 22);
  // Bit 0 of 0x3C is clear, so if this write alone leaked through to register 28, still selected,
  // all_enable would drop to 0.
  out(0x00FF, 0x3C);
  EXPECT_EQ(saa.selected, 28u) << "the SAA does not answer inside the DOS ports";
  EXPECT_EQ(saa.all_enable, 1u);
  EXPECT_NE(fdc.system, system_before) << "port FF is the Beta 128's system register";
}

// The name function calls everything but the Pentagon "Scorpion", and gtest rejects duplicate
// names, so a third model needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Models, SoundPorts, ::testing::Values(uint32_t(MODEL_PENTAGON), uint32_t(MODEL_SCORPION)),
                         [](const auto& info) { return info.param == MODEL_PENTAGON ? "Pentagon" : "Scorpion"; });

// The program runs on a reset Pentagon from RAM at 0x8000.
class SoundProgram : public ::testing::Test {
 protected:
  void TearDown() override {
    free_fm_chips();
    fm_mute = 4;
    fm_status_switch = 0;
    config = ConfigRecord{};
  }

  // Two seconds of the machine's sound after starting the program at `entry`.
  std::vector<uint32_t> run_program(uint16_t entry) {
    std::ifstream f(std::string(VANTOR_SOUND_FIXTURE_DIR) + "/fm_saa_tone.bin", std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(f), {}};
    // An empty result tells the caller that the program is missing, and the test is then skipped.
    if (image.empty()) return {};
    free_fm_chips();
    make_z80_flag_tables();
    config = ConfigRecord{};
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
    config.intlen = 32;
    config.sound_enabled = 1;
    config.ay_scheme = AY_SCHEME_DWEP;
    config.ay_chip = CHIP_YM2203;
    config.saa1099 = 1;
    ula_frame_setting = FRAME_T;
    sound_settings();
    temp = TempState{};
    // Masks for 8 RAM pages of 16 KB (the 128 KB above) and 4 ROM pages.
    temp.ram_mask = 7;
    temp.rom_mask = 3;
    rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
    for (unsigned p = 0; p < 4; ++p) std::memset(rom_page(p), 0xFF, PAGE_SIZE);
    comp = MachineState{};
    saa = Saa1099Chip{};
    cpu.t = 0;
    reset_machine(ROM_MODE_128);
    sound_settings();  // the reset read the volume levels; keep the test's clocks and mix
    apply_sound_timings();
    // Addresses go through the CPU's memory map, so the copy has to follow the reset that sets up
    // the paging.
    for (size_t i = 0; i < image.size(); ++i) *cpu.get_mem_ptr(uint16_t(0x8000 + i)) = image[i];
    cpu.pc.w = entry;
    // With interrupts off nothing diverts the program into the ROM pages, which hold only 0xFF.
    cpu.iff1 = cpu.iff2 = 0;
    std::vector<uint32_t> all;
    // Frame 0, in which the program starts up, is left out; the other 100 make two seconds, about
    // 88,200 samples.
    for (int frame = 0; frame < 101; ++frame) {
      emulate_frame();
      if (frame) all.insert(all.end(), frame_sample_words, frame_sample_words + spbsize / 4);
    }
    return all;
  }
};

TEST_F(SoundProgram, FmNoteAndSaaToneHaveTheirPitches) {
  const auto note = run_program(0x8000);
  if (note.empty()) GTEST_SKIP() << "fixture fm_saa_tone.bin missing (pasmo not installed?)";
  EXPECT_NEAR(double(note.size()), 2 * 44100.0, 2);
  // Over two seconds one crossing more or less shifts the result by 0.5 Hz, which the tolerance of
  // 0.6 just allows.
  EXPECT_NEAR(double(rising_crossings(note, 0)) / 2, 385.08, 0.6);
  const auto tone = run_program(0x8100);
  // Integer division makes the threshold 2559. The FM note swings around 0, but a level that never
  // goes negative would give no crossings there.
  EXPECT_NEAR(double(rising_crossings(tone, 30719 / 6 / 2)) / 2, 326.37, 0.6);
}

}  // namespace
