// General Sound port entry points; the card arrives with the sound issue.
#include "sound/gs.h"

void gs_write_port(uint8_t, uint8_t) {}
void gs_hle_command(uint32_t, uint8_t) {}
uint8_t gs_read_port(uint32_t) { return 0xFF; }
