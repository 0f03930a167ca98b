// Storage of the cell picture and the frame ring.
#include "screen/video_buffer.h"

#include "host/temp_state.h"

uint8_t video_memory[VIDEO_BUFFER_SIZE * (FRAME_RING_SLOTS + 2)];
uint8_t* const frame_ring_end = video_memory + VIDEO_BUFFER_SIZE * (FRAME_RING_SLOTS + 1);

size_t picture_bytes() {
  size_t n = size_t(temp.src_width) * temp.src_height / 4;
  return n < VIDEO_BUFFER_SIZE ? n : VIDEO_BUFFER_SIZE;
}
