// WD1793 entry points; the controller arrives with the floppy issue.
#include "storage/wd1793.h"

FloppyController fdc;

void fdc_port_write(uint8_t, uint8_t) {}
uint8_t fdc_port_read(uint8_t) { return 0xFF; }
void fdc_run() {}
