// SAA1099 entry points; the chip model arrives with the sound issue.
#include "sound/saa1099.h"

void saa_write_address(uint8_t) {}
void saa_write_data(uint32_t, uint8_t) {}
