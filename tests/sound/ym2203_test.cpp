// The YM2203's FM part through the AY chip's tick loop and the frame mixer:
// sample for sample against the reference model (fm_reference.h) for a lone
// carrier through its envelope, the SSG-EG modes, feedback and four
// detuned carriers; pitches by zero crossings; the key-on rules; channel
// 3's own frequencies; and a prescaler write that changes the AY part's
// clock without losing step with the other sources.
#include "sound/ym2203.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fm_reference.h"
#include "sound_fixture.h"

namespace {

using namespace sound_test;

struct Write {
  int frame;  // written at that frame's start
  uint8_t reg, value;
};

class FmChip : public ExactSound {
 protected:
  void SetUp() override {
    ExactSound::SetUp();
    saved_vol = config.ay_vol;
    config.ay_chip = CHIP_YM2203;
    config.ay_vol = 81918;  // FM scale 65534
    ay_chips[0].kind = CHIP_YM2203;
    fm_mute = 0;
    apply_sound_timings();
  }
  void TearDown() override {
    fm_mute = 4;
    config.ay_chip = CHIP_YM;
    config.ay_vol = saved_vol;
    free_fm_chips();
    ExactSound::TearDown();
  }
  uint32_t saved_vol = 0;

  static void fm(uint8_t reg, uint8_t value) { write_reg(ay_chips[0], reg, value); }

  static std::vector<std::vector<uint32_t>> run_with(const std::vector<Write>& writes, int frames) {
    return run_frames(frames, [&](int f) {
      for (const Write& w : writes)
        if (w.frame == f) fm(w.reg, w.value);
    });
  }

  // The chip's output against the model fed the same writes: both sides
  // carry the FM sample, scaled, and each output sample is the mean of the
  // levels of its tick and the one before.
  static void expect_model(const std::vector<Write>& writes, int frames, fm_ref::Channel& model) {
    const auto out = joined(run_with(writes, frames));
    ASSERT_EQ(out.size(), size_t(frames) * SAMPLES_PER_FRAME);
    std::vector<int32_t> lev{0};
    for (int f = 0; f < frames; ++f) {
      for (const Write& w : writes)
        if (w.frame == f) model.write(w.reg, w.value);
      for (uint32_t k = 0; k < SAMPLES_PER_FRAME; ++k) lev.push_back((int32_t(model.sample()) * 65534) >> 16);
    }
    for (size_t k = 0; k < out.size(); ++k) {
      const int16_t want = int16_t((((k ? lev[k - 1] : 0) + lev[k])) >> 1);
      ASSERT_EQ(left_of(out[k]), want) << "sample " << k;
      ASSERT_EQ(right_of(out[k]), want) << "sample " << k;
    }
  }

  static fm_ref::Channel model() { return fm_ref::Channel(2 * config.ay_fq, config.sound_fq); }
};

// Operator +12 of channel 1 alone: algorithm 7, fn 1024 in block 4, key
// scale 2, keyed on at frame 0 and off at frame `off`.
std::vector<Write> lone_carrier(int off, uint8_t ssg = 0, uint8_t d2r = 12) {
  return {{0, 0xB0, 0x07}, {0, 0x3C, 0x01}, {0, 0x4C, 0x00}, {0, 0x5C, 0x80 | 18}, {0, 0x6C, 20},   {0, 0x7C, d2r},
          {0, 0x8C, 0x69}, {0, 0x9C, ssg},  {0, 0xA4, 0x24}, {0, 0xA0, 0x00},      {0, 0x28, 0x80}, {off, 0x28, 0x00}};
}

TEST_F(FmChip, LoneCarrierThroughAttackDecaySustainAndRelease) {
  fm_ref::Channel m = model();
  expect_model(lone_carrier(8), 24, m);
  using namespace fm_ref;
  EXPECT_EQ(m.states_seen & (1 << ATTACK | 1 << DECAY | 1 << SUSTAIN | 1 << RELEASE),
            1 << ATTACK | 1 << DECAY | 1 << SUSTAIN | 1 << RELEASE);
  EXPECT_EQ(m.ops[3].state, OFF) << "the release has ended";
}

class FmSsgEg : public FmChip, public ::testing::WithParamInterface<int> {};

TEST_P(FmSsgEg, EnvelopeFollowsTheModel) {
  const uint8_t type = uint8_t(GetParam());
  fm_ref::Channel m = model();
  expect_model(lone_carrier(20, type, 31), 24, m);
  if (type == 8) {
    EXPECT_GE(m.ssg_restarts, 3) << "type 8 restarts its attack whenever it reaches 512";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, FmSsgEg, ::testing::Range(8, 16),
                         [](const auto& info) { return "type" + std::to_string(info.param); });

class FmFeedback : public FmChip, public ::testing::WithParamInterface<int> {};

// Operator +0 alone, at once at full level (attack 31, no decay).
std::vector<Write> lone_modulator(int feedback) {
  return {{0, 0xB0, uint8_t(feedback << 3 | 7)},
          {0, 0x30, 0x02},
          {0, 0x40, 0x00},
          {0, 0x50, 31},
          {0, 0x60, 0},
          {0, 0x80, 0x0F},
          {0, 0xA4, 0x22},
          {0, 0xA0, 0x69},
          {0, 0x28, 0x10}};
}

TEST_P(FmFeedback, FirstOperatorFollowsTheModel) {
  fm_ref::Channel m = model();
  expect_model(lone_modulator(GetParam()), 3, m);
}

INSTANTIATE_TEST_SUITE_P(Levels, FmFeedback, ::testing::Range(0, 8),
                         [](const auto& info) { return "feedback" + std::to_string(info.param); });

TEST_F(FmChip, FeedbackChangesTheWaveOnlyFromLevelOne) {
  auto wave = [this](int feedback) {
    SetUp();
    auto out = joined(run_with(lone_modulator(feedback), 2));
    TearDown();
    return out;
  };
  const auto plain = wave(0);
  for (int fb = 1; fb < 8; ++fb) EXPECT_NE(wave(fb), plain) << "feedback " << fb;
}

class FmAlgorithm : public FmChip, public ::testing::WithParamInterface<int> {};

// Four operators at multiples 1, 3, 5, 15 with all four detune directions,
// each at its own level and envelope, keyed in steps: +0 and +8, then all,
// then +8 and +12 released.
TEST_P(FmAlgorithm, FourOperatorsFollowTheModel) {
  fm_ref::Channel m = model();
  std::vector<Write> w = {{0, 0xB0, uint8_t(0x28 | GetParam())}, {0, 0xA4, 0x2B}, {0, 0xA0, 0x10}};
  const uint8_t dt_mul[4] = {0x01, 0x73, 0x35, 0x6F};
  const uint8_t tl[4] = {4, 10, 18, 30};
  for (uint8_t o = 0; o < 4; ++o) {
    w.push_back({0, uint8_t(0x30 + 4 * o), dt_mul[o]});
    w.push_back({0, uint8_t(0x40 + 4 * o), tl[o]});
    w.push_back({0, uint8_t(0x50 + 4 * o), uint8_t(0x40 * o | 24)});
    w.push_back({0, uint8_t(0x60 + 4 * o), 12});
    w.push_back({0, uint8_t(0x70 + 4 * o), 6});
    w.push_back({0, uint8_t(0x80 + 4 * o), 0x37});
  }
  w.push_back({0, 0x28, 0x30});
  w.push_back({2, 0x28, 0xF0});
  w.push_back({4, 0x28, 0x50});
  w.push_back({6, 0x28, 0x00});
  expect_model(w, 10, m);
}

INSTANTIATE_TEST_SUITE_P(Connections, FmAlgorithm, ::testing::Range(0, 8),
                         [](const auto& info) { return "algorithm" + std::to_string(info.param); });

// Pitch of a lone carrier at the standard clocks (AY 1,774,400 Hz, so FM
// 3,548,800 Hz), from two seconds of zero crossings.
TEST_F(FmChip, PitchByZeroCrossings) {
  struct Case {
    const char* name;
    uint8_t mul;
    double hz;
  } cases[] = {{"fn 1024 block 4", 1, 385.08}, {"MUL 0 halves it", 0, 192.54}, {"MUL 3", 3, 1155.24}};
  for (const Case& c : cases) {
    SetUp();
    config.ay_fq = 1774400;
    apply_sound_timings();
    auto out = joined(run_with({{0, 0xB0, 0x07},
                                {0, 0x3C, c.mul},
                                {0, 0x4C, 0},
                                {0, 0x5C, 31},
                                {0, 0x6C, 0},
                                {0, 0xA4, 0x24},
                                {0, 0xA0, 0x00},
                                {0, 0x28, 0x80}},
                               101));
    out.erase(out.begin(), out.begin() + SAMPLES_PER_FRAME);  // the attack
    EXPECT_NEAR(double(rising_crossings(out)) / 2.0, c.hz, 0.3) << c.name;
    TearDown();
  }
}

TEST_F(FmChip, KeyOnRules) {
  // Slow attack (AR 2), so the level stays near its start for a while.
  const std::vector<Write> base = {{0, 0xB0, 0x07}, {0, 0x3C, 0x01}, {0, 0x5C, 2},    {0, 0x6C, 0},
                                   {0, 0x8C, 0x0A}, {0, 0xA4, 0x24}, {0, 0xA0, 0x00}, {0, 0x28, 0x80}};
  const FmOperator& op = ay_chips[0].fm->channels[0].operators[3];

  // A key-on from full attenuation starts at 511.
  run_with(base, 1);
  EXPECT_EQ(op.eg_state, EG_ATTACK);
  EXPECT_EQ(op.attenuation, 511u);

  // A second key-on of a keyed operator changes nothing.
  SetUp();
  const auto once = joined(run_with(base, 4));
  SetUp();
  std::vector<Write> twice = base;
  twice.push_back({2, 0x28, 0x80});
  EXPECT_EQ(joined(run_with(twice, 4)), once);

  // A key-on during the release attacks from where the release is.
  SetUp();
  fm_ref::Channel m = model();
  std::vector<Write> again = base;
  again.push_back({1, 0x5C, 20});
  again.push_back({2, 0x28, 0x00});
  again.push_back({3, 0x28, 0x80});
  expect_model(again, 5, m);
}

// Channel 3's operator +0 alone at fn 1024 on the channel and fn 512 on its
// own frequency register (0xA9): the pitch, in crossings a frame, after each
// step of writes.
TEST_F(FmChip, ChannelThreeFrequenciesNeedModeOneAndAMarkingWrite) {
  run_with({{0, 0xB2, 0x07},
            {0, 0x32, 0x01},
            {0, 0x42, 0},
            {0, 0x52, 31},
            {0, 0x62, 0},
            {0, 0xA6, 0x3C},
            {0, 0xA2, 0x00},
            {0, 0xAD, 0x3A},
            {0, 0xA9, 0x00},
            {0, 0x28, 0x12}},
           1);
  auto crossings = [](const std::vector<Write>& writes) {
    const auto frames = run_with(writes, 3);
    return rising_crossings(frames[2]);  // the last frame, after the change
  };
  const size_t channel = crossings({});
  EXPECT_NEAR(double(channel), 612.6 / 50, 1.5) << "fn 1024, block 7";
  EXPECT_EQ(crossings({{0, 0xA9, 0x00}}), channel) << "mode 0 ignores 0xA9";
  EXPECT_EQ(crossings({{0, 0x27, 0x40}}), channel) << "mode 01 waits for a write that marks the channel";
  const size_t own = crossings({{0, 0xA9, 0x00}});
  EXPECT_NEAR(double(own), 306.3 / 50, 1.5) << "fn 512 from 0xA9";
  EXPECT_EQ(crossings({{0, 0x27, 0x00}, {0, 0x32, 0x01}}), channel) << "back in mode 0, the channel's own";
  EXPECT_EQ(crossings({{0, 0x27, 0xC0}, {0, 0xA9, 0x00}}), channel) << "mode 11 is not the separate mode";
}

// A prescaler write (0x2F: SSG divider 1 instead of 4) speeds the AY part
// up fourfold from the next frame; the chip's renderer keeps its place, so
// every frame still yields its full count of samples.
TEST_F(FmChip, PrescalerWriteRetimesTheAyPartAtTheFrameEnd) {
  config.ay_fq = 1774400;
  apply_sound_timings();
  SoundChip& c = ay_chips[0];
  const auto frames = run_frames(12, [&](int f) {
    if (f == 0) {
      write_reg(c, 7, 0x3E);
      write_reg(c, 8, 15);
      write_reg(c, 0, 200);  // 1,774,400 / 16 / 200 = 554.5 Hz
    }
    if (f == 6) write_reg(c, 0x2F, 0, FRAME_T / 2);
  });
  for (size_t f = 0; f < frames.size(); ++f) EXPECT_EQ(frames[f].size(), SAMPLES_PER_FRAME) << "frame " << f;
  std::vector<uint32_t> before, after;
  for (int f = 1; f < 6; ++f) before.insert(before.end(), frames[f].begin(), frames[f].end());
  for (int f = 7; f < 12; ++f) after.insert(after.end(), frames[f].begin(), frames[f].end());
  EXPECT_NEAR(double(rising_crossings(before, 1500)) * 10, 554.5, 12);
  EXPECT_NEAR(double(rising_crossings(after, 1500)) * 10, 4 * 554.5, 25);
  EXPECT_EQ(c.tick_rate, 4u * 1774400 / 8);
}

}  // namespace
