// Stand-ins for what the screen code calls but other units will provide: the
// host's video mode set-up, the display filters' renderers and font trie,
// and the model-specific screen modes. Whoever writes the real one deletes its
// stand-in here (the linker reports the duplicate otherwise).
#include "config/settings.h"
#include "host/temp_state.h"
#include "screen/filters.h"
#include "screen/renderers.h"

void build_font_trie() {}

#include "screen/palette.h"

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
