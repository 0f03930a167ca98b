// Border changes made by a Z80 program at known t-states appear where the
// beam was: every border pixel shows the colour of the last write made at or
// before the t-state at which the beam painted it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "machine/z80_flat_cpu.h"
#include "screen/frame.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

// Port FE as the machine's decoder treats it: paint up to now, then change.
struct BorderCpu : FlatRamCpu {
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  void write_port(uint32_t port, uint8_t value) override {
    if (port & 1) return;
    paint_ray_to(t);
    comp.border_attr = value & 7;
    writes.push_back({t, uint8_t(value & 7)});
  }
};

std::vector<uint8_t> read_fixture(const char* name) {
  std::ifstream f(std::string(SCREEN_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(BeamTiming, BorderStripesFallOnThePredictedColumnsAndLines) {
  const std::vector<uint8_t> program = read_fixture("border_stripes.bin");
  if (program.empty()) GTEST_SKIP() << "border_stripes.bin was not assembled (pasmo missing)";
  reset_screen(1, 32);
  std::memset(flat_ram, 0, sizeof flat_ram);
  std::memcpy(flat_ram, program.data(), program.size());
  temp.screen_page = flat_ram + 0x4000;
  comp.border_attr = 0;
  BorderCpu z80;
  begin_video_frame();
  z80_run(z80, config.frame);
  finish_video_frame();
  ASSERT_EQ(z80.writes.size(), 40u);

  const int left = int(temp.border_left), top = int(temp.border_top), line = int(config.line);
  unsigned checked = 0, rows_with_change = 0;
  for (int y = 0; y < int(temp.src_height); ++y) {
    const int64_t row_t = int64_t(config.paper) + int64_t(y - top) * line - left / 2;
    bool changed_in_row = false;
    for (int x = 0; x < int(temp.src_width); ++x) {
      const bool paper = y >= top && y < top + 192 && x >= left && x < left + 256;
      if (paper) continue;
      const int64_t t = row_t + x / 2;  // two pixels per t-state
      unsigned want = 0;
      for (const auto& w : z80.writes)
        if (int64_t(w.first) <= t) want = w.second;
      const unsigned got = index_at(video_buffer, unsigned(x), unsigned(y));
      ASSERT_EQ(got, want) << "pixel (" << x << "," << y << ") painted at t " << t;
      if (x > 0 && want != index_at(video_buffer, unsigned(x - 1), unsigned(y))) changed_in_row = true;
      ++checked;
    }
    rows_with_change += changed_in_row;
  }
  EXPECT_EQ(checked, 320u * 240u - 256u * 192u) << "every border pixel";
  EXPECT_GT(rows_with_change, 20u) << "changes land inside rows, not only at their ends";
}

}  // namespace
