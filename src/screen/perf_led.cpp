// Frame rate and CPU load.
#include "screen/perf_led.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "screen/indicators.h"
#include "screen/picture_cells.h"
#include "screen/status.h"

void draw_perf_led() {
  const CellPlace at = cell_place(temp.led_cells[LED_PERF]);
  const uint32_t halt_t = cpu.halt_t;
  char text[64];
  if (config.perf_show_t) {
    std::snprintf(text, sizeof text, "%6d*%2.2f", int(halt_t ? halt_t : cpu.t), fps);
  } else {
    // The rate changes once a second: formatting it at every frame would
    // cost more than drawing it.
    static char rate_text[64];
    static double rate_shown = -1;
    if (fps != rate_shown) {
      std::snprintf(rate_text, sizeof rate_text, "%2.2f fps", fps);
      rate_shown = fps;
    }
    std::memcpy(text, rate_text, sizeof text);
  }
  // Laid out again only when the text changes (once a second): the picture
  // copy-back undoes the drawing, so the cells are drawn at every frame.
  static OsdTextStrip strip;
  static char laid_out[64] = {1};
  if (std::strcmp(text, laid_out) != 0) {
    lay_out_osd_text(strip, text, 0);
    std::memcpy(laid_out, text, sizeof laid_out);
  }
  draw_osd_strip(at, strip, 14);
  if (!halt_t) return;

  const uint32_t cells = config.perf_show_t ? 7 : 5;
  const uint32_t frame_t = cpu.frame_t;
  const uint32_t lit = frame_t ? cells * 8 * halt_t / frame_t : 0;
  // Pixels 1 to lit - 1 of the bar row, within the bar.
  for (uint32_t k = 0; k < cells; ++k) {
    uint8_t pixels = 0;
    for (uint32_t bit = 0; bit < 8; ++bit) {
      const uint32_t x = 8 * k + bit;
      if (x >= 1 && x < lit) pixels |= uint8_t(0x80 >> bit);
    }
    put_cell(at.at(int32_t(k), 8), pixels, 0x9A);
  }
}
