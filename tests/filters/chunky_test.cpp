// The chunky filters: chunks counted straight from the screen page, their
// colours from the attribute's ink and paper at levels 191 and 255, then the
// interpolation (masked at 16 bits) at 565, 555 and 32 bits; the automatic
// chunk size and the one-frame pause of the overlay and blitter filters when
// the size changes.
#include "filters/chunky.h"
#include "filter_fixture.h"
#include "machine/memory.h"
#include "screen/ray.h"

using namespace filter_test;

namespace {

uint8_t* screen() { return ram_page(5); }

// A screen page with text-like cells, diagonals, half-set chunks and random
// cells; `colourful` spreads many attribute values, otherwise three are used.
void fill_screen(unsigned seed, bool colourful) {
  std::mt19937 rng(seed);
  uint8_t* s = screen();
  for (unsigned i = 0; i < 6144; ++i) s[i] = uint8_t(rng() & rng());
  for (unsigned y = 0; y < 64; ++y) s[line_offsets[y] + 1] = uint8_t(0x80 >> (y % 8));  // a diagonal
  for (unsigned y = 64; y < 72; ++y) s[line_offsets[y] + 2] = (y % 2) ? 0xAA : 0x55;    // half-set chunks
  for (unsigned i = 0; i < 768; ++i)
    s[6144 + i] = colourful ? uint8_t(rng()) : uint8_t(i % 3 == 0 ? 0x07 : i % 3 == 1 ? 0x38 : 0x47);
  s[6144 + 2 + 8 * 32] = 0x07;
}

// The chunk colour of chunk (cx, cy) of size n (4 or 2): the cell's ink and
// paper mixed by the share of set pixels, per channel, at 191 (255 bright).
uint32_t chunk_colour(unsigned cx, unsigned cy, unsigned n) {
  const unsigned x0 = cx * n, y0 = cy * n;
  unsigned set = 0;
  for (unsigned y = y0; y < y0 + n; ++y)
    for (unsigned x = x0; x < x0 + n; ++x) set += (screen()[line_offsets[y] + x / 8] >> (7 - x % 8)) & 1;
  const unsigned sixteenths = set * 16 / (n * n);
  const uint8_t attr = screen()[6144 + (y0 / 8) * 32 + x0 / 8];
  const unsigned level = attr & 0x40 ? 255 : 191;
  auto channel = [&](unsigned bit) {
    const unsigned ink = (attr >> bit) & 1, paper = (attr >> (bit + 3)) & 1;
    return (sixteenths * ink + (16 - sixteenths) * paper) * level / 16;
  };
  return channel(1) << 16 | channel(2) << 8 | channel(0);
}

// The interpolated picture: a chunk row enlarged m times with horizontal then
// vertical blends, black above the first row; `mask` drops the low bits of
// every operand (0 for the true-colour per-channel blend).
std::vector<std::vector<uint32_t>> interpolated(unsigned n, unsigned m, uint32_t mask) {
  const unsigned cols = 256 / n, rows = 192 / n;
  auto blend = [&](uint32_t a, uint32_t b, unsigned wb) -> uint32_t {
    if (mask) return ((a & mask) * (m - wb) + (b & mask) * wb) / m;
    uint32_t out = 0;
    for (unsigned s = 0; s < 24; s += 8) out |= ((((a >> s) & 0xFF) * (m - wb) + ((b >> s) & 0xFF) * wb) >> 3) << s;
    return out;
  };
  std::vector<std::vector<uint32_t>> out(rows * m, std::vector<uint32_t>(cols * m));
  std::vector<uint32_t> a(cols * m, 0), b(cols * m);
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned k = 0; k < cols; ++k)
      for (unsigned x = 0; x < m; ++x)
        b[k * m + x] = blend(chunk_colour(k, r, n), chunk_colour(k + 1 < cols ? k + 1 : k, r, n), x);
    for (unsigned y = 0; y < m; ++y)
      for (unsigned x = 0; x < cols * m; ++x) out[r * m + y][x] = blend(a[x], b[x], y);
    a = b;
  }
  return out;
}

struct ChunkyCase {
  const char* name;
  const char* key;
  unsigned bpp, pixel16, n, m;  // chunk size, output pixels per chunk
  bool colourful;
};
void PrintTo(const ChunkyCase& c, std::ostream* os) { *os << c.name; }

class ChunkyInterpolated : public testing::TestWithParam<ChunkyCase> {};

TEST_P(ChunkyInterpolated, ShowsTheBlendedChunksOfTheScreenPage) {
  const ChunkyCase& k = GetParam();
  for (bool update : {false, true}) {
    apply_filter(k.key, k.bpp, 1, k.pixel16);
    config.update = update;
    fill_screen(7, k.colourful);
    fixture_picture(video_buffer, 3);                      // the border cells the border routines read
    const unsigned s = k.m * (k.n == 4 ? 64 : 128) / 256;  // picture scale
    Canvas out(temp.out_width, temp.out_height, k.bpp);
    ASSERT_EQ(out.width, temp.src_width * s);
    const unsigned x0 = temp.border_left * s, y0 = temp.border_top * s;
    const auto want = interpolated(k.n, k.m, k.bpp == 32 ? 0 : k.m == 2 ? 0xFEFEFE : k.m == 4 ? 0xFCFCFC : 0xF8F8F8);
    const std::string name = std::string(k.name) + (update ? " update" : "");
    clear_frames = 0;
    filters[config.filter_index].renderer(out.origin(), out.pitch);
    const size_t outside = update ? out.written_outside() : out.written_outside(x0, y0, x0 + 256 * s, y0 + 192 * s);
    EXPECT_EQ(outside, 0u) << name;
    unsigned bad = 0;
    for (unsigned y = 0; y < 192 * s && bad < 5; ++y)
      for (unsigned x = 0; x < 256 * s && bad < 5; ++x) {
        const uint32_t v = want[y][x];
        const uint32_t r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
        const uint32_t expected = k.bpp == 32 ? (out.at(x0 + x, y0 + y) & 0xFF000000u) | v
                                  : k.pixel16 ? (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                                              : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        if (out.at(x0 + x, y0 + y) != expected) {
          ++bad;
          ADD_FAILURE() << name << ": (" << x << "," << y << ") 0x" << std::hex << out.at(x0 + x, y0 + y) << " want 0x"
                        << expected;
        }
      }
    if (k.bpp == 32) {  // the fourth byte of each pixel is not written
      EXPECT_EQ(out.at(x0 + 5, y0 + 5) >> 24, 0xA5u) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, ChunkyInterpolated,
                         testing::Values(ChunkyCase{"LowRes4x4At565", "ch_bl", 16, 0, 4, 4, false},
                                         ChunkyCase{"LowRes2x2At555", "ch_bl", 16, 1, 2, 2, true},
                                         ChunkyCase{"HiRes4x4At555", "ch_b", 16, 1, 4, 8, false},
                                         ChunkyCase{"HiRes2x2At565", "ch_b", 16, 0, 2, 4, true},
                                         ChunkyCase{"TrueColour", "ch4true", 32, 0, 4, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkyColours, AHalfSetChunkOfWhiteOnBlackIsGrey95) {
  apply_filter("ch_hw", 32);
  EXPECT_EQ(chunky_colors[0x07][8], 0x5F5F5Fu);
  EXPECT_EQ(chunky_colors[0x07][16], 0xBFBFBFu);
  EXPECT_EQ(chunky_colors[0x47][16], 0xFFFFFFu);
}

// The overlay and the blitter show one pixel per chunk; a change of chunk
// size first sets the mode up again and draws nothing for that frame.
TEST(ChunkyDirect, SizeFollowsTheScreenAndASwitchSkipsOneFrame) {
  for (const char* key : {"ch_ov", "ch_hw"}) {
    const bool overlay = key[3] == 'o';
    apply_filter(key, overlay ? 16 : 32);
    clear_frames = 0;       // the layout has settled (the presenter counts it down)
    fill_screen(11, true);  // colourful: 2x2 chunks, 128 x 96
    auto present = [&](Canvas& c) { filters[config.filter_index].renderer(c.origin(), c.pitch); };
    Canvas first(128, 96, overlay ? 16 : 32);
    present(first);  // the first frame sets the 128 x 96 surface up
    EXPECT_EQ(first.written_outside(0, 0, 0, 0), 0u) << key << ": nothing drawn while the mode changes";
    EXPECT_EQ(temp.out_width, 128u);
    Canvas big(128, 96, overlay ? 16 : 32);
    present(big);
    EXPECT_EQ(big.written_outside(), 0u);
    for (unsigned y = 0; y < 96; y += 5)
      for (unsigned x = 0; x < 128; x += 3) {
        const uint32_t c = chunk_colour(x, y, 2);
        const uint32_t want = overlay ? rgb565(c) : c;
        ASSERT_EQ(big.at(x, y), want) << key << " chunk (" << x << "," << y << ")";
      }
    // Three attributes: 4x4 chunks, chosen again on the 8th frame.
    fill_screen(11, false);
    for (unsigned f = 0; f < 6; ++f) present(big);
    EXPECT_EQ(temp.out_width, 128u) << "the cached choice holds between renewals";
    Canvas skipped(64, 48, overlay ? 16 : 32);
    present(skipped);
    EXPECT_EQ(skipped.written_outside(0, 0, 0, 0), 0u) << key << ": the switch frame draws nothing";
    EXPECT_EQ(temp.out_width, 64u);
    EXPECT_EQ(temp.out_height, 48u);
    Canvas small(64, 48, overlay ? 16 : 32);
    present(small);
    EXPECT_EQ(small.written_outside(), 0u);
    EXPECT_EQ(small.at(10, 20), overlay ? rgb565(chunk_colour(10, 20, 4)) : chunk_colour(10, 20, 4));
  }
}

TEST(ChunkyDirect, ChunkSizeFourForcesSixtyFourByFortyEight) {
  apply_filter("ch_ov", 16);
  config.chunk_size = 4;
  fill_screen(12, true);
  Canvas c(128, 96, 16);
  filters[config.filter_index].renderer(c.origin(), c.pitch);
  EXPECT_EQ(temp.out_width, 64u);
  EXPECT_TRUE(chunky.routine == nullptr) << "a forced size leaves the automatic state alone";
}

TEST(ChunkyDirect, AFilterSetUpForgetsTheCachedRoutine) {
  apply_filter("ch_hw", 32);
  fill_screen(13, true);
  Canvas c(128, 96, 32);
  clear_frames = 0;
  filters[config.filter_index].renderer(c.origin(), c.pitch);
  ASSERT_TRUE(chunky.routine != nullptr);
  config.filter_index = row_of("ch_bl");
  apply_video_filter();
  EXPECT_TRUE(chunky.routine == nullptr);
}

}  // namespace
