// The two AY-3-8910 / YM2149 / YM2203 sound chips as the port decoders see
// them: the register select, the chip kind and the register file. The tone,
// noise and envelope generators and the FM part are not emulated yet; a
// register write only stores the masked value so that reads through port
// FFFD give it back.
#pragma once

#include <cstdint>

struct SoundChip {
  uint8_t selected = 0;  // selected register number (wider for a YM2203)
  uint32_t kind = 1;     // CHIP_AY, CHIP_YM or CHIP_YM2203 (settings.h)
  uint8_t regs[16] = {};
};

extern SoundChip ay_chips[2];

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
inline uint8_t ay_read(const SoundChip &chip) {
  return chip.selected < 16 ? chip.regs[chip.selected] : 0xFF;
}

// Write to the selected register at CPU time t (0 = no catch-up).
void ay_write(SoundChip &chip, uint32_t t, uint8_t value);
