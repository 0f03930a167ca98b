// Stand-in VS1001: see vs1001.h.
#include "sound/vs1001.h"

void vs_reset() {}
void vs_set_select(uint8_t) {}
void vs_sci_write(uint8_t) {}
uint8_t vs_read_sci() { return 0xFF; }
void vs_write_data(uint8_t) {}
uint8_t vs_fifo_room() { return 1; }
