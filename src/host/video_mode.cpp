// Video mode set-up for the seven render drivers.
#include "host/video_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/filter_names.h"
#include "config/settings.h"
#include "host/console.h"
#include "host/main_window.h"
#include "host/screenshot.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "screen/ray.h"

// Turns the render flags and the configured driver row into a working picture output: sizes,
// depth, surfaces or textures, window state and screenshot converter. set_video_mode drives it. It
// merges the driver's flags, derives size and depth from them, settles full screen or window, and
// then builds the objects for the chosen driver kind. The results are shared through temp and
// host_video, so the order matters: the creation helpers rely on the sizes, depth and mode already
// stored there. Full-screen modes come from display_modes, which has to be filled by
// enumerate_display_modes or add_display_mode beforehand.
FilterRecord render_drivers[RENDER_DRIVER_COUNT + 1] = {
    {"video memory (8bpp)", nullptr, "ddraw", 0},
    {"video memory (16bpp)", nullptr, "ddrawh", RF_16BPP},
    {"video memory (32bpp)", nullptr, "ddrawt", RF_32BPP},
    {"gdi device context", nullptr, "gdi", RF_GDI},
    {"overlay", nullptr, "ovr", RF_OVERLAY},
    {"hardware blitter", nullptr, "blt", RF_BLT},
    {"hardware 3d", nullptr, "d3d", RF_D3D},
    {nullptr, nullptr, nullptr, 0},
};

size_t render_driver_count() { return RENDER_DRIVER_COUNT; }
const char *render_driver_key(size_t row) { return render_drivers[row].key; }

DisplayModeInfo display_modes[MAX_DISPLAY_MODES];
size_t display_mode_count;
HostVideo host_video;
// Starts out valid, so there is a converter to call before the first set_video_mode.
ScreenshotConverter screenshot_converter = convert_rgb32_to_rgb24;

bool add_display_mode(const DisplayModeInfo &mode) {
  if (display_mode_count >= MAX_DISPLAY_MODES) return false;
  display_modes[display_mode_count++] = mode;
  return true;
}

// The count is reset before the copy, so a rescan replaces the old list instead of growing it.
void enumerate_display_modes() {
  DisplayModeInfo listed[MAX_DISPLAY_MODES];
  const size_t n = list_display_modes(listed, MAX_DISPLAY_MODES);
  display_mode_count = 0;
  for (size_t i = 0; i < n; ++i)
    if (!add_display_mode(listed[i])) break;
}

// The first matching bit wins, so with several driver bits set GDI beats overlay, then Direct3D,
// then the blitter. The three video memory rows have none of these bits and end at the last
// return.
DriverKind driver_kind(uint32_t f) {
  if (f & RF_GDI) return DriverKind::Gdi;
  if (f & RF_OVERLAY) return DriverKind::Overlay;
  if (f & RF_D3D) return DriverKind::Direct3D;
  if (f & RF_BLT) return DriverKind::Blitter;
  return DriverKind::VideoMemory;
}

// Border 1 with RF_2X gives 320x240 and then 640x480, or 640x240 when the driver stretches the
// lines. A border setting above 2 counts as 1, which keeps the table index in range.
void compute_picture_size(uint32_t f) {
  static const uint32_t widths[3] = {256, 320, 384}, heights[3] = {192, 240, 300};
  const unsigned b = config.border <= 2 ? config.border : 1;
  temp.src_width = widths[b];
  temp.src_height = heights[b];
  uint32_t w = temp.src_width, h = temp.src_height;
  if (f & RF_2X) {
    w *= 2;
    // The hardware stretches the lines of a blitted or overlaid image.
    const bool stretched = config.fastlines && (f & RF_USE_DRIVER) && (f & (RF_BLT | RF_OVERLAY));
    if (!stretched) h *= 2;
  }
  // The scale factors multiply what is already there, while the fixed sizes after them overwrite
  // it, so a fixed-size flag wins over any scale.
  if (f & RF_3X) w *= 3, h *= 3;
  if (f & RF_4X) w *= 4, h *= 4;
  if (f & RF_64X48) w = 64, h = 48;
  if (f & RF_128X96) w = 128, h = 96;
  if (f & RF_640X480) w = 640, h = 480;
  temp.out_width = w;
  temp.out_height = h;
}

// The order of the tests is the rule: a resampler on GDI gets 32 bits even if a 16-bit flag is
// set, and an explicit 32-bit flag wins over the overlay's 16. GDI without a depth flag ends at 8
// bits.
uint32_t output_depth(uint32_t f, uint32_t desktop_bpp) {
  if ((f & RF_RESAMPLER) && (f & RF_GDI)) return 32;
  if (f & RF_32BPP) return 32;
  if (f & (RF_16BPP | RF_OVERLAY)) return 16;
  if (f & (RF_D3D | RF_BLT)) return desktop_bpp;
  return 8;
}

// `chosen` is written only on success. Modes that are too small in either direction are skipped,
// so the caller can subtract the picture size from the result without wrapping below zero.
bool choose_display_mode(const DisplayModeInfo *modes, size_t count, uint32_t width, uint32_t height, uint32_t bpp,
                         bool any_depth, uint32_t min_lines, uint32_t refresh, DisplayModeInfo &chosen) {
  const DisplayModeInfo *best = nullptr;
  // Larger than real modes, so that the first one that fits becomes the candidate.
  uint32_t best_w = 100000, best_h = 100000;
  for (size_t i = 0; i < count; ++i) {
    const DisplayModeInfo &m = modes[i];
    if (m.width < width || m.height < height || m.height < min_lines) continue;
    if (!any_depth && m.bpp != bpp) continue;
    // One smaller side is enough to replace the candidate. A mode of equal size does not, so with
    // any_depth the depth listed first for that size is kept.
    if (m.width < best_w || m.height < best_h) {
      best = &m;
      best_w = m.width;
      best_h = m.height;
    }
  }
  if (!best) return false;
  chosen = *best;
  // A requested rate is passed on as it is, without checking that the list has it for this size.
  if (refresh) {
    chosen.refresh = refresh;
  } else {
    // The highest rate the chosen size and depth is listed with (not the
    // rate of some other size that was the best for a moment of the scan).
    chosen.refresh = 0;
    for (size_t i = 0; i < count; ++i) {
      const DisplayModeInfo &m = modes[i];
      if (m.width == best->width && m.height == best->height && m.bpp == best->bpp && m.refresh > chosen.refresh)
        chosen.refresh = m.refresh;
    }
  }
  return true;
}

// The pointers are cleared because creation depends on it: create_overlay tries formats only while
// the texture is null, and a driver leaves the objects it does not use untouched. New surfaces
// have not been given a palette yet, hence palette_loaded.
void release_video_objects() {
  surface_destroy(host_video.front);
  surface_destroy(host_video.back);
  texture_destroy(host_video.texture);
  std::free(host_video.gdi_frame);
  host_video.front = host_video.back = nullptr;
  host_video.texture = nullptr;
  host_video.gdi_frame = nullptr;
  host_video.palette_loaded = false;
}

namespace {

PixelLayout layout_for_depth(uint32_t bpp) {
  return bpp == 8 ? PixelLayout::Index8 : bpp == 16 ? PixelLayout::Rgb565 : PixelLayout::Xrgb8888;
}

[[noreturn]] void video_failure(const char *call) {
  print_dx_error(call, video_last_error());
  exit_emulator(EXIT_FATAL);
}

// Accepts just the two 16-bit RGB layouts; YUY2 is set by create_overlay itself.
void set_pixel16_from(PixelLayout layout) {
  if (layout == PixelLayout::Rgb565) temp.pixel16 = 0;
  else if (layout == PixelLayout::Rgb555) temp.pixel16 = 1;
  else fatal_error("invalid pixel format (need RGB:5-6-5 or URGB:1-5-5-5)");
}

// The formats are tried in order until the host accepts one. The offsets are zeroed because they
// describe a position in a full-screen surface, which the overlay does not have.
void create_overlay() {
  temp.surface_x = temp.surface_y = 0;
  if (!renderer_open(true, config.vsync != 0)) video_failure("SDL_CreateRenderer() [overlay]");
  static const PixelLayout order[3] = {PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Yuy2};
  // The position in `order` doubles as the pixel16 code, so the table must keep the sequence
  // 5-6-5, 1-5-5-5, YUY2. RF_TV starts at 2 and therefore accepts YUY2 alone.
  const unsigned first = (temp.render_flags & RF_TV) ? 2 : 0;
  for (unsigned i = first; i < 3 && !host_video.texture; ++i) {
    host_video.texture = texture_create(temp.out_width, temp.out_height, order[i], true);
    if (host_video.texture) {
      temp.pixel16 = i;
      host_video.layout = order[i];
    }
  }
  if (!host_video.texture) video_failure("SDL_CreateTexture() [overlay]");
}

// Opens the renderer with VSync whatever the setting says. A missing device is survivable and
// leaves the texture null, but a failed texture on a working device ends the program.
void create_d3d_texture() {
  if (!renderer_open(true, true)) {
    print_dx_error("SDL_CreateRenderer() [d3d]", video_last_error());
    return;  // no device: the presenter shows nothing
  }
  host_video.layout = renderer_native_layout();
  host_video.texture = texture_create(temp.out_width, temp.out_height, host_video.layout, false);
  if (!host_video.texture) video_failure("SDL_CreateTexture() [d3d]");
}

// Handles the blitter and, as the default case, the video memory drivers. The picture size,
// out_bpp and, for the latter, mode_width and mode_height must be final by now.
void create_surfaces() {
  const DriverKind kind = host_video.kind;
  if (kind == DriverKind::Blitter) {
    PixelLayout ws_layout;
    uint32_t ws_bpp = 0;
    if (!window_surface_format(ws_layout, ws_bpp)) video_failure("SDL_GetWindowSurface()");
    if ((temp.render_flags & RF_32BPP) && ws_bpp != 32)
      fatal_error("video driver requires 32bit color depth on desktop for this mode");
    host_video.back = surface_create_native(temp.out_width, temp.out_height);
    if (!host_video.back) video_failure("SDL_CreateRGBSurface() [blitter]");
    // The host picks the format of a native surface, so the layout is read back rather than
    // derived from out_bpp.
    host_video.layout = surface_layout(host_video.back);
    if (temp.out_bpp == 16) set_pixel16_from(host_video.layout);
    return;
  }
  // The "video memory" drivers: a surface of the display mode's size, the
  // image centred in it by surface_x / surface_y.
  host_video.layout = layout_for_depth(temp.out_bpp);
  host_video.front = surface_create(temp.mode_width, temp.mode_height, host_video.layout);
  if (!host_video.front) video_failure("SDL_CreateRGBSurface() [primary]");
  if (config.vsync) {
    host_video.back = surface_create(temp.mode_width, temp.mode_height, host_video.layout);
    if (!host_video.back) video_failure("SDL_CreateRGBSurface() [back]");
  }
  if (temp.out_bpp == 16) set_pixel16_from(host_video.layout);
}

}  // namespace

// Can be called again at any time to apply changed flags or settings. Failures on the way are
// fatal, apart from a missing Direct3D device.
void set_video_mode() {
  if (host_video.presenting) {
    // Asked for by a renderer while its surface is locked: the presenter
    // runs it once the surface is unlocked.
    host_video.mode_change_pending = true;
    return;
  }
  host_video.mode_change_pending = false;
  // Comes before the window test, so a call without a window also leaves no stale objects behind.
  release_video_objects();
  if (!window_exists()) {
    // No window (the machine and screen tests, or before init_host): only
    // the picture geometry; the depth stays unless the flags fix it.
    compute_picture_size(temp.render_flags);
    // At program start out_bpp is 0, which is no valid depth and becomes 32.
    if (temp.render_flags & RF_32BPP) temp.out_bpp = 32;
    else if (temp.render_flags & RF_16BPP) temp.out_bpp = 16;
    else if (temp.out_bpp != 8 && temp.out_bpp != 16 && temp.out_bpp != 32) temp.out_bpp = 32;
    screenshot_converter = temp.out_bpp == 8    ? convert_pal8_to_rgb24
                           : temp.out_bpp == 16 ? (temp.pixel16 == 1   ? convert_rgb555_to_rgb24
                                                   : temp.pixel16 == 2 ? convert_yuy2_to_rgb24
                                                                       : convert_rgb565_to_rgb24)
                                                : convert_rgb32_to_rgb24;
    return;
  }

  DisplayModeInfo desktop{640, 480, 32, 0};
  if (!desktop_mode(desktop)) video_failure("SDL_GetDesktopDisplayMode()");
  temp.refresh = desktop.refresh ? desktop.refresh : config.refresh;
  host_video.desktop_bpp = desktop.bpp;

  // Merged before f is copied, so that kind, size and depth all see the driver's bits. The bits
  // are added to temp.render_flags and stay there after the call.
  if ((temp.render_flags & RF_USE_DRIVER) && config.driver_index < RENDER_DRIVER_COUNT)
    temp.render_flags |= render_drivers[config.driver_index].flags;
  const uint32_t f = temp.render_flags;
  host_video.kind = driver_kind(f);

  // The video memory drivers have no windowed form, and a 32-bit picture needs a mode change on a
  // desktop of another depth. Both write the setting itself, so full screen stays on for later
  // calls.
  if (!(f & (RF_D3D | RF_GDI | RF_BLT | RF_OVERLAY))) config.full_scr = 1;
  if ((f & RF_32BPP) && desktop.bpp != 32) config.full_scr = 1;

  compute_picture_size(f);
  temp.out_bpp = output_depth(f, desktop.bpp);

  temp.surface_x = temp.surface_y = 0;
  temp.mode_width = temp.out_width;
  temp.mode_height = temp.out_height;
  // This case leaves the setting alone: a 640x480 picture on a lower desktop goes full screen for
  // this call.
  const bool fullscreen = config.full_scr || ((f & RF_640X480) && desktop.height < 480);
  host_video.fullscreen = fullscreen;
  if (fullscreen) {
    uint32_t need_w = temp.out_width, need_h = temp.out_height;
    // No display mode is as small as these pictures need, so the search asks for the desktop size,
    // but at least 640x480.
    if (f & (RF_64X48 | RF_128X96)) {
      need_w = desktop.width > 640 ? desktop.width : 640;
      need_h = desktop.height > 480 ? desktop.height : 480;
    }
    DisplayModeInfo best{};
    if (!choose_display_mode(display_modes, display_mode_count, need_w, need_h, temp.out_bpp, (f & RF_640X480) != 0,
                             config.min_res, config.refresh, best)) {
      set_console_color(CON_ERROR);
      std::printf("can't find situable mode for %d x %d * %d bits\n", int(temp.out_width), int(temp.out_height),
                  int(temp.out_bpp));
      exit_emulator(EXIT_FATAL);
    }
    DisplayModeInfo mode = best;
    // These drivers keep the desktop size where the picture fits and take just the refresh rate
    // from the mode found. The search above must still succeed for them.
    if (f & (RF_GDI | RF_BLT | RF_OVERLAY)) {
      mode.width = desktop.width >= need_w ? desktop.width : need_w;
      mode.height = desktop.height >= need_h ? desktop.height : need_h;
      mode.bpp = (f & (RF_16BPP | RF_32BPP)) ? temp.out_bpp : desktop.bpp;
    }
    if (!window_set_fullscreen(&mode)) video_failure("SDL_SetWindowFullscreen()");
    if (mode.refresh) temp.refresh = mode.refresh;
    temp.mode_width = mode.width;
    temp.mode_height = mode.height;
    // Half the margin, in bytes: (width / 2) * (bpp / 8). A 640x480 picture at 32 bits in an
    // 800x600 mode gives 160 * 32 / 16 = 320 bytes, which is 80 pixels, and 60 lines.
    temp.surface_x = (mode.width - temp.out_width) * temp.out_bpp / 16;
    temp.surface_y = (mode.height - temp.out_height) / 2;
  } else {
    window_set_fullscreen(nullptr);
    window_restore();
  }

  switch (host_video.kind) {
    case DriverKind::Gdi: {
      host_video.layout = layout_for_depth(temp.out_bpp);
      const size_t bytes = size_t(temp.out_width) * temp.out_height * temp.out_bpp / 8;
      // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
      // bytes would become 128. The block is released with std::free in release_video_objects.
      host_video.gdi_frame = static_cast<uint8_t *>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
      std::memset(host_video.gdi_frame, 0, bytes);
      break;
    }
    case DriverKind::Overlay: create_overlay(); break;
    case DriverKind::Direct3D: create_d3d_texture(); break;
    default: create_surfaces(); break;
  }

  // Has to follow the creation step, which settles pixel16 for the overlay, the blitter and the
  // video memory drivers.
  switch (temp.out_bpp) {
    case 8: screenshot_converter = convert_pal8_to_rgb24; break;
    case 16:
      screenshot_converter = temp.pixel16 == 0   ? convert_rgb565_to_rgb24
                             : temp.pixel16 == 1 ? convert_rgb555_to_rgb24
                                                 : convert_yuy2_to_rgb24;
      break;
    default: screenshot_converter = convert_rgb32_to_rgb24; break;
  }

  window_layout_changed();
  if (!fullscreen) apply_window_scale();
}
