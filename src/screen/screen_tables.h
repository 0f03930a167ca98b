// Tables built once at start-up, before the configuration is read: screen
// row offsets, bit doubling, chunk pixel counts and the 384 x 304 line
// descriptors.
#pragma once

#include <cstdint>

extern uint32_t line_offsets[256];     // pixel row y in a screen page
extern uint32_t attr_offsets[256];     // its attribute row
extern uint32_t mc_attr_offsets[256];  // hardware multicolour: one attribute per pixel byte
extern uint32_t bit_double[256];       // bit i -> bits 2i and 2i + 1
extern uint32_t chunk_counts_4x4[256];
extern uint32_t chunk_counts_2x2[256];

// 384 x 304 (Pentagon EFF7 bit 6) line n: six {pixel, attribute} offset pairs
// into the RAM block, each covering 8 screen bytes, left to right.
struct OverscanPair {
  uint32_t pixels;
  uint32_t attrs;
};
extern OverscanPair overscan_lines[304][6];

void init_video_tables();
