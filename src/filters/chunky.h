// The chunky filters: the ZX screen as a mosaic of 4 x 4 or 2 x 2 pixel
// chunks, each in the mix of its cell's ink and paper in the proportion of
// its set pixels. The mosaic goes to the display at its own size (overlay,
// 32-bit blitter) or is enlarged with bilinear interpolation into a 16-bit or
// 32-bit surface. The filters read the displayed screen page, not the
// painted picture.
#pragma once

#include <cstdint>

using ChunkyWorker = void (*)(uint8_t* surface, int32_t pitch);

// The chunk routine the automatic size rule chose last, and its frame count.
struct ChunkyState {
  ChunkyWorker routine = nullptr;
  uint32_t frames = 0;
};
extern ChunkyState chunky;

// Forgets the cached routine (every filter set-up does, so a filter never
// runs another filter's routine).
void reset_chunky_state();

// The chunk image in filter_scratch: rows of xRGB (or overlay) colours, one
// per chunk, each row with one more entry repeating its last chunk.
inline constexpr unsigned CHUNK_ROW_4X4 = 65, CHUNK_ROWS_4X4 = 48;
inline constexpr unsigned CHUNK_ROW_2X2 = 129, CHUNK_ROWS_2X2 = 96;
const uint32_t* chunk_image();
void build_chunk_image_4x4();
void build_chunk_image_2x2();
