// The band-limited step renderer: the step table against its kernel, the
// exact samples of steps at every phase, the filter, the ring's packing and
// the sample count over many frames.
#include "sound/sound_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "config/settings.h"

namespace {

// The renderer's clock at 64 ticks per sample: t is in 1/64 sample.
constexpr uint32_t RATE = 44100;

class Renderer : public ::testing::Test {
 protected:
  SoundRenderer r;
  void SetUp() override {
    config.sound_filter = 0;
    std::memset(mix_ring, 0, sizeof mix_ring);
    mix_reader = {};
    r = SoundRenderer{};
    set_renderer_timings(r, RATE * 64, RATE);
    start_renderer_frame(r);
  }
  void TearDown() override { config.sound_filter = 0; }
  static int16_t left(uint32_t i) { return int16_t(mix_ring[i] & 0xFFFF); }
  static int16_t right(uint32_t i) { return int16_t(mix_ring[i] >> 16); }
};

TEST(StepTable, FollowsTheWindowedSincKernel) {
  double h[128], sum = 0;
  for (int n = 0; n < 128; ++n) {
    const double x = (n - 63.5) / 128;
    h[n] = (0.54 - 0.46 * std::cos(2 * M_PI * n / 127)) * std::sin(M_PI * x) / (M_PI * x);
    sum += h[n];
  }
  double s = 0;
  for (int i = 0; i < 128; ++i) {
    EXPECT_NEAR(step_table[i], 65536.0 * s, 1.0) << "entry " << i;
    if (i) {
      EXPECT_GT(step_table[i], step_table[i - 1]) << "entry " << i;
    }
    s += h[i] / sum;
  }
  EXPECT_EQ(step_table[0], 0);
  EXPECT_EQ(step_table[64], 32768);  // half of the response exactly
}

TEST_F(Renderer, ConstantLevelGivesExactlyThatLevel) {
  set_levels_at(r, 0, 1234, 0x7FFF);
  EXPECT_EQ(end_renderer_frame(r, 100 * 64), 100u);
  EXPECT_EQ(left(0), 617);  // the interval before sample 0 was still silent
  for (uint32_t i = 1; i < 100; ++i) {
    ASSERT_EQ(left(i), 1234) << i;
    ASSERT_EQ(right(i), 0x7FFF) << i;
  }
}

// A step from 0 to L at phase p of sample 10: that sample takes the part of
// the response after the step, the next one the rest, then L on.
TEST_F(Renderer, StepWithinASampleSplitsByTheTable) {
  const uint32_t L = 20000;
  for (uint32_t p : {0u, 1u, 17u, 32u, 63u}) {
    SetUp();
    set_levels_at(r, 10 * 64 + p, L, L);
    end_renderer_frame(r, 16 * 64);
    EXPECT_EQ(left(9), 0) << "p=" << p;
    EXPECT_EQ(left(10), int16_t(uint64_t(L) * (65536 - step_table[64 + p]) >> 16)) << "p=" << p;
    EXPECT_EQ(left(11), int16_t(uint64_t(L) * (65536 - step_table[p]) >> 16)) << "p=" << p;
    EXPECT_EQ(left(12), int16_t(L)) << "p=" << p;
  }
}

TEST_F(Renderer, StepOnABoundaryGivesHalfThenFull) {
  set_levels_at(r, 3 * 64, 1000, 0);
  end_renderer_frame(r, 6 * 64);
  const int16_t expected[] = {0, 0, 0, 500, 1000, 1000};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(left(i), expected[i]) << i;
}

TEST_F(Renderer, FilterAveragesWithThePreviousSample) {
  config.sound_filter = 1;
  set_levels_at(r, 3 * 64, 1000, 0);
  end_renderer_frame(r, 6 * 64);
  const int16_t expected[] = {0, 0, 0, 250, 750, 1000};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(left(i), expected[i]) << i;
}

// A level held for many samples comes out as a run of equal samples. The
// step lands inside sample 40, so samples 40 and 41 carry parts of it, and
// with the filter sample 42 is still an average; the run follows. A silent
// stretch before the step leaves the ring as it was.
TEST_F(Renderer, HeldLevelsGiveRunsOfEqualSamples) {
  for (uint8_t filter : {0, 1}) {
    SetUp();
    config.sound_filter = filter;
    mix_ring[20] = 7;  // another source's sample inside the silent stretch
    set_levels_at(r, 40 * 64 + 17, uint32_t(-3000), 2000);
    EXPECT_EQ(end_renderer_frame(r, 400 * 64), 400u);
    EXPECT_EQ(mix_ring[20], 7u) << "filter " << int(filter);
    EXPECT_NE(left(42 - 1 + filter), -3000) << "filter " << int(filter);
    for (uint32_t i = 42 + filter; i < 400; ++i) {
      ASSERT_EQ(left(i), -3000) << "filter " << int(filter) << " sample " << i;
      // The filtered word adds its negative left half and borrows from the right.
      ASSERT_EQ(right(i), filter ? 1999 : 2000) << "filter " << int(filter) << " sample " << i;
    }
  }
}

TEST_F(Renderer, FilteredNegativeLeftBorrowsFromTheRight) {
  config.sound_filter = 1;
  set_levels_at(r, 0, uint32_t(-1000), 1000);
  end_renderer_frame(r, 4 * 64);
  EXPECT_EQ(left(3), -1000);
  EXPECT_EQ(right(3), 999);  // the arithmetic shift's borrow crosses into the right half
}

TEST_F(Renderer, OneSamplePulseSplitsInHalves) {
  set_levels_at(r, 5 * 64, 800, 0);
  set_levels_at(r, 6 * 64, 0, 0);
  end_renderer_frame(r, 10 * 64);
  const int16_t expected[] = {0, 0, 0, 0, 0, 400, 400, 0, 0, 0};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(left(i), expected[i]) << i;
}

TEST_F(Renderer, UnchangedLevelsDoNothing) {
  set_levels_at(r, 100, 0, 0);
  EXPECT_EQ(r.time, 0u);
  EXPECT_EQ(r.write_index, 0u);
  set_levels_at(r, 200, 5, 5);
  EXPECT_EQ(r.time, 200u);
  set_levels_at(r, 900, 5, 5);
  EXPECT_EQ(r.time, 200u);
}

TEST_F(Renderer, RenderersAddAndALeftCarryReachesTheRight) {
  SoundRenderer other;
  set_renderer_timings(other, RATE * 64, RATE);
  start_renderer_frame(other);
  set_levels_at(r, 0, 0xC000, 0x100);
  set_levels_at(other, 0, 0x5000, 0x200);
  end_renderer_frame(r, 4 * 64);
  end_renderer_frame(other, 4 * 64);
  EXPECT_EQ(mix_ring[3] & 0xFFFF, (0xC000u + 0x5000u) & 0xFFFF);
  EXPECT_EQ(mix_ring[3] >> 16, 0x301u);
}

TEST_F(Renderer, SampleCountFollowsTheTotalOverManyFrames) {
  struct Rates {
    uint32_t clock, rate;
  };
  for (Rates k : {Rates{3584000, 44100}, Rates{3579545, 44101}, Rates{221800, 48000}, Rates{24000000, 22050},
                  Rates{8000, 44100}}) {
    SoundRenderer s;
    set_renderer_timings(s, k.clock, k.rate);
    uint64_t ticks = 0, samples = 0;
    uint32_t frame = k.clock / 50 + 3;
    for (int f = 0; f < 1000; ++f) {
      start_renderer_frame(s);
      const uint32_t len = frame + uint32_t(f * 7919 % 23);  // the CPU's overshoot varies
      set_levels_at(s, len / 3, uint32_t(f & 1) * 3000, 0);
      samples += end_renderer_frame(s, len);
      ticks += len;
      ASSERT_EQ(samples, ticks * k.rate / k.clock) << "clock " << k.clock << " frame " << f;
    }
  }
}

TEST_F(Renderer, ClockRateZeroDoesNotDivideByZero) {
  SoundRenderer s;
  set_renderer_timings(s, 0, RATE);
  set_levels_at(s, 1, 100, 100);
  EXPECT_GT(end_renderer_frame(s, 1), 0u);
  set_renderer_timings(s, 3500000, 0);  // [SOUND] Fq=0: no samples at all
  start_renderer_frame(s);
  set_levels_at(s, 10, 1, 1);
  EXPECT_EQ(end_renderer_frame(s, 70000), 0u);
}

}  // namespace
