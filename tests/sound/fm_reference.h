// Test support: a reference model of one YM2203 FM channel, written from
// the chip's description and independent of src/sound: the eight
// connections of the four operators, the first operator's feedback with its
// one sample of delay, detune, multiple, key scaling, the ADSR envelope with
// the SSG-EG modes. It takes the same register writes as the chip (channel 1
// only) and gives the chip's samples one at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fm_ref {

// Attenuation (log) to level: 13 halvings of 256 steps, sign in bit 0.
inline int32_t level(uint32_t t) {
  // The low nine bits of t hold the sign and a 256-step fraction, and the bits above count
  // halvings. level(0) is 8168, the largest magnitude any operator can give, and level(1) is
  // -8168.
  const uint32_t x = (t >> 1) & 255, halvings = t >> 9;
  const int32_t m = int32_t(std::floor(65536.0 / std::pow(2.0, double(x + 1) / 256.0)));
  int32_t n = m >> 4;
  n = (n & 1) ? (n >> 1) + 1 : n >> 1;
  n = (n << 2) >> halvings;
  return (t & 1) ? -n : n;
}

// Sampling at the middle of each of the 1024 steps keeps the sine away from zero, so the logarithm
// stays finite. The result counts 512 per halving, the scale level() takes apart: j = 0 gives
// 4274, and j = 512 gives 4275, the same size with the sign bit set.
inline uint32_t sine_log(uint32_t j) {
  const double s = std::sin(double(2 * j + 1) * M_PI / 1024);
  int32_t k = int32_t(2 * (8 * std::log2(1 / std::fabs(s)) * 32));
  k = (k & 1) ? (k >> 1) + 1 : k >> 1;
  return uint32_t(2 * k) + (s < 0 ? 1 : 0);
}

enum State { OFF, RELEASE, SUSTAIN, DECAY, ATTACK };

struct Op {
  // Registers.
  uint32_t dt = 0, mul = 0, tl = 0, ks = 0, ar = 0, d1r = 0, d2r = 0, sl = 0, rr = 0, ssg = 0;
  // State.
  uint32_t phase = 0;
  // att is the envelope's own value; out adds the total level and any SSG inversion, and is
  // refreshed only on an envelope clock.
  uint32_t att = 1023, out = 1023;
  State state = OFF;
  bool key = false, inverted = false, held = false;
};

class Channel {
 public:
  // base_ is the number of chip samples per output sample. eg_step_ is the same ratio in 16.16
  // form, so with a ratio of 1 the 0x30000 threshold in sample() gives one envelope clock every
  // three samples.
  Channel(uint32_t clock, uint32_t rate) : base_(double(clock) / double(rate) / 72) {
    eg_step_ = uint32_t(base_ * 65536);
  }

  Op ops[4];             // register offsets +0, +4, +8, +12
  int states_seen = 0;   // bit per State an operator has been in
  int ssg_restarts = 0;  // attacks restarted by SSG-EG

  void write(uint32_t reg, uint8_t v) {
    if (reg == 0x28) {
      if ((v & 3) != 0) return;
      // Key bits 5 and 6 are crossed against register order: 0x20 keys ops[2], the operator at
      // offset +8.
      const int by_bit[4] = {0, 2, 1, 3};
      for (int b = 0; b < 4; ++b) {
        Op& o = ops[by_bit[b]];
        if (v & (0x10 << b)) {
          // A repeated key-on must not restart the phase or the attack.
          if (o.key) continue;
          o.key = true;
          o.phase = 0;
          o.state = ATTACK;
          if (o.att >= 1023) o.att = 511;
        } else if (o.key) {
          o.key = false;
          if (o.state != OFF) o.state = RELEASE;
        }
      }
      return;
    }
    // The latched block and high bits take effect only when 0xA0 is written: 0x22 then 0x69 gives
    // block 4 and fn_ 617.
    if (reg == 0xA4) latch_ = v & 0x3F;
    if (reg == 0xA0) {
      fn_ = v + 256u * (latch_ & 7);
      block_ = latch_ >> 3;
    }
    if (reg == 0xB0) {
      feedback_ = (v >> 3) & 7;
      algorithm_ = v & 7;
    }
    if (reg < 0x30 || reg > 0x9F || (reg & 3) != 0) return;
    Op& o = ops[(reg >> 2) & 3];
    switch (reg & 0xF0) {
      case 0x30:
        o.dt = (v >> 4) & 7;
        o.mul = v & 15;
        break;
      case 0x40: o.tl = v & 0x7F; break;
      case 0x50:
        o.ks = v >> 6;
        o.ar = v & 0x1F;
        break;
      case 0x60: o.d1r = v & 0x1F; break;
      case 0x70: o.d2r = v & 0x1F; break;
      case 0x80:
        o.sl = v >> 4;
        o.rr = v & 15;
        break;
      case 0x90:
        o.ssg = v & 15;
        // Each write here also restarts the SSG state, dropping earlier flips and a hold.
        o.inverted = v & 4;
        o.held = false;
        break;
    }
  }

  int16_t sample() {
    eg_timer_ += eg_step_;
    // A loop, because a ratio above 3 needs more than one envelope clock in a sample.
    while (eg_timer_ >= 0x30000) {
      eg_timer_ -= 0x30000;
      ++eg_counter_;
      envelopes();
    }
    // Working values by name; each algorithm says where every operator's
    // output goes (operator +12 always to the output).
    enum { M2, C1, C2, MEM, OUT };
    struct Route {
      int op0, op8, op4, delayed;
    };
    // Algorithm 0 traced: +0 feeds C1, which modulates +8; that goes to MEM and returns as M2 in
    // the next sample to modulate +4, which feeds C2 for +12. The operators must run in the order
    // below, as each reads its input after its sources have written it.
    static const Route routes[8] = {{C1, MEM, C2, M2},  {MEM, MEM, C2, M2}, {C2, MEM, C2, M2},   {C1, MEM, C2, C2},
                                    {C1, OUT, C2, MEM}, {-1, OUT, OUT, M2}, {C1, OUT, OUT, MEM}, {OUT, OUT, OUT, MEM}};
    const Route& route = routes[algorithm_];
    int32_t v[5] = {};
    v[route.delayed] = delayed_;
    // The feedback sum is taken before the shift. What +0 sends on is history_[0], its output from
    // the previous sample.
    const int32_t h = history_[0] + history_[1];
    history_[0] = history_[1];
    if (route.op0 < 0)  // algorithm 5: operator +0 modulates the three others
      v[MEM] = v[C1] = v[C2] = history_[0];
    else v[route.op0] += history_[0];
    history_[1] = 0;
    // 832 x 8 is 6656, just past the limit in output(), so skipped operators would give 0 anyway.
    // Feedback 7 shifts the sum right by 3, feedback 1 by 9.
    if (ops[0].out < 832) history_[1] = output(ops[0], feedback_ ? (h << (feedback_ + 6)) >> 16 : 0);
    if (ops[1].out < 832) v[route.op4] += output(ops[1], v[M2] >> 1);
    if (ops[2].out < 832) v[route.op8] += output(ops[2], v[C1] >> 1);
    if (ops[3].out < 832) v[OUT] += output(ops[3], v[C2] >> 1);
    delayed_ = v[MEM];
    const int32_t sum = v[OUT];
    // Phases advance last, so the first sample after a key-on uses phase 0.
    for (Op& o : ops) o.phase += phase_step(o);
    return int16_t(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
  }

 private:
  double base_;
  uint32_t eg_step_, eg_timer_ = 0, eg_counter_ = 0;
  uint32_t latch_ = 0, fn_ = 0, block_ = 0, feedback_ = 0, algorithm_ = 0;
  int32_t history_[2] = {}, delayed_ = 0;

  // Gives 0 to 31, the index into the detune rows; block 4 with fn_ 617 gives 16.
  uint32_t key_code() const {
    const uint32_t top = fn_ >> 7;
    return 4 * block_ + (top < 7 ? 0 : top == 7 ? 1 : top == 8 ? 2 : 3);
  }

  uint32_t phase_step(const Op& o) const {
    static const uint8_t detune[4][32] = {
        {0},
        {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
        {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
        {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
    };
    // The phase has 16 fraction bits below the 10-bit sine index. With base_ 1, fn_ 617 and block
    // 4 this is 315904, about 4.8 sine steps a sample.
    const uint32_t f = uint32_t(double(fn_ * 4096) * base_) >> (7 - block_);
    int32_t d = int32_t(detune[o.dt & 3][key_code()] * 64 * base_);
    if (o.dt & 4) d = -d;
    // Doubled so that multiple 0 can mean one half; the final shift takes the doubling back.
    const uint32_t m = o.mul ? 2 * o.mul : 1;
    return ((f + uint32_t(d)) * m) >> 1;
  }

  static int32_t output(const Op& o, int32_t index_offset) {
    // The mask wraps negative offsets as well, so modulation can move either way round the sine.
    const uint32_t j = uint32_t(int32_t(o.phase >> 16) + index_offset) & 1023;
    const uint32_t t = sine_log(j) + 8 * o.out;
    return t > 6655 ? 0 : level(t);
  }

  // Whether the rate's step falls on this envelope clock, and its size.
  bool step_of(uint32_t base, const Op& o, bool attack, uint32_t& inc) const {
    static const uint8_t rows[19][8] = {
        {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1},         {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},         {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4},         {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
        {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8},         {4, 8, 4, 8, 4, 8, 4, 8}, {4, 8, 8, 8, 4, 8, 8, 8},
        {8, 8, 8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16, 16, 16}, {0, 0, 0, 0, 0, 0, 0, 0},
    };
    // Key scaling adds at most 31, so a rate of zero stays below 32 and picks the all-zero row
    // whatever the key.
    const uint32_t r = base + (key_code() >> (3 - o.ks));
    uint32_t shift = 0, row;
    if (attack && r > 93) {
      // An increment of 16 makes the attack formula give -1 from any level, so the attack ends in
      // one step.
      row = 17;
    } else if (r < 32) {
      row = 18;
    } else {
      // Rate 50 gives shift 7 and row 2: it is looked up once every 128 envelope clocks.
      shift = r < 76 ? 11 - (r - 32) / 4 : 0;
      row = r < 80 ? r % 4 : r < 92 ? 4 + (r - 80) : 16;
    }
    if (eg_counter_ & ((1u << shift) - 1)) return false;
    inc = rows[row][(eg_counter_ >> shift) & 7];
    return true;
  }

  static uint32_t rate(uint32_t r) { return r ? 32 + 2 * r : 0; }

  void envelopes() {
    bool flip = false, hold = false;  // the swap: carried to the later operators
    for (Op& o : ops) {
      uint32_t inc = 0;
      const bool ssg = o.ssg & 8;
      switch (o.state) {
        case ATTACK:
          if (step_of(rate(o.ar), o, true, inc)) {
            // The step shrinks as the level nears full: from 511 with increment 1 it is -32,
            // giving 479.
            const int32_t a = int32_t(o.att) + ((~int32_t(o.att) * int32_t(inc)) >> 4);
            if (a <= 0) {
              o.att = 0;
              o.state = DECAY;
            } else {
              o.att = uint32_t(a);
            }
          }
          break;
        case DECAY:
          if (step_of(rate(o.d1r), o, false, inc)) {
            o.att += ssg ? 4 * inc : inc;
            // Tested even when the increment is 0, so sustain level 0 leaves decay at once with a
            // zero decay rate.
            if (o.att >= (o.sl == 15 ? 992u : 32 * o.sl)) o.state = SUSTAIN;
          }
          break;
        case SUSTAIN:
          if (step_of(rate(o.d2r), o, false, inc)) {
            if (!ssg) {
              o.att = std::min(o.att + inc, 1023u);
            } else if ((o.att += 4 * inc) >= 512) {
              if (o.ssg & 1) {
                o.att = 1023;
                // The level stays past 512, so this branch runs again on later steps; held stops
                // it from flipping again.
                if (!o.held) {
                  flip = o.ssg & 2;
                  hold = true;
                }
              } else {
                o.phase = 0;
                o.att = 511;
                o.state = ATTACK;
                flip = o.ssg & 2;
                ++ssg_restarts;
              }
            }
          }
          break;
        case RELEASE:
          if (step_of(34 + 4 * o.rr, o, false, inc)) {
            o.att += inc;
            if (o.att >= 1023) {
              o.att = 1023;
              o.state = OFF;
            }
          }
          break;
        case OFF: break;
      }
      o.out = o.att + 8 * o.tl;
      // Uses the inversion from before this clock's flip, which shows in out only from the next
      // envelope clock.
      if (ssg && o.inverted && o.state != OFF) o.out ^= 511;
      o.inverted ^= flip;
      o.held ^= hold;
      states_seen |= 1 << o.state;
    }
  }
};

}  // namespace fm_ref
