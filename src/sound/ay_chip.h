// The two AY-3-8910 / YM2149 / YM2203 sound chips: three square-wave tone
// channels, a 17-bit noise generator and the envelope generator, mixed
// through a 6 x 32 stereo volume table into the chip's own renderer. The
// chips run lazily and tick-exactly (chip clock / 8): a register write first
// runs the chip up to its moment, the frame end runs it to the frame's end.
// A YM2203's FM part (registers 0x20 and up, ym2203.h) renders one sample
// whenever one is due in the tick loop, added to both sides; a prescaler
// write changes the chip's clock from the next frame on.
#pragma once

#include <cstdint>

#include "sound/sound_renderer.h"

struct Ym2203Chip;

struct SoundChip {
  SoundRenderer renderer{.clock_rate = 221800};
  Ym2203Chip *fm = nullptr;      // the FM part: with [AY] Chip YM2203, from the first timing set-up
  int16_t fm_sample = 0;         // the last FM sample rendered
  int32_t fm_level = 0;          // the FM share now added to both sides
  uint16_t fm_volume = 0;        // [SOUND] AYVol x 0.8
  float fm_time = 0;             // FM sample clock in the frame, chip ticks
  float fm_step = 0;             // chip ticks per FM sample
  int32_t fm_next_tick = 0;      // tick at which the next FM sample is due
  uint8_t fm_clock_changed = 0;  // a prescaler write changed the SSG clock this frame
  uint32_t tick = 0;             // chip ticks run in the current frame
  uint32_t tone_count[3] = {};
  uint32_t noise_count = 0;
  uint32_t env_count = 0;
  uint32_t env_level = 31;  // 0..31, as advanced so far
  int32_t env_delta = -1;
  uint32_t tone_out[3] = {};  // 0 or all ones
  uint32_t noise_out = 0;
  uint32_t noise_lfsr = 0xFFFF;
  uint32_t tone_off[3] = {};  // register 7 bits as 0 / all ones
  uint32_t noise_off[3] = {};
  uint32_t env_on[3] = {};              // all ones in envelope mode
  uint32_t fixed_index[3] = {1, 1, 1};  // 2 x volume + 1, 0 in envelope mode
  uint32_t tone_period[3] = {};
  uint32_t noise_period = 0;
  uint32_t env_period = 0;
  uint32_t tick_factor = (221800u << 14) / 3500000u;  // CPU t-state -> chip tick, 18.14
  uint8_t selected = 0;                               // selected register number (wider for a YM2203)
  uint8_t reg13_written = 0;                          // the envelope shape was written this frame
  uint32_t kind = 1;                                  // CHIP_AY, CHIP_YM or CHIP_YM2203 (settings.h)
  uint8_t regs[16] = {};                              // the register file as written (masked)
  uint32_t tick_rate = 221800;                        // chip clock / 8
  uint32_t cpu_clock = 3500000;
  uint64_t chip_ticks_passed = 0;
  uint64_t cpu_ticks_passed = 0;
};

extern SoundChip ay_chips[2];

// Per chip (by its index in ay_chips): output level of row (A left, A right,
// B left, B right, C left, C right) by volume index 0-31.
extern uint32_t ay_volume_table[2][6][32];

// The YM2203 FM mute switch (4 = muted at start) and the status switch that
// the DWEP chip-select write stores (0: register reads give 0x7F).
extern uint32_t fm_mute;
extern uint32_t fm_status_switch;

// True when the chip carries a YM2203 FM part (its register select is 8 bits).
inline bool ay_has_fm(const SoundChip &chip) { return chip.kind == 2; }

// Register select: the full value for a chip with an FM part, else 4 bits.
inline void ay_select_register(SoundChip &chip, uint8_t value) {
  chip.selected = ay_has_fm(chip) ? value : uint8_t(value & 0x0F);
}

// The selected register, or 0xFF when the select is 16 or more.
inline uint8_t ay_read(const SoundChip &chip) { return chip.selected < 16 ? chip.regs[chip.selected] : 0xFF; }

// Write to the selected register at CPU time t (cpu.t; 0 = no catch-up).
// A value equal to the stored one is dropped before any catch-up, except
// for register 13, whose write always restarts the envelope.
void ay_write(SoundChip &chip, uint32_t t, uint8_t value);
// Runs the chip tick by tick until `tick` reaches target_tick.
void ay_run_to(SoundChip &chip, uint32_t target_tick);
// New clocks: restarts the chip's time, its renderer position and noise, and
// rewrites every register so the derived state follows the register file.
// With [AY] Chip YM2203 the FM part (created here when the chip has none)
// takes clock 2 x chip_clock and the sample rate, and its SSG clock becomes
// the chip clock.
void ay_set_timings(SoundChip &chip, uint32_t cpu_clock, uint32_t chip_clock, uint32_t sample_rate);
void ay_start_frame(SoundChip &chip);
// Runs the chip to the end of a frame of frame_ticks CPU t-states (from
// running totals, so the tick count never drifts) and ends its renderer
// frame; a clock changed by a prescaler write takes effect here.
void flush_ay_frame(SoundChip &chip, uint32_t frame_ticks);
// Each register written with another value and then its own at time 0.
void ay_rewrite_registers(SoundChip &chip);
// entry [o][j] = volume x coefficients[o] x levels[j] / 19,660,500
// (65,535 x 300: three channels at full level and coefficient 100 sum to
// `volume` on one side).
void ay_build_volume_table(SoundChip &chip, uint32_t volume, const uint32_t levels[32], const int32_t coefficients[6]);
