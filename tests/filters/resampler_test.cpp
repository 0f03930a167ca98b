// The frame resampler: its cadence and weights computed here from the two
// rates, and every output byte checked as the bias plus the weighted bytes
// of the stored frames' plain pixels, at every depth it draws.
#include <cmath>

#include "filter_fixture.h"
#include "filters/resampler.h"

using namespace filter_test;

namespace {

// The rates' cycle: N displayed frames take M emulated ones.
struct Rates {
  uint32_t n, m;
};
// Finds the greatest common divisor, then the least common multiple of the rates. For 50 and 60: g
// is 10, l is 300, so n is 6 and m is 5. Both rates must be non-zero, since each is a divisor at
// the end.
Rates cycle_of(uint32_t emulated, uint32_t display) {
  uint32_t g = emulated;
  for (uint32_t d = display; d;) {  // Euclid, not the subtraction the program uses
    const uint32_t r = g % d;
    g = d;
    d = r;
  }
  const uint32_t l = emulated / g * display;
  return {l / emulated, l / display};
}

// Cadence and weights as the resampler's description gives them, for the
// two-frame blend and for the windowed-sinc modes.
struct Expected {
  // How many emulated frames run for each displayed frame k; the entries add up to m.
  std::vector<unsigned> cadence;
  std::vector<std::vector<double>> weights;  // [k][j], j = 0 the oldest frame
  unsigned bias = 0;
};
Expected expected_plan(uint32_t emulated, uint32_t display, unsigned mode, unsigned frames) {
  const Rates r = cycle_of(emulated, display);
  const unsigned n = r.n, m = r.m;
  Expected e;
  if (mode == RSM_SIMPLE) {
    for (unsigned k = 0; k < n; ++k) {
      // Whole emulated frames completed before and after display step k. At 50 on 60, k = 1 gives
      // 5 / 6 = 0 and 10 / 6 = 1, so one frame runs and the older one weighs (10 % 6) / 5 = 0.8.
      // If no frame runs, the older one is shown alone.
      const unsigned first = k * m / n, next = (k + 1) * m / n;
      e.cadence.push_back(next - first);
      const double older = first == next ? 1.0 : double((k + 1) * m % n) / m;
      e.weights.push_back({older, 1.0 - older});
    }
    return e;
  }
  // The cutoff is divided by n because the filter works on a grid n times finer than the emulated
  // frames.
  const double c = (mode == RSM_FULL ? 0.9 : mode == RSM_2C ? 0.5 : 0.33333333) / n;
  const double pi = std::acos(-1.0);
  const int taps = int(n * frames), centre = taps / 2;
  // The centre tap is a case of its own because the sinc formula would be 0 / 0 there; its limit
  // is c, and the window is 1 at the middle.
  auto h = [&](int i) {
    const double x = i - centre;
    const double window = 0.54 - 0.46 * std::cos(2 * pi * i / taps);
    return i == centre ? c : std::sin(pi * c * x) / (pi * x) * window;
  };
  double most_negative = 0;
  for (unsigned k = 0; k < n; ++k) {
    // Unlike the simple blend, inner boundaries round up, while the cycle's two ends stay at 0 and
    // m. At 50 on 60 the last step has first = 25 / 6 + 1 = 5 and next = 5, so the idle step comes
    // last instead of first.
    const unsigned first = k * m / n + (k > 0 ? 1 : 0), next = (k + 1) * m / n + (k + 1 < n ? 1 : 0);
    e.cadence.push_back(next - first);
    // Distance on the fine grid from display time k to its boundary frame, from 0 to n - 1. For k
    // = 1 at 50 on 60 it is 6 - 5 = 1. The largest index used below is therefore taps - 1.
    const int phase = int(first * n) - int(k * m);
    std::vector<double> w;
    double negative = 0;
    for (unsigned j = 0; j < frames; ++j) {
      // Only every n-th tap meets a stored frame, so the factor n restores the overall gain.
      w.push_back(n * h(phase + int(j * n)));
      if (w.back() < 0) negative += w.back();
    }
    most_negative = std::min(most_negative, negative);
    e.weights.push_back(w);
  }
  // The worst negative sum of the whole cycle, taken for full-brightness bytes, sets one bias for
  // all positions; a bias per position would make the brightness vary within the cycle.
  e.bias = unsigned(-most_negative * 255);
  return e;
}

// Everything the plan depends on is set before apply_video_filter, so callers can read the
// resampler's cadence, bias and frame count straight afterwards.
void select_resampler(unsigned bpp, unsigned pixel16, uint32_t display, unsigned mode, unsigned frames) {
  reset_screen(1, bpp);
  temp.pixel16 = pixel16;
  temp.refresh = display;
  config.int_fq = 50;
  config.rsm_mode = uint8_t(mode);
  config.rsm_frames = uint8_t(frames);
  config.filter_index = row_of("resampler");
  apply_video_filter();
}

struct CadenceCase {
  const char* name;
  uint32_t display;
  unsigned mode, frames;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }

class ResamplerCadence : public testing::TestWithParam<CadenceCase> {};

TEST_P(ResamplerCadence, FollowsTheTwoRates) {
  const CadenceCase& k = GetParam();
  select_resampler(32, 0, k.display, k.mode, k.frames);
  const Expected e = expected_plan(50, k.display, k.mode, k.frames);
  ASSERT_EQ(resampler.cycle, e.cadence.size());
  unsigned sum = 0;
  for (unsigned i = 0; i < resampler.cycle; ++i) {
    EXPECT_EQ(resampler.cadence[i], e.cadence[i]) << "position " << i;
    sum += resampler.cadence[i];
  }
  EXPECT_EQ(sum, cycle_of(50, k.display).m) << "a cycle runs M emulated frames";
  // The multiplication repeats the bias in all four bytes of a word: 10 becomes 0x0A0A0A0A.
  EXPECT_EQ(resampler.bias, e.bias * 0x01010101u);
  // The simple blend ignores the configured frame count: its cases here ask for 8 and still get 2.
  EXPECT_EQ(resampler.frame_count, k.mode == RSM_SIMPLE ? 2u : k.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerCadence,
                         testing::Values(CadenceCase{"Simple50To60", 60, RSM_SIMPLE, 8},
                                         CadenceCase{"Full50To60", 60, RSM_FULL, 8},
                                         CadenceCase{"Equal", 50, RSM_SIMPLE, 8},
                                         CadenceCase{"TwoC50To75", 75, RSM_2C, 4},
                                         CadenceCase{"ThreeC50To144", 144, RSM_3C, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The literal figures for 50 Hz on a 60 Hz display.
TEST(ResamplerCadence, FiftyOnSixtyLiterals) {
  // These figures check expected_plan itself, so a mistake in the helper cannot hide behind the
  // comparisons made with it.
  const Expected simple = expected_plan(50, 60, RSM_SIMPLE, 2);
  EXPECT_EQ(simple.cadence, (std::vector<unsigned>{0, 1, 1, 1, 1, 1}));
  const double older[6] = {1, 0.8, 0.6, 0.4, 0.2, 0};
  for (unsigned k = 0; k < 6; ++k) EXPECT_NEAR(simple.weights[k][0], older[k], 1e-12);
  EXPECT_EQ(expected_plan(50, 60, RSM_FULL, 8).cadence, (std::vector<unsigned>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(cycle_of(50, 144).n, 72u);
  select_resampler(32, 0, 50, RSM_SIMPLE, 8);
  EXPECT_EQ(resampler.cycle, 1u);
  EXPECT_EQ(resampler.cadence[0], 1);
}

// One byte's share of a frame: B x w x scale / 256, capped at 255, negative
// shares as their two's complement.
uint8_t share(uint8_t byte, double weight, unsigned bias) {
  // The scale leaves room for the bias: byte 200 at weight 0.5 with no bias gives 99.6, cut to 99.
  // A share of -3.2 becomes 252.8, cut to 252, which is -4 modulo 256.
  double v = byte * weight * (255.0 - bias) / 256;
  if (v > 255) v = 255;
  if (v < 0) v += 256;
  return uint8_t(v);
}

// The YUY2 pair of a plain colour, luma and chroma as the palette makes them.
uint32_t yuy2_of(uint32_t rgb, bool second) {
  const double r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  auto clamp = [](double v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  // The luma factors add up to 1.02, so white reaches 260.1 and needs the clamp.
  const uint32_t y = clamp(0.29 * r + 0.59 * g + 0.14 * b);
  // Each chroma's factors cancel out for greys, which leaves 128. The even pixel carries the
  // blue-weighted chroma and the odd one the red-weighted.
  const uint32_t chroma =
      second ? clamp(128 + 0.36 * r - 0.29 * g - 0.07 * b) : clamp(128 - 0.14 * r - 0.29 * g + 0.43 * b);
  return y | chroma << 8;  // the pixel's half of the YUY2 word
}

struct DepthCase {
  const char* name;
  // With 16 bits, pixel16 picks the format: 0 for 565, 1 for 555, 2 for YUY2.
  unsigned bpp, pixel16, mode, frames;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ResamplerPicture : public testing::TestWithParam<DepthCase> {};

TEST_P(ResamplerPicture, EveryByteIsTheBiasPlusTheWeightedFrames) {
  const DepthCase& d = GetParam();
  select_resampler(d.bpp, d.pixel16, 60, d.mode, d.frames);
  const unsigned f = resampler.frame_count;
  std::vector<std::vector<uint8_t>> frames(f);
  for (unsigned s = 0; s < f; ++s) {
    fixture_picture(frame_ring_slot(s), 40 + s);
    // The expectation reads these copies, so it does not depend on what drawing does to the ring.
    frames[s].assign(frame_ring_slot(s), frame_ring_slot(s) + picture_bytes());
  }
  const Expected e = expected_plan(50, 60, d.mode, f);
  for (unsigned position : {0u, 2u, 5u}) {
    resampler.position = position;
    resampler.ring_slot = position % f;  // the oldest frame is not always slot 0
    Canvas out(temp.src_width, temp.src_height, d.bpp);
    render_frame_resampler(out.origin(), out.pitch);
    EXPECT_EQ(out.written_outside(), 0u);
    // The plain pixel of one frame as the bytes the resampler sums.
    auto frame_pixel = [&](unsigned j, unsigned x, unsigned y) -> uint32_t {
      // Frames count from the oldest and wrap round the ring: at position 5 with four frames,
      // ring_slot is 1 and the order is 1, 2, 3, 0.
      const unsigned idx = index_at(frames[(resampler.ring_slot + j) % f].data(), x, y);
      if (d.bpp == 8) return 16 * idx;
      if (d.pixel16 == 2) return yuy2_of(rgb_of_index(idx), x & 1);
      return rgb_of_index(idx);
    };
    const unsigned bytes_per_pixel = d.bpp == 8 ? 1 : d.pixel16 == 2 ? 2 : 4;
    expect_pixels(out, std::string(d.name) + " position " + std::to_string(position), [&](unsigned x, unsigned y) {
      uint32_t sum = 0;
      for (unsigned byte = 0; byte < bytes_per_pixel; ++byte) {
        unsigned v = e.bias;
        for (unsigned j = 0; j < f; ++j)
          v += share(uint8_t(frame_pixel(j, x, y) >> (8 * byte)), e.weights[position][j], e.bias);
        // Dropping the carry turns wrapped negative shares back into subtractions: bias 10 plus
        // 252 plus 100 is 362, which leaves 106, the same as 10 - 4 + 100.
        sum |= (v & 0xFF) << (8 * byte);
      }
      // The sum is made at eight bits per channel and reduced to 16-bit pixels only here; reducing
      // each frame first would round differently.
      if (d.bpp == 16 && d.pixel16 == 0) return uint32_t(rgb565(sum));
      if (d.bpp == 16 && d.pixel16 == 1) return uint32_t(rgb555(sum));
      return sum;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ResamplerPicture,
    testing::Values(DepthCase{"Simple32", 32, 0, RSM_SIMPLE, 2}, DepthCase{"Full32", 32, 0, RSM_FULL, 4},
                    DepthCase{"Full565", 16, 0, RSM_FULL, 3}, DepthCase{"Simple555", 16, 1, RSM_SIMPLE, 2},
                    DepthCase{"TwoCYuy2", 16, 2, RSM_2C, 5}, DepthCase{"FullGrey8", 8, 0, RSM_FULL, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResamplerSettings, OutOfRangeFrameCountsAndUnknownRefreshAreMadeSafe) {
  struct Case {
    unsigned frames;
    uint32_t refresh;
    unsigned frame_count, cycle;
  } cases[] = {{0, 60, 2, 6}, {9, 60, 8, 6}, {200, 60, 8, 6}, {4, 0, 4, 1}};
  for (const Case& k : cases) {
    // Capture has to start before the selection, because the warning is printed while the filter
    // is applied.
    testing::internal::CaptureStdout();
    select_resampler(32, 0, k.refresh, RSM_FULL, k.frames);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(resampler.frame_count, k.frame_count) << k.frames;
    EXPECT_EQ(resampler.cycle, k.cycle) << k.frames;
    EXPECT_NE(printed.find("warning: "), std::string::npos) << k.frames << "/" << k.refresh;
    // The ring slot after the last frame's is the debugger's: it stays as it was.
    std::memset(frame_ring_slot(8), 0x5A, VIDEO_BUFFER_SIZE);
    Canvas out(temp.src_width, temp.src_height, 32);
    render_frame_resampler(out.origin(), out.pitch);
    EXPECT_EQ(out.written_outside(), 0u);
    EXPECT_EQ(frame_ring_slot(8)[100], 0x5A);
  }
}

TEST(ResamplerSettings, OtherFiltersRunOneFrameAndStoreNone) {
  // Starting from a six-step cycle with eight frames shows that choosing another filter really
  // resets these fields.
  select_resampler(32, 0, 60, RSM_FULL, 8);
  config.filter_index = row_of("double");
  apply_video_filter();
  EXPECT_EQ(resampler.cycle, 1u);
  EXPECT_EQ(resampler.frame_count, 1u);
  EXPECT_EQ(resampler.cadence[0], 1);
}

}  // namespace
