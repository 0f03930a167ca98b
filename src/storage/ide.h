// The IDE channel (master and slave ATA/ATAPI devices) as the port decoders
// reach it: register and 16-bit data accesses and the interrupt line. The
// devices are not built yet: the channel reads as empty (0xFF / 0xFFFF).
#pragma once

#include <cstdint>

struct AtaDevice {
  uint8_t present = 0;
};

extern AtaDevice ide[2];  // master, slave

// Register 1-8 (8 = device control on writes, alternate status on reads).
void ata_write_reg(AtaDevice &dev, unsigned reg, uint8_t value);
void ata_write_data(AtaDevice &dev, uint16_t word);
uint8_t ata_read_reg(AtaDevice &dev, unsigned reg);
uint16_t ata_read_data(AtaDevice &dev);
// 0xFF or 0x00: the interrupt line as the ATM interface's status port shows it.
uint8_t ata_read_intrq(AtaDevice &dev);
// Resets both devices.
void ide_reset_channel();
