// The Beta 128 interface's WD1793 floppy controller as the port decoders
// reach it: four registers and the system register, and the request lines
// (INTRQ, DRQ) seen on the system port. The controller's state machine and
// the drives are not built yet: writes are dropped, reads give 0xFF.
#pragma once

#include <cstdint>

struct FloppyController {
  uint8_t rqs = 0;  // bit 7 INTRQ, bit 6 DRQ
};

enum : uint8_t { FDC_INTRQ = 0x80, FDC_DRQ = 0x40 };

extern FloppyController fdc;

// Register code: 0x1F command/status, 0x3F track, 0x5F sector, 0x7F data;
// a code with bit 7 set is the system register.
void fdc_port_write(uint8_t port, uint8_t value);
uint8_t fdc_port_read(uint8_t port);
// Runs the controller's state machine up to now.
void fdc_run();
