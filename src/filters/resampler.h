// The frame resampler's state as the host loop reads it: how many emulated
// frames each displayed frame takes (its cadence) and the ring slot the next
// picture goes to. The resampling filter itself is not built yet; the cadence
// stays {1} with one frame.
#pragma once

#include <cstdint>

struct FrameResampler {
  uint8_t cadence[64];
  uint32_t cadence_length;
  uint32_t cadence_pos;
  uint32_t frame_count;  // pictures kept in the frame ring
  uint32_t ring_slot;
};

extern FrameResampler resampler;

void build_resampler_tables();
