// AdvMAME scaling against the published Scale2x and Scale3x rules applied,
// with edge replication, to the Normal renderer's own picture, at 8, 16 and
// 32 bits, with and without NoFlic; 4x is Scale2x twice.
#include "filter_fixture.h"
#include "screen/renderers.h"

using namespace filter_test;

namespace {

using Image = std::vector<std::vector<uint32_t>>;  // [y][x]

// Coordinates outside the picture are clamped to the nearest edge pixel, so (-1, 0) reads (0, 0).
// This is the edge replication both scalers rely on. The image must have at least one row and one
// column.
uint32_t pixel(const Image& im, int x, int y) {
  const int h = int(im.size()), w = int(im[0].size());
  return im[size_t(std::clamp(y, 0, h - 1))][size_t(std::clamp(x, 0, w - 1))];
}

// Turns every source pixel e into a 2x2 block, e0 e1 above e2 e3, by looking at the neighbours
// above (b), left (d), right (f) and below (h2, as h is the height).
Image scale2x(const Image& in) {
  const int h = int(in.size()), w = int(in[0].size());
  Image out(size_t(2 * h), std::vector<uint32_t>(size_t(2 * w)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t b = pixel(in, x, y - 1), d = pixel(in, x - 1, y), e = pixel(in, x, y), f = pixel(in, x + 1, y),
                     h2 = pixel(in, x, y + 1);
      uint32_t e0 = e, e1 = e, e2 = e, e3 = e;
      // With equal neighbours on opposite sides there is no corner to round, and the block stays
      // e. Otherwise a corner takes the colour its two adjacent neighbours share: with b = d = 1
      // and e = f = h2 = 0, only e0 becomes 1.
      if (b != h2 && d != f) {
        e0 = d == b ? d : e;
        e1 = b == f ? f : e;
        e2 = d == h2 ? d : e;
        e3 = h2 == f ? f : e;
      }
      out[size_t(2 * y)][size_t(2 * x)] = e0, out[size_t(2 * y)][size_t(2 * x + 1)] = e1;
      out[size_t(2 * y + 1)][size_t(2 * x)] = e2, out[size_t(2 * y + 1)][size_t(2 * x + 1)] = e3;
    }
  return out;
}

// Works like scale2x() with a 3x3 block, kept row by row in o. The corner neighbours a, c, g and i
// are also needed here, and the centre o[4] stays e.
Image scale3x(const Image& in) {
  const int h = int(in.size()), w = int(in[0].size());
  Image out(size_t(3 * h), std::vector<uint32_t>(size_t(3 * w)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = pixel(in, x - 1, y - 1), b = pixel(in, x, y - 1), c = pixel(in, x + 1, y - 1);
      const uint32_t d = pixel(in, x - 1, y), e = pixel(in, x, y), f = pixel(in, x + 1, y);
      const uint32_t g = pixel(in, x - 1, y + 1), hh = pixel(in, x, y + 1), i = pixel(in, x + 1, y + 1);
      uint32_t o[9];
      for (uint32_t& v : o) v = e;
      if (b != hh && d != f) {
        o[0] = d == b ? d : e;
        // A cell in the middle of a side takes the neighbour's colour only if the far corner
        // differs from e. With b = d = 1 and the rest 0, e equals c and o[1] stays 0; with c = 1
        // it becomes 1.
        o[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
        o[2] = b == f ? f : e;
        o[3] = (d == b && e != g) || (d == hh && e != a) ? d : e;
        o[5] = (b == f && e != i) || (hh == f && e != c) ? f : e;
        o[6] = d == hh ? d : e;
        o[7] = (d == hh && e != i) || (hh == f && e != g) ? hh : e;
        o[8] = hh == f ? f : e;
      }
      // k / 3 is the row and k % 3 the column in the block, so o[5] lands at (3x + 2, 3y + 1).
      for (int k = 0; k < 9; ++k) out[size_t(3 * y + k / 3)][size_t(3 * x + k % 3)] = o[k];
    }
  return out;
}

// What the Normal renderer draws, read back as an image.
Image normal_picture(unsigned bpp) {
  // The canvas has the source size held in temp, so the filter must already be applied when this
  // is called. The scalers only compare pixels for equality, so the values can stay in the form
  // the canvas gives them at any depth.
  Canvas c(temp.src_width, temp.src_height, bpp);
  render_normal(c.origin(), c.pitch);
  Image im(temp.src_height, std::vector<uint32_t>(temp.src_width));
  for (unsigned y = 0; y < temp.src_height; ++y)
    for (unsigned x = 0; x < temp.src_width; ++x) im[y][x] = c.at(x, y);
  return im;
}

struct ScaleCase {
  // Becomes part of the test's name through the generator at the instantiation, so each must be
  // unique and made of letters, digits or underscores.
  const char* name;
  unsigned factor, bpp, border;
  bool noflic;
};
// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class AdvMame : public testing::TestWithParam<ScaleCase> {};

TEST_P(AdvMame, FollowsTheEdgeRulesOnTheNormalPicture) {
  const ScaleCase& k = GetParam();
  reset_screen(k.border, k.bpp);
  config.scale = uint8_t(k.factor);
  config.noflic = k.noflic;
  config.filter_index = row_of("advmame");
  apply_video_filter();
  temp.out_bpp = k.bpp;
  build_palette();
  fixture_picture(video_buffer, 31);
  fixture_picture(frame_ring, 32);
  // Both frames are copied before anything is drawn, because with NoFlic drawing the Normal
  // picture already overwrites slot 0.
  const std::vector<uint8_t> cur(video_buffer, video_buffer + picture_bytes());
  const std::vector<uint8_t> prev(frame_ring, frame_ring + picture_bytes());
  const Image normal = normal_picture(k.bpp);  // with NoFlic it blends with slot 0 and stores this frame there
  // Puts the previous frame back, so that render_advmame() blends the same two frames as the
  // Normal picture did. Otherwise it would blend the current frame with itself and could not
  // match.
  std::copy(prev.begin(), prev.end(), frame_ring);
  const Image want = k.factor == 2 ? scale2x(normal) : k.factor == 3 ? scale3x(normal) : scale2x(scale2x(normal));
  Canvas out(temp.src_width * k.factor, temp.src_height * k.factor, k.bpp);
  // Checked before drawing: if the filter had settled on another width, the renderer would not fit
  // this canvas.
  ASSERT_EQ(temp.out_width, out.width);
  render_advmame(out.origin(), out.pitch);
  EXPECT_EQ(out.written_outside(), 0u);
  expect_pixels(out, k.name, [&](unsigned x, unsigned y) { return want[y][x]; });
  if (k.noflic) {
    // Slot 0 was set back to the previous frame above, so finding the current one here shows that
    // render_advmame() stored it itself.
    EXPECT_TRUE(std::equal(cur.begin(), cur.end(), frame_ring)) << "slot 0 holds this frame";
  }
}

// Each factor runs at each of the three depths without NoFlic, and once with it, at a different
// depth each time.
INSTANTIATE_TEST_SUITE_P(FactorsAndDepths, AdvMame,
                         testing::Values(ScaleCase{"x2at8", 2, 8, 1, false}, ScaleCase{"x2at16", 2, 16, 0, false},
                                         ScaleCase{"x2at32", 2, 32, 2, false}, ScaleCase{"x3at8", 3, 8, 1, false},
                                         ScaleCase{"x3at16", 3, 16, 1, false}, ScaleCase{"x3at32", 3, 32, 0, false},
                                         ScaleCase{"x4at8", 4, 8, 0, false}, ScaleCase{"x4at16", 4, 16, 1, false},
                                         ScaleCase{"x4at32", 4, 32, 1, false}, ScaleCase{"x2at8NoFlic", 2, 8, 1, true},
                                         ScaleCase{"x3at16NoFlic", 3, 16, 1, true},
                                         ScaleCase{"x4at32NoFlic", 4, 32, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdvMameLiteral, DiagonalIsSmoothedAndOtherFactorsDrawNormal) {
  reset_screen(0, 32);
  config.scale = 2;
  config.filter_index = row_of("advmame");
  apply_video_filter();
  // Bitmap and attribute bytes alternate: even bytes hold eight pixels, odd ones the attribute.
  // 0x07 is ink 7 on paper 0.
  for (size_t i = 0; i < picture_bytes(); i += 2) video_buffer[i] = 0, video_buffer[i + 1] = 0x07;
  for (unsigned y = 0; y < 8; ++y) video_buffer[y * 64] = uint8_t(0x80 >> y);
  Canvas out(512, 384, 32);
  render_advmame(out.origin(), out.pitch);
  const uint32_t ink = rgb_of_index(7), paper = rgb_of_index(0);
  // Pixel (1, 1) of the diagonal: a two-pixel-wide line, not 2x2 steps.
  EXPECT_EQ(out.at(2, 2), ink);
  EXPECT_EQ(out.at(3, 2), ink);
  // This belongs to source pixel (0, 1), which is paper. The pixels above and to the right of it
  // are ink, those to the left (itself, by clamping) and below are paper, so only its upper right
  // cell turns to ink. The next check sees its upper left cell still paper.
  EXPECT_EQ(out.at(1, 2), ink);
  EXPECT_EQ(out.at(0, 2), paper);

  // A factor without a scaler keeps the output at the source width of 256, and the picture must
  // match the Normal renderer byte for byte.
  config.scale = 5;
  apply_video_filter();
  EXPECT_EQ(temp.out_width, 256u);
  Canvas plain(256, 192, 32), normal(256, 192, 32);
  render_advmame(plain.origin(), plain.pitch);
  render_normal(normal.origin(), normal.pitch);
  EXPECT_TRUE(plain.bytes == normal.bytes);
}

}  // namespace

// ---- Outside check with ImageMagick, whose -magnify is the Scale2x rule ----

#include "../config/test_folder.h"

namespace {

// Tests the same absolute paths that the commands below run, so a machine without the tools skips
// these tests instead of failing them.
bool have_imagemagick() { return access("/usr/bin/convert", X_OK) == 0 && access("/usr/bin/compare", X_OK) == 0; }

TEST(AdvMameMagick, MagnifyFollowsTheScale2xRules) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick is missing (Debian package imagemagick)";
  TestFolder folder;
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    // Different odd sizes make swapped or misplaced rows and columns show up as mismatches.
    const unsigned w = 37, h = 23;
    // With only three colours neighbours are often equal, so the corner rules come into play all
    // over the picture.
    const uint32_t colours[3] = {0x000000, 0xC00000, 0x00C0C0};
    Image in(h, std::vector<uint32_t>(w));
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (auto& row : in)
      for (auto& px : row) {
        px = colours[rng() % 3];
        ppm += char(px >> 16), ppm += char(px >> 8), ppm += char(px);
      }
    folder.write("in.ppm", ppm);
    // The output is raw, three bytes per pixel without a header: 74 x 46 x 3 = 10212 bytes. The
    // size check below must pass before the bytes are indexed, and on failure it prints the start
    // of what the command gave.
    const RunResult r = run_command("/usr/bin/convert '" + folder.file("in.ppm") + "' -magnify -depth 8 rgb:-");
    ASSERT_EQ(r.output.size(), size_t(4 * w * h * 3)) << r.output.substr(0, 200);
    const Image want = scale2x(in);
    unsigned bad = 0;
    for (unsigned y = 0; y < 2 * h; ++y)
      for (unsigned x = 0; x < 2 * w; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(r.output.data()) + (size_t(y) * 2 * w + x) * 3;
        // bad counts up only on a mismatch, and only the first five for each seed are reported, so
        // a wholly wrong picture does not flood the log.
        if ((uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) != want[y][x] && bad++ < 5)
          ADD_FAILURE() << "seed " << seed << " (" << x << "," << y << ")";
      }
  }
}

// As a person would check it: the tool's AdvMAME pictures of a screen equal
// ImageMagick's magnified Normal picture, once for 2x and twice for 4x.
TEST(AdvMameMagick, Scr2pngPicturesEqualMagnifiedNormal) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick is missing (Debian package imagemagick)";
  TestFolder folder;
  std::mt19937 rng(9);
  std::string scr;
  const uint8_t patterns[6] = {0x00, 0x00, 0xFF, 0x18, 0x81, 0x3C}, attrs[4] = {0x07, 0x38, 0x47, 0x16};
  // A screen is 6144 bitmap bytes followed by 768 attributes. None of the attributes used has bit
  // 7, the flash bit, so the pictures do not depend on the flash phase.
  for (int i = 0; i < 6144; ++i) scr += char(patterns[rng() % 6]);
  for (int i = 0; i < 768; ++i) scr += char(attrs[rng() % 4]);
  folder.write("screen.scr", scr);
  const std::string tool = std::string(VANTOR_BIN_DIR) + "/scr2png --scr '" + folder.file("screen.scr") + "' ";
  ASSERT_EQ(run_command(tool + "'" + folder.file("normal.png") + "'").exit_code, 0);
  // Each -magnify doubles the size, so 3x cannot be reached this way and is left to the rule tests
  // above.
  for (int factor : {2, 4}) {
    const std::string ours = folder.file("advmame" + std::to_string(factor) + ".png");
    const RunResult made = run_command(tool + "--filter advmame --scale " + std::to_string(factor) + " '" + ours + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::string magnify = "/usr/bin/convert '" + folder.file("normal.png") + "' -magnify";
    if (factor == 4) magnify += " -magnify";
    ASSERT_EQ(run_command(magnify + " '" + folder.file("magick.png") + "'").exit_code, 0);
    const RunResult ae =
        run_command("/usr/bin/compare -metric AE '" + folder.file("magick.png") + "' '" + ours + "' null:");
    // The AE metric is the number of differing pixels, so "0" means equal pictures. compare writes
    // it to standard error, so run_command() has to collect that stream too.
    EXPECT_EQ(ae.output, "0") << factor << "x";
  }
}

}  // namespace
