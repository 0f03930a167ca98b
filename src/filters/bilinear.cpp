// "Bilinear filter": the picture doubled in both directions with every new
// pixel the mean of its neighbours. It works on the level-coded 8-bit
// palette, where an index holds three 2-bit colour levels (bits 0-1, 3-4,
// 6-7; bits 2 and 5 unused), so a mean is taken per level field.
#include <cstring>

#include "config/settings.h"
#include "filters/filter_scratch.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/pixel_store.h"
#include "screen/renderers.h"

namespace {

constexpr int32_t PICTURE_PITCH = 512;

// The mean of the level fields of four indices at once, rounding down; the
// unused bits come out clear.
inline uint32_t field_mean(uint32_t a, uint32_t b) {
  const uint32_t both = a & b;
  return ((((a ^ b) >> 1) ^ both) & 0x49494949u) | (((((a | b) & (both << 1)) | both)) & 0x92929292u);
}

// Source line `y` doubled horizontally: each pixel, then the mean of it and
// its right neighbour; the last pixel fills both its places.
void horizontal_pass(uint8_t* out, const uint8_t* line, unsigned width) {
  for (unsigned x = 0; x + 1 < width; ++x) {
    out[2 * x] = line[x];
    out[2 * x + 1] = uint8_t(field_mean(line[x], line[x + 1]));
  }
  out[2 * width - 2] = out[2 * width - 1] = line[width - 1];
}

}  // namespace

void render_bilinear(uint8_t* surface, int32_t pitch) {
  if (temp.out_bpp != 8) return;  // the level fields exist only in 8-bit pixels
  const unsigned width = temp.src_width, height = temp.src_height, out_width = 2 * width;
  uint8_t* picture = filter_scratch;
  uint8_t* lines[2] = {picture + PICTURE_PITCH * height, picture + PICTURE_PITCH * height + 1024};
  // The blended pairs of NoFlic mean nothing in the level-coded palette.
  if (config.noflic) render_normal_plain(picture, PICTURE_PITCH);
  else render_normal(picture, PICTURE_PITCH);
  horizontal_pass(lines[0], picture, width);
  for (unsigned y = 0; y < height; ++y) {
    uint8_t* current = lines[y & 1];
    uint8_t* row = surface + ptrdiff_t(2 * y) * pitch;
    std::memcpy(row, current, out_width);
    if (y + 1 == height) {
      std::memcpy(row + pitch, current, out_width);
      break;
    }
    uint8_t* next = lines[(y + 1) & 1];
    horizontal_pass(next, picture + PICTURE_PITCH * (y + 1), width);
    for (unsigned x = 0; x < out_width; x += 4) {
      uint32_t a, b;
      std::memcpy(&a, current + x, 4);
      std::memcpy(&b, next + x, 4);
      store32(row + pitch + x, field_mean(a, b));
    }
  }
}
