// TV, Bilinear and Vector against models of their rules written from the
// picture's pixels: luma smear and line blend on YUY2, per-level-field means
// on the level-coded palette, and the diagonal fill of the doubled lines.
#include "filter_fixture.h"

using namespace filter_test;

namespace {

// ---- TV ----

// The YUY2 halves of a colour: luma, and U for the first pixel of a pair or
// V for the second.
uint32_t luma_of(uint32_t rgb) {
  const double r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF, y = 0.29 * r + 0.59 * g + 0.14 * b;
  return uint32_t(y > 255 ? 255 : y);
}
uint32_t chroma_of(uint32_t rgb, bool v) {
  const double r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const double c = v ? 128 + 0.36 * r - 0.29 * g - 0.07 * b : 128 - 0.14 * r - 0.29 * g + 0.43 * b;
  return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c);
}

// The picture as YUY2 bytes per pixel (Y, then U or V), before filtering.
struct YuvPixel {
  uint32_t y, c;
};
std::vector<YuvPixel> yuy2_picture(const std::vector<uint8_t>& cur, const std::vector<uint8_t>& prev, bool noflic) {
  const unsigned w = temp.src_width, h = temp.src_height;
  std::vector<YuvPixel> p(size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const uint32_t a = rgb_of_index(index_at(cur.data(), x, y));
      YuvPixel px{luma_of(a), chroma_of(a, x & 1)};
      if (noflic) {  // the halves of this and the previous frame's bytes
        const uint32_t b = rgb_of_index(index_at(prev.data(), x, y));
        px.y = (px.y >> 1) + (luma_of(b) >> 1);
        px.c = (px.c >> 1) + (chroma_of(b, x & 1) >> 1);
      }
      p[size_t(y) * w + x] = px;
    }
  return p;
}

class TvEmulation : public testing::TestWithParam<bool> {};

TEST_P(TvEmulation, LumaSmearsRightAndEachLineCarriesHalfTheOneAbove) {
  const bool noflic = GetParam();
  apply_filter("tv", 16, 1, 2);
  config.noflic = noflic;
  build_palette();
  fixture_picture(video_buffer, 5);
  fixture_picture(frame_ring, 6);
  const std::vector<uint8_t> cur(video_buffer, video_buffer + picture_bytes());
  const std::vector<uint8_t> prev(frame_ring, frame_ring + picture_bytes());
  const unsigned w = temp.src_width, h = temp.src_height;
  const std::vector<YuvPixel> in = yuy2_picture(cur, prev, noflic);
  // The model: FIR (9, 4, 2, 0, 1) / 16 on the luma with black to the left,
  // chroma as it is; then the byte-wise mean with the previous output line,
  // black above the first.
  std::vector<uint32_t> want(size_t(w) * h), above(w, 0x8000);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      auto luma = [&](int i) { return i < 0 ? 0u : in[size_t(y) * w + unsigned(i)].y; };
      const int i = int(x);
      const uint32_t fy = (9 * luma(i) + 4 * luma(i - 1) + 2 * luma(i - 2) + luma(i - 4)) >> 4;
      const uint32_t fc = in[size_t(y) * w + x].c;
      const uint32_t top = above[x];
      const uint32_t out = ((fy >> 1) + ((top & 0xFF) >> 1)) | (((fc >> 1) + ((top >> 8) >> 1)) << 8);
      want[size_t(y) * w + x] = out;
      above[x] = out;
    }
  Canvas out(w, h, 16);
  render_tv_emulation(out.origin(), out.pitch);
  EXPECT_EQ(out.written_outside(), 0u);
  expect_pixels(out, noflic ? "tv noflic" : "tv", [&](unsigned x, unsigned y) { return want[size_t(y) * w + x]; });
  if (noflic) {
    EXPECT_TRUE(std::equal(cur.begin(), cur.end(), frame_ring)) << "slot 0 holds this frame";
  }
}

INSTANTIATE_TEST_SUITE_P(NoFlic, TvEmulation, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// A lone white pixel on black: 9/16, 4/16, 2/16, 0 and 1/16 of its luma at
// itself and the four pixels right of it, halved by the blend with black above.
TEST(TvEmulationLiteral, LoneWhitePixel) {
  apply_filter("tv", 16, 0, 2);
  std::memset(video_buffer, 0, picture_bytes());
  for (size_t i = 1; i < picture_bytes(); i += 2) video_buffer[i] = 0x0F;  // bright white ink on black
  video_buffer[0] = 0x80;
  Canvas out(temp.src_width, temp.src_height, 16);
  render_tv_emulation(out.origin(), out.pitch);
  const uint32_t white = luma_of(rgb_of_index(15));
  const uint32_t weights[5] = {9, 4, 2, 0, 1};
  for (unsigned x = 0; x < 5; ++x) EXPECT_EQ(out.at(x, 0) & 0xFF, ((white * weights[x]) >> 4) >> 1) << x;
  EXPECT_EQ(out.at(0, 1) & 0xFF, (((white * 9) >> 4) >> 1) >> 1) << "half of the line above";
}

// ---- Bilinear ----

// The level code of a colour index: per channel 0 off, 2 on, 3 on and
// bright; blue in bits 0-1, red 3-4, green 6-7.
unsigned level_code(unsigned idx) {
  const unsigned level = idx & 8 ? 3 : 2;
  return (idx & 1 ? level : 0) | (idx & 2 ? level << 3 : 0) | (idx & 4 ? level << 6 : 0);
}
unsigned field_mean(unsigned a, unsigned b) {
  unsigned out = 0;
  for (unsigned shift : {0u, 3u, 6u}) out |= ((((a >> shift) & 3) + ((b >> shift) & 3)) / 2) << shift;
  return out;
}

TEST(Bilinear, EveryNewPixelIsTheFieldMeanOfItsNeighbours) {
  for (unsigned border : {0u, 2u}) {
    apply_filter("bilinear", 8, border);
    fixture_picture(video_buffer, 9 + border);
    const unsigned w = temp.src_width, h = temp.src_height;
    auto s = [&](unsigned x, unsigned y) { return level_code(index_at(video_buffer, x, y)); };
    // Horizontal: the pixel, then the mean with its right neighbour (the last repeated).
    auto hpass = [&](unsigned X, unsigned y) {
      const unsigned x = X / 2;
      return X % 2 == 0 || x + 1 == w ? s(x, y) : field_mean(s(x, y), s(x + 1, y));
    };
    Canvas out(2 * w, 2 * h, 8);
    render_bilinear(out.origin(), out.pitch);
    EXPECT_EQ(out.written_outside(), 0u);
    expect_pixels(out, "bilinear border " + std::to_string(border), [&](unsigned X, unsigned Y) -> uint32_t {
      const unsigned y = Y / 2;
      const uint32_t got_spare_bits = out.at(X, Y) & 0x24;  // bits 2 and 5 carry no level
      if (Y % 2 == 0 || y + 1 == h) return hpass(X, y) | got_spare_bits;
      return field_mean(hpass(X, y), hpass(X, y + 1)) | got_spare_bits;
    });
  }
}

TEST(Bilinear, LevelsThreeAndZeroMeetAtOne) {
  EXPECT_EQ(field_mean(3, 0), 1u);
  apply_filter("bilinear", 8, 0);
  std::memset(video_buffer, 0, picture_bytes());
  video_buffer[0] = 0x80;  // one bright blue pixel, then black
  video_buffer[1] = 0x09;
  Canvas out(2 * temp.src_width, 2 * temp.src_height, 8);
  render_bilinear(out.origin(), out.pitch);
  EXPECT_EQ(out.at(0, 0) & 3, 3u);
  EXPECT_EQ(out.at(1, 0) & 3, 1u);
  EXPECT_EQ(out.at(2, 0) & 3, 0u);
}

// ---- Vector ----

TEST(VectorScaling, DiagonalNeighboursFillTheDoubledLines) {
  for (unsigned border : {0u, 1u}) {
    apply_filter("scale", 8, border);
    fixture_picture(video_buffer, 20 + border);
    const unsigned w = temp.src_width, h = temp.src_height;
    // Source pixel (x, y) doubled: output column X shows pixel X / 2. Past
    // the line's end the next line's first pixels follow; past the picture
    // nothing is set. Left of a cell's first output pixel counts as unset.
    auto set = [&](int X, unsigned y) -> bool {
      if (X >= int(2 * w)) {
        ++y;
        X -= int(2 * w);
      }
      if (y >= h) return false;
      const uint8_t* cell = video_buffer + y * (w / 4) + 2 * (unsigned(X) / 16);
      return (cell[0] >> (7 - (unsigned(X) / 2) % 8)) & 1;
    };
    auto out_bit = [&](unsigned X, unsigned y, bool lower) {
      const unsigned mine = lower ? y + 1 : y, other = lower ? y : y + 1;
      const bool left = X % 16 ? set(int(X) - 1, mine) : false;
      return set(int(X), mine) || (set(int(X), other) && (left || set(int(X) + 1, mine)));
    };
    Canvas out(2 * w, 2 * h, 8);
    render_vector_scaling(out.origin(), out.pitch);
    // The bottom two lines keep what the surface held.
    EXPECT_EQ(out.written_outside(0, 0, 2 * w, 2 * h - 2), 0u);
    expect_pixels(out, "vector border " + std::to_string(border), [&](unsigned X, unsigned Y) -> uint32_t {
      if (Y >= 2 * h - 2) return 0xA5;
      const unsigned y = Y / 2;
      const uint8_t colour = video_buffer[y * (w / 4) + 2 * (X / 16) + 1];
      return (out_bit(X, y, Y % 2) ? colour & 15 : colour >> 4) * 0x11;
    });
  }
}

TEST(VectorScaling, ADiagonalBecomesAStaircase) {
  apply_filter("scale", 8, 0);
  for (size_t i = 0; i < picture_bytes(); i += 2) video_buffer[i] = 0, video_buffer[i + 1] = 0x07;
  for (unsigned y = 0; y < 8; ++y) video_buffer[y * 64] = uint8_t(0x80 >> y);
  Canvas out(2 * temp.src_width, 2 * temp.src_height, 8);
  render_vector_scaling(out.origin(), out.pitch);
  // Line 0's pixel at columns 0-1; the lower line's pixel (columns 2-3)
  // touches it diagonally and fills column 2 in output line 0... and line 1
  // gains column 1 next to the upper pixel.
  EXPECT_EQ(out.at(2, 0), 0x77u);
  EXPECT_EQ(out.at(3, 0), 0x00u);
  EXPECT_EQ(out.at(1, 1), 0x77u);
  EXPECT_EQ(out.at(0, 1), 0x00u);
}

}  // namespace
