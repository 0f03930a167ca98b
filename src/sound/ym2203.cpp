// YM2203 FM synthesis; see ym2203.h.
#include "sound/ym2203.h"

#include <array>
#include <cmath>
#include <new>

#include "sound/ay_chip.h"

namespace {

// Attenuation to level: 13 blocks of 512 (each a halving), sign in bit 0.
int16_t fm_level_table[6656];
// Sine phase (1,024 steps a period) to log attenuation, sign in bit 0.
uint16_t fm_sine_log[1024];

// Columns are key codes 0..31. fm_set_rates scales these steps to the output rate for rows 0-3 of
// the chip's table and stores their negatives in rows 4-7, so detune values 4-7 lower the pitch by
// the same amounts.
constexpr uint8_t fm_detune_steps[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// By the register's sustain nibble: 32 per step, except that 15 goes to 992 instead of 480, close
// to the 1023 of silence.
constexpr uint32_t fm_sustain_levels[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 992};

// Increments of the envelope by row (select / 8) and step of the cycle.
constexpr uint8_t fm_eg_steps[19][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1},         {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},         {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4},         {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 8, 4, 4, 4, 8},         {4, 8, 4, 8, 4, 8, 4, 8}, {4, 8, 8, 8, 4, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8}, {16, 16, 16, 16, 16, 16, 16, 16}, {0, 0, 0, 0, 0, 0, 0, 0},
};

// By effective rate: how many envelope clocks pass between steps (as a
// power of two), and which row of fm_eg_steps the steps take.
constexpr std::array<uint8_t, 128> fm_rate_shift = [] {
  // Rates 32-35 step once in 2^11 envelope clocks, each further group of four halves the wait, and
  // from 76 on the shift is 0, a step on every clock.
  std::array<uint8_t, 128> t{};
  for (unsigned r = 32; r < 76; ++r) t[r] = uint8_t(11 - (r - 32) / 4);
  return t;
}();
// Values are row times 8. Rates below 32 take row 18, all zeros, so the envelope stands still.
// 32-79 cycle through rows 0-3; 80-91 walk rows 4-15, as the shift is already 0 there and speed
// must come from larger increments; the rest take row 16.
constexpr std::array<uint8_t, 128> fm_rate_select = [] {
  std::array<uint8_t, 128> t{};
  for (unsigned r = 0; r < 128; ++r)
    t[r] = r < 32 ? 144 : r < 80 ? uint8_t(8 * (r % 4)) : r < 92 ? uint8_t(32 + 8 * (r - 80)) : 128;
  return t;
}();
constexpr uint32_t ATTACK_LIMIT = 93;    // above it the attack is instant
constexpr uint8_t INSTANT_SELECT = 136;  // row 17

// Indexed by the top four bits of the 11-bit frequency number; gives the low two bits of the key
// code.
constexpr uint8_t fm_key_code_table[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
constexpr uint32_t fm_dividers[4] = {24, 24, 72, 36};
constexpr uint32_t ssg_dividers[4] = {1, 1, 4, 2};

// An operator this attenuated or more is not computed at all.
constexpr uint32_t QUIET_ATTENUATION = 832;
// Cannot collide with a real phase step: refresh_operator shifts its result right by one, so the
// top bit of a real step is 0.
constexpr uint32_t MARKED = 0xFFFFFFFFu;

// Targets of the operators at +0, +8, +4 and of the delayed value.
constexpr uint8_t fm_algorithm_targets[8][4] = {
    {FM_C1, FM_MEM, FM_C2, FM_M2},   {FM_MEM, FM_MEM, FM_C2, FM_M2},   {FM_C2, FM_MEM, FM_C2, FM_M2},
    {FM_C1, FM_MEM, FM_C2, FM_C2},   {FM_C1, FM_OUT, FM_C2, FM_MEM},   {FM_SPREAD, FM_OUT, FM_OUT, FM_M2},
    {FM_C1, FM_OUT, FM_OUT, FM_MEM}, {FM_OUT, FM_OUT, FM_OUT, FM_MEM},
};

void fm_build_tables() {
  for (int x = 0; x < 256; ++x) {
    // For x = 0 this is 65358; dropping four bits gives 4084, halving with rounding 2042, and
    // times 4 the peak level 8168. Each later block shifts the same values right once more.
    const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
    int32_t n = int32_t(m) >> 4;
    n = (n & 1) ? (n >> 1) + 1 : n >> 1;
    n <<= 2;
    for (int i = 0; i < 13; ++i) {
      fm_level_table[512 * i + 2 * x] = int16_t(n >> i);
      fm_level_table[512 * i + 2 * x + 1] = int16_t(-(n >> i));
    }
  }
  for (int i = 0; i < 1024; ++i) {
    // Sampling at odd half steps keeps the sine away from 0, where the logarithm below would be
    // infinite.
    const double s = std::sin((2 * i + 1) * M_PI / 1024);
    const double o = 8 * std::log2(1 / std::fabs(s)) * 32;
    // Doubled first so that the lowest bit can round to nearest. One unit of k is 1/256 of a
    // halving, the same scale as x in the level table.
    int32_t k = int32_t(2 * o);
    k = (k & 1) ? (k >> 1) + 1 : k >> 1;
    fm_sine_log[i] = uint16_t(2 * k + (s < 0 ? 1 : 0));
  }
}

// Defers the work to the next fm_update, so a burst of register writes costs one recalculation per
// channel.
void mark(FmChannel& ch) { ch.operators[0].phase_step = MARKED; }

// r must stay below 128; the largest sum of a rate and a rate key is 94 + 31 = 125.
void rate_entry(uint32_t r, uint8_t& shift, uint8_t& select) {
  shift = fm_rate_shift[r];
  select = fm_rate_select[r];
}

// Row 17 adds 16 on every clock, which makes the attack formula in step_envelopes yield a + ~a =
// -1, so full level is reached in one step.
void attack_entry(FmOperator& op) {
  const uint32_t r = op.attack_rate + op.rate_key;
  if (r > ATTACK_LIMIT) {
    op.attack_shift = 0;
    op.attack_select = INSTANT_SELECT;
  } else {
    rate_entry(r, op.attack_shift, op.attack_select);
  }
}

// k must be 0..31, a column of the detune table. Negative detune works through unsigned
// wraparound. The final halving matches `multiple` being stored doubled, which lets a multiple of
// one half be the integer 1.
void refresh_operator(const Ym2203Chip& chip, FmOperator& op, uint32_t f, uint32_t k) {
  op.phase_step = ((f + uint32_t(chip.detune_table[op.detune_row][k])) * op.multiple) >> 1;
  const uint32_t r = k >> op.key_scale_shift;
  if (r == op.rate_key) return;
  op.rate_key = r;
  attack_entry(op);
  rate_entry(op.decay1_rate + r, op.decay1_shift, op.decay1_select);
  rate_entry(op.decay2_rate + r, op.decay2_shift, op.decay2_select);
  rate_entry(op.release_rate + r, op.release_shift, op.release_select);
}

// Overwriting operator 0's phase step also clears the mark, so a channel is recalculated once per
// change.
void refresh_frequencies(Ym2203Chip& chip) {
  for (unsigned c = 0; c < 3; ++c) {
    FmChannel& ch = chip.channels[c];
    if (ch.operators[0].phase_step != MARKED) continue;
    if (c == 2 && (chip.mode & 0xC0) == 0x40) {
      // Channel 3's own frequencies: +0 takes the second, +8 the third,
      // +4 the first, +12 the channel's.
      refresh_operator(chip, ch.operators[0], chip.ch3_freq_step[1], chip.ch3_key_code[1]);
      refresh_operator(chip, ch.operators[2], chip.ch3_freq_step[2], chip.ch3_key_code[2]);
      refresh_operator(chip, ch.operators[1], chip.ch3_freq_step[0], chip.ch3_key_code[0]);
      refresh_operator(chip, ch.operators[3], ch.freq_step, ch.key_code);
    } else {
      for (FmOperator& op : ch.operators) refresh_operator(chip, op, ch.freq_step, ch.key_code);
    }
  }
}

// One of the eight rate steps is due when the counter's low `shift` bits
// are 0; the increment comes from the step cycle.
inline bool rate_step(uint32_t counter, uint8_t shift, uint8_t select, uint32_t& increment) {
  // With shift 11 a step is due when the counter is a multiple of 2048, and counter bits 11-13
  // then pick the place in the eight-step cycle.
  if (counter & ((1u << shift) - 1)) return false;
  increment = fm_eg_steps[select >> 3][(counter >> shift) & 7];
  return true;
}

// Runs once per envelope clock, and is where out_attenuation is refreshed during play: a new total
// level or a key-on is heard from the next envelope clock.
void step_envelopes(FmChannel& ch, uint32_t counter) {
  uint8_t swap = 0;  // carried from operator to operator, as the chip does
  for (FmOperator& op : ch.operators) {
    uint32_t i = 0;
    switch (op.eg_state) {
      case EG_ATTACK:
        if (rate_step(counter, op.attack_shift, op.attack_select, i)) {
          // ~a is -(a + 1), so the drop is proportional to the attenuation: 511 with increment 1
          // gives 511 - 32 = 479. The shift rounds down, so even 1 still moves to 0 and the attack
          // cannot stall.
          const int32_t a = int32_t(op.attenuation) + ((~int32_t(op.attenuation) * int32_t(i)) >> 4);
          if (a <= 0) {
            op.attenuation = 0;
            op.eg_state = EG_DECAY;
          } else {
            op.attenuation = uint32_t(a);
          }
        }
        break;
      case EG_DECAY:
        if (rate_step(counter, op.decay1_shift, op.decay1_select, i)) {
          op.attenuation += (op.ssg_type & 8) ? 4 * i : i;
          if (op.attenuation >= op.sustain_level) op.eg_state = EG_SUSTAIN;
        }
        break;
      case EG_SUSTAIN:
        if (rate_step(counter, op.decay2_shift, op.decay2_select, i)) {
          if (op.ssg_type & 8) {
            op.attenuation += 4 * i;
            if (op.attenuation >= 512) {
              // SSG type bit 0 holds the envelope after one cycle; otherwise the cycle restarts
              // with a new attack from 511. Type bit 1 flips the output inversion at the end of a
              // cycle.
              if (op.ssg_type & 1) {
                op.attenuation = 1023;
                // Bit 0 of the flags records that the hold was reached, so this operator does not
                // ask for another flip on later clocks.
                if (!(op.ssg_flags & 1)) swap = uint8_t((op.ssg_type & 2) | 1);
              } else {
                op.phase = 0;
                op.attenuation = 511;
                op.eg_state = EG_ATTACK;
                swap = op.ssg_type & 2;
              }
            }
          } else {
            op.attenuation = op.attenuation + i < 1023 ? op.attenuation + i : 1023;
          }
        }
        break;
      case EG_RELEASE:
        if (rate_step(counter, op.release_shift, op.release_select, i)) {
          op.attenuation += i;
          if (op.attenuation >= 1023) {
            op.attenuation = 1023;
            op.eg_state = EG_OFF;
          }
        }
        break;
      default: break;
    }
    // May reach 1023 + 1016 = 2039. No clamp is needed, as channel_sample skips operators at 832
    // or more.
    op.out_attenuation = op.attenuation + op.total_level;
    if ((op.ssg_type & 8) && (op.ssg_flags & 2) && op.eg_state != EG_OFF) op.out_attenuation ^= 511;
    op.ssg_flags ^= swap;
  }
}

// The mask wraps the phase and any negative offset into one period. Adding logarithms multiplies
// sine and envelope: 64 units of attenuation add 512, one block of the level table, and halve the
// output. As 8 * attenuation is even, the sign in bit 0 survives. Attenuation 832 would give 6656,
// the first index past the table.
inline int32_t operator_output(uint32_t phase, uint32_t attenuation, int32_t index_offset) {
  const uint32_t j = uint32_t(int32_t(phase >> 16) + index_offset) & 1023;
  const uint32_t t = fm_sine_log[j] + 8 * attenuation;
  return t > 6655 ? 0 : fm_level_table[t];
}

inline void add_to(int32_t (&w)[5], uint8_t target, int32_t v) {
  // Plain assignment loses nothing: the first operator is the first to add, and the algorithm that
  // uses FM_SPREAD sends its delayed value to FM_M2.
  if (target == FM_SPREAD) w[FM_MEM] = w[FM_C1] = w[FM_C2] = v;
  else w[target] += v;
}

// Operators run in an order where each input is complete before it is read; the link that would
// break this order goes through FM_MEM and arrives one sample later. In algorithm 0 the path is
// +0, +8, the delay, +4, +12, output.
int32_t channel_sample(FmChannel& ch) {
  int32_t w[5] = {};  // m2, c1, c2, mem, out
  w[ch.target_delay] = ch.delay_value;
  FmOperator* op = ch.operators;

  // The first operator's output reaches its target one sample late.
  const int32_t h = ch.op1_history[0] + ch.op1_history[1];
  ch.op1_history[0] = ch.op1_history[1];
  add_to(w, ch.target_op0, ch.op1_history[0]);
  // Stays 0 when the operator is too quiet to compute, so old output does not linger in the
  // feedback.
  ch.op1_history[1] = 0;
  if (op[0].out_attenuation < QUIET_ATTENUATION) {
    // Feedback uses the sum of the last two outputs, which is taken before the history is shifted
    // above.
    const int32_t m = ch.feedback_shift ? h << ch.feedback_shift : 0;
    ch.op1_history[1] = operator_output(op[0].phase, op[0].out_attenuation, m >> 16);
  }
  if (op[1].out_attenuation < QUIET_ATTENUATION)
    add_to(w, ch.target_op4, operator_output(op[1].phase, op[1].out_attenuation, w[FM_M2] >> 1));
  if (op[2].out_attenuation < QUIET_ATTENUATION)
    add_to(w, ch.target_op8, operator_output(op[2].phase, op[2].out_attenuation, w[FM_C1] >> 1));
  // Has to come last: it reads FM_C2, to which the operators before it may still add.
  if (op[3].out_attenuation < QUIET_ATTENUATION)
    w[FM_OUT] += operator_output(op[3].phase, op[3].out_attenuation, w[FM_C2] >> 1);

  ch.delay_value = w[FM_MEM];
  // Silent operators advance too, so they are at the right phase when they become audible again.
  for (unsigned i = 0; i < 4; ++i) op[i].phase += op[i].phase_step;
  return w[FM_OUT];
}

// fn, block from the latch: key code and phase step before detune.
void frequency_of(const Ym2203Chip& chip, uint8_t value, uint32_t latch, uint32_t& key_code, uint32_t& freq_step) {
  // Latch 0x22 and value 0x69 give fn 0x269 = 617 and block 4: key code 16 + 0, and the table
  // entry shifted right by 3. Each block up doubles the frequency.
  const uint32_t fn = value + 256 * (latch & 7);
  const uint32_t block = latch >> 3;
  key_code = 4 * block | fm_key_code_table[fn >> 7];
  freq_step = chip.fnum_table[fn] >> (7 - block);
}

void write_key(Ym2203Chip& chip, uint8_t value) {
  const unsigned c = value & 3;
  if (c == 3) return;
  FmOperator* ops = chip.channels[c].operators;
  // Bits 4-7 by operator offset +0, +8, +4, +12.
  FmOperator* by_bit[4] = {&ops[0], &ops[2], &ops[1], &ops[3]};
  for (unsigned b = 0; b < 4; ++b) {
    FmOperator& op = *by_bit[b];
    if (value & (0x10 << b)) {
      // A repeated key-on for a sounding operator is ignored; the attack starts again only after a
      // key-off.
      if (op.key_on) continue;
      op.key_on = 1;
      op.phase = 0;
      op.eg_state = EG_ATTACK;
      // From full silence the attack starts halfway, at 511; an operator still releasing starts
      // from where it is.
      if (op.attenuation > 1022) op.attenuation = 511;
    } else if (op.key_on) {
      op.key_on = 0;
      if (op.eg_state != EG_OFF) op.eg_state = EG_RELEASE;
    }
  }
}

// The prescaler bits accumulate: from the reset value 2, register 0x2E gives 3 (dividers 36 and
// 2), and 0x2F returns to 0 (24 and 1).
void write_mode(Ym2203Chip& chip, uint32_t a, uint8_t value) {
  switch (a) {
    case 0x2D:
      chip.prescaler |= 2;
      fm_set_rates(chip);
      break;
    case 0x2E:
      chip.prescaler |= 1;
      fm_set_rates(chip);
      break;
    case 0x2F:
      chip.prescaler = 0;
      fm_set_rates(chip);
      break;
    case 0x27: chip.mode = value; break;
    case 0x28: write_key(chip, value); break;
    default: break;  // timers and the rest: nothing in the machine uses them
  }
}

// The low two bits of the address select the channel, with 3 unused, and the next two the operator
// in register order.
void write_operator(Ym2203Chip& chip, uint32_t a, uint8_t value) {
  const unsigned c = a & 3;
  if (c == 3) return;
  FmChannel& ch = chip.channels[c];
  FmOperator& op = ch.operators[(a >> 2) & 3];
  switch (a & 0xF0) {
    case 0x30:
      op.multiple = (value & 15) ? 2u * (value & 15) : 1;
      op.detune_row = (value >> 4) & 7;
      mark(ch);
      break;
    case 0x40: op.total_level = (value & 0x7Fu) << 3; break;
    case 0x50: {
      const uint32_t old = op.key_scale_shift;
      op.key_scale_shift = 3 - (value >> 6);
      op.attack_rate = (value & 0x1F) ? 32 + 2u * (value & 0x1F) : 0;
      if (op.key_scale_shift != old) mark(ch);
      else attack_entry(op);
      break;
    }
    case 0x60:
      // A rate of 0 gets no base of 32, so even with the largest rate key, 31, it stays in the
      // all-zero row.
      op.decay1_rate = (value & 0x1F) ? 32 + 2u * (value & 0x1F) : 0;
      rate_entry(op.decay1_rate + op.rate_key, op.decay1_shift, op.decay1_select);
      break;
    case 0x70:
      op.decay2_rate = (value & 0x1F) ? 32 + 2u * (value & 0x1F) : 0;
      rate_entry(op.decay2_rate + op.rate_key, op.decay2_shift, op.decay2_select);
      break;
    case 0x80:
      op.sustain_level = fm_sustain_levels[value >> 4];
      // The base of 34 puts even release value 0 among the moving rates, so a released note does
      // end.
      op.release_rate = 34 + 4u * (value & 15);
      rate_entry(op.release_rate + op.rate_key, op.release_shift, op.release_select);
      break;
    case 0x90:
      op.ssg_type = value & 15;
      // Type bit 2 starts the output inverted, and the hold flag is cleared.
      op.ssg_flags = (value & 4) >> 1;
      break;
    case 0xA0:
      switch (a & 0x0C) {
        case 0x0:
          // The low byte applies the frequency, so the latch with block and high bits must be
          // written first.
          frequency_of(chip, value, chip.fnum_latch, ch.key_code, ch.freq_step);
          mark(ch);
          break;
        case 0x4: chip.fnum_latch = value & 0x3F; break;
        case 0x8:
          frequency_of(chip, value, chip.ch3_fnum_latch, chip.ch3_key_code[c], chip.ch3_freq_step[c]);
          mark(chip.channels[2]);
          break;
        default: chip.ch3_fnum_latch = value & 0x3F; break;
      }
      break;
    case 0xB0:
      if ((a & 0x0C) == 0) {
        ch.algorithm = value & 7;
        const uint32_t fb = (value >> 3) & 7;
        // Each step of the register doubles the feedback, as the value is a shift count.
        ch.feedback_shift = fb ? fb + 6 : 0;
        const uint8_t* t = fm_algorithm_targets[ch.algorithm];
        ch.target_op0 = t[0];
        ch.target_op8 = t[1];
        ch.target_op4 = t[2];
        ch.target_delay = t[3];
      }
      break;
    default: break;
  }
}

}  // namespace

// Clock and rate must be set before the reset, which derives the rate tables from them. The caller
// owns the result.
Ym2203Chip* fm_create_chip(uint32_t clock, uint32_t rate) {
  Ym2203Chip* chip = new (std::nothrow) Ym2203Chip{};
  if (!chip) return nullptr;
  fm_build_tables();
  chip->clock = clock;
  chip->rate = rate;
  fm_reset(*chip);
  return chip;
}

void fm_set_rates(Ym2203Chip& chip) {
  const double p = fm_dividers[chip.prescaler & 3];
  const uint32_t q = ssg_dividers[chip.prescaler & 3];
  chip.freq_base = chip.rate ? double(chip.clock) / double(chip.rate) / p : 0;
  chip.eg_timer_step = uint32_t(chip.freq_base * 65536);
  chip.eg_timer_period = 0x30000;
  chip.ssg_clock = uint32_t(uint64_t(chip.clock) * 2 / q);
  for (unsigned d = 0; d < 4; ++d)
    for (unsigned k = 0; k < 32; ++k) {
      chip.detune_table[d][k] = int32_t(fm_detune_steps[d][k] * 64 * chip.freq_base);
      chip.detune_table[d + 4][k] = -chip.detune_table[d][k];
    }
  for (unsigned i = 0; i < 2048; ++i) chip.fnum_table[i] = uint32_t(i * 4096 * chip.freq_base);
}

void fm_reset(Ym2203Chip& chip) {
  chip.prescaler = 2;
  fm_set_rates(chip);
  chip.eg_timer = chip.eg_counter = chip.mode = 0;
  for (FmChannel& ch : chip.channels) {
    ch.freq_step = 0;
    for (FmOperator& op : ch.operators) {
      op.ssg_type = op.ssg_flags = 0;
      op.eg_state = EG_OFF;
      op.attenuation = op.out_attenuation = 1023;
    }
  }
  // Downward, so that the latches at 0xA4-0xA6 and 0xAC-0xAE are cleared before the low-byte
  // registers that use them. chip.address is left at 0x30.
  for (uint32_t a = 0xB2; a >= 0x30; --a) {
    chip.address = a;
    write_operator(chip, a, 0);
  }
}

void fm_write(Ym2203Chip& chip, uint8_t value) {
  const uint32_t a = chip.address;
  if (a >= 0x20 && a < 0x30) write_mode(chip, a, value);
  else if (a >= 0x30 && a <= 0xB6) write_operator(chip, a, value);
}

// Overwrites the buffer with `count` samples. Register writes made between calls take effect from
// the start of the next call.
void fm_update(Ym2203Chip& chip, int16_t* buffer, uint32_t count) {
  refresh_frequencies(chip);
  for (uint32_t n = 0; n < count; ++n) {
    chip.eg_timer += chip.eg_timer_step;
    // A loop, as one output sample can span several envelope clocks when the output rate is low;
    // the remainder carries over.
    while (chip.eg_timer >= chip.eg_timer_period) {
      chip.eg_timer -= chip.eg_timer_period;
      chip.eg_counter++;
      for (FmChannel& ch : chip.channels) step_envelopes(ch, chip.eg_counter);
    }
    int32_t sum = 0;
    for (FmChannel& ch : chip.channels) sum += channel_sample(ch);
    // Needed: four operators at 8168 give 32672 for one channel, and three channels can add up to
    // about 98,000.
    buffer[n] = int16_t(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
  }
}

void fm_reset(SoundChip& chip) {
  chip.selected = 0;
  if (chip.fm) fm_reset(*chip.fm);
}

// Clearing the pointer makes a second call harmless and lets fm_reset see that the chip has no FM
// part.
void free_fm_chips() {
  for (SoundChip& chip : ay_chips) {
    delete chip.fm;
    chip.fm = nullptr;
  }
}
