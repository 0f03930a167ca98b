// Stand-ins for what the screen code calls but other units will provide: the
// host's video mode set-up, the display filters' renderers and font trie.
// Whoever writes the real one deletes its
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
