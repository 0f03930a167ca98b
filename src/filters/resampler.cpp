// Stand-in resampler tables: one emulated frame per displayed frame.
#include "filters/resampler.h"

FrameResampler resampler = {{1}, 1, 0, 1, 0};

void build_resampler_tables() {
  resampler = FrameResampler{};
  resampler.cadence[0] = 1;
  resampler.cadence_length = 1;
  resampler.frame_count = 1;
}
