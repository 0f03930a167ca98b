// Anti-Text64: host time per presented frame at each border size and depth,
// with a fixed phase and with PixelScroll, next to "Double size" on the same
// picture; the font trie's build at each height; and a Find Next that finds
// nothing in 128 KB and in 4 MB of RAM (all four layouts and sides).
//
// Goals: under 1 ms per frame at height 8 with PixelScroll; the 4 MB sweep
// within 2 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "filter_setup.h"

#include "config/settings.h"
#include "filters/font_searcher.h"
#include "filters/font_trie.h"
#include "host/temp_state.h"
#include "machine/memory.h"
#include "screen/filters.h"
#include "screen/ray.h"
#include "screen/video_buffer.h"

namespace {

void set_up(const char* key, unsigned border, unsigned bpp, bool scroll) {
  apply_filter_row(key, border, bpp, [&] {
    config.font_height = 8;
    config.pixel_scroll = scroll;
  });
}

// 64-column text: the built-in shapes in rows of 8 lines from line 3, random
// colours, a few random half cells.
void text_picture() {
  std::mt19937 rng(1);
  unsigned count = 0;
  while (builtin_glyph_patterns[count].code) ++count;
  const unsigned row_bytes = temp.src_width / 4;
  for (size_t i = 0; i < picture_bytes(); ++i) video_buffer[i] = uint8_t(rng());
  for (unsigned l = 0; l < 192; ++l)
    for (unsigned c = 0; c < 32; ++c)
      video_buffer[(temp.border_top + l) * row_bytes + temp.border_left / 4 + 2 * c] = 0;
  for (unsigned l0 = 3; l0 + 8 <= 192; l0 += 8)
    for (unsigned hc = 0; hc < 64; ++hc) {
      const uint8_t* rows = builtin_glyph_patterns[rng() % count].rows;
      for (unsigned r = 0; r < 8; ++r) {
        uint8_t& b = video_buffer[(temp.border_top + l0 + r) * row_bytes + temp.border_left / 4 + 2 * (hc / 2)];
        b |= hc % 2 ? rows[r] : uint8_t(rows[r] << 4);
      }
    }
}

const char* const KEYS[] = {"double", "text"};

void render_frame(benchmark::State& state) {
  const char* key = KEYS[state.range(0)];
  const unsigned border = unsigned(state.range(1)), bpp = unsigned(state.range(2));
  const bool scroll = state.range(3) != 0;
  set_up(key, border, bpp, scroll);
  text_picture();
  time_applied_filter(state);
  state.SetLabel(std::string(key) + " " + std::to_string(temp.out_width) + "x" + std::to_string(temp.out_height) + "x" +
                 std::to_string(bpp) + (scroll ? " PixelScroll" : " fixed"));
}

void trie_build(benchmark::State& state) {
  config = ConfigRecord{};
  config.font_height = unsigned(state.range(0));
  config.fastlines = state.range(1) != 0;
  glyph_patterns = builtin_glyph_patterns;
  for (auto _ : state) {
    build_font_trie();
    benchmark::DoNotOptimize(font_trie.used);
  }
  state.SetLabel("height " + std::to_string(state.range(0)) + (config.fastlines ? " fastlines" : "") + ", " +
                 std::to_string(font_trie.used) + " bytes");
}

// Sparse random memory: most bytes zero, so a blank space and blank rows
// are common and candidates get past the cheap tests.
void find_nothing(benchmark::State& state) {
  const uint32_t size = uint32_t(state.range(0)) * 1024;
  std::mt19937 rng(2);
  for (uint32_t i = 0; i < size; ++i) ram[i] = rng() % 8 ? 0 : uint8_t(rng());
  font_search.source = ram;
  font_search.mask = size - 1;
  font_search.height = 8;
  build_code_filter();
  for (auto _ : state) {
    font_search.offset = 0;
    benchmark::DoNotOptimize(search_next_font());
  }
  state.SetLabel(std::to_string(size / 1024) + " KB, four layouts and sides");
}

}  // namespace

BENCHMARK(render_frame)->ArgsProduct({{0, 1}, {0, 1, 2}, {8, 16, 32}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(trie_build)->ArgsProduct({{5, 6, 7, 8}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(find_nothing)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(1);
