// AY-3-8910 / YM2149 tone, noise and envelope generators; see ay_chip.h.
#include "sound/ay_chip.h"

#include "config/settings.h"
#include "sound/ym2203.h"

SoundChip ay_chips[2];
uint32_t ay_volume_table[2][6][32];
uint32_t fm_mute = 4;
uint32_t fm_status_switch = 0;

namespace {

constexpr uint32_t DEFAULT_LEVELS[32] = {0,     0,     239,   464,   656,   810,   1006,  1234,  1553,  1922,  2322,
                                         2614,  3121,  3766,  4400,  5024,  5969,  7157,  8418,  9620,  11425, 13695,
                                         15941, 18270, 21762, 26144, 30512, 34884, 41426, 49410, 57506, 65535};
constexpr int32_t DEFAULT_COEFFICIENTS[6] = {100, 10, 66, 66, 10, 100};

// The tables the chips have before the configuration is applied.
const bool default_tables_built = [] {
  for (SoundChip &chip : ay_chips) ay_build_volume_table(chip, 0x7FFF, DEFAULT_LEVELS, DEFAULT_COEFFICIENTS);
  return true;
}();

inline uint32_t (*volume_table_of(SoundChip &chip))[32] { return ay_volume_table[&chip == &ay_chips[1] ? 1 : 0]; }

inline uint32_t all_ones_if(bool b) { return b ? 0xFFFFFFFFu : 0; }

// Advances a period counter; true when the period is complete (a period of
// 0 or 1 completes at every tick).
inline bool period_done(uint32_t &count, uint32_t period) {
  if (count + 1 < period) {
    count++;
    return false;
  }
  count = 0;
  return true;
}

void step_envelope(SoundChip &c) {
  const int32_t h = int32_t(c.env_level) + c.env_delta;
  if (h >= 0 && h <= 31) {
    c.env_level = uint32_t(h);
    return;
  }
  const uint32_t m = 1u << (c.regs[13] & 0x1F);
  if (m & 0x82FF) {  // shapes 0-7, 9, 15: one ramp, then silence
    c.env_level = 0;
    c.env_delta = 0;
  } else if (m & 0x1100) {  // 8, 12: the ramp repeats
    c.env_level = uint32_t(h) & 31;
  } else if (m & 0x4400) {  // 10, 14: triangle, each end level held one step longer
    c.env_delta = -c.env_delta;
  } else {  // 11, 13: one ramp, then held high
    c.env_level = 31;
    c.env_delta = 0;
  }
}

}  // namespace

void ay_build_volume_table(SoundChip &chip, uint32_t volume, const uint32_t levels[32], const int32_t coefficients[6]) {
  uint32_t(*table)[32] = volume_table_of(chip);
  for (unsigned o = 0; o < 6; ++o)
    for (unsigned j = 0; j < 32; ++j)
      table[o][j] = uint32_t(uint64_t(volume) * uint64_t(int64_t(coefficients[o])) * levels[j] / 19660500u);
}

namespace {

// `ticks` ticks of period_done at once; returns the periods completed.
uint32_t periods_done(uint32_t &count, uint32_t period, uint32_t ticks) {
  const uint32_t p = period > 1 ? period : 1;
  const uint32_t first = count + 1 >= p ? 1 : p - count;  // ticks to the first completion
  if (ticks < first) {
    count += ticks;
    return 0;
  }
  const uint32_t rest = ticks - first;
  count = rest % p;
  return 1 + rest / p;
}

// True when no tick can change the chip's output until a register is
// written: each channel's amplitude holds (a fixed volume, or an envelope
// that has stopped moving) and its level is the same with the tone and noise
// gates open or shut. An idle chip (volumes 0) is so; most of a frame then
// costs nothing.
bool output_steady(const SoundChip &c, const uint32_t (*table)[32]) {
  for (unsigned ch = 0; ch < 3; ++ch) {
    if (c.env_on[ch] && c.env_delta) return false;
    if (c.tone_off[ch] & c.noise_off[ch]) continue;  // never gated
    const uint32_t a = (c.env_level & c.env_on[ch]) | c.fixed_index[ch];
    if (table[2 * ch][a] != table[2 * ch][0] || table[2 * ch + 1][a] != table[2 * ch + 1][0]) return false;
  }
  return true;
}

inline uint32_t noise_step(uint32_t lfsr) { return (2 * lfsr + 1) ^ (((lfsr >> 16) ^ (lfsr >> 13)) & 1); }

// The noise generator n steps on at once. Its next bit follows from the
// low 17 bits alone, an affine map over GF(2): as a matrix on those bits
// plus a constant 1 (bit 17), column j the image of bit j. Powers 2^i of
// it, applied for the bits of n, go most of the way; the last 32 steps
// are taken one by one, so the upper bits of the word, which only hold
// earlier output, are exactly those of stepping all the way.
struct NoiseJumps {
  uint32_t power[32][18];
  NoiseJumps() {
    for (unsigned j = 0; j < 18; ++j) {
      const uint32_t bit = 1u << j;
      uint32_t image = j < 17 ? (bit << 1) & 0x1FFFF : 0x20001;  // the constant 1 feeds the new bit 0
      if (j == 16 || j == 13) image |= 1;
      power[0][j] = image;
    }
    for (unsigned i = 1; i < 32; ++i)
      for (unsigned j = 0; j < 18; ++j) power[i][j] = apply(power[i - 1], power[i - 1][j]);
  }
  static uint32_t apply(const uint32_t (&m)[18], uint32_t v) {
    // Without a branch on each bit: the bits are the noise itself, a branch
    // on them is mispredicted half the time.
    uint32_t r = 0;
    for (unsigned j = 0; j < 18; ++j) r ^= m[j] & (0u - ((v >> j) & 1));
    return r;
  }
};

uint32_t noise_steps(uint32_t lfsr, uint32_t n) {
  static const NoiseJumps jumps;
  if (n > 32) {
    uint32_t v = (lfsr & 0x1FFFF) | 0x20000;
    const uint32_t far = n - 32;
    for (unsigned i = 0; i < 32; ++i)
      if (far & (1u << i)) v = NoiseJumps::apply(jumps.power[i], v);
    lfsr = v & 0x1FFFF;
    n = 32;
  }
  for (; n; --n) lfsr = noise_step(lfsr);
  return lfsr;
}

// `ticks` ticks of a steady chip: the generators advance exactly as tick by
// tick, the level stays.
void run_steady_ticks(SoundChip &c, uint32_t ticks) {
  for (unsigned ch = 0; ch < 3; ++ch)
    if (periods_done(c.tone_count[ch], c.tone_period[ch], ticks) & 1) c.tone_out[ch] = ~c.tone_out[ch];
  c.noise_lfsr = noise_steps(c.noise_lfsr, periods_done(c.noise_count, c.noise_period, ticks));
  c.noise_out = all_ones_if(c.noise_lfsr & 0x10000);
  // An envelope that no channel uses may still run on.
  for (uint32_t n = periods_done(c.env_count, c.env_period, ticks); n && c.env_delta; --n) step_envelope(c);
  c.tick += ticks;
}

// The tick loop, with the FM part's samples or without. Without them, a
// chip found steady after the first tick runs the rest at once.
template <bool FM>
void run_ticks(SoundChip &c, uint32_t target) {
  const uint32_t(*table)[32] = volume_table_of(c);
  bool first_tick = true;
  while (c.tick < target) {
    c.tick++;
    for (unsigned ch = 0; ch < 3; ++ch)
      if (period_done(c.tone_count[ch], c.tone_period[ch])) c.tone_out[ch] = ~c.tone_out[ch];
    if (period_done(c.noise_count, c.noise_period)) {
      c.noise_lfsr = noise_step(c.noise_lfsr);
      c.noise_out = all_ones_if(c.noise_lfsr & 0x10000);
    }
    if (period_done(c.env_count, c.env_period)) step_envelope(c);

    uint32_t index[3];
    for (unsigned ch = 0; ch < 3; ++ch)
      index[ch] = (c.tone_out[ch] | c.tone_off[ch]) & (c.noise_out | c.noise_off[ch]) &
                  ((c.env_level & c.env_on[ch]) | c.fixed_index[ch]);
    uint32_t left = table[0][index[0]] + table[2][index[1]] + table[4][index[2]];
    uint32_t right = table[1][index[0]] + table[3][index[1]] + table[5][index[2]];
    if constexpr (FM) {
      if (int32_t(c.tick) >= c.fm_next_tick) {
        c.fm_time += c.fm_step;
        c.fm_next_tick = int32_t(c.fm_time);
        fm_update(*c.fm, &c.fm_sample, 1);
        c.fm_level = fm_mute ? 0 : (int32_t(c.fm_sample) * int32_t(c.fm_volume)) >> 16;
      }
      left += uint32_t(c.fm_level);
      right += uint32_t(c.fm_level);
    }
    set_levels_at(c.renderer, c.tick, left, right);
    if constexpr (!FM) {
      if (first_tick && c.tick < target && output_steady(c, table)) return run_steady_ticks(c, target - c.tick);
      first_tick = false;
    }
  }
}

inline bool fm_sounds(const SoundChip &c) { return c.fm && config.ay_chip == CHIP_YM2203; }

}  // namespace

void ay_run_to(SoundChip &c, uint32_t target) {
  if (fm_sounds(c)) run_ticks<true>(c, target);
  else run_ticks<false>(c, target);
}

void ay_write(SoundChip &c, uint32_t time, uint8_t value) {
  const uint32_t s = c.selected;
  if (s >= 0x20) {
    if (!fm_sounds(c)) return;
    if (time) ay_run_to(c, (time * c.tick_factor) >> 14);
    const uint32_t clock = c.fm->ssg_clock;
    c.fm->address = s;
    fm_write(*c.fm, value);
    if (c.fm->ssg_clock != clock) c.fm_clock_changed = 1;
    return;
  }
  if (s >= 16) return;
  switch (s) {
    case 1:
    case 3:
    case 5:
    case 13: value &= 0x0F; break;
    case 6:
    case 8:
    case 9:
    case 10: value &= 0x1F; break;
    default: break;
  }
  if (s != 13 && value == c.regs[s]) return;
  c.regs[s] = value;
  if (time) ay_run_to(c, (time * c.tick_factor) >> 14);

  switch (s) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
      const unsigned ch = s >> 1;
      c.tone_period[ch] = c.regs[2 * ch] + 256u * c.regs[2 * ch + 1];
      break;
    }
    case 6: c.noise_period = 2u * value; break;
    case 7:
      for (unsigned ch = 0; ch < 3; ++ch) {
        c.tone_off[ch] = all_ones_if(value & (1u << ch));
        c.noise_off[ch] = all_ones_if(value & (8u << ch));
      }
      break;
    case 8:
    case 9:
    case 10: {
      const unsigned ch = s - 8;
      c.env_on[ch] = all_ones_if(value & 0x10);
      c.fixed_index[ch] = (value & 0x10) ? 0 : 2u * (value & 15) + 1;
      break;
    }
    case 11:
    case 12: c.env_period = c.regs[11] + 256u * c.regs[12]; break;
    case 13:
      c.reg13_written = 1;
      c.env_count = 0;
      if (value & 4) {
        c.env_level = 0;
        c.env_delta = 1;
      } else {
        c.env_level = 31;
        c.env_delta = -1;
      }
      break;
    default:  // 14, 15: the I/O ports, stored only
      break;
  }
}

void ay_rewrite_registers(SoundChip &c) {
  const uint8_t saved = c.selected;
  for (unsigned r = 0; r < 16; ++r) {
    const uint8_t value = c.regs[r];
    c.selected = uint8_t(c.kind == CHIP_AY ? r & 15 : r);
    ay_write(c, 0, uint8_t(value ^ 1));
    ay_write(c, 0, value);
  }
  c.selected = saved;
}

void ay_set_timings(SoundChip &c, uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate) {
  if (config.ay_chip == CHIP_YM2203) {
    if (!c.fm) c.fm = fm_create_chip(2 * chip_clock, sample_rate);
    if (c.fm) {
      c.fm->clock = 2 * chip_clock;
      c.fm->rate = sample_rate;
      fm_set_rates(*c.fm);
      chip_clock = c.fm->ssg_clock;
    }
  }
  // A chip clock below 8 or a CPU clock of 0 would divide by zero further on.
  c.tick_rate = chip_clock / 8 ? chip_clock / 8 : 1;
  c.cpu_clock = cpu_clock ? cpu_clock : 1;
  c.tick_factor = uint32_t((uint64_t(c.tick_rate) << 14) / c.cpu_clock);
  set_renderer_timings(c.renderer, c.tick_rate, sample_rate);
  c.chip_ticks_passed = c.cpu_ticks_passed = 0;
  c.tick = 0;
  c.fm_time = 0;
  c.fm_next_tick = 0;
  c.fm_clock_changed = 0;
  c.noise_lfsr = 0xFFFF;
  c.fm_step = sample_rate ? float(c.tick_rate) / float(sample_rate) : 1.0f;
  const float volume = float(config.ay_vol) * 0.8f;
  c.fm_volume = uint16_t(volume < 65535.0f ? uint32_t(volume) : 65535u);
  ay_rewrite_registers(c);
}

void ay_start_frame(SoundChip &c) {
  start_renderer_frame(c.renderer);
  c.reg13_written = 0;
}

void flush_ay_frame(SoundChip &c, uint32_t frame_ticks) {
  const uint64_t end = (c.cpu_ticks_passed + frame_ticks) * c.tick_rate / c.cpu_clock;
  const int32_t target = int32_t(uint32_t(end) - uint32_t(c.chip_ticks_passed));
  // A late write may already have run the chip past the frame's end: it
  // keeps those ticks and the next frame ends that much earlier.
  if (target > 0) ay_run_to(c, uint32_t(target));
  end_renderer_frame(c.renderer, c.tick);
  c.cpu_ticks_passed += frame_ticks;
  c.chip_ticks_passed += c.tick;
  // The FM sample clock goes on across the frame end; restarting it at 0
  // would render one sample too many in most frames (the FM part would
  // play sharp by a sample a frame).
  if (fm_sounds(c)) {
    c.fm_time -= float(c.tick);
    c.fm_next_tick -= int32_t(c.tick);
  } else {
    c.fm_time = 0;
    c.fm_next_tick = 0;
  }
  c.tick = 0;
  if (c.fm_clock_changed) {
    // The prescaler's new SSG clock: the chip and its renderer go on from
    // where they are, so the chip stays in step with the other sources.
    c.fm_clock_changed = 0;
    c.tick_rate = c.fm->ssg_clock / 8 ? c.fm->ssg_clock / 8 : 1;
    c.tick_factor = uint32_t((uint64_t(c.tick_rate) << 14) / c.cpu_clock);
    c.chip_ticks_passed = c.cpu_ticks_passed = 0;
    retime_renderer(c.renderer, c.tick_rate);
    c.fm_step = float(c.tick_rate) / float(c.renderer.sample_rate ? c.renderer.sample_rate : 1);
  }
}
