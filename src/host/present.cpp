// Frame presentation for the seven render drivers. A picture that follows
// from the cells alone (picture_follows_cells) is drawn and shown again only
// when its cells changed since the window last showed it; the GDI driver
// then copies only the rows that changed to the window.
#include "host/present.h"

#include <algorithm>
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
#include "screen/video_buffer.h"

namespace {

// What the window shows, while that is known: the cells it was drawn from,
// what else went into the picture, and the window's content count after the
// drawing (any other drawing on the window, or a new surface, moves it).
struct ShownPicture {
  bool known = false;
  uint32_t window_epoch = 0;  // window_content_epoch after the drawing
  RendererFn renderer = nullptr;
  uint32_t tables_version = 0;
  uint8_t fastlines = 0;
  uint32_t src_width = 0, src_height = 0, out_height = 0;
  uint8_t cells[VIDEO_BUFFER_SIZE];
};
ShownPicture shown;

// Source rows [first, end) of a picture.
struct RowSpan {
  uint32_t first, end;
  bool empty() const { return first >= end; }
};

// The rows whose cells differ from the shown picture's; all of them when
// the window's picture is not known to follow from the cells it was drawn
// from with the same renderer and tables.
RowSpan rows_to_show(RendererFn render) {
  const RowSpan all{0, temp.src_height};
  if (!shown.known || shown.window_epoch != window_content_epoch() || shown.renderer != render ||
      shown.tables_version != color_tables_version || shown.fastlines != config.fastlines ||
      shown.src_width != temp.src_width || shown.src_height != temp.src_height || shown.out_height != temp.out_height)
    return all;
  // Most frames change nothing: one comparison of it all settles them.
  if (std::memcmp(video_buffer, shown.cells, picture_bytes()) == 0) return RowSpan{0, 0};
  const size_t row_bytes = temp.src_width / 4;
  RowSpan rows{0, temp.src_height};
  auto same = [&](uint32_t r) {
    return std::memcmp(video_buffer + r * row_bytes, shown.cells + r * row_bytes, row_bytes) == 0;
  };
  while (rows.first < rows.end && same(rows.first)) ++rows.first;
  while (rows.end > rows.first && same(rows.end - 1)) --rows.end;
  return rows;
}

// `rows`: those whose cells may differ from the last shown picture's (as
// rows_to_show found them); the others hold the same cells already.
void remember_shown(RendererFn render, RowSpan rows) {
  shown.known = true;
  shown.window_epoch = window_content_epoch();
  shown.renderer = render;
  shown.tables_version = color_tables_version;
  shown.fastlines = config.fastlines;
  shown.src_width = temp.src_width;
  shown.src_height = temp.src_height;
  shown.out_height = temp.out_height;
  const size_t row_bytes = temp.src_width / 4;
  const size_t first = std::min(rows.first * row_bytes, picture_bytes());
  const size_t end = std::min(rows.end * row_bytes, picture_bytes());
  if (first < end) std::memcpy(shown.cells + first, video_buffer + first, end - first);
}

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

// Each present_* returns whether the picture reached the window.

// `rows`: the source rows that changed; the output rows they became are
// copied to the window, the others show the same as before.
bool present_gdi(RowSpan rows) {
  if (!host_video.gdi_frame) return false;
  if (clear_frames) {
    --clear_frames;
    clear_gdi_margins();
    rows = {0, temp.src_height};
  }
  const int32_t pitch = int32_t(temp.out_width * temp.out_bpp / 8);
  draw(host_video.gdi_frame, pitch);
  // The output rows the changed source rows became (each source row is
  // drawn as `scale` rows), or all of them.
  uint32_t first = 0, end = temp.out_height;
  if (rows.first != 0 || rows.end != temp.src_height) {
    const uint32_t scale = temp.out_height / temp.src_height;
    first = rows.first * scale;
    end = std::min(rows.end * scale, temp.out_height);
  }
  if (first >= end) return true;
  if (!window_surface_blit_image(host_video.gdi_frame, pitch, temp.out_width, temp.out_height, host_video.layout,
                                 int(temp.image_x), int(temp.image_y), first, end - first))
    return false;
  if (first == 0 && end == temp.out_height) return window_surface_update();
  return window_surface_update_rows(int(temp.image_y + first), int(end - first));
}

bool present_blt() {
  int32_t pitch = 0;
  uint8_t *p = surface_lock(host_video.back, &pitch);
  if (!p) {
    lock_failed("SDL_LockSurface() [buffer]");
    return false;
  }
  draw(p, pitch);
  surface_unlock(host_video.back);
  const VideoRect dst{0, 0, int(temp.client_width), int(temp.client_height)};
  if (!window_surface_blit(host_video.back, dst)) {
    set_console_color(CON_ERROR);
    std::printf("rect = %d, %d, %d, %d\n", temp.client.left, temp.client.top, temp.client.right, temp.client.bottom);
    print_dx_error("SDL_BlitScaled()", video_last_error());
    exit_emulator(EXIT_FATAL);
  }
  return window_surface_update();
}

bool present_video_memory() {
  HostSurface *target = (config.vsync && host_video.back) ? host_video.back : host_video.front;
  int32_t pitch = 0;
  uint8_t *p = surface_lock(target, &pitch);
  if (!p) {
    lock_failed("SDL_LockSurface()");
    return false;
  }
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
  return window_surface_blit(host_video.front, dst) && window_surface_update();
}

bool present_texture(bool overlay) {
  if (!host_video.texture) return false;  // no device could be made
  int32_t pitch = 0;
  uint8_t *p = texture_lock(host_video.texture, &pitch);
  if (!p) {
    lock_failed("SDL_LockTexture()");
    return false;
  }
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
  return renderer_present();
}

}  // namespace

RendererFn selected_renderer() {
  const size_t rows = filter_row_count();
  return filters[config.filter_index < rows ? config.filter_index : 0].renderer;
}

uint32_t overlay_clear_value(uint32_t pixel16) { return pixel16 == 2 ? 0x80008000u : 0u; }

void fill_clear_area(uint8_t *surface, int32_t pitch, uint32_t width, uint32_t bpp, uint32_t lines, uint32_t value) {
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

void forget_shown_picture() { shown.known = false; }

void present_frame() {
  if (!window_exists()) return;
  refresh_raster_table();
  if (temp.out_bpp == 8) load_host_palette();
  const RendererFn render = selected_renderer();
  const bool follows_cells = render && picture_follows_cells(render);
  const RowSpan rows = follows_cells ? rows_to_show(render) : RowSpan{0, temp.src_height};
  // The drivers that clear their target first show all of it again.
  const bool clearing =
      clear_frames && (host_video.kind == DriverKind::Gdi || host_video.kind == DriverKind::VideoMemory ||
                       host_video.kind == DriverKind::Overlay);
  if (rows.empty() && !clearing) return;  // the window shows this picture already
  bool shown_now = false;
  switch (host_video.kind) {
    case DriverKind::Gdi: shown_now = present_gdi(rows); break;
    case DriverKind::Blitter: shown_now = !client_empty() && present_blt(); break;
    case DriverKind::Direct3D: shown_now = !client_empty() && present_texture(false); break;
    case DriverKind::Overlay: shown_now = present_texture(true); break;
    case DriverKind::VideoMemory: shown_now = present_video_memory(); break;
  }
  forget_shown_picture();
  if (follows_cells && shown_now) remember_shown(render, rows);
  if (host_video.mode_change_pending) set_video_mode();
}
