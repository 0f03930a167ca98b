// The TR-DOS ROM traps, checked by the CPU loops while DOS mode may be left
// ([Beta128] Traps on). Not built yet: the body does nothing.
#pragma once

void trdos_traps();
