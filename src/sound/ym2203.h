// The FM part of a YM2203 chip in the AY sockets. The FM synthesis is not
// built yet: a reset only clears the register select, and there is no chip
// state to free.
#pragma once

struct SoundChip;

// Resets a chip's FM part (called by the machine reset after the select is cleared).
void fm_reset(SoundChip& chip);
// Frees the two FM chip states at exit.
void free_fm_chips();
