// The devices behind the port decoders, as one table of entry points.
//
// port_out and port_in reach every device that lives outside the machine
// core (floppy controller, IDE channel, SD card, UART, sound chips, General
// Sound, CMOS/NVRAM, tape, the ray painter) only through `port_devices`.
// It starts out bound to the devices' own entry points; the decoder tests
// bind recorders instead, so a decoder case can be checked without the
// device behind it. Nothing else rebinds it.
#pragma once

#include <cstdint>

struct AtaDevice;
struct SdCard;
struct SoundChip;

struct PortDevices {
  // Screen: paint the picture up to the current t-state before a visible
  // change; the floating-bus byte of a port FF read (paints first).
  void (*paint_ray)();
  uint8_t (*floating_bus)();

  // Sound.
  void (*update_dac_levels)();
  void (*ay_write)(SoundChip &chip, uint32_t t, uint8_t value);
  void (*saa_write_address)(uint8_t value);
  void (*saa_write_data)(uint32_t t, uint8_t value);
  void (*gs_write_port)(uint8_t port, uint8_t value);
  void (*gs_hle_command)(uint32_t port, uint8_t value);
  uint8_t (*gs_read_port)(uint32_t port);

  // Storage.
  void (*sd_spi_write)(SdCard &card, uint8_t value);
  uint8_t (*sd_spi_read)(SdCard &card);
  void (*uart_write_reg)(unsigned reg, uint8_t value);
  uint8_t (*uart_read_reg)(unsigned reg);
  void (*fdc_port_write)(uint8_t port, uint8_t value);
  uint8_t (*fdc_port_read)(uint8_t port);
  // The controller run up to now, then its request lines (INTRQ, DRQ).
  uint8_t (*fdc_request_lines)();
  void (*ata_write_reg)(AtaDevice &dev, unsigned reg, uint8_t value);
  void (*ata_write_data)(AtaDevice &dev, uint16_t word);
  uint8_t (*ata_read_reg)(AtaDevice &dev, unsigned reg);
  uint16_t (*ata_read_data)(AtaDevice &dev);
  uint8_t (*ata_read_intrq)(AtaDevice &dev);
  void (*ide_reset_channel)();

  // Tape: stopped with a pulse stream loaded; start; level up to now.
  bool (*tape_can_start)();
  void (*play_tape)();
  uint32_t (*sample_tape_level)();

  // CMOS clock and the SMUC NVRAM.
  uint8_t (*read_cmos)();
  void (*write_cmos)(uint8_t value);
  void (*write_nvram_port)(uint8_t value);
  uint8_t (*nvram_data_out)();
};

extern PortDevices port_devices;

// The table as it starts: every entry bound to its device.
PortDevices default_port_devices();
