// The FM part of a YM2203 in an AY socket: three channels of four sine
// operators with logarithmic attenuation, detune, frequency multiple,
// feedback on the first operator, eight connection algorithms, the ADSR
// envelope generator with the SSG-EG modes and key-scaled rates, and the
// separate frequencies of channel 3. It renders signed 16-bit mono samples
// at the output rate; the AY part (ay_chip) asks for one whenever one is due
// and adds it to both sides. Timers, status, interrupts and the busy flag
// are left out: nothing in the machine reads them.
#pragma once

#include <cstdint>

struct SoundChip;

// Where an operator's output goes: one of the sample's working values or
// the channel output (FM_SPREAD: the first operator of algorithm 5, which
// modulates the three others).
enum FmTarget : uint8_t { FM_M2, FM_C1, FM_C2, FM_MEM, FM_OUT, FM_SPREAD };

// Envelope phases.
enum : uint8_t { EG_OFF = 0, EG_RELEASE = 1, EG_SUSTAIN = 2, EG_DECAY = 3, EG_ATTACK = 4 };

struct FmOperator {
  uint32_t detune_row = 0;       // row of the chip's detune_table
  uint32_t key_scale_shift = 0;  // 3 - KS
  uint32_t attack_rate = 0, decay1_rate = 0, decay2_rate = 0,
           release_rate = 0;  // 0 or 32 + 2 x value (release 34 + 4 x)
  uint32_t rate_key = 0;      // key code >> key_scale_shift
  uint32_t multiple = 0;      // 2 x MUL, or 1 for MUL 0
  uint32_t phase = 0;         // 16.16 index into fm_sine_log
  uint32_t phase_step = 0;    // all ones: the channel waits for a frequency refresh
  uint8_t eg_state = EG_OFF;
  uint32_t total_level = 0;  // TL x 8
  uint32_t attenuation = 0;  // envelope attenuation 0..1023
  uint32_t sustain_level = 0;
  uint32_t out_attenuation = 0;  // the attenuation the output uses
  uint8_t attack_shift = 0, attack_select = 0, decay1_shift = 0, decay1_select = 0;
  uint8_t decay2_shift = 0, decay2_select = 0, release_shift = 0, release_select = 0;
  uint8_t ssg_type = 0;   // 4 bits
  uint8_t ssg_flags = 0;  // bit 1: output inverted; bit 0: held
  uint32_t key_on = 0;
};

struct FmChannel {
  FmOperator operators[4];  // register offsets +0, +4, +8, +12
  uint32_t algorithm = 0;
  uint32_t feedback_shift = 0;  // 0, or 7..13
  int32_t op1_history[2] = {};
  uint8_t target_op0 = FM_M2, target_op8 = FM_M2, target_op4 = FM_M2, target_delay = FM_M2;  // FmTarget
  int32_t delay_value = 0;
  uint32_t freq_step = 0;  // before detune and multiple
  uint32_t key_code = 0;   // 0..31
};

struct Ym2203Chip {
  uint32_t clock = 0;      // 2 x [AY] Fq
  uint32_t ssg_clock = 0;  // clock of the AY part
  uint32_t rate = 0;       // [SOUND] Fq
  double freq_base = 0;
  uint32_t address = 0;     // register latch
  uint32_t mode = 0;        // register 0x27
  uint32_t prescaler = 0;   // 0..3
  uint32_t fnum_latch = 0;  // 0xA4-0xA6
  int32_t detune_table[8][32] = {};
  uint32_t eg_counter = 0, eg_timer = 0, eg_timer_step = 0, eg_timer_period = 0;
  uint32_t fnum_table[2048] = {};
  uint32_t ch3_freq_step[3] = {};
  uint32_t ch3_fnum_latch = 0;
  uint32_t ch3_key_code[3] = {};
  FmChannel channels[3];
};

// A new chip state (null when memory runs out), reset.
Ym2203Chip* fm_create_chip(uint32_t clock, uint32_t rate);
void fm_reset(Ym2203Chip& chip);
// Rate-dependent tables from clock, rate and prescaler.
void fm_set_rates(Ym2203Chip& chip);
// A write to the register in chip.address.
void fm_write(Ym2203Chip& chip, uint8_t value);
void fm_update(Ym2203Chip& chip, int16_t* buffer, uint32_t count);

// The machine reset's part: the register select cleared and the FM part,
// when the chip has one, reset.
void fm_reset(SoundChip& chip);
// Frees both chips' FM parts (exit, tests).
void free_fm_chips();
