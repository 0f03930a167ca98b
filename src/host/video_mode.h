// Video mode set-up: the render driver table, the display-mode list, and
// set_video_mode, which rebuilds the surfaces of the chosen driver for the
// render flags in force (picture and output sizes, depth, full-screen mode,
// the screenshot converter).
//
// The drivers on this host: the three "video memory" drivers are a
// mode-sized surface (8-bit with a palette, 16-bit 5-6-5, 32-bit) blitted to
// the full-screen window, with a second surface as back buffer under VSync;
// GDI an unscaled memory bitmap; the blitter an off-screen surface scaled to
// the client area; the overlay a streaming texture (5-6-5, 1-5-5-5 or YUY2)
// with linear scaling; Direct3D a renderer with a streaming texture in the
// display format, nearest-pixel scaling and VSync.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sdl_video.h"
#include "screen/filters.h"

constexpr unsigned RENDER_DRIVER_COUNT = 7;
// Seven rows shaped like the filter rows (no renderer) and an empty row.
extern FilterRecord render_drivers[RENDER_DRIVER_COUNT + 1];

constexpr size_t MAX_DISPLAY_MODES = 512;
extern DisplayModeInfo display_modes[MAX_DISPLAY_MODES];
extern size_t display_mode_count;
// Appends one mode; false (nothing added) when the list is full.
bool add_display_mode(const DisplayModeInfo &mode);
void enumerate_display_modes();

enum class DriverKind : uint8_t { VideoMemory, Gdi, Overlay, Blitter, Direct3D };
DriverKind driver_kind(uint32_t render_flags);

// What set_video_mode built; present_frame and the screenshots use it.
struct HostVideo {
  DriverKind kind;
  HostSurface *front;    // video memory: the mode-sized primary surface
  HostSurface *back;     // its back buffer with VSync; the blitter's off-screen surface
  HostTexture *texture;  // overlay and Direct3D
  uint8_t *gdi_frame;    // GDI memory bitmap, 64-byte aligned
  PixelLayout layout;    // of the image the filter draws
  uint32_t desktop_bpp;
  bool fullscreen;
  bool presenting;              // a surface is locked by the presenter
  bool mode_change_pending;     // set_video_mode asked for while locked
  uint8_t palette_rgb[256][3];  // last palette given to the 8-bit surfaces
  bool palette_loaded;
};
extern HostVideo host_video;

void set_video_mode();
// Frees every surface, texture and the GDI bitmap.
void release_video_objects();

// The size rule: temp.src_width/src_height from [VIDEO] Border and
// temp.out_width/out_height from the flags.
void compute_picture_size(uint32_t render_flags);
// The output depth for the flags on a desktop of `desktop_bpp` bits.
uint32_t output_depth(uint32_t render_flags, uint32_t desktop_bpp);

// The smallest listed mode of at least width x height (and min_lines lines)
// of depth bpp (any depth when `any_depth`). With refresh 0 the rate is the
// highest among the listed modes of the chosen size and depth, else
// `refresh`. False when none fits.
bool choose_display_mode(const DisplayModeInfo *modes, size_t count, uint32_t width, uint32_t height, uint32_t bpp,
                         bool any_depth, uint32_t min_lines, uint32_t refresh, DisplayModeInfo &chosen);

// Converts temp.out_height rows of temp.out_width pixels at `source` (rows
// `pitch` bytes apart) into 24-bit blue-green-red rows.
using ScreenshotConverter = void (*)(uint8_t *rgb, const uint8_t *source, int32_t pitch);
extern ScreenshotConverter screenshot_converter;
