// The frame resampler: shows an emulation running at [ULA] int frames per
// second on a display refreshing at temp.refresh Hz without judder. Each
// displayed picture is a weighted sum of the last few emulated frames kept in
// frame_ring; the host loop runs `cadence[position]` emulated frames after
// each displayed one and stores them in the ring. The weights, the colour
// lookup and the output scale are folded into per-position copies of the
// colour tables, so rendering is table lookups and byte-wise sums.
#pragma once

#include <cstdint>
#include <vector>

// The cadence of every filter but the resampler: one frame per displayed frame.
inline constexpr uint8_t RESAMPLER_ONE_FRAME[1] = {1};

struct ResamplerState {
  uint32_t table_mode = 0;                       // 0: 32-bit colours, 1: YUY2 words, 2: 8-bit pixels
  uint32_t line_units = 0;                       // accumulator words per line
  uint32_t frame_count = 1;                      // F: frames summed per picture
  uint32_t cycle = 1;                            // N: displayed frames per cadence cycle
  uint32_t position = 0;                         // k: cadence position of the next displayed frame
  uint32_t ring_slot = 0;                        // ring slot of the next stored frame, also the oldest one
  uint32_t bias = 0;                             // the bias byte in all four bytes
  std::vector<uint8_t> tables;                   // N x T weighted tables, then the N cadence bytes
  uint32_t stride = 0;                           // T: bytes of weighted tables per position
  const uint8_t* cadence = RESAMPLER_ONE_FRAME;  // emulated frames to run after displayed frame k
  uint32_t accumulator[512];
};

extern ResamplerState resampler;

// Frames the ring may hold for the resampler (slot 8 on is the debugger's).
inline constexpr uint32_t RESAMPLER_MAX_FRAMES = 8;

// Rebuilds the cadence and the weighted tables for the filter, mode and
// depth in force (apply_video_filter calls it for every filter; with another
// filter the cadence is one frame and nothing is stored).
void build_resampler_tables();

// Cadence and weights of one set-up, as the tables are built from them:
// weights[k * frame_count + j] is the weight of the j-th oldest frame at
// position k. Exposed for tests.
struct ResamplerPlan {
  uint32_t cycle = 1, frames_per_cycle = 1, frame_count = 1;
  std::vector<uint8_t> cadence;
  std::vector<double> weights;
  uint32_t bias = 0;  // one byte
};
ResamplerPlan plan_resampler(uint32_t int_fq, uint32_t refresh, uint32_t mode, uint32_t frames);
