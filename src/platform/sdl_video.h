// The video side of the platform layer: the one main window, the desktop's
// display modes, pixel surfaces that are blitted to the window (the stand-ins
// for DirectDraw surfaces and the GDI memory bitmap), and a renderer with
// streaming textures (the stand-ins for the overlay and Direct3D).
//
// A window can show either its own surface or a renderer, never both: the
// first call of the other family re-creates the window with the same
// geometry, title and full-screen state, so a driver switch works both ways.
// Nothing here knows the emulator; the host units decide what to draw.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PixelLayout : uint8_t { Index8, Rgb565, Rgb555, Xrgb8888, Yuy2 };

struct X11Connection;

struct VideoRect {
  int x, y, w, h;
};

struct DisplayModeInfo {
  uint32_t width, height, bpp, refresh;
};

// Starts the video and joystick subsystems (idempotent). False, with the
// reason in video_error(), when no video driver can be started.
bool video_start();
void video_stop();
const char *video_error();
// SDL's "dummy" (headless) video driver is in use.
bool video_headless();
const char *video_driver_name();

// The desktop's current mode; depth 24 counts as 32 (both are 4-byte pixels).
bool desktop_mode(DisplayModeInfo &mode);
// The modes of the first display; each size and rate is listed at 8, 16 and
// 32 bits, as the surfaces of every depth are converted when shown.
size_t list_display_modes(DisplayModeInfo *out, size_t max);
VideoRect desktop_work_area();
// Screen size of the first display.
void screen_size(int &width, int &height);

bool window_open(const char *title, int x, int y, int client_width, int client_height);
void window_close();
bool window_exists();
uint32_t window_id();
// The open window's X connection (none when closed or off X), found when the
// window was made.
const X11Connection &window_x11_connection();
void window_set_client_size(int width, int height);
void window_client_size(int &width, int &height);
void window_position(int &x, int &y);  // client top-left in screen coordinates
void window_move(int x, int y);
void window_maximize();
void window_restore();
// Full screen with the given mode (null: leave full screen, back to the
// window's earlier place and size). The window is first made to cover the
// display at the mode's size, so full screen holds without a window manager
// too. Falls back to a full-desktop window when the mode cannot be set.
// False when neither works.
bool window_set_fullscreen(const DisplayModeInfo *mode);
bool window_is_fullscreen();
// Brings the main window to the front with the keyboard focus, as a closed
// dialog hands it back to its owner (a window manager may do that itself;
// without one nobody does).
void window_raise();
void window_show_cursor(bool shown);
void window_grab_mouse(bool grabbed);
void window_set_title(const char *title);

// --- surfaces: memory images blitted to the window's own surface ----------
struct HostSurface;
HostSurface *surface_create(uint32_t width, uint32_t height, PixelLayout layout);
// An off-screen surface in the window surface's own format.
HostSurface *surface_create_native(uint32_t width, uint32_t height);
void surface_destroy(HostSurface *surface);
uint8_t *surface_lock(HostSurface *surface, int32_t *pitch);
void surface_unlock(HostSurface *surface);
PixelLayout surface_layout(const HostSurface *surface);
// 256 entries of {red, green, blue} for the 8-bit surfaces and images.
void surface_set_palette(HostSurface *surface, const uint8_t (*rgb)[3]);
void set_image_palette(const uint8_t (*rgb)[3]);

// The window surface's layout and depth in bits (creates it when needed).
bool window_surface_format(PixelLayout &layout, uint32_t &bpp);
bool window_surface_fill(const VideoRect &rect, uint32_t xrgb);
// Copies `surface` (all of it) onto `dst` of the window surface, scaled when
// the sizes differ.
bool window_surface_blit(HostSurface *surface, const VideoRect &dst);
// Copies rows [first_row, first_row + rows) of a memory image (the GDI
// bitmap; all of it by default) unscaled to the same rows of the image
// placed at (x, y); 8-bit images use the palette of set_image_palette.
bool window_surface_blit_image(const uint8_t *pixels, int32_t pitch, uint32_t width, uint32_t height,
                               PixelLayout layout, int x, int y, uint32_t first_row = 0, uint32_t rows = UINT32_MAX);
// Shows the window surface: all of it, or only `rows` rows from `y` (the
// rest of the window keeps what it shows).
bool window_surface_update();
bool window_surface_update_rows(int y, int rows);

// --- renderer and streaming textures ----------------------------------------
// `accelerated` asks for a hardware renderer first (the software one is the
// fallback); `vsync` presents on the vertical blank.
bool renderer_open(bool accelerated, bool vsync);
void renderer_close();
bool renderer_exists();
const char *renderer_name();
// The layout of the renderer's output (the display format).
PixelLayout renderer_native_layout();
struct HostTexture;
// `linear`: linear scaling, else nearest pixel. Null when the renderer
// refuses the format.
HostTexture *texture_create(uint32_t width, uint32_t height, PixelLayout layout, bool linear);
void texture_destroy(HostTexture *texture);
uint8_t *texture_lock(HostTexture *texture, int32_t *pitch);
void texture_unlock(HostTexture *texture);
bool renderer_clear(uint32_t xrgb);
// Whole texture onto `dst` (null: the whole output).
bool renderer_copy(HostTexture *texture, const VideoRect *dst);
bool renderer_present();

// Moves on whenever something may have changed what the window shows: a
// drawing on it (a fill, a blit, a present), a new or resized window or
// surface, a new renderer, full screen. A caller that remembers it after
// its own drawing knows, while it stays the same, that the window still
// shows that drawing. (Changes the window system makes, an expose after
// another window covered it, come as window events instead.)
uint32_t window_content_epoch();

// What the window shows now, as 0x00RRGGBB pixels of the client area
// (`width` x `height` at most). The renderer family draws its last copy again
// for the read, without presenting.
bool window_read_pixels(uint32_t *xrgb, int width, int height);

// Text of the last platform video error.
const char *video_last_error();
