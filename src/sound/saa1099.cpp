// SAA1099 generators; see saa1099.h.
#include "sound/saa1099.h"

#include <array>

// Turns register writes into a stereo level that changes at chip ticks, with all state in one
// global chip. A data write first runs the chip to the write's tick through run_to and run_tick
// and only then changes the register, so earlier ticks sound with the old values. Within a tick,
// channel toggles can clock the envelopes, whose factors scale the mix. A frame goes
// saa_start_frame, the writes, then flush_saa_frame, which ends it and returns the tick count to
// 0.
Saa1099Chip saa;

namespace {

// By a 4-bit amplitude: 2048 k - 1 (0 for 0).
constexpr uint32_t saa_amplitudes[16] = {0,     2047,  4095,  6143,  8191,  10239, 12287, 14335,
                                         16383, 18431, 20479, 22527, 24575, 26623, 28671, 30719};

// The eight envelope shapes over 64 steps (steps 32-63 repeat after 63).
constexpr std::array<std::array<uint8_t, 64>, 8> saa_env_shapes = [] {
  std::array<std::array<uint8_t, 64>, 8> t{};
  for (unsigned s = 0; s < 64; ++s) {
    const uint8_t up = uint8_t(s & 15), down = uint8_t(15 - (s & 15));
    t[0][s] = 0;
    t[1][s] = 15;
    t[2][s] = s < 16 ? down : 0;
    t[3][s] = down;
    t[4][s] = s < 16 ? up : s < 32 ? down : 0;
    t[5][s] = (s & 31) < 16 ? up : down;
    t[6][s] = s < 16 ? up : 0;
    t[7][s] = up;
  }
  return t;
}();

// The square wave's toggles per second, whatever the chip is sampled at.
inline double toggle_rate_of(const SaaChannel& ch) { return double(31250u << ch.octave) / double(511 - ch.frequency); }

// Channel 2 or 5 under an enabled envelope takes only the even amplitudes.
void set_amplitudes(unsigned c) {
  SaaChannel& ch = saa.channels[c];
  // The nibbles stay as written, so an odd amplitude returns when the envelope goes off: 7 plays
  // as entry 6 (12287) under it and as 14335 without.
  uint32_t l = ch.amp_nibble_left, r = ch.amp_nibble_right;
  if ((c == 2 && saa.env_enable[0]) || (c == 5 && saa.env_enable[1])) {
    l &= ~1u;
    r &= ~1u;
  }
  ch.amp_left = saa_amplitudes[l];
  ch.amp_right = saa_amplitudes[r];
}

// A pending control word waits for the end point of the running shape.
bool at_shape_end(uint32_t mode, uint32_t n) {
  // `n` is the step about to be entered. Shapes that run once stay past their end, so a later
  // control word is taken at the next clock.
  switch (mode) {
    case 1:
    case 3:
    case 7: return (n & 15) == 0;
    case 5: return (n & 31) == 0;
    case 4: return n >= 32;
    default: return n > 15;  // 0, 2, 6
  }
}

void clock_envelope(unsigned g) {
  SaaChannel* ch = &saa.channels[3 * g];
  if (!saa.env_enable[g]) {
    // 16 is full level, as run_tick divides by 16; an enabled envelope reaches 15 at most.
    for (unsigned k = 0; k < 3; ++k) ch[k].env_left = ch[k].env_right = 16;
    return;
  }
  const uint32_t step = saa.env_step[g];
  // Bit 5 sticks once set: 31 goes on to 32, but 63 goes back to 32, not 0, so a finished single
  // shape never starts again by itself.
  const uint32_t n = ((step + 1) & 63) | (step & 32);
  if (saa.env_pending[g] && at_shape_end(saa.env_mode[g], n)) {
    saa.env_mode[g] = saa.env_mode_next[g];
    saa.env_reverse[g] = saa.env_reverse_next[g];
    saa.env_ext_clock[g] = saa.env_ext_clock_next[g];
    saa.env_step[g] = 1;
    saa.env_pending[g] = 0;
  } else {
    saa.env_step[g] = n;
  }
  const uint32_t e = saa_env_shapes[saa.env_mode[g]][saa.env_step[g]];
  // Mask 14 drops the lowest bit: e = 5 gives 4 on the left and, reversed, 10 on the right.
  const uint32_t mask = saa.env_bits[g] ? 14 : 15;
  ch[2].env_left = e & mask;
  ch[2].env_right = (saa.env_reverse[g] & 1) ? mask & (15 - e) : e & mask;
}

void run_tick() {
  SoundRenderer& r = saa.renderer;
  if (!saa.all_enable) {
    if (r.left || r.right) set_levels_at(r, saa.tick, 0, 0);
    return;
  }
  for (unsigned g = 0; g < 2; ++g) {
    static constexpr double rates[3] = {62500, 31250, 15625};
    // Setting 3 clocks the noise at the toggle rate of channel 0 or 3.
    saa.noise[g].rate = saa.noise_params[g] < 3 ? rates[saa.noise_params[g]] : saa.channels[3 * g].toggle_rate;
  }
  int32_t left = 0, right = 0;
  for (unsigned c = 0; c < 6; ++c) {
    SaaChannel& ch = saa.channels[c];
    if (ch.toggle_rate == 0) ch.toggle_rate = toggle_rate_of(ch);
    // The counter loses the toggle rate each tick and regains the tick rate at each toggle, so the
    // remainder carries over and the average pitch is exact. At 31250 ticks per second, a rate of
    // 15625 toggles every second tick.
    ch.counter -= ch.toggle_rate;
    if (ch.counter < 0) {
      // Channels 1 and 4 clock their generator's envelope at each toggle.
      while (ch.counter < 0) {
        if (c == 1 && !saa.env_ext_clock[0]) clock_envelope(0);
        if (c == 4 && !saa.env_ext_clock[1]) clock_envelope(1);
        ch.counter += saa.tick_rate_f;
        ch.level ^= 1;
      }
      // A new frequency or octave is taken up only here, after a toggle, so the running half-wave
      // keeps its length.
      ch.toggle_rate = toggle_rate_of(ch);
    }
    const int32_t share_left = int32_t(ch.amp_left * ch.env_left) / 16;
    const int32_t share_right = int32_t(ch.amp_right * ch.env_right) / 16;
    if (ch.noise_enable && (saa.noise[c / 3].lfsr & 1)) {
      left -= share_left / 2;
      right -= share_right / 2;
    }
    // With its tone off, channel 2 or 5 under an envelope plays the envelope itself as a steady
    // level.
    if ((ch.freq_enable && (ch.level & 1)) || (!ch.freq_enable && (c == 2 || c == 5) && saa.env_enable[c / 3])) {
      left += share_left;
      right += share_right;
    }
  }
  for (SaaNoise& n : saa.noise) {
    n.counter -= n.rate;
    while (n.counter < 0) {
      n.counter += saa.tick_rate_f;
      // A 1 enters when bits 14 and 6 are equal, so the register leaves its starting value of 0.
      n.lfsr = (n.lfsr << 1) | (((n.lfsr >> 14) & 1) == ((n.lfsr >> 6) & 1) ? 1 : 0);
    }
  }
  // Noise alone can make the sum negative, so the division must be signed, before the cast.
  const uint32_t out_left = uint32_t(left / 6), out_right = uint32_t(right / 6);
  if (out_left != r.left || out_right != r.right) set_levels_at(r, saa.tick, out_left, out_right);
}

void run_to(uint32_t target) {
  // Switched off, the chip holds its output at 0 and nothing in it moves:
  // after the first tick the rest of the stretch is one step.
  if (!saa.all_enable) {
    // Without this return, setting tick to the target below could move it backwards.
    if (saa.tick >= target) return;
    saa.tick++;
    run_tick();
    saa.tick = target;
    return;
  }
  while (saa.tick < target) {
    saa.tick++;
    run_tick();
  }
}

void write_register(uint32_t reg, uint8_t value) {
  switch (reg) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
      SaaChannel& ch = saa.channels[reg];
      ch.amp_nibble_left = value & 15;
      ch.amp_nibble_right = value >> 4;
      set_amplitudes(reg);
      break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: saa.channels[reg - 8].frequency = value; break;
    case 16:
    case 17:
    case 18: {
      // Each register holds two channels' octaves: 17 sets channels 2 and 3.
      const unsigned c = 2 * (reg - 16);
      saa.channels[c].octave = value & 7;
      saa.channels[c + 1].octave = (value >> 4) & 7;
      break;
    }
    case 20:
    case 21:
      for (unsigned c = 0; c < 6; ++c) {
        SaaChannel& ch = saa.channels[c];
        (reg == 20 ? ch.freq_enable : ch.noise_enable) = value & (1u << c);
      }
      break;
    case 22:
      saa.noise_params[0] = value & 3;
      saa.noise_params[1] = (value >> 4) & 3;
      break;
    case 24:
    case 25: {
      const unsigned g = reg - 24;
      saa.env_bits[g] = value & 0x10;
      saa.env_enable[g] = value & 0x80;
      if (!(value & 0x80)) saa.env_step[g] = 0;
      saa.env_reverse_next[g] = value & 1;
      saa.env_mode_next[g] = (value >> 1) & 7;
      saa.env_ext_clock_next[g] = value & 0x20;
      saa.env_pending[g] = 1;
      // The enable bit decides whether odd amplitudes are allowed, so the levels are derived
      // again.
      set_amplitudes(3 * g + 2);
      break;
    }
    case 28:
      saa.all_enable = value & 1;
      saa.sync = value & 2;
      if (value & 2)
        for (SaaChannel& ch : saa.channels) {
          ch.level = 0;
          // From 0 the next tick run takes every counter negative, so all six channels toggle
          // together.
          ch.counter = 0;
        }
      break;
    default: break;
  }
}

}  // namespace

void saa_write_address(uint8_t value) {
  saa.selected = value & 0x1F;
  // Selecting either register clocks both generators, if set to the external clock.
  if (saa.selected == 24 || saa.selected == 25)
    for (unsigned g = 0; g < 2; ++g)
      if (saa.env_ext_clock[g]) clock_envelope(g);
}

void saa_write_data(uint32_t t, uint8_t value) {
  // 64 bits: Fq above about 15 MHz or a long turbo frame would wrap 32.
  if (t) run_to(uint32_t(uint64_t(t) * saa.tick_rate / saa.cpu_clock));
  write_register(saa.selected, value);
}

void saa_set_timings(uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate) {
  // Neither rate may be 0: both serve as divisors or steps that must end the counter loops.
  saa.tick_rate = chip_clock >> 8 ? chip_clock >> 8 : 1;
  saa.cpu_clock = cpu_clock ? cpu_clock : 1;
  saa.tick_rate_f = saa.tick_rate;
  saa.chip_ticks_passed = saa.cpu_ticks_passed = 0;
  saa.tick = 0;
  set_renderer_timings(saa.renderer, saa.tick_rate, sample_rate);
}

void saa_start_frame() { start_renderer_frame(saa.renderer); }

void flush_saa_frame(uint32_t frame_ticks) {
  // Computed from running totals, so fractions are not lost: at 3500000 and 31250, frames of 71000
  // t-states end at 633, then 1267, giving 633 and 634 ticks.
  const uint64_t end = (saa.cpu_ticks_passed + frame_ticks) * saa.tick_rate / saa.cpu_clock;
  const int32_t target = int32_t(uint32_t(end) - uint32_t(saa.chip_ticks_passed));
  if (target > 0) run_to(uint32_t(target));
  end_renderer_frame(saa.renderer, saa.tick);
  saa.cpu_ticks_passed += frame_ticks;
  // Adds the ticks really run, so any overrun by a late write shortens the next frame's target.
  saa.chip_ticks_passed += saa.tick;
  saa.tick = 0;
}
