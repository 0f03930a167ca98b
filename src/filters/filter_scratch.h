// Scratch memory of the display filters: line rings, the chunk image and the
// bilinear filter's 8-bit picture. Only one filter is active at a time, so
// they all share this one area; nothing in it outlives a presented frame.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t FILTER_SCRATCH_SIZE = 401408;

alignas(64) extern uint8_t filter_scratch[FILTER_SCRATCH_SIZE];
