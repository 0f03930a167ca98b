// Band-limited step renderer: see sound_renderer.h. Output sample k takes
// the level signal of its own interval through the second half of the step
// response and that of the interval before through the first half.
#include "sound/sound_renderer.h"

#include "config/settings.h"

uint32_t mix_ring[MIX_RING_SIZE];
MixReader mix_reader;

namespace {

inline uint32_t t1(uint32_t p) { return uint32_t(step_table[p]); }
inline uint32_t t2(uint32_t p) { return uint32_t(step_table[64 + p]); }

// Packs one finished sample (the upper 16 bits of each 16.16 sum) and adds
// it into the ring; the single 32-bit add lets a left carry reach the right.
// Returns the word added.
inline uint32_t emit_sample(SoundRenderer& r, uint32_t v_left, uint32_t v_right) {
  uint32_t word;
  if (!config.sound_filter) {
    word = (v_right & 0xFFFF0000u) | (v_left >> 16);
  } else {
    const int32_t a_left = int32_t(r.prev_left + v_left) / 2;
    const int32_t a_right = int32_t(r.prev_right + v_right) / 2;
    r.prev_left = v_left;
    r.prev_right = v_right;
    word = (uint32_t(a_right) & 0xFFFF0000u) + uint32_t(a_left >> 16);
  }
  mix_ring[r.write_index] += word;
  r.write_index = (r.write_index + 1) & MIX_RING_MASK;
  return word;
}

}  // namespace

void set_renderer_timings(SoundRenderer& r, uint32_t clock_rate, uint32_t sample_rate) {
  r.clock_rate = clock_rate ? clock_rate : 1;
  r.sample_rate = sample_rate;
  r.time = r.frame_start_index = r.write_index = 0;
  r.clock_ticks_passed = r.sample_time_passed = 0;
}

void retime_renderer(SoundRenderer& r, uint32_t clock_rate) {
  r.clock_rate = clock_rate ? clock_rate : 1;
  r.clock_ticks_passed = 0;
  // The next frame end measures from here: the part of a sample already
  // run counts as passed.
  r.sample_time_passed = uint64_t(0) - r.time;
}

void start_renderer_frame(SoundRenderer& r) {
  r.frame_start_index = r.write_index;
  r.base_time = r.time;
}

uint32_t renderer_time_at(const SoundRenderer& r, uint32_t t) {
  return r.base_time + uint32_t(uint64_t(t) * 64 * r.sample_rate / r.clock_rate);
}

void set_levels_at(SoundRenderer& r, uint32_t t, uint32_t left, uint32_t right) {
  if (left == r.left && right == r.right) return;
  render_until(r, renderer_time_at(r, t));
  r.left = left;
  r.right = right;
}

void render_until(SoundRenderer& r, uint32_t a) {
  const uint32_t p0 = r.time & 63;
  const uint32_t l = r.left, rt = r.right;
  if ((a >> 6) == (r.time >> 6)) {
    const uint32_t p = a & 63;
    r.cur_left += l * (t2(p) - t2(p0));
    r.cur_right += rt * (t2(p) - t2(p0));
    r.next_left += l * (t1(p) - t1(p0));
    r.next_right += rt * (t1(p) - t1(p0));
    r.time = a;
    return;
  }
  // No caller goes back past its current sample; refuse rather than spin
  // through four billion samples.
  if (int32_t(a - r.time) < 0) return;

  emit_sample(r, r.cur_left + l * (STEP_FULL - t2(p0)), r.cur_right + rt * (STEP_FULL - t2(p0)));
  r.cur_left = r.next_left + l * (STEP_HALF - t1(p0));
  r.cur_right = r.next_right + rt * (STEP_HALF - t1(p0));
  r.time = (r.time | 63) + 1;

  // Whole samples at the held level. From the third on (the second
  // without SoundFilter) each adds the same word: those are added as a run,
  // and a silent run (word 0) only moves the write position.
  uint32_t word = 0;
  for (unsigned k = 0; k < 3 && ((a ^ r.time) & ~63u); ++k) {
    word = emit_sample(r, r.cur_left + l * STEP_HALF, r.cur_right + rt * STEP_HALF);
    r.cur_left = l * STEP_HALF;
    r.cur_right = rt * STEP_HALF;
    r.time += 64;
  }
  if (const uint32_t run = (a >> 6) - (r.time >> 6)) {
    if (word)
      for (uint32_t k = 0; k < run; ++k) mix_ring[(r.write_index + k) & MIX_RING_MASK] += word;
    r.write_index = (r.write_index + run) & MIX_RING_MASK;
    r.time += 64 * run;
  }

  const uint32_t p = a & 63;
  r.cur_left += l * (t2(p) - STEP_HALF);
  r.cur_right += rt * (t2(p) - STEP_HALF);
  r.next_left = l * t1(p);
  r.next_right = rt * t1(p);
  r.time = a;
}

uint32_t end_renderer_frame(SoundRenderer& r, uint32_t frame_ticks) {
  // 128-bit product: a 24 MHz source times 64 times the rate would leave
  // 64 bits after a day and a half of running.
  const unsigned __int128 end =
      (unsigned __int128)(r.clock_ticks_passed + frame_ticks) * 64 * r.sample_rate / r.clock_rate;
  render_until(r, uint32_t(uint64_t(end)) - uint32_t(r.sample_time_passed));
  const uint32_t n = (r.write_index - r.frame_start_index) & MIX_RING_MASK;
  r.sample_time_passed += 64ull * n;
  r.clock_ticks_passed += frame_ticks;
  r.time -= 64 * n;
  return n;
}
