// "TV Emulation": the picture as YUY2 pixels with the luma smeared to the
// right, as a television's limited bandwidth does, and every line blended
// with the one above it. Drawn at the source size into a YUY2 overlay that
// the display stretches over the window.
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/pixel_store.h"
#include "screen/video_buffer.h"

namespace {

constexpr uint32_t YUY2_BLACK = 0x80008000u;  // Y 00, U 80, Y 00, V 80
constexpr unsigned PREFIX = 4;                // black pixels left of every line

inline uint32_t half_bytes(uint32_t v) { return (v & 0xFEFEFEFEu) >> 1; }

}  // namespace

void render_tv_emulation(uint8_t* surface, int32_t pitch) {
  const unsigned width = temp.src_width, cells = width / 8, row_bytes = width / 4;
  if (width > 512) return;
  const auto& t = color_tables;
  // The line as two-pixel words behind two words (four pixels) of black.
  uint32_t line[PREFIX / 2 + 512 / 2];
  uint32_t previous[512 / 2];
  line[0] = line[1] = YUY2_BLACK;
  for (uint32_t& w : previous) w = YUY2_BLACK;
  uint8_t luma[PREFIX + 512];
  for (unsigned y = 0; y < temp.src_height; ++y) {
    const uint8_t* cell = video_buffer + y * row_bytes;
    const uint8_t* old = frame_ring + y * row_bytes;
    uint32_t* out = line + PREFIX / 2;
    for (unsigned i = 0; i < cells; ++i, cell += 2, old += 2)
      for (unsigned g = 0; g < 4; ++g) {
        const unsigned shift = 6 - 2 * g;
        *out++ = config.noflic
                     ? t.pair_half[0][cell[1]][(cell[0] >> shift) & 3] + t.pair_half[0][old[1]][(old[0] >> shift) & 3]
                     : t.pair[0][cell[1]][(cell[0] >> shift) & 3];
      }
    // The unfiltered luma of every pixel, the prefix included.
    for (unsigned i = 0; i < PREFIX + width; ++i) luma[i] = uint8_t(line[i / 2] >> (i & 1 ? 16 : 0));
    uint8_t* dest = surface + ptrdiff_t(y) * pitch;
    for (unsigned wi = 0; wi < width / 2; ++wi) {
      uint32_t word = line[PREFIX / 2 + wi];
      for (unsigned h = 0; h < 2; ++h) {
        const unsigned i = PREFIX + 2 * wi + h;
        const uint32_t filtered = (9 * luma[i] + 4 * luma[i - 1] + 2 * luma[i - 2] + luma[i - 4]) >> 4;
        const unsigned shift = 16 * h;
        word = (word & ~(0xFFu << shift)) | filtered << shift;
      }
      const uint32_t blended = half_bytes(word) + half_bytes(previous[wi]);
      previous[wi] = blended;
      store32(dest + 4 * wi, blended);
    }
  }
  if (config.noflic) std::memcpy(frame_ring, video_buffer, picture_bytes());
}
