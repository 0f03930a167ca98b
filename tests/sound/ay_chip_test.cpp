// The AY/YM chips through the frame mixer: tone, envelope shapes, mixer and
// volume modes sample by sample against a model of the chip's outputs, the
// noise generator's sequence, register masking and the write rules, and a
// tone's frequency at the standard clocks.
#include "sound/ay_chip.h"

#include <gtest/gtest.h>

#include <string>

#include "sound_fixture.h"

namespace {

using namespace sound_test;

// Expected samples from the chip's level after each tick (lev[n] holds from
// sample n on; lev[0] is the level before the first tick).
void expect_samples(const std::vector<uint32_t>& out, const std::vector<uint32_t>& lev, bool right = false,
                    size_t from = 0) {
  ASSERT_GE(lev.size(), out.size());
  for (size_t k = from; k < out.size(); ++k) {
    const uint32_t before = k ? lev[k - 1] : 0;
    const int16_t got = right ? right_of(out[k]) : left_of(out[k]);
    ASSERT_EQ(got, int16_t((before + lev[k]) >> 1)) << "sample " << k;
  }
}

class AyChip : public ExactSound {};

TEST_F(AyChip, TonePeriodsGiveSquareWavesOfTwicePeriodTicks) {
  for (uint32_t period : {0u, 1u, 2u, 5u, 300u, 4095u}) {
    SetUp();
    auto out = joined(run_frames(3, [&](int f) {
      if (f) return;
      write_reg(ay_chips[0], 7, 0x3E);  // tone A only
      write_reg(ay_chips[0], 8, 15);
      write_reg(ay_chips[0], 0, uint8_t(period & 0xFF));
      write_reg(ay_chips[0], 1, uint8_t(period >> 8));
    }));
    ASSERT_EQ(out.size(), 3 * SAMPLES_PER_FRAME);
    const uint32_t p = period ? period : 1;  // period 0 sounds like 1
    std::vector<uint32_t> lev(out.size());
    for (size_t n = 1; n < lev.size(); ++n) lev[n] = ((n / p) & 1) ? 15 * 200 : 0;
    SCOPED_TRACE("period " + std::to_string(period));
    expect_samples(out, lev);
  }
}

// Envelope levels by step from the shape's four bits as the data sheets
// draw them: continue, attack, alternate, hold; 32 levels per ramp, the
// triangle's end levels held one step longer.
uint32_t envelope_reference(uint8_t shape, uint64_t step) {
  const bool cont = shape & 8, attack = shape & 4, alternate = shape & 2, hold = shape & 1;
  if (step < 32) return attack ? uint32_t(step) : 31 - uint32_t(step);
  if (!cont) return 0;
  if (hold) return (attack != alternate) ? 31 : 0;
  if (!alternate) return attack ? uint32_t(step % 32) : 31 - uint32_t(step % 32);
  const uint32_t k = uint32_t(step % 64);
  const uint32_t up = k < 32 ? k : 63 - k;
  return attack ? up : 31 - up;
}

class EnvelopeShape : public AyChip, public ::testing::WithParamInterface<int> {};

TEST_P(EnvelopeShape, LevelsFollowTheShape) {
  const uint8_t shape = uint8_t(GetParam());
  const uint32_t period = 3;
  auto out = joined(run_frames(3, [&](int f) {
    if (f) return;
    write_reg(ay_chips[0], 7, 0x3F);  // tone and noise off: the volume alone
    write_reg(ay_chips[0], 8, 0x10);  // envelope mode
    write_reg(ay_chips[0], 11, period);
    write_reg(ay_chips[0], 13, shape);
  }));
  std::vector<uint32_t> lev(out.size());
  for (size_t n = 1; n < lev.size(); ++n) lev[n] = test_levels()[envelope_reference(shape, n / period)];
  // Sample 0 still carries the level from before the envelope was set.
  expect_samples(out, lev, false, 2);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, EnvelopeShape, ::testing::Range(0, 16),
                         [](const auto& info) { return "shape_" + std::to_string(info.param); });

TEST_F(AyChip, FixedVolumeWithToneAndNoiseOffIsConstant) {
  set_tables({100, 10, 66, 66, 10, 100}, {0, 0, 0, 0, 0, 0});
  auto out = joined(run_frames(2, [&](int f) {
    if (f) return;
    write_reg(ay_chips[0], 7, 0x3F);
    for (uint8_t r : {8, 9, 10}) write_reg(ay_chips[0], r, 15);
  }));
  const int16_t left = int16_t(ay_volume_table[0][0][31] + ay_volume_table[0][2][31] + ay_volume_table[0][4][31]);
  const int16_t right = int16_t(ay_volume_table[0][1][31] + ay_volume_table[0][3][31] + ay_volume_table[0][5][31]);
  EXPECT_EQ(left, 3000 + 1980 + 300);
  for (size_t k = 2; k < out.size(); ++k) {
    ASSERT_EQ(left_of(out[k]), left) << k;
    ASSERT_EQ(right_of(out[k]), right) << k;
  }
}

TEST_F(AyChip, ChannelsMixThroughTheirOwnTableRows) {
  // A: tone period 2, B: envelope (shape 13, holds 31), C: fixed 4 with
  // noise only; A on the left, B on both sides, C on the right.
  set_tables({100, 0, 50, 50, 0, 100}, {0, 0, 0, 0, 0, 0});
  SoundChip& c = ay_chips[0];
  auto out = joined(run_frames(2, [&](int f) {
    if (f) return;
    write_reg(c, 7, 0x1E);  // tone A; noise C; B neither
    write_reg(c, 0, 2);
    write_reg(c, 8, 10);
    write_reg(c, 9, 0x10);
    write_reg(c, 10, 4);
    write_reg(c, 11, 1);
    write_reg(c, 13, 13);
    write_reg(c, 6, 1);
  }));
  // Noise from the generator's own rule, restarted by the timing set-up.
  uint32_t lfsr = 0xFFFF, noise = 0;
  std::vector<uint32_t> left(out.size()), right(out.size());
  for (size_t n = 1; n < out.size(); ++n) {
    if (n % 2 == 0) {  // noise period 2 x 1 ticks
      lfsr = (2 * lfsr + 1) ^ (((lfsr >> 16) ^ (lfsr >> 13)) & 1);
      noise = (lfsr >> 16) & 1;
    }
    const uint32_t a = ((n / 2) & 1) ? 10 * 200 : 0;
    const uint32_t b = test_levels()[n < 32 ? n : 31] / 2;
    const uint32_t cc = noise ? 4 * 200 : 0;
    left[n] = a + b;
    right[n] = b + cc;
  }
  expect_samples(out, left, false, 2);
  expect_samples(out, right, true, 2);
}

TEST(AyNoise, SequenceRepeatsAfter131071Steps) {
  SoundChip chip;
  chip.selected = 6;
  ay_write(chip, 0, 1);
  ASSERT_EQ(chip.noise_period, 2u);
  std::vector<uint8_t> bits;
  uint32_t changes_off_period = 0, last = chip.noise_out;
  for (uint32_t n = 1; n <= 2 * 131071 * 2 + 8; ++n) {
    ay_run_to(chip, n);
    if (chip.noise_out != last && n % 2) changes_off_period++;
    last = chip.noise_out;
    if (n % 2 == 0) bits.push_back(uint8_t(chip.noise_out & 1));
  }
  EXPECT_EQ(changes_off_period, 0u) << "the noise changed between periods";
  for (size_t i = 0; i + 131071 < bits.size(); ++i) ASSERT_EQ(bits[i], bits[i + 131071]) << i;
  size_t shorter = 0;
  for (size_t p = 1; p < 131071 && !shorter; p = p * 3 + 1) {
    bool same = true;
    for (size_t i = 0; i < 2000 && same; ++i) same = bits[i] == bits[i + p];
    if (same) shorter = p;
  }
  EXPECT_EQ(shorter, 0u) << "the noise repeats after " << shorter << " steps";
}

// A chip whose output cannot change (volumes 0, an envelope no channel
// hears, or one that has come to rest) runs a long stretch at once; every
// generator, the level and the renderer must end where tick-by-tick
// running (one tick per call) leaves them. Chips that are not steady are in
// the table too: they must take the tick loop all the way.
TEST(AySteadyRun, OneLongRunEndsWhereTickByTickEnds) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    std::vector<uint32_t> levels;  // empty: index 2v and 2v + 1 both v x 200
  };
  std::vector<uint32_t> level_one_heard(32);
  for (unsigned j = 0; j < 32; ++j) level_one_heard[j] = j * 100;  // index 1 (volume 0) is not silent
  const Case cases[] = {
      {"reset registers", {}, {}},
      {"tones and noise on, volumes 0", {{0, 3}, {2, 200}, {3, 1}, {4, 0}, {6, 5}, {7, 0}}, {}},
      {"saw envelope heard by no channel", {{7, 0x38}, {11, 2}, {13, 8}}, {}},
      {"triangle envelope heard by no channel", {{11, 1}, {13, 14}}, {}},
      {"envelope decayed and held, heard by A", {{7, 0x3F}, {8, 0x10}, {11, 1}, {13, 9}}, {}},
      {"envelope held high, heard by A without gates", {{7, 0x3F}, {8, 0x10}, {11, 1}, {13, 11}}, {}},
      {"envelope held high, heard by A through noise", {{7, 0x37}, {8, 0x10}, {6, 3}, {11, 1}, {13, 11}}, {}},
      {"triangle envelope heard by A", {{7, 0x3F}, {8, 0x10}, {11, 3}, {13, 14}}, {}},
      {"fixed volume, gates shut", {{7, 0x3F}, {8, 15}, {9, 7}}, {}},
      {"fixed volume through a tone", {{7, 0x3E}, {8, 15}, {0, 9}}, {}},
      {"volume 0 not silent", {{7, 0x36}, {0, 4}, {6, 2}}, level_one_heard},
  };
  const int32_t coeff[6] = {100, 10, 66, 66, 10, 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundChip one, each;
    ay_build_volume_table(one, 0x7FFF, c.levels.empty() ? test_levels() : c.levels.data(), coeff);
    for (auto [reg, value] : c.writes) write_reg(one, reg, value);
    for (uint32_t t = 1; t <= 200; ++t) ay_run_to(one, t);  // envelopes come to rest
    each = one;
    ay_run_to(one, 5200);
    for (uint32_t t = 201; t <= 5200; ++t) ay_run_to(each, t);
    EXPECT_EQ(one.tick, each.tick);
    for (unsigned ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(one.tone_count[ch], each.tone_count[ch]) << ch;
      EXPECT_EQ(one.tone_out[ch], each.tone_out[ch]) << ch;
    }
    EXPECT_EQ(one.noise_count, each.noise_count);
    EXPECT_EQ(one.noise_lfsr, each.noise_lfsr);
    EXPECT_EQ(one.noise_out, each.noise_out);
    EXPECT_EQ(one.env_count, each.env_count);
    EXPECT_EQ(one.env_level, each.env_level);
    EXPECT_EQ(one.env_delta, each.env_delta);
    const SoundRenderer &a = one.renderer, &b = each.renderer;
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.write_index, b.write_index);
    EXPECT_EQ(a.cur_left, b.cur_left);
    EXPECT_EQ(a.next_right, b.next_right);
  }
}

TEST(AyRegisters, MaskingAndSelects) {
  struct Case {
    uint8_t reg, value, stored;
  };
  SoundChip chip;
  for (Case c : {Case{1, 0xFF, 0x0F}, Case{3, 0xF3, 0x03}, Case{5, 0xFF, 0x0F}, Case{13, 0xFE, 0x0E},
                 Case{6, 0xFF, 0x1F}, Case{8, 0xFF, 0x1F}, Case{9, 0x35, 0x15}, Case{10, 0xE0, 0x00},
                 Case{0, 0xFF, 0xFF}, Case{7, 0xFF, 0xFF}, Case{11, 0xAB, 0xAB}, Case{14, 0x81, 0x81}}) {
    chip.selected = c.reg;
    ay_write(chip, 0, c.value);
    EXPECT_EQ(chip.regs[c.reg], c.stored) << "register " << int(c.reg);
  }
  EXPECT_EQ(chip.noise_period, 62u);
  chip.selected = 16;
  ay_write(chip, 0, 0x55);  // outside the chip: ignored
  EXPECT_EQ(ay_read(chip), 0xFF);
  chip.selected = 9;
  EXPECT_EQ(ay_read(chip), 0x15);
}

TEST(AyRegisters, UnchangedWritesDoNotRunTheChipExceptTheEnvelopeShape) {
  SoundChip chip;
  chip.selected = 8;
  ay_write(chip, 800, 5);
  const uint32_t ticks = chip.tick;
  EXPECT_GT(ticks, 0u);
  ay_write(chip, 8000, 5);  // same value: no catch-up
  EXPECT_EQ(chip.tick, ticks);

  chip.selected = 11;
  ay_write(chip, 8000, 1);
  chip.selected = 13;
  ay_write(chip, 8000, 4);  // attack: level 0
  ay_run_to(chip, chip.tick + 5);
  EXPECT_EQ(chip.env_level, 5u);
  const uint32_t before = chip.tick;
  ay_write(chip, 16000, 4);  // same shape again: restarts and catches up
  EXPECT_GT(chip.tick, before);
  EXPECT_EQ(chip.env_level, 0u);
}

TEST(AyRegisters, SixteenLevelTableGivesFixedAndEnvelopeLevelsAlike) {
  SoundChip chip;
  uint32_t levels[32];
  for (unsigned i = 0; i < 16; ++i) levels[2 * i] = levels[2 * i + 1] = i * 1000 + 7;
  const int32_t coeff[6] = {100, 100, 100, 100, 100, 100};
  ay_build_volume_table(chip, 0x7FFF, levels, coeff);
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(ay_volume_table[0][0][2 * v + 1], ay_volume_table[0][0][2 * v]);
    EXPECT_EQ(ay_volume_table[0][0][2 * v + 1], uint32_t(uint64_t(0x7FFF) * 100 * levels[2 * v] / 19660500));
  }
}

// The standard clocks: 1,774,400 Hz chip, 44.1 kHz output, 71,680 x 50 CPU.
TEST(AyFrequency, ToneAtAKnownPeriodHasItsPredictedFrequency) {
  config.int_fq = 50;
  config.frame = 71680;
  config.sound_fq = 44100;
  config.ay_fq = 1774400;
  config.saa_fq = 8000000;
  config.ay_scheme = AY_SCHEME_DEFAULT;
  config.reject_dc = 1;
  config.gs_type = GS_NONE;
  temp.sound_off = 0;
  ay_chips[0] = SoundChip{};
  const uint32_t levels[32] = {0,     0,     1000,  1000,  2000,  2000,  3000,  3000,  4000,  4000,  5000,
                               5000,  6000,  6000,  7000,  7000,  8000,  8000,  9000,  9000,  10000, 10000,
                               11000, 11000, 12000, 12000, 13000, 13000, 14000, 14000, 15000, 15000};
  const int32_t coeff[6] = {100, 100, 100, 100, 100, 100};
  ay_build_volume_table(ay_chips[0], 4000, levels, coeff);
  apply_sound_timings();
  for (uint32_t period : {100u, 253u, 1000u}) {
    std::vector<int16_t> left;
    for (int f = 0; f < 50; ++f) {
      cpu.t = 0;
      sound_frame_start();
      if (f == 0) {
        write_reg(ay_chips[0], 7, 0x3E);
        write_reg(ay_chips[0], 8, 15);
        write_reg(ay_chips[0], 0, uint8_t(period));
        write_reg(ay_chips[0], 1, uint8_t(period >> 8));
      }
      cpu.t = 71680;
      flush_sound_frame();
      for (uint32_t i = 0; i < spbsize / 4; ++i) left.push_back(left_of(frame_sample_words[i]));
    }
    // Rising crossings of the mean after the first tenth of a second.
    double mean = 0;
    for (size_t i = 4410; i < left.size(); ++i) mean += left[i];
    mean /= double(left.size() - 4410);
    size_t first = 0, last = 0, rises = 0;
    for (size_t i = 4411; i < left.size(); ++i)
      if (left[i - 1] < mean && left[i] >= mean) {
        if (!rises) first = i;
        last = i;
        rises++;
      }
    ASSERT_GT(rises, 2u);
    const double measured = double(rises - 1) * 44100.0 / double(last - first);
    const double predicted = 1774400.0 / (16.0 * period);
    EXPECT_NEAR(measured, predicted, predicted * 0.01) << "period " << period;
  }
  config.reject_dc = 1;
}

}  // namespace
