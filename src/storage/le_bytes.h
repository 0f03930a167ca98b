// Little-endian stores for the headers of the files the emulator writes
// (WAV, VTX, BMP, ...), whatever the host's byte order.
#pragma once

#include <cstdint>

inline void put_le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  put_le16(p, v);
  put_le16(p + 2, v >> 16);
}
