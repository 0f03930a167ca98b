// The cell picture of the current frame (`video_buffer`) and the stored
// copies behind it (`frame_ring`, `frame_ring_end`).
//
// A cell is two bytes: the pixel byte (bit 7 leftmost pixel, 1 = ink) and the
// colour byte (ink index in bits 0-3, paper index in bits 4-7). A picture row
// is temp.src_width / 4 bytes; rows follow without gaps. Renderers may read
// two cells as one little-endian 32-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

// One picture area: room for 512 x 304 pixels of cells.
inline constexpr size_t VIDEO_BUFFER_SIZE = 38912;
// Slots 0-7 of the ring proper, then the area behind them.
inline constexpr unsigned FRAME_RING_SLOTS = 8;

// video_buffer, the eight ring slots and frame_ring_end in one block, so that
// slot k begins (k + 1) x VIDEO_BUFFER_SIZE bytes after video_buffer.
extern uint8_t video_memory[VIDEO_BUFFER_SIZE * (FRAME_RING_SLOTS + 2)];

inline uint8_t* const video_buffer = video_memory;
inline uint8_t* const frame_ring = video_memory + VIDEO_BUFFER_SIZE;
// Where the debugger's screen views keep the live picture while they show one.
extern uint8_t* const frame_ring_end;

inline uint8_t* frame_ring_slot(unsigned k) { return frame_ring + k * VIDEO_BUFFER_SIZE; }

// Bytes of the picture in force (temp.src_width x temp.src_height / 4): what
// the NoFlic renderers and the resampler copy into a slot.
size_t picture_bytes();
