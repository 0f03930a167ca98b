// Frame presentation for the seven render drivers.
#include "host/present.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "config/filter_names.h"
#include "config/settings.h"
#include "host/console.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/stage_meter.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/exit_path.h"
#include "screen/palette.h"
#include "screen/ray.h"

namespace {

bool client_empty() { return temp.client.right <= temp.client.left || temp.client.bottom <= temp.client.top; }

// A lock that failed: dropped quietly while the window is inactive or the
// program is ending, fatal otherwise.
void lock_failed(const char *call) {
  if (!window_active || exiting) return;
  print_dx_error(call, video_last_error());
  exit_emulator(EXIT_FATAL);
}

void draw(uint8_t *target, int32_t pitch) {
  const RendererFn render = selected_renderer();
  StageScope picture_stage(Stage::Picture);
  host_video.presenting = true;
  if (render) render(target, pitch);
  host_video.presenting = false;
}

void present_gdi() {
  if (!host_video.gdi_frame) return;
  if (clear_frames) {
    --clear_frames;
    clear_gdi_margins();
  }
  const int32_t pitch = int32_t(temp.out_width * temp.out_bpp / 8);
  draw(host_video.gdi_frame, pitch);
  window_surface_blit_image(host_video.gdi_frame, pitch, temp.out_width, temp.out_height, host_video.layout,
                            int(temp.image_x), int(temp.image_y));
  window_surface_update();
}

void present_blt() {
  int32_t pitch = 0;
  uint8_t *p = surface_lock(host_video.back, &pitch);
  if (!p) return lock_failed("SDL_LockSurface() [buffer]");
  draw(p, pitch);
  surface_unlock(host_video.back);
  const VideoRect dst{0, 0, int(temp.client_width), int(temp.client_height)};
  if (!window_surface_blit(host_video.back, dst)) {
    set_console_color(CON_ERROR);
    std::printf("rect = %d, %d, %d, %d\n", temp.client.left, temp.client.top, temp.client.right, temp.client.bottom);
    print_dx_error("SDL_BlitScaled()", video_last_error());
    exit_emulator(EXIT_FATAL);
  }
  window_surface_update();
}

void present_video_memory() {
  HostSurface *target = (config.vsync && host_video.back) ? host_video.back : host_video.front;
  int32_t pitch = 0;
  uint8_t *p = surface_lock(target, &pitch);
  if (!p) return lock_failed("SDL_LockSurface()");
  if (clear_frames) {
    --clear_frames;
    fill_clear_area(p, pitch, temp.mode_width, temp.out_bpp, temp.mode_height, 0);
  }
  draw(p + temp.surface_x + size_t(temp.surface_y) * pitch, pitch);
  surface_unlock(target);
  if (target == host_video.back) {
    // The flip: the finished buffer becomes the shown one.
    host_video.back = host_video.front;
    host_video.front = target;
  }
  const VideoRect dst{0, 0, int(temp.client_width), int(temp.client_height)};
  window_surface_blit(host_video.front, dst);
  window_surface_update();
}

void present_texture(bool overlay) {
  if (!host_video.texture) return;  // no device could be made
  int32_t pitch = 0;
  uint8_t *p = texture_lock(host_video.texture, &pitch);
  if (!p) return lock_failed("SDL_LockTexture()");
  if (overlay && clear_frames) {
    --clear_frames;
    fill_clear_area(p, pitch, temp.out_width, temp.out_bpp, temp.out_height, overlay_clear_value(temp.pixel16));
  }
  draw(p, pitch);
  texture_unlock(host_video.texture);
  renderer_clear(0);
  renderer_copy(host_video.texture, nullptr);
  // One present after the copy: a second one would show the other, black,
  // buffer of the swap chain.
  renderer_present();
}

}  // namespace

RendererFn selected_renderer() {
  const size_t rows = filter_row_count();
  return filters[config.filter_index < rows ? config.filter_index : 0].renderer;
}

uint32_t overlay_clear_value(uint32_t pixel16) { return pixel16 == 2 ? 0x80008000u : 0u; }

void fill_clear_area(uint8_t *surface, int32_t pitch, uint32_t width, uint32_t bpp, uint32_t lines,
                     uint32_t value) {
  const uint32_t words = (width * bpp / 8 + 3) / 4;
  if (!words || !lines) return;
  for (uint32_t y = 0; y < lines; ++y) {
    uint8_t *row = surface + ptrdiff_t(y) * pitch;
    for (uint32_t i = 0; i < words; ++i) std::memcpy(row + i * 4, &value, 4);
  }
}

void clear_gdi_margins() {
  const int cw = int(temp.client_width), ch = int(temp.client_height);
  const int ix = int(temp.image_x), iy = int(temp.image_y);
  const int ow = int(temp.out_width), oh = int(temp.out_height);
  if (oh < ch) {
    window_surface_fill({0, 0, cw, iy}, 0);
    window_surface_fill({0, iy + oh, cw, ch - iy - oh}, 0);
  }
  if (ow < cw) {
    window_surface_fill({0, 0, ix, ch}, 0);
    window_surface_fill({ix + ow, 0, cw - ix - ow, ch}, 0);
  }
  if (host_video.gdi_frame) std::memset(host_video.gdi_frame, 0, size_t(ow) * oh * temp.out_bpp / 8);
}

void load_host_palette() {
  uint8_t rgb[256][3];
  for (unsigned i = 0; i < 256; ++i) {
    rgb[i][0] = host_palette[i].red;
    rgb[i][1] = host_palette[i].green;
    rgb[i][2] = host_palette[i].blue;
  }
  if (host_video.palette_loaded && std::memcmp(rgb, host_video.palette_rgb, sizeof rgb) == 0) return;
  std::memcpy(host_video.palette_rgb, rgb, sizeof rgb);
  host_video.palette_loaded = true;
  set_image_palette(rgb);
  surface_set_palette(host_video.front, rgb);
  surface_set_palette(host_video.back, rgb);
}

void present_frame() {
  if (!window_exists()) return;
  refresh_raster_table();
  if (temp.out_bpp == 8) load_host_palette();
  switch (host_video.kind) {
    case DriverKind::Gdi: present_gdi(); break;
    case DriverKind::Blitter:
      if (!client_empty()) present_blt();
      break;
    case DriverKind::Direct3D:
      if (!client_empty()) present_texture(false);
      break;
    case DriverKind::Overlay: present_texture(true); break;
    case DriverKind::VideoMemory: present_video_memory(); break;
  }
  if (host_video.mode_change_pending) set_video_mode();
}
