// The FM part of a YM2203 chip in the AY sockets. The FM synthesis is not
// built yet: a reset only clears the register select, and there is no chip
// state to free. Ym2203Chip holds, for now, only what the sound level
// indicator reads; a SoundChip's `fm` stays null until the FM part
// allocates one.
#pragma once

#include <cstdint>

struct SoundChip;

struct FmOperator {
  int32_t attenuation = 1023;  // envelope attenuation: 0 loudest .. 1023 silent
};

struct FmChannel {
  FmOperator operators[4];  // register order: operators 1, 3, 2 and 4
  uint8_t algorithm = 0;    // 0..7
};

struct Ym2203Chip {
  uint8_t mode = 0;  // register 0x27; bits 6-7 = 01: channel 3 special mode
  FmChannel channels[3];
};

// Resets a chip's FM part (called by the machine reset after the select is cleared).
void fm_reset(SoundChip& chip);
// Frees the two FM chip states at exit.
void free_fm_chips();
