// IDE entry points; the devices arrive with the IDE issue.
#include "storage/ide.h"

AtaDevice ide[2];

void ata_write_reg(AtaDevice &, unsigned, uint8_t) {}
void ata_write_data(AtaDevice &, uint16_t) {}
uint8_t ata_read_reg(AtaDevice &, unsigned) { return 0xFF; }
uint16_t ata_read_data(AtaDevice &) { return 0xFFFF; }
uint8_t ata_read_intrq(AtaDevice &) { return 0xFF; }
void ide_reset_channel() {}
