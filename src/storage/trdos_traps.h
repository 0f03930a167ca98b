// The TR-DOS ROM traps: with [Beta128] Traps on, two delay routines return
// at once, one wait loop is cut short and the sector read and write loops
// move the whole sector in one step. Each trap checks the ROM bytes at its
// address, so another ROM there is left alone. No emulated time is taken.
#pragma once

// Called by the CPU loops before an instruction while DOS mode may be left.
void trdos_traps();
