// The frame sound flow: which renderers the mixer waits for in each AY
// scheme and how the port decoder routes writes in each, PSEUDO's
// one-frame-late second chip, converter and tape levels,
// DC rejection, sound off, a playing tape, zero rates, and the sample count
// over many frames at odd rates.
#include "sound/sound_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/port_machine.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "sound_fixture.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace {

using namespace sound_test;

class SoundFrame : public ExactSound {};

void steady_chip(SoundChip& chip, uint8_t volume) {
  write_reg(chip, 7, 0x3F);
  write_reg(chip, 8, volume);
}

// The mixer counts the renderers of the chips the scheme uses, and only
// those chips sound: chip 1 is never started under "default", so counting
// it would leave every frame empty.
TEST_F(SoundFrame, SchemesDecideWhichChipsSoundAndCount) {
  struct Case {
    uint8_t scheme;
    int16_t left;   // chip 0 fixed volume 5 on the left
    int16_t right;  // chip 1 fixed volume 7 on the right
  };
  for (Case c : {Case{AY_SCHEME_NONE, 0, 0}, Case{AY_SCHEME_DEFAULT, 1000, 0}, Case{AY_SCHEME_QUADRO, 1000, 1400},
                 Case{AY_SCHEME_ZIB, 1000, 1400}, Case{AY_SCHEME_DWEP, 1000, 1400}}) {
    SetUp();
    config.ay_scheme = c.scheme;
    apply_sound_timings();
    auto frames = run_frames(3, [](int f) {
      if (f) return;
      steady_chip(ay_chips[0], 5);
      steady_chip(ay_chips[1], 7);
    });
    for (const auto& frame : frames) ASSERT_EQ(frame.size(), SAMPLES_PER_FRAME) << "scheme " << int(c.scheme);
    EXPECT_EQ(left_of(frames[2][100]), c.left) << "scheme " << int(c.scheme);
    EXPECT_EQ(right_of(frames[2][100]), c.right) << "scheme " << int(c.scheme);
  }
}

// PSEUDO: chip 1 (stereo swapped) replays chip 0's registers at each
// frame's end, so its right channel is chip 0's left one frame later,
// sample for sample; an envelope shape not written in a frame is not
// replayed, so chip 1's envelope runs on like chip 0's.
TEST_F(SoundFrame, PseudoPlaysTheFirstChipOneFrameLate) {
  config.ay_scheme = AY_SCHEME_PSEUDO;
  apply_sound_timings();
  const uint8_t periods[] = {3, 7, 7, 11, 11};
  auto frames = run_frames(5, [&](int f) {
    SoundChip& c = ay_chips[0];
    if (f == 0) {
      write_reg(c, 7, 0x3E);
      write_reg(c, 8, 0x10);
      write_reg(c, 11, 5);
      write_reg(c, 13, 0x0E);
    }
    if (f == 2) write_reg(c, 13, 0x0A);
    write_reg(c, 0, periods[f]);
  });
  for (size_t k = 0; k < SAMPLES_PER_FRAME; ++k) ASSERT_EQ(right_of(frames[0][k]), 0) << k;
  int distinct = 0;
  for (int f = 0; f + 1 < 5; ++f)
    for (size_t k = 0; k < SAMPLES_PER_FRAME; ++k) {
      ASSERT_EQ(right_of(frames[f + 1][k]), left_of(frames[f][k])) << "frame " << f << " sample " << k;
      if (k && left_of(frames[f][k]) != left_of(frames[f][k - 1])) distinct++;
    }
  EXPECT_GT(distinct, 1000);  // the envelope and tone really moved
}

TEST_F(SoundFrame, ConvertersShareOneRendererAndSoundriveSplitsTheSides) {
  auto frames = run_frames(2, [](int f) {
    if (f) return;
    cpu.t = 80 * 10;  // sample 10
    dac_beeper = 4000;
    dac_covox_fb = 100;
    dac_sd_left = 30;
    dac_sd_right = 300;
    update_dac_levels();
  });
  const auto& s = frames[0];
  EXPECT_EQ(left_of(s[9]), 0);
  EXPECT_EQ(left_of(s[10]), (4000 + 100 + 30) / 2);
  EXPECT_EQ(left_of(s[11]), 4130);
  EXPECT_EQ(right_of(s[11]), 4400);
  EXPECT_EQ(left_of(frames[1][500]), 4130);
}

TEST_F(SoundFrame, TapeEdgesSoundAtMicInVolume) {
  config.mic_in_vol = 1000;
  auto frames = run_frames(1, [](int) {
    tape_sound_edge(80 * 20, 0xFFFFFFFF);
    tape_sound_edge(80 * 30, 0);
  });
  EXPECT_EQ(left_of(frames[0][19]), 0);
  EXPECT_EQ(left_of(frames[0][20]), 500);
  EXPECT_EQ(right_of(frames[0][25]), 1000);
  EXPECT_EQ(left_of(frames[0][30]), 500);
  EXPECT_EQ(left_of(frames[0][31]), 0);
}

TEST_F(SoundFrame, DcRejectionDecaysAConstantByPointNineNinePerSample) {
  config.reject_dc = 1;
  run_frames(3);  // the filter's memory (kept for the whole run) settles on silence
  auto out = joined(run_frames(2, [](int f) {
    if (f) return;
    dac_beeper = 8000;
    update_dac_levels();
  }));
  EXPECT_NEAR(left_of(out[0]), 0.995 * 4000, 1);
  for (size_t k = 3; k < 400; ++k) ASSERT_NEAR(left_of(out[k]), 0.99 * left_of(out[k - 1]), 1.0) << k;
  EXPECT_LT(std::abs(left_of(out[1500])), 2);
}

// A step just before a frame's end: the next frame, silent apart from the
// held level, carries the decay on from where it was; only a filter at
// rest gives silence at once.
TEST_F(SoundFrame, DcRejectionTailCarriesIntoTheNextFrame) {
  config.reject_dc = 1;
  run_frames(3);
  auto out = joined(run_frames(2, [](int f) {
    if (f) return;
    cpu.t = FRAME_T - 80 * 10;  // ten samples before the frame's end
    dac_beeper = 8000;
    update_dac_levels();
  }));
  ASSERT_EQ(out.size(), 2 * SAMPLES_PER_FRAME);
  EXPECT_GT(left_of(out[SAMPLES_PER_FRAME]), 3000);
  for (size_t k = SAMPLES_PER_FRAME; k < SAMPLES_PER_FRAME + 200; ++k)
    ASSERT_NEAR(left_of(out[k]), 0.99 * left_of(out[k - 1]), 1.0) << k;
}

// A held level after a step, long enough for the decay to reach the point
// it rounds back to itself, and steps that change only a frame's first
// sample pair or its last words: sample for sample the filter's own
// recurrence over the unfiltered words.
TEST_F(SoundFrame, DcRejectionOfHeldLevelsIsTheFilterSampleBySample) {
  const auto writes = [](int f) {
    auto step = [](uint32_t t, uint32_t level) {
      cpu.t = t;
      dac_beeper = level;
      update_dac_levels();
    };
    if (f == 0) step(1000, 8000);
    if (f == 2) step(30000, 0);
    if (f == 24) step(FRAME_T - 90, 6000);  // only the frame's last words change
    if (f == 26) step(40, 0);               // from its second sample on
  };
  config.reject_dc = 1;
  for (uint32_t w : joined(run_frames(3))) ASSERT_EQ(w, 0u) << "the filter starts at rest";
  config.reject_dc = 0;
  const std::vector<uint32_t> raw = joined(run_frames(40, writes));
  SetUp();
  config.reject_dc = 1;
  const std::vector<uint32_t> filtered = joined(run_frames(40, writes));
  ASSERT_EQ(filtered.size(), raw.size());
  int16_t x_prev[2] = {0, 0};
  float y[2] = {0, 0};
  for (size_t i = 0; i < raw.size(); ++i) {
    uint32_t expected = 0;
    for (unsigned side = 0; side < 2; ++side) {
      const int16_t x = int16_t(raw[i] >> (16 * side));
      y[side] = 0.99f * y[side] + 0.995f * float(int32_t(x) - int32_t(x_prev[side]));
      x_prev[side] = x;
      expected |= (uint32_t(int32_t(y[side])) & 0xFFFF) << (16 * side);
    }
    ASSERT_EQ(filtered[i], expected) << "sample " << i;
  }
  EXPECT_NE(y[0], 0.0f) << "the decay ends on a point other than 0";
  EXPECT_LT(std::abs(y[0]), 1e-40f);
}

TEST_F(SoundFrame, SoundOffKeepsTheLastFrameAndChangesNoRenderer) {
  auto first = run_frames(1, [](int) {
    dac_beeper = 1000;
    update_dac_levels();
  });
  const uint32_t kept = spbsize;
  const uint32_t dac_index = sound_dac.write_index;
  temp.sound_off = 1;
  run_frames(3, [](int) { steady_chip(ay_chips[0], 9); });
  EXPECT_EQ(spbsize, kept);
  EXPECT_EQ(frame_sample_words[100], first[0][100]);
  EXPECT_EQ(sound_dac.write_index, dac_index);
}

TEST_F(SoundFrame, SampleCountStaysExactOverManyFramesAtOddRates) {
  config.frame = 71680;
  config.sound_fq = 44101;
  config.ay_fq = 1773407;
  config.saa_fq = 7999999;
  config.ay_scheme = AY_SCHEME_PSEUDO;
  config.gs_type = GS_Z80;
  apply_gs_timings();
  apply_sound_timings();
  // The card's whole program: HALT with interrupts off.
  const uint8_t saved_rom = gs_rom[0];
  gs_rom[0] = 0x76;
  gs_reset();
  const uint32_t clock = 50 * 71680;
  uint64_t ticks = 0, samples = 0;
  uint32_t start = 0;
  for (int f = 0; f < 2000; ++f) {
    cpu.t = start;
    sound_frame_start();
    write_reg(ay_chips[0], 8, uint8_t(f & 15), start + 30000);
    dac_beeper = (f & 1) * 3000;
    cpu.t = start + 40000;
    update_dac_levels();
    const uint32_t next = uint32_t(f * 7 % 23);  // the CPU's overshoot into the next frame
    cpu.t = 71680 + next;
    flush_sound_frame();
    ticks += cpu.t - start;
    start = next;
    samples += spbsize / 4;
    const uint64_t exact = ticks * 44101 / clock;
    ASSERT_LE(samples, exact) << "frame " << f;
    ASSERT_GE(samples + 2, exact) << "frame " << f;
    ASSERT_NEAR(double(spbsize / 4), 44101.0 / 50, 3.0) << "frame " << f;
  }
  gs_rom[0] = saved_rom;
  config.gs_type = GS_NONE;
}

// [SOUND] Fq=0 and an [AY] Fq below 8 must not divide by zero anywhere in
// the frame flow: the frames simply come out empty or the chip crawls.
TEST_F(SoundFrame, ZeroRatesGiveEmptyFramesWithoutDividingByZero) {
  config.sound_fq = 0;
  config.ay_fq = 7;
  config.saa_fq = 0;
  config.gs_type = GS_Z80;
  config.ay_scheme = AY_SCHEME_PSEUDO;
  apply_sound_timings();
  auto frames = run_frames(3, [](int) {
    write_reg(ay_chips[0], 8, 15, 1000);
    dac_beeper = 4000;
    update_dac_levels();
  });
  for (const auto& f : frames) EXPECT_TRUE(f.empty());
  config.gs_type = GS_NONE;
}

// A playing tape sounds even when no program reads port FE: the frame end
// walks its edges. The pilot tone's pulses of 2,168 t-states give one cycle
// per 4,336 t-states at [SOUND] MicInVol.
TEST_F(SoundFrame, PlayingTapeSoundsItsPilotToneWithoutPortReads) {
  // A TAP file of one 19-byte header block.
  std::vector<uint8_t> tap = {19, 0, 0x00, 0x03};
  for (char ch : std::string("beep      ")) tap.push_back(uint8_t(ch));
  for (int i = 0; i < 6; ++i) tap.push_back(0);
  uint8_t sum = 0;
  for (size_t i = 2; i < tap.size(); ++i) sum ^= tap[i];
  tap.push_back(sum);
  ASSERT_TRUE(load_tap_from(tap.data(), uint32_t(tap.size())));
  config.mic_in_vol = 1000;
  play_tape();
  ASSERT_TRUE(tape_is_playing());
  auto out = joined(run_frames(6));
  stop_tape();
  size_t rises = 0, first = 0, last = 0;
  for (size_t k = SAMPLES_PER_FRAME; k < out.size(); ++k)
    if (left_of(out[k - 1]) < 500 && left_of(out[k]) >= 500) {
      if (!rises) first = k;
      last = k;
      rises++;
    }
  ASSERT_GT(rises, 10u);
  const double samples_per_cycle = double(last - first) / double(rises - 1);
  EXPECT_NEAR(samples_per_cycle, 2 * 2168 / 80.0, 0.5);
  for (size_t k = SAMPLES_PER_FRAME; k < out.size(); ++k) {
    ASSERT_GE(left_of(out[k]), 0) << k;
    ASSERT_LE(left_of(out[k]), 1000) << k;
  }
}

// Each two-chip scheme through the real port decoder on the Pentagon: the
// chip a write reaches decides the side it sounds on (chip 0 left, chip 1
// right here), and PSEUDO's second chip follows the first a frame late.
TEST_F(SoundFrame, EachSchemeRoutesPortWritesToItsChips) {
  struct Write {
    uint16_t port;
    uint8_t value;
  };
  struct Case {
    const char* name;
    uint8_t scheme;
    std::vector<Write> writes;
    int16_t left, right;  // in the frame after the writes
  };
  // Fixed volume 5 (1000) through one chip's A channel, 7 (1400) through the other's.
  const std::vector<Write> chip0 = {{0xFFFD, 7}, {0xBFFD, 0x3F}, {0xFFFD, 8}, {0xBFFD, 5}};
  auto chip_writes = [](uint16_t select, uint16_t data, uint8_t volume) {
    return std::vector<Write>{{select, 7}, {data, 0x3F}, {select, 8}, {data, volume}};
  };
  std::vector<Case> cases = {
      {"none", AY_SCHEME_NONE, chip0, 0, 0},
      {"default", AY_SCHEME_DEFAULT, chip0, 1000, 0},
      {"pseudo", AY_SCHEME_PSEUDO, chip0, 1000, 1000},
  };
  {
    auto w = chip_writes(0xFFFD, 0xBFFD, 7);   // port bit 12 set: the second chip
    auto w1 = chip_writes(0xEFFD, 0xAFFD, 5);  // bit 12 clear: the first
    w.insert(w.end(), w1.begin(), w1.end());
    cases.push_back({"quadro", AY_SCHEME_QUADRO, w, 1000, 1400});
  }
  {
    std::vector<Write> w = {{0x001F, 1}};
    auto w1 = chip_writes(0xFFFD, 0xBFFD, 7);
    w.insert(w.end(), w1.begin(), w1.end());
    w.push_back({0x001F, 0});
    auto w0 = chip_writes(0xFFFD, 0xBFFD, 5);
    w.insert(w.end(), w0.begin(), w0.end());
    cases.push_back({"zib", AY_SCHEME_ZIB, w, 1000, 1400});
  }
  {
    std::vector<Write> w = {{0xFFFD, 0xFE}};
    auto w0 = chip_writes(0xFFFD, 0xBFFD, 5);
    w.insert(w.end(), w0.begin(), w0.end());
    w.push_back({0xFFFD, 0xFF});
    auto w1 = chip_writes(0xFFFD, 0xBFFD, 7);
    w.insert(w.end(), w1.begin(), w1.end());
    cases.push_back({"dwep", AY_SCHEME_DWEP, w, 1000, 1400});
  }
  for (const Case& c : cases) {
    reset_port_machine(MODEL_PENTAGON);
    SetUp();
    config.ay_scheme = c.scheme;
    apply_sound_timings();
    auto frames = run_frames(3, [&](int f) {
      if (f) return;
      for (const Write& w : c.writes) port_out(w.port, w.value);
    });
    EXPECT_EQ(left_of(frames[1][10]), c.left) << c.name;
    EXPECT_EQ(right_of(frames[1][10]), c.right) << c.name;
    EXPECT_EQ(right_of(frames[0][10]), c.scheme == AY_SCHEME_PSEUDO ? 0 : c.right) << c.name;
  }
}

}  // namespace
