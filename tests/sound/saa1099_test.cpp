// The SAA1099 through the frame mixer: square-wave pitches by crossings at
// two chip clocks, and sample for sample against a reference model written
// here from the chip's description (independent of src/sound) for the
// noise generators, the envelope generators on their own clock, on channel
// 1's and on register selects, the pending control word, and register 28.
#include "sound/saa1099.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sound_fixture.h"

namespace {

using namespace sound_test;

namespace ref {

// One chip, ticked at `tick_rate` a second; the outputs of a tick are the
// six channels' sums over 6.
class Saa {
 public:
  explicit Saa(double tick_rate) : rate_(tick_rate) {}

  void address(uint8_t v) {
    selected_ = v & 31;
    if (selected_ == 24 || selected_ == 25)
      for (int g = 0; g < 2; ++g)
        if (env_[g].ext) clock_envelope(g);
  }

  void data(uint8_t v) {
    const int r = selected_;
    if (r < 6) {
      ch_[r].nibble_l = v & 15;
      ch_[r].nibble_r = v >> 4;
    } else if (r >= 8 && r < 14) {
      ch_[r - 8].freq = v;
    } else if (r >= 16 && r < 19) {
      ch_[2 * (r - 16)].oct = v & 7;
      ch_[2 * (r - 16) + 1].oct = (v >> 4) & 7;
    } else if (r == 20 || r == 21) {
      for (int c = 0; c < 6; ++c) (r == 20 ? ch_[c].tone : ch_[c].noise) = (v >> c) & 1;
    } else if (r == 22) {
      noise_[0].param = v & 3;
      noise_[1].param = (v >> 4) & 3;
    } else if (r == 24 || r == 25) {
      Env& e = env_[r - 24];
      e.bits3 = v & 0x10;
      e.on = v & 0x80;
      if (!e.on) e.step = 0;
      e.next_reverse = v & 1;
      e.next_mode = (v >> 1) & 7;
      e.next_ext = v & 0x20;
      e.pending = true;
    } else if (r == 28) {
      on_ = v & 1;
      if (v & 2)
        for (Ch& c : ch_) c.level = 0, c.counter = 0;
    }
  }

  std::pair<int32_t, int32_t> tick() {
    if (!on_) return {0, 0};
    for (int g = 0; g < 2; ++g) {
      const int p = noise_[g].param;
      noise_[g].rate = p == 0 ? 62500 : p == 1 ? 31250 : p == 2 ? 15625 : ch_[3 * g].rate;
    }
    int32_t l = 0, r = 0;
    for (int c = 0; c < 6; ++c) {
      Ch& ch = ch_[c];
      if (ch.rate == 0) ch.rate = toggles(ch);
      ch.counter -= ch.rate;
      if (ch.counter < 0) {
        while (ch.counter < 0) {
          if (c % 3 == 1 && !env_[c / 3].ext) clock_envelope(c / 3);
          ch.counter += rate_;
          ch.level ^= 1;
        }
        ch.rate = toggles(ch);
      }
      const bool enveloped = c % 3 == 2 && env_[c / 3].on;
      const int32_t al = amplitude(enveloped ? ch.nibble_l & 14 : ch.nibble_l) * ch.env_l / 16;
      const int32_t ar = amplitude(enveloped ? ch.nibble_r & 14 : ch.nibble_r) * ch.env_r / 16;
      if (ch.noise && (noise_[c / 3].lfsr & 1)) l -= al / 2, r -= ar / 2;
      if (ch.tone ? ch.level : enveloped) l += al, r += ar;
    }
    for (Noise& n : noise_) {
      n.counter -= n.rate;
      while (n.counter < 0) {
        n.counter += rate_;
        n.lfsr = n.lfsr << 1 | (((n.lfsr >> 14) ^ (n.lfsr >> 6) ^ 1) & 1);
      }
    }
    return {l / 6, r / 6};
  }

  int envelope_step(int g) const { return env_[g].step; }
  int envelope_mode(int g) const { return env_[g].mode; }

 private:
  struct Ch {
    int freq = 0, oct = 0, nibble_l = 0, nibble_r = 0, env_l = 16, env_r = 16, level = 0;
    bool tone = false, noise = false;
    double counter = 0, rate = 0;
  };
  struct Noise {
    int param = 0;
    double counter = 0, rate = 0;
    uint32_t lfsr = 0;
  };
  struct Env {
    bool on = false, bits3 = false, reverse = false, ext = false, pending = false;
    bool next_reverse = false, next_ext = false;
    int mode = 0, next_mode = 0, step = 0;
  };
  double rate_;
  int selected_ = 0;
  bool on_ = false;
  Ch ch_[6];
  Noise noise_[2];
  Env env_[2];

  static double toggles(const Ch& c) { return double(31250 << c.oct) / double(511 - c.freq); }
  static int32_t amplitude(int k) { return k ? 2048 * k - 1 : 0; }

  // Level of shape m at step s: ramps of 16 steps.
  static int shape(int m, int s) {
    const int up = s & 15, down = 15 - (s & 15);
    switch (m) {
      case 0: return 0;
      case 1: return 15;
      case 2: return s < 16 ? down : 0;
      case 3: return down;
      case 4: return s < 16 ? up : s < 32 ? down : 0;
      case 5: return (s & 31) < 16 ? up : down;
      case 6: return s < 16 ? up : 0;
      default: return up;
    }
  }

  void clock_envelope(int g) {
    Env& e = env_[g];
    Ch* c = &ch_[3 * g];
    if (!e.on) {
      for (int k = 0; k < 3; ++k) c[k].env_l = c[k].env_r = 16;
      return;
    }
    // Steps 0..63, then 32..63 again.
    const int n = e.step == 63 ? 32 : e.step + 1;
    const bool end = e.mode == 1 || e.mode == 3 || e.mode == 7 ? n % 16 == 0
                     : e.mode == 5                             ? n % 32 == 0
                     : e.mode == 4                             ? n >= 32
                                                               : n > 15;
    if (e.pending && end) {
      e.mode = e.next_mode;
      e.reverse = e.next_reverse;
      e.ext = e.next_ext;
      e.pending = false;
      e.step = 1;
    } else {
      e.step = n;
    }
    const int level = shape(e.mode, e.step), mask = e.bits3 ? 14 : 15;
    c[2].env_l = level & mask;
    c[2].env_r = e.reverse ? mask & (15 - level) : level & mask;
  }
};

}  // namespace ref

struct SaaWrite {
  uint32_t tick;  // the write happens after this many ticks from the start
  bool address;
  uint8_t value;
};

class SaaChip : public ExactSound {
 protected:
  void SetUp() override {
    ExactSound::SetUp();
    fresh_chip();
  }
  void TearDown() override {
    config.saa_fq = 8000000;
    ExactSound::TearDown();
  }
  static void fresh_chip() {
    saa = Saa1099Chip{};
    apply_sound_timings();
  }

  // The chip through the mixer (one tick a sample) and the model, with the
  // same writes; a data write lands at its tick through the CPU time, an
  // address write at a frame start.
  static std::vector<uint32_t> expect_model(const std::vector<SaaWrite>& writes, int frames, ref::Saa& m) {
    const auto out = joined(run_frames(frames, [&](int f) {
      const uint32_t first = uint32_t(f) * SAMPLES_PER_FRAME;
      for (const SaaWrite& w : writes) {
        if (w.tick < first || w.tick >= first + SAMPLES_PER_FRAME) continue;
        if (w.address) saa_write_address(w.value);
        else saa_write_data((w.tick - first) * (FRAME_T / SAMPLES_PER_FRAME), w.value);
      }
    }));
    std::vector<std::pair<int32_t, int32_t>> lev{{0, 0}};
    size_t next = 0;
    for (uint32_t t = 0; t < uint32_t(frames) * SAMPLES_PER_FRAME; ++t) {
      for (; next < writes.size() && writes[next].tick == t; ++next)
        writes[next].address ? m.address(writes[next].value) : m.data(writes[next].value);
      lev.push_back(m.tick());
    }
    EXPECT_EQ(next, writes.size()) << "writes out of order";
    for (size_t k = 0; k < out.size(); ++k) {
      const auto& a = k ? lev[k - 1] : lev[0];
      const auto& b = lev[k];
      EXPECT_EQ(left_of(out[k]), int16_t((a.first + b.first) >> 1)) << "sample " << k;
      EXPECT_EQ(right_of(out[k]), int16_t((a.second + b.second) >> 1)) << "sample " << k;
      if (::testing::Test::HasFailure()) break;
    }
    return out;
  }
};

// Register/value pairs as writes at one tick.
std::vector<SaaWrite> regs(uint32_t tick, std::initializer_list<std::pair<uint8_t, uint8_t>> pairs) {
  std::vector<SaaWrite> w;
  for (const auto& [r, v] : pairs) {
    w.push_back({tick, true, r});
    w.push_back({tick, false, v});
  }
  return w;
}

std::vector<SaaWrite> operator+(std::vector<SaaWrite> a, const std::vector<SaaWrite>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Channel 0's tone alone at full left amplitude.
void play_tone(uint8_t frequency, uint8_t octave) {
  for (auto [r, v] : std::initializer_list<std::pair<uint8_t, uint8_t>>{
           {28, 2}, {0, 0x0F}, {8, frequency}, {16, octave}, {20, 1}, {21, 0}, {28, 1}}) {
    saa_write_address(r);
    saa_write_data(0, v);
  }
}

TEST_F(SaaChip, SquareWavePitchesWhateverTheChipClock) {
  struct Case {
    uint8_t frequency, octave;
    double hz;
  } cases[] = {{255, 7, 7812.5}, {0, 0, 30.577}, {128, 3, 326.37}};
  for (uint32_t fq : {256u * 44100, 8000000u}) {
    for (const Case& c : cases) {
      config.saa_fq = fq;
      fresh_chip();
      play_tone(c.frequency, c.octave);
      const auto out = joined(run_frames(100));  // two seconds
      const int half = int(30719 / 6 / 2);
      EXPECT_NEAR(double(rising_crossings(out, half)) / 2, c.hz, 0.6)
          << "Fq " << fq << ", frequency " << int(c.frequency) << " octave " << int(c.octave);
    }
  }
}

TEST_F(SaaChip, TonesAndNoiseFollowTheModel) {
  ref::Saa m(44100);
  // Tones on 0, 1, 3, 4 (4 also with noise), noise alone on 2 and 5, the
  // noise clocks 0 (62.5 kHz) and 3 (channel 3's tone); then new
  // frequencies mid-frame.
  const auto w = regs(0, {{28, 2},
                          {0, 0x3C},
                          {1, 0x7F},
                          {2, 0xF8},
                          {3, 0x21},
                          {4, 0x99},
                          {5, 0x4E},
                          {8, 40},
                          {9, 200},
                          {11, 250},
                          {12, 17},
                          {16, 0x32},
                          {17, 0x45},
                          {20, 0x1B},
                          {21, 0x34},
                          {22, 0x30},
                          {28, 1}}) +
                 regs(1000, {{9, 100}, {17, 0x24}}) + regs(2300, {{22, 0x12}});
  const auto out = expect_model(w, 4, m);
  bool negative = false;
  for (uint32_t s : out) negative |= left_of(s) < 0;
  EXPECT_TRUE(negative) << "noise counts against the level";
}

TEST_F(SaaChip, NoiseAloneIsTheShiftRegisterAtNegativeHalfWeight) {
  ref::Saa m(44100);
  const auto out = expect_model(regs(0, {{28, 2}, {0, 0xFF}, {20, 0}, {21, 1}, {22, 2}, {28, 1}}), 2, m);
  // Amplitude 15: the level is -(30719 / 2) / 6 while bit 0 of the shift
  // register is set (15,625 shifts a second), else 0.
  std::vector<int32_t> lev{0};
  uint32_t lfsr = 0;
  double counter = 0;
  while (lev.size() <= out.size()) {
    lev.push_back((lfsr & 1) ? -(30719 / 2) / 6 : 0);
    for (counter -= 15625; counter < 0; counter += 44100)
      lfsr = lfsr << 1 | (((lfsr >> 14) & 1) == ((lfsr >> 6) & 1) ? 1 : 0);
  }
  for (size_t k = 1; k < out.size(); ++k)
    ASSERT_EQ(left_of(out[k]), int16_t((lev[k - 1] + lev[k]) >> 1)) << "sample " << k;
}

TEST_F(SaaChip, ChannelTwoPlaysTheEnvelopeAsAWaveform) {
  ref::Saa m(44100);
  // Envelope 0, shape 5 (triangle), clocked by channel 1's toggles; channel
  // 2's tone off.
  const auto out =
      expect_model(regs(0, {{28, 2}, {2, 0xFF}, {9, 180}, {16, 0x40}, {20, 0x02}, {24, 0x8A}, {28, 1}}), 3, m);
  int32_t lo = 1 << 20, hi = -(1 << 20);
  for (uint32_t s : out) lo = std::min<int32_t>(lo, left_of(s)), hi = std::max<int32_t>(hi, left_of(s));
  EXPECT_EQ(lo, 0);
  EXPECT_GT(hi, 3 * (30719 / 6) / 4) << "the triangle reaches near full level";
}

TEST_F(SaaChip, ControlWordWaitsForTheEndOfShapeFive) {
  ref::Saa m(44100);
  // Shape 5 at steps of channel 1's toggles, then shape 1 (held high)
  // written early in a 32-step cycle, before its 16-step midpoint.
  const auto w =
      regs(0, {{28, 2}, {2, 0xFF}, {9, 255}, {16, 0x30}, {20, 0x02}, {24, 0x8A}, {28, 1}}) + regs(1000, {{24, 0x82}});
  expect_model(w, 3, m);
  // Where the model's change fell: on a step that is a multiple of 32.
  ref::Saa probe(44100);
  int changed_from = -1;
  for (uint32_t t = 0; t < 3 * SAMPLES_PER_FRAME && changed_from < 0; ++t) {
    for (const SaaWrite& x : w)
      if (x.tick == t) x.address ? probe.address(x.value) : probe.data(x.value);
    const int before = probe.envelope_step(0);
    probe.tick();
    if (t >= 1000 && probe.envelope_mode(0) == 1) changed_from = before;
  }
  ASSERT_GE(changed_from, 0) << "the new shape took force";
  EXPECT_EQ((changed_from + 1) % 32, 0) << "at the end of a 32-step cycle";
}

TEST_F(SaaChip, SelectingTheEnvelopeRegisterClocksAnExternalEnvelope) {
  ref::Saa m(44100);
  // Envelope 1 to its external clock and shape 7 (rising ramp); the word
  // takes force at the end of the running shape, which channel 4's fast
  // toggles reach at once. Then one select of register 25 per frame, or 24.
  auto w = regs(0, {{28, 2}, {5, 0xFF}, {12, 255}, {18, 0x07}, {20, 0}, {25, 0xAE}, {28, 1}});
  for (uint32_t f = 1; f < 6; ++f) w.push_back({f * SAMPLES_PER_FRAME, true, uint8_t(f == 3 ? 24 : 25)});
  const auto out = expect_model(w, 6, m);
  // Each frame holds one level; they rise frame by frame.
  for (uint32_t f = 2; f < 6; ++f)
    EXPECT_GT(left_of(out[f * SAMPLES_PER_FRAME + 10]), left_of(out[(f - 1) * SAMPLES_PER_FRAME + 10])) << f;
}

TEST_F(SaaChip, RegisterTwentyEightZeroSilencesFromTheNextTick) {
  ref::Saa m(44100);
  // Channel 2 holds a constant level (envelope shape 1, which channel 1's
  // fast toggles bring in at once) beside a tone with noise on channel 0.
  const auto w =
      regs(0, {{28, 2}, {0, 0x77}, {2, 0xFF}, {8, 10}, {9, 255}, {16, 0x74}, {20, 1}, {21, 1}, {24, 0x82}, {28, 1}}) +
      regs(1234, {{28, 0}});
  const auto out = expect_model(w, 2, m);
  EXPECT_NE(out[1234], 0u);
  for (size_t k = 1236; k < out.size(); ++k) ASSERT_EQ(out[k], 0u) << "sample " << k;
}

// Switched off for frames on end, the generators stand still and go on
// from where they stood once switched on again.
TEST_F(SaaChip, SwitchedOffForFramesTheToneGoesOnWhereItStood) {
  ref::Saa m(44100);
  const auto w = regs(0, {{28, 2}, {0, 0x0F}, {8, 200}, {16, 3}, {20, 1}, {21, 1}, {22, 0}, {28, 1}}) +
                 regs(700, {{28, 0}}) + regs(3 * SAMPLES_PER_FRAME + 55, {{28, 1}});
  const auto out = expect_model(w, 5, m);
  for (size_t k = 702; k < 3 * SAMPLES_PER_FRAME + 55; ++k) ASSERT_EQ(out[k], 0u) << "sample " << k;
}

TEST_F(SaaChip, LongFrameAtAFastClockKeepsItsTime) {
  // 24 MHz: a 32-bit time x tick rate product would wrap within a frame of
  // 70,560 t-states (70,560 x 93,750 > 2^32).
  config.saa_fq = 24000000;
  fresh_chip();
  cpu.t = 0;
  sound_frame_start();
  saa_write_address(28);
  saa_write_data(FRAME_T - 80, 0);
  EXPECT_EQ(saa.tick, uint32_t(uint64_t(FRAME_T - 80) * 93750 / (50 * FRAME_T)));
}

}  // namespace
