// The SAA1099 sound chip's two ports (register select, data). The chip
// itself is not emulated yet: both entry points accept and drop the byte.
#pragma once

#include <cstdint>

void saa_write_address(uint8_t value);
// Data write at CPU time t (0 while sound is off).
void saa_write_data(uint32_t t, uint8_t value);
