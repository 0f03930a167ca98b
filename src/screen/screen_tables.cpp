// The start-up tables: screen memory row offsets, bit doubling for the vector
// scaler, chunk pixel counts for the chunky filters, the 384 x 304 lines.
#include "screen/screen_tables.h"

#include "machine/memory.h"

uint32_t line_offsets[256];
uint32_t attr_offsets[256];
uint32_t mc_attr_offsets[256];
uint32_t bit_double[256];
uint32_t chunk_counts_4x4[256];
uint32_t chunk_counts_2x2[256];
OverscanPair overscan_lines[304][6];

static unsigned bit(unsigned v, unsigned i) { return (v >> i) & 1; }

void init_video_tables() {
  for (unsigned y = 0; y < 256; ++y) {
    line_offsets[y] = 2048 * (y / 64) + 256 * (y % 8) + 32 * ((y / 8) % 8);
    attr_offsets[y] = 0x1800 + 32 * (y / 8);
    mc_attr_offsets[y] = line_offsets[y] + 0x2000;
  }
  for (unsigned b = 0; b < 256; ++b) {
    uint32_t d = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (bit(b, i)) d |= 3u << (2 * i);
    bit_double[b] = d;
    unsigned right = bit(b, 0) + bit(b, 1) + bit(b, 2) + bit(b, 3);
    unsigned left = bit(b, 4) + bit(b, 5) + bit(b, 6) + bit(b, 7);
    chunk_counts_4x4[b] = right | left << 8;
    chunk_counts_2x2[b] = 4 * (bit(b, 0) + bit(b, 1)) | (4 * (bit(b, 2) + bit(b, 3))) << 8 |
                          (4 * (bit(b, 4) + bit(b, 5))) << 16 | (4 * (bit(b, 6) + bit(b, 7))) << 24;
  }
  // The overscan picture is spread over pages 4 and 5 in five bands of 64 lines.
  const uint32_t p4 = 4 * PAGE_SIZE, p5 = 5 * PAGE_SIZE;
  const uint32_t pixel_base[5] = {p4, p5, p5 + 0x0800, p5 + 0x1000, p4 + 0x1800};
  const uint32_t attr_base[5] = {p4 + 0x1000, p5 + 0x1800, p5 + 0x1900, p5 + 0x1A00, p4 + 0x1300};
  for (unsigned n = 0; n < 304; ++n) {
    unsigned g = n / 64, r = n % 64;
    uint32_t p = pixel_base[g] + (r % 8) * 256 + (r / 8) * 32;
    uint32_t q = attr_base[g] + (r / 8) * 32;
    overscan_lines[n][0] = {p + 0x18, q + 0x18};
    for (unsigned k = 0; k < 4; ++k) overscan_lines[n][1 + k] = {p + 0x2000 + 8 * k, q + 0x2000 + 8 * k};
    overscan_lines[n][5] = {p + 0x08, q + 0x08};
  }
}
