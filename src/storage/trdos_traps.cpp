// Stand-in TR-DOS traps: no trap fires until the floppy controller exists.
#include "storage/trdos_traps.h"

void trdos_traps() {}
