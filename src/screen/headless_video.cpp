// Video mode geometry without a display (tools and tests).
#include "screen/headless_video.h"

#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"

// Derives the picture size from the border setting, the output size from that and the render
// flags, and the depth last, so temp.render_flags must be set before the call, as
// apply_video_filter does.
void set_headless_video_mode() {
  static const uint32_t widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300};
  // A border setting above 2 falls back to 320 x 240.
  const unsigned b = config.border <= 2 ? config.border : 1;
  const uint32_t f = temp.render_flags;
  temp.src_width = widths[b];
  temp.src_height = heights[b];
  const uint32_t scale = (f & RF_2X) ? 2 : (f & RF_3X) ? 3 : (f & RF_4X) ? 4 : 1;
  temp.out_width = temp.src_width * scale;
  temp.out_height = temp.src_height * scale;
  // A fixed size replaces the scaled one.
  if (f & RF_64X48) temp.out_width = 64, temp.out_height = 48;
  if (f & RF_128X96) temp.out_width = 128, temp.out_height = 96;
  if (f & RF_640X480) temp.out_width = 640, temp.out_height = 480;
  if (f & RF_32BPP) temp.out_bpp = 32;
  else if (f & RF_16BPP) temp.out_bpp = 16;
  else if (temp.out_bpp != 8 && temp.out_bpp != 16 && temp.out_bpp != 32) temp.out_bpp = 32;
}
