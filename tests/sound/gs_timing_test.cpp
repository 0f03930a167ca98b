// The card's time against the machine's over a long run whose frames
// overshoot their end by a varying number of t-states (as every real frame
// does): the card neither runs ahead by the overshoots nor by its own last
// instruction of each catch-up, and sound_gs keeps pace with sound_dac.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gs_fixture.h"

namespace {

using namespace gs_test;

TEST_F(GsCard, TenThousandOvershootingFramesKeepTheCardInStep) {
  command(CMD_DAC);
  send(7);
  for (int k = 0; k < 4; ++k) {
    send(k == 0 ? 63 : 0);
    send(k == 0 ? 100 : 0);
  }
  command(CMD_HALT_IDLE);
  run_frames(1);
  end_frame();

  // Card ticks per machine t-state: 24,000,000 / (50 x 71,680).
  const double ratio = double(CARD_TICKS_PER_FRAME) / FRAME_T;
  const uint64_t card_start = gs_card_now();
  const uint64_t machine_start = machine_now();
  double worst_lag = 0;
  int64_t lead = 0;  // sound_gs samples minus sound_dac samples so far
  for (uint32_t f = 0; f < 10000; ++f) {
    // The renderers' positions at the frame start (sound_gs also renders
    // on the way, at every level change).
    const uint32_t dac_before = sound_dac.write_index;
    const uint32_t gs_before = sound_gs.write_index;
    cpu.t = 20000 + f % 3000;
    in(0xBB);                        // a catch-up in the middle of the frame
    cpu.t = FRAME_T + (f * 7) % 23;  // the last instruction's overshoot
    flush_sound_frame();
    const int dac = int((sound_dac.write_index - dac_before) & MIX_RING_MASK);
    const int card = int((sound_gs.write_index - gs_before) & MIX_RING_MASK);
    ASSERT_LE(std::abs(card - dac), 1) << "frame " << f;
    lead += card - dac;
    ASSERT_LE(std::llabs(lead), 2) << "frame " << f;

    const double expected = double(machine_now() - machine_start) * ratio;
    const double lag = double(gs_card_now() - card_start) - expected;
    ASSERT_LT(std::abs(lag), double(GS_PERIOD)) << "frame " << f;
    worst_lag = std::max(worst_lag, std::abs(lag));
    comp.frame_start_t += FRAME_T;
    cpu.t -= FRAME_T;
    sound_frame_start();
  }
  RecordProperty("worst_card_offset_ticks", std::to_string(worst_lag));
  EXPECT_GT(gs.level_counts[0] + gs_levels[0].level + uint32_t(gs.outputs[0]), 0u) << "the card played all along";
}

}  // namespace
