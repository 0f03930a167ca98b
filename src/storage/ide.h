// The IDE channel: a master and a slave ATA/ATAPI device with the task file,
// the PIO data phases, the ATA commands on a hard-disk image or host disk and
// ATAPI packets, which a CD image answers here and a host CD drive through
// SCSI pass-through (hddio). Every register access goes to both devices: a
// write reaches both, a read ANDs both (an absent or unselected device
// answers all ones). There is no timing: a command completes within the
// register write that starts it.
#pragma once

#include <cstdint>

#include "storage/hddio.h"

// AtaDevice::phase.
enum : uint32_t {
  ATA_IDLE = 0,
  ATA_IDENTIFY_OUT = 1,
  ATA_READ_OUT = 2,
  ATA_WRITE_IN = 4,
  ATA_FORMAT_IN = 5,
  ATAPI_PACKET_IN = 6,
  ATAPI_DATA_OUT = 7,  // data to the host
  ATAPI_DATA_IN = 8,   // data from the host
};

struct AtaDevice {
  uint32_t cylinders = 0, heads = 0, sectors = 0;  // geometry for CHS addressing
  uint32_t lba_count = 0;                          // addressable 512-byte sectors
  // Task file by register number: 1 error, 2 sector count (ATAPI:
  // interrupt reason), 3 sector number, 4-5 cylinder (ATAPI: byte count),
  // 6 drive/head, 7 status.
  uint8_t regs[8] = {};
  uint8_t device_control = 0;  // bit 1 nIEN, bit 2 SRST
  uint8_t features = 0;
  uint8_t intrq = 0;  // interrupt pending
  uint8_t read_only = 0;
  uint8_t device_bit = 0;  // drive/head bit 4 that selects the device: 0x00 master, 0x10 slave
  uint8_t atapi = 0;       // 1 for a CD device
  uint32_t phase = ATA_IDLE;
  uint32_t position = 0xFFFFFFFF;  // next 16-bit word of the phase
  uint32_t length = 0;             // words of the phase
  int32_t host_device = -1;        // index into phys_devices; -1 for an image
  uint64_t sector = 0;             // the sector the last address check chose
  uint8_t buffer[65536] = {};
  DiskHandles disk;
  ScsiRequest scsi;
};

extern AtaDevice ide[2];  // master, slave

// Register 1-8 (8 = device control on writes, alternate status on reads).
void ata_write_reg(AtaDevice &dev, unsigned reg, uint8_t value);
void ata_write_data(AtaDevice &dev, uint16_t word);
uint8_t ata_read_reg(AtaDevice &dev, unsigned reg);
uint16_t ata_read_data(AtaDevice &dev);
// 0xFF or 0x00: the interrupt line as the ATM interface's status port shows it.
uint8_t ata_read_intrq(AtaDevice &dev);
// Resets both devices' registers; images and drives stay open.
void ide_reset_channel();
// No image or drive open.
bool ata_device_absent(const AtaDevice &dev);
