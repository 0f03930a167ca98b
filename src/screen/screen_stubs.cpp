// Stand-ins for what the screen code calls but other units will provide: the
// host's video mode set-up, the display filters' renderers and font trie,
// and the model-specific screen modes. Whoever writes the real one deletes its
// stand-in here (the linker reports the duplicate otherwise).
#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/renderers.h"

// The picture and output geometry for temp.render_flags, without a render
// driver: the depth stays as it is (32 when none is set yet) unless the
// filter row asks for 16 or 32 bits.
void set_video_mode() {
  static const uint32_t widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300};
  const unsigned b = config.border <= 2 ? config.border : 1;
  const uint32_t f = temp.render_flags;
  temp.src_width = widths[b];
  temp.src_height = heights[b];
  uint32_t scale = (f & RF_2X) ? 2 : (f & RF_3X) ? 3 : (f & RF_4X) ? 4 : 1;
  temp.out_width = temp.src_width * scale;
  temp.out_height = temp.src_height * scale;
  if (f & RF_64X48) temp.out_width = 64, temp.out_height = 48;
  if (f & RF_128X96) temp.out_width = 128, temp.out_height = 96;
  if (f & RF_640X480) temp.out_width = 640, temp.out_height = 480;
  if (f & RF_32BPP)
    temp.out_bpp = 32;
  else if (f & RF_16BPP)
    temp.out_bpp = 16;
  else if (temp.out_bpp != 8 && temp.out_bpp != 16 && temp.out_bpp != 32)
    temp.out_bpp = 32;
}

void build_font_trie() {}

#include "screen/palette.h"
void load_host_palette() {}

void render_anti_text64(uint8_t*, int32_t) {}
void render_frame_resampler(uint8_t*, int32_t) {}
void render_tv_emulation(uint8_t*, int32_t) {}
void render_bilinear(uint8_t*, int32_t) {}
void render_vector_scaling(uint8_t*, int32_t) {}
void render_advmame(uint8_t*, int32_t) {}
void render_chunky_overlay(uint8_t*, int32_t) {}
void render_chunky_hw32(uint8_t*, int32_t) {}
void render_chunky16_lowres(uint8_t*, int32_t) {}
void render_chunky16_hires(uint8_t*, int32_t) {}
void render_chunky4x4_truecolor(uint8_t*, int32_t) {}

// Until the extended screen modes exist they show the standard picture (on
// the ATM models in the colours of the machine palette as it stands).
static void follow_machine_palette() {
  if (!temp.palette_dirty) return;
  build_color_tables();
  temp.palette_dirty = 0;
}
void render_16colour_1x(uint8_t* s, int32_t p) { render_normal_plain(s, p); }
void render_atm_1x(uint8_t* s, int32_t p) {
  follow_machine_palette();
  render_normal_plain(s, p);
}
void render_16colour_2x(uint8_t* s, int32_t p) { render_ula_2x(s, p); }
void render_512x192_2x(uint8_t* s, int32_t p) { render_ula_2x(s, p); }
void render_profi_2x(uint8_t* s, int32_t p) { render_ula_2x(s, p); }
void render_atm_2x(uint8_t* s, int32_t p) {
  follow_machine_palette();
  render_ula_2x(s, p);
}
