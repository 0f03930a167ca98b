// Stand-in FM part: resetting leaves the register select at 0.
#include "sound/ym2203.h"

#include "sound/ay_chip.h"

void fm_reset(SoundChip& chip) { chip.selected = 0; }
void free_fm_chips() {}
