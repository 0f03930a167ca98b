// Unaligned stores of output pixels: renderers accept any surface alignment.
#pragma once

#include <cstdint>
#include <cstring>

inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
