// Band-limited step renderer and the shared mix ring. Every sound source
// holds a piecewise-constant stereo level; each level change is spread over
// two output samples through a 128-phase step response, so changes between
// sample instants keep their timing (1/64 of a sample) without aliasing.
// All renderers add into mix_ring; the frame mixer (sound_frame) takes the
// samples that every active renderer has finished.
//
// Integer fixed point throughout: levels are 16.16 after the step weights,
// 32-bit sums wrap, and times count 1/64 of an output sample.
#pragma once

#include <cstdint>

constexpr uint32_t MIX_RING_SIZE = 16384;
constexpr uint32_t MIX_RING_MASK = MIX_RING_SIZE - 1;
constexpr uint32_t STEP_HALF = 0x8000;
constexpr uint32_t STEP_FULL = 0x10000;

// Entry i: 65536 x the sum of the first i taps of a Hamming-windowed sinc
// kernel (cut-off at a quarter of the output rate, 64 taps per sample).
extern const int32_t step_table[128];

struct SoundRenderer {
  uint32_t left = 0, right = 0;            // current level of each channel
  uint32_t write_index = 0;                // mix_ring word now being accumulated
  uint32_t frame_start_index = 0;          // write_index at the frame start
  uint32_t clock_rate = 3500000;           // ticks per second of the source's clock
  uint32_t sample_rate = 44100;            // output samples per second
  uint32_t time = 0;                       // completed up to here, 1/64 sample, frame-relative
  uint32_t base_time = 0;                  // time at the frame start
  uint32_t next_left = 0, next_right = 0;  // partial sums of the sample after the current one
  uint32_t cur_left = 0, cur_right = 0;    // partial sums of the current sample
  uint32_t prev_left = 0, prev_right = 0;  // previous finished sample ([SOUND] SoundFilter)
  uint64_t clock_ticks_passed = 0;         // source ticks of all finished frames
  uint64_t sample_time_passed = 0;         // output samples x 64 of all finished frames
};

// Restarts the renderer's clock conversion at position 0 with new rates
// (levels, partial sums and filter memory stay). A clock rate of 0 is taken
// as 1 so that no conversion divides by zero.
void set_renderer_timings(SoundRenderer& r, uint32_t clock_rate, uint32_t sample_rate);
// A new source clock between two frames: the conversion restarts from the
// current position, so the samples already rendered and the write position
// stay (a chip whose clock changes mid-run keeps in step with the others).
void retime_renderer(SoundRenderer& r, uint32_t clock_rate);
void start_renderer_frame(SoundRenderer& r);
// Takes a new level pair at t source ticks after the frame start; an
// unchanged pair costs nothing.
void set_levels_at(SoundRenderer& r, uint32_t t, uint32_t left, uint32_t right);
// Advances the synthesis with the current levels to `target` (1/64 sample,
// frame-relative), adding every finished sample into mix_ring.
void render_until(SoundRenderer& r, uint32_t target);
// Converts t source ticks after the frame start into the renderer's time.
uint32_t renderer_time_at(const SoundRenderer& r, uint32_t t);
// Renders to the end of a frame of `frame_ticks` source ticks; returns the
// number of samples this renderer finished in the frame. The end comes from
// running totals, so rounding never accumulates over frames.
uint32_t end_renderer_frame(SoundRenderer& r, uint32_t frame_ticks);

extern uint32_t mix_ring[MIX_RING_SIZE];

struct MixReader {
  uint32_t read_index = 0;  // ring index of the next sample the mixer takes
  uint32_t count = 0;       // samples taken by the last take
};
extern MixReader mix_reader;

// Samples a renderer has finished beyond the mixer's read position.
inline uint32_t renderer_ready(const SoundRenderer& r) {
  return (r.write_index - mix_reader.read_index) & MIX_RING_MASK;
}
