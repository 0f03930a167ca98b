// The CMOS clock (MC146818 style, 256 bytes, the host's local time in
// registers 0-13) and the SMUC interface's 2 KB serial EEPROM (NVRAM, a
// 24C16-style I2C device driven bit by bit through the SMUC system port).
// The images live in cmos_ram and nvram (config/settings.h).
#pragma once

#include <cstdint>

struct NvramState {
  uint32_t address;    // 11 bits
  uint8_t shift;       // bits received
  uint8_t out_byte;    // byte being sent
  uint8_t phase;       // NVRAM_* below
  uint8_t listening;   // data-out echoes the master
  uint8_t bit_count;   // received bits
  uint8_t send_count;  // sent bits
  uint8_t prev_port;   // last value written to the port
  uint8_t data_out;    // 0xFF or 0xBF: what the SMUC port reads (bit 6 = data line)
};

enum : uint8_t {
  NVRAM_IDLE = 0,
  NVRAM_DEVICE = 1,
  NVRAM_ADDRESS = 2,
  NVRAM_DATA = 3,
  NVRAM_SENDING = 4,
  NVRAM_SENT = 5,
};

extern NvramState nvram_state;

// The register at comp.cmos_index (clock registers show the host time).
uint8_t read_cmos();
// cmos_ram[cmos_index] := value (index masked to 6 bits for "512Bu1").
void write_cmos(uint8_t value);
// v as BCD, or unchanged when the clock is in plain-number mode (reg 11 bit 2).
uint8_t to_cmos_bcd(unsigned v);
// One write of the SMUC system port: bit 6 clock, bit 4 data.
void write_nvram_port(uint8_t value);
// Writes "CMOS" and "NVRAM" into the program folder; each only when its image
// was loaded or is to be created anew. Unwritable files are skipped silently.
void save_cmos_nvram();
