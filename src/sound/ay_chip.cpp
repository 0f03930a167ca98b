// Register file of the AY chips (the generators come with the sound issue).
#include "sound/ay_chip.h"

SoundChip ay_chips[2];
uint32_t fm_mute = 4;
uint32_t fm_status_switch = 0;

void ay_write(SoundChip &chip, uint32_t /*t*/, uint8_t value) {
  const uint8_t s = chip.selected;
  if (s >= 16) return;
  switch (s) {
    case 1: case 3: case 5: case 13: value &= 0x0F; break;
    case 6: case 8: case 9: case 10: value &= 0x1F; break;
    default: break;
  }
  chip.regs[s] = value;
}
