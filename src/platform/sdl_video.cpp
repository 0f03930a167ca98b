// The window, display modes, surfaces and renderer over SDL2.
#include "platform/sdl_video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/x11_connection.h"

// Owned by the caller from surface_create or surface_create_native until surface_destroy, which
// frees the SDL surface and this record together. Neither video_stop nor window_close frees it.
struct HostSurface {
  SDL_Surface *surface;
  PixelLayout layout;
};

// Belongs to the caller until texture_destroy, but the SDL texture inside belongs to the renderer
// that made it and goes when that renderer is destroyed.
struct HostTexture {
  SDL_Texture *texture;
  PixelLayout layout;
  uint32_t width, height;
};

namespace {

// What the open window has been committed to. None is a fresh window: the first use_family call
// claims it for either side without re-creating it.
enum class Family { None, Surface, Renderer };

// All state of this unit, in the single instance below. The window, the renderer, the image
// surface and the image palette are owned here; last_texture is borrowed from the caller.
struct VideoState {
  bool started = false;
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  // The values renderer_open was asked for, not what SDL granted, so repeating a request that had
  // to fall back still finds the existing renderer.
  bool renderer_vsync = false, renderer_accelerated = false;
  Family family = Family::None;
  // Kept outside the window so that use_family can give a re-created window the same title.
  std::string title;
  bool fullscreen = false;
  // The mode last requested, so that use_family can apply it again to a re-created window.
  DisplayModeInfo fullscreen_mode{};
  bool windowed_saved = false;  // the geometry below is kept while full screen
  SDL_Rect windowed{};
  SDL_Palette *image_palette = nullptr;
  SDL_Surface *image = nullptr;  // the last memory image blitted, kept for the next frame
  // Compared by address and never dereferenced: SDL frees the old surface itself.
  SDL_Surface *last_window_surface = nullptr;
  uint32_t content_epoch = 0;  // see window_content_epoch
  X11Connection connection;    // of the window now open
  // With the two fields below, the last renderer_copy call, kept for window_read_pixels to draw
  // again. It is cleared wherever the renderer or the texture goes away.
  HostTexture *last_texture = nullptr;
  bool last_has_dst = false;
  SDL_Rect last_dst{};
  std::string error;
};

VideoState v;

// SDL_GetError is read at once, since a later SDL call may replace its text.
void note_error(const char *what) { v.error = std::string(what) + ": " + SDL_GetError(); }

// SDL frees its surface header but not the pixels, which belong to whoever passed them to
// window_surface_blit_image.
void free_image_surface() {
  if (v.image) SDL_FreeSurface(v.image);
  v.image = nullptr;
}

uint32_t sdl_format(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Index8: return SDL_PIXELFORMAT_INDEX8;
    case PixelLayout::Rgb565: return SDL_PIXELFORMAT_RGB565;
    case PixelLayout::Rgb555: return SDL_PIXELFORMAT_RGB555;
    // SDL's RGB888 is a packed 32-bit pixel with an unused top byte, not three bytes per pixel.
    case PixelLayout::Xrgb8888: return SDL_PIXELFORMAT_RGB888;
    case PixelLayout::Yuy2: return SDL_PIXELFORMAT_YUY2;
  }
  return SDL_PIXELFORMAT_RGB888;
}

// Not an exact inverse of sdl_format: ARGB1555 loses its alpha bit to become Rgb555, and a format
// not listed, such as ARGB8888, is reported as Xrgb8888.
PixelLayout layout_of(uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_INDEX8: return PixelLayout::Index8;
    case SDL_PIXELFORMAT_RGB565: return PixelLayout::Rgb565;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_ARGB1555: return PixelLayout::Rgb555;
    case SDL_PIXELFORMAT_YUY2: return PixelLayout::Yuy2;
    default: return PixelLayout::Xrgb8888;
  }
}

// Rounds the significant bits up to the storage size: RGB888 has 24 and gives 32, RGB555 has 15
// and gives 16, INDEX8 gives 8.
uint32_t depth_of(uint32_t format) {
  const uint32_t bits = SDL_BITSPERPIXEL(format);
  if (bits > 16) return 32;
  if (bits > 8) return 16;
  return 8;
}

// Something drew on the window or replaced what it shows.
void window_content_changed() { ++v.content_epoch; }

// SDL hands back the same surface until the window changes size, so the pointer must be fetched
// for each drawing and not kept. A changed address moves the content epoch, which tells callers
// that their earlier picture is gone.
SDL_Surface *window_surface() {
  if (!v.window) return nullptr;
  SDL_Surface *s = SDL_GetWindowSurface(v.window);
  if (!s) note_error("SDL_GetWindowSurface");
  // A new surface (after a resize) starts without the picture.
  if (s != v.last_window_surface) window_content_changed();
  v.last_window_surface = s;
  return s;
}

bool create_window(int x, int y, int w, int h, bool maximized) {
  uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (maximized) flags |= SDL_WINDOW_MAXIMIZED;
  window_content_changed();
  // Forgetting the old address matters because a new surface could be allocated at the same place
  // and would then pass for the old one.
  v.last_window_surface = nullptr;
  v.window = SDL_CreateWindow(v.title.c_str(), x, y, w, h, flags);
  v.connection = x11_connection_of(v.window);
  if (!v.window) {
    note_error("SDL_CreateWindow");
    return false;
  }
  return true;
}

// A full screen is the window manager's to carry out; without one (a bare X
// server) the window would keep its size while the platform takes it for
// the mode's, and show a corner of the picture. So the window first covers
// the display at that size by itself. Its windowed geometry is kept for the
// return.
void cover_display(int width, int height) {
  // A second call while full screen must not save again, as it would record the covering size. A
  // window of 800x600 at (100, 50) is saved once, stays saved through a fallback from a 640x480
  // mode to the full desktop, and goes back to 800x600 at (100, 50).
  if (!v.windowed_saved) {
    SDL_GetWindowPosition(v.window, &v.windowed.x, &v.windowed.y);
    SDL_GetWindowSize(v.window, &v.windowed.w, &v.windowed.h);
    v.windowed_saved = true;
  }
  SDL_Rect display{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &display);
  // The border goes first, so that the position and size below describe a window without a frame
  // around it.
  SDL_SetWindowBordered(v.window, SDL_FALSE);
  SDL_SetWindowPosition(v.window, display.x, display.y);
  SDL_SetWindowSize(v.window, width, height);
}

// A window that has shown its own surface cannot take a renderer and the
// other way round: re-create it with the same geometry.
bool use_family(Family wanted) {
  if (!v.window) return false;
  // The cheap path for nearly every frame: the window already belongs to the wanted family or is
  // still unclaimed.
  if (v.family == wanted || v.family == Family::None) {
    v.family = wanted;
    return true;
  }
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(v.window, &x, &y);
  SDL_GetWindowSize(v.window, &w, &h);
  const bool maximized = (SDL_GetWindowFlags(v.window) & SDL_WINDOW_MAXIMIZED) != 0;
  // The renderer draws into the window, so it is destroyed before it. Its textures go with it,
  // which is why last_texture is cleared as well.
  if (v.renderer) {
    SDL_DestroyRenderer(v.renderer);
    v.renderer = nullptr;
  }
  v.last_texture = nullptr;
  SDL_DestroyWindow(v.window);
  v.window = nullptr;
  if (!create_window(x, y, w, h, maximized)) return false;
  // windowed_saved is still set from the first switch to full screen, so the geometry kept for the
  // return is the earlier windowed one and not that of the window just re-created.
  if (v.fullscreen) window_set_fullscreen(&v.fullscreen_mode);
  v.family = wanted;
  return true;
}

}  // namespace

bool video_start() {
  // SDL counts the starts of each subsystem. The flag keeps one start for one stop, however often
  // video_start is called.
  if (v.started) return true;
  // Ctrl+C stays with the console's handler (the exit question), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The close box is a question, not a quit: no quit event behind it (a
  // dialog asking the question would take it for its own close).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The window's own surface is a plain memory framebuffer: the surface
  // drivers are the software paths, and the window is not re-created behind
  // their back to give it a renderer.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    note_error("SDL_Init(video)");
    return false;
  }
  // Joysticks are optional: a host without them still has a window. The
  // input poll updates the open joystick itself (and the list is refreshed
  // when asked for): the event pump need not look at the joystick devices
  // too, at every frame.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  // A full-screen window stays up when another window takes the focus, instead of being minimized.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  v.started = true;
  return true;
}

void video_stop() {
  if (!v.started) return;
  // The window, renderer and image surface have to go while the video subsystem is still running.
  window_close();
  if (v.image_palette) SDL_FreePalette(v.image_palette);
  v.image_palette = nullptr;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  v.started = false;
}

// The text stays after a later success, so it means something only right after a call that failed.
// The pointer holds until the next error is recorded.
const char *video_error() { return v.error.c_str(); }
const char *video_last_error() { return v.error.c_str(); }

const char *video_driver_name() {
  const char *name = SDL_GetCurrentVideoDriver();
  // SDL gives null before the video subsystem is started. The empty string lets video_headless
  // compare without a check of its own.
  return name ? name : "";
}

bool video_headless() { return std::strcmp(video_driver_name(), "dummy") == 0; }

bool desktop_mode(DisplayModeInfo &mode) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
    note_error("SDL_GetDesktopDisplayMode");
    return false;
  }
  // SDL reports a refresh rate of 0 when it is not known, and that 0 is passed on.
  mode = {uint32_t(m.w), uint32_t(m.h), depth_of(m.format), uint32_t(m.refresh_rate)};
  return true;
}

size_t list_display_modes(DisplayModeInfo *out, size_t max) {
  size_t n = 0;
  // A failure gives a negative count, so the loop does not run and the list is empty.
  const int count = SDL_GetNumDisplayModes(0);
  static const uint32_t depths[3] = {8, 16, 32};
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    for (uint32_t d : depths) {
      // The limit is checked before each entry, so a mode can be cut off between depths: with max
      // 4, the first mode fills three entries and the second adds its 8-bit one.
      if (n == max) return n;
      out[n++] = {uint32_t(m.w), uint32_t(m.h), d, uint32_t(m.refresh_rate)};
    }
  }
  return n;
}

VideoRect desktop_work_area() {
  SDL_Rect r{0, 0, 0, 0};
  // The usable bounds leave out panels and task bars. When the system cannot tell them, the whole
  // display is used.
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
  return {r.x, r.y, r.w, r.h};
}

void screen_size(int &width, int &height) {
  SDL_Rect r{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &r);
  width = r.w;
  height = r.h;
}

bool window_open(const char *title, int x, int y, int client_width, int client_height) {
  if (!video_start()) return false;
  // There is one main window, so an earlier one is closed first, together with its renderer.
  window_close();
  v.title = title ? title : "";
  // This state must be reset before the new window is used: a leftover full-screen flag would make
  // use_family switch a later re-created window to full screen, and leftover geometry would be
  // restored to the wrong window.
  v.family = Family::None;
  v.fullscreen = false;
  v.windowed_saved = false;
  return create_window(x, y, client_width, client_height, false);
}

// Can be called with nothing open, as each pointer is checked and then cleared. The image surface
// goes too, since it points into the caller's pixel memory and should not outlive its use. The
// image palette and the title are kept.
void window_close() {
  window_content_changed();
  free_image_surface();
  if (v.renderer) SDL_DestroyRenderer(v.renderer);
  v.renderer = nullptr;
  v.last_texture = nullptr;
  if (v.window) SDL_DestroyWindow(v.window);
  v.window = nullptr;
  v.connection = {};
  v.family = Family::None;
}

bool window_exists() { return v.window != nullptr; }
uint32_t window_id() { return v.window ? SDL_GetWindowID(v.window) : 0; }
const X11Connection &window_x11_connection() { return v.connection; }

void window_set_client_size(int width, int height) {
  window_content_changed();
  if (v.window) SDL_SetWindowSize(v.window, width, height);
}

void window_client_size(int &width, int &height) {
  width = height = 0;
  if (!v.window) return;
  // The renderer's output is measured in pixels, which can differ from the window size on a
  // high-density display.
  if (v.family == Family::Renderer && v.renderer) {
    SDL_GetRendererOutputSize(v.renderer, &width, &height);
    return;
  }
  SDL_GetWindowSize(v.window, &width, &height);
}

void window_position(int &x, int &y) {
  x = y = 0;
  if (v.window) SDL_GetWindowPosition(v.window, &x, &y);
}

void window_move(int x, int y) {
  if (v.window) SDL_SetWindowPosition(v.window, x, y);
}

void window_maximize() {
  if (v.window) SDL_MaximizeWindow(v.window);
}

void window_restore() {
  if (v.window) SDL_RestoreWindow(v.window);
}

bool window_set_fullscreen(const DisplayModeInfo *mode) {
  if (!v.window) return false;
  window_content_changed();
  if (!mode) {
    v.fullscreen = false;
    const bool left = SDL_SetWindowFullscreen(v.window, 0) == 0;
    // Put back whether or not SDL managed to leave full screen. Clearing the flag lets the next
    // switch save the geometry the window has by then.
    if (v.windowed_saved) {
      SDL_SetWindowBordered(v.window, SDL_TRUE);
      SDL_SetWindowSize(v.window, v.windowed.w, v.windowed.h);
      SDL_SetWindowPosition(v.window, v.windowed.x, v.windowed.y);
      v.windowed_saved = false;
    }
    return left;
  }
  v.fullscreen = true;
  v.fullscreen_mode = *mode;
  // The unknown format lets SDL keep the desktop's, so the bpp of the mode has no influence:
  // 640x480 at 8 bits asks for the same as 640x480 at 32.
  SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, int(mode->width), int(mode->height), int(mode->refresh), nullptr};
  SDL_DisplayMode got;
  // SDL may answer with a larger mode than the one wanted, so the window is sized from what was
  // found. It finds none when the request exceeds every mode, and the code goes on to the full
  // desktop.
  if (SDL_GetClosestDisplayMode(0, &want, &got)) {
    cover_display(got.w, got.h);
    // SDL_WINDOW_FULLSCREEN uses the display mode stored in the window, so it has to be set before
    // the switch.
    SDL_SetWindowDisplayMode(v.window, &got);
    if (SDL_SetWindowFullscreen(v.window, SDL_WINDOW_FULLSCREEN) == 0) return true;
  }
  SDL_Rect display{0, 0, 0, 0};
  // The full-desktop fallback changes no display mode, so the window is resized once more, now to
  // the display's own size.
  SDL_GetDisplayBounds(0, &display);
  cover_display(display.w, display.h);
  if (SDL_SetWindowFullscreen(v.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) return true;
  note_error("SDL_SetWindowFullscreen");
  return false;
}

bool window_is_fullscreen() { return v.fullscreen; }

void window_raise() {
  if (!v.window) return;
  SDL_RaiseWindow(v.window);
  SDL_SetWindowInputFocus(v.window);
}

void window_show_cursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void window_grab_mouse(bool grabbed) {
  if (v.window) SDL_SetWindowMouseGrab(v.window, grabbed ? SDL_TRUE : SDL_FALSE);
}

void window_set_title(const char *title) {
  v.title = title ? title : "";
  if (v.window) SDL_SetWindowTitle(v.window, v.title.c_str());
}

// ---- surfaces -------------------------------------------------------------

HostSurface *surface_create(uint32_t width, uint32_t height, PixelLayout layout) {
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 0, sdl_format(layout));
  if (!s) {
    note_error("SDL_CreateRGBSurfaceWithFormat");
    return nullptr;
  }
  return new HostSurface{s, layout};
}

HostSurface *surface_create_native(uint32_t width, uint32_t height) {
  // This claims the window for the surface family, so an open renderer is destroyed even though
  // the new surface is off-screen.
  if (!use_family(Family::Surface)) return nullptr;
  SDL_Surface *ws = window_surface();
  if (!ws) return nullptr;
  // With the format of the window surface, a blit of equal size needs no pixel conversion.
  SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 0, ws->format->format);
  if (!s) {
    note_error("SDL_CreateRGBSurfaceWithFormat");
    return nullptr;
  }
  return new HostSurface{s, layout_of(ws->format->format)};
}

void surface_destroy(HostSurface *surface) {
  if (!surface) return;
  SDL_FreeSurface(surface->surface);
  delete surface;
}

// The pitch is written only on success. It can be longer than the visible row, so callers step
// from row to row by it and not by the width. Each successful lock needs a surface_unlock before
// the surface is blitted.
uint8_t *surface_lock(HostSurface *surface, int32_t *pitch) {
  if (!surface || SDL_LockSurface(surface->surface) != 0) {
    note_error("SDL_LockSurface");
    return nullptr;
  }
  *pitch = surface->surface->pitch;
  return static_cast<uint8_t *>(surface->surface->pixels);
}

void surface_unlock(HostSurface *surface) {
  if (surface) SDL_UnlockSurface(surface->surface);
}

PixelLayout surface_layout(const HostSurface *surface) { return surface->layout; }

namespace {
// Reads exactly 256 entries, so a shorter table would be read past its end. Alpha 255 makes each
// colour opaque.
void fill_palette(SDL_Palette *p, const uint8_t (*rgb)[3]) {
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {rgb[i][0], rgb[i][1], rgb[i][2], 255};
  SDL_SetPaletteColors(p, colors, 0, 256);
}
}  // namespace

void surface_set_palette(HostSurface *surface, const uint8_t (*rgb)[3]) {
  // Formats without a palette have a null pointer here, and the call then does nothing.
  if (surface && surface->surface->format->palette) fill_palette(surface->surface->format->palette, rgb);
}

void set_image_palette(const uint8_t (*rgb)[3]) {
  // Allocated once and refilled afterwards. The object stays the same, so an image surface that is
  // attached to it shows the new colours at its next blit.
  if (!v.image_palette) v.image_palette = SDL_AllocPalette(256);
  if (v.image_palette) fill_palette(v.image_palette, rgb);
}

bool window_surface_format(PixelLayout &layout, uint32_t &bpp) {
  if (!use_family(Family::Surface)) return false;
  SDL_Surface *ws = window_surface();
  if (!ws) return false;
  layout = layout_of(ws->format->format);
  bpp = depth_of(ws->format->format);
  return true;
}

bool window_surface_fill(const VideoRect &rect, uint32_t xrgb) {
  if (!use_family(Family::Surface)) return false;
  // The epoch moves before the drawing and even if that fails: a needless repaint costs little,
  // while a missed change would leave a stale picture.
  window_content_changed();
  SDL_Surface *ws = window_surface();
  if (!ws) return false;
  SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
  // Takes the colour apart byte by byte: 0x00FF8000 gives red 255, green 128, blue 0. SDL then
  // packs it into the window's own format.
  const uint32_t c = SDL_MapRGB(ws->format, uint8_t(xrgb >> 16), uint8_t(xrgb >> 8), uint8_t(xrgb));
  return SDL_FillRect(ws, &r, c) == 0;
}

bool window_surface_blit(HostSurface *surface, const VideoRect &dst) {
  if (!surface || !use_family(Family::Surface)) return false;
  window_content_changed();
  SDL_Surface *ws = window_surface();
  if (!ws) return false;
  // A local copy, because SDL writes the clipped rectangle back into it.
  SDL_Rect d{dst.x, dst.y, dst.w, dst.h};
  int rc;
  // Equal sizes take the plain blit, which uses only the position of the rectangle and skips the
  // scaler.
  if (dst.w == surface->surface->w && dst.h == surface->surface->h)
    rc = SDL_BlitSurface(surface->surface, nullptr, ws, &d);
  else rc = SDL_BlitScaled(surface->surface, nullptr, ws, &d);
  if (rc != 0) note_error("SDL_BlitSurface");
  return rc == 0;
}

namespace {
// The memory image as a surface: made once for its pixels, size, pitch and
// format, not once per frame.
SDL_Surface *image_surface(const uint8_t *pixels, int32_t pitch, uint32_t width, uint32_t height, PixelLayout layout) {
  SDL_Surface *img = v.image;
  // The surface refers to the caller's memory and copies nothing, so a new frame drawn into the
  // same buffer is picked up without remaking it. A change in any of the five values makes a new
  // one. The memory has to stay valid while this surface is in use.
  if (img && img->pixels == pixels && img->pitch == pitch && img->w == int(width) && img->h == int(height) &&
      img->format->format == sdl_format(layout))
    return img;
  free_image_surface();
  img = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t *>(pixels), int(width), int(height), 0, pitch,
                                           sdl_format(layout));
  if (!img) {
    note_error("SDL_CreateRGBSurfaceWithFormatFrom");
    return nullptr;
  }
  v.image = img;
  return img;
}
}  // namespace

bool window_surface_blit_image(const uint8_t *pixels, int32_t pitch, uint32_t width, uint32_t height,
                               PixelLayout layout, int x, int y, uint32_t first_row, uint32_t rows) {
  if (!use_family(Family::Surface)) return false;
  window_content_changed();
  SDL_Surface *ws = window_surface();
  if (!ws) return false;
  SDL_Surface *img = image_surface(pixels, pitch, width, height, layout);
  if (!img) return false;
  // The palette's colours may change later on; SDL follows them by itself.
  if (layout == PixelLayout::Index8 && v.image_palette && img->format->palette != v.image_palette)
    SDL_SetSurfacePalette(img, v.image_palette);
  // The order of the two limits matters: with first_row at most height, the subtraction cannot
  // wrap. For height 480, first_row 470 and the default rows, 10 rows remain; first_row 500
  // becomes 480 and leaves 0 rows.
  if (first_row > height) first_row = height;
  if (rows > height - first_row) rows = height - first_row;
  SDL_Rect part{0, int(first_row), int(width), int(rows)};
  // The target moves down by the same first_row, so a partial copy lands where a full one would
  // have put those rows: with y 20 and first_row 470 it starts at window row 490.
  SDL_Rect d{x, y + int(first_row), int(width), int(rows)};
  const int rc = SDL_BlitSurface(img, &part, ws, &d);
  if (rc != 0) note_error("SDL_BlitSurface");
  return rc == 0;
}

bool window_surface_update() {
  // Checks the family instead of calling use_family: showing the window is no reason to re-create
  // it, and a new surface would hold no picture to show. The epoch stays as it is, since the
  // drawing calls have already moved it.
  if (!v.window || v.family != Family::Surface) return false;
  if (SDL_UpdateWindowSurface(v.window) != 0) {
    note_error("SDL_UpdateWindowSurface");
    return false;
  }
  return true;
}

bool window_surface_update_rows(int y, int rows) {
  if (!v.window || v.family != Family::Surface) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(v.window, &w, &h);
  // The strip spans the full window width, so only its rows are sent to the screen.
  SDL_Rect r{0, y, w, rows};
  if (SDL_UpdateWindowSurfaceRects(v.window, &r, 1) != 0) {
    note_error("SDL_UpdateWindowSurfaceRects");
    return false;
  }
  return true;
}

// ---- renderer ---------------------------------------------------------------

bool renderer_open(bool accelerated, bool vsync) {
  if (!use_family(Family::Renderer)) return false;
  // A repeated request keeps the renderer and with it the textures already made. Any change of the
  // two options destroys both.
  if (v.renderer && v.renderer_accelerated == accelerated && v.renderer_vsync == vsync) return true;
  window_content_changed();
  renderer_close();
  v.family = Family::Renderer;
  const uint32_t sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // Tried in turn until one works: hardware if asked for, software, then whatever SDL offers. The
  // last try has no flags, so it also gives up the wait for the vertical blank.
  if (accelerated) v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_ACCELERATED | sync);
  if (!v.renderer) v.renderer = SDL_CreateRenderer(v.window, -1, SDL_RENDERER_SOFTWARE | sync);
  if (!v.renderer) v.renderer = SDL_CreateRenderer(v.window, -1, 0);
  if (!v.renderer) {
    note_error("SDL_CreateRenderer");
    return false;
  }
  v.renderer_accelerated = accelerated;
  v.renderer_vsync = vsync;
  return true;
}

// The window stays open and in the renderer family, so a following renderer_open does not have to
// re-create it.
void renderer_close() {
  if (v.renderer) SDL_DestroyRenderer(v.renderer);
  v.renderer = nullptr;
  v.last_texture = nullptr;
}

bool renderer_exists() { return v.renderer != nullptr; }

const char *renderer_name() {
  SDL_RendererInfo info;
  // The empty string for no renderer lets window_read_pixels compare the name directly.
  if (!v.renderer || SDL_GetRendererInfo(v.renderer, &info) != 0) return "";
  return info.name;
}

PixelLayout renderer_native_layout() {
  if (v.window) {
    const uint32_t f = SDL_GetWindowPixelFormat(v.window);
    // Only a 16-bit display is reported as it is. Every other depth, and an unknown format, gives
    // Xrgb8888.
    if (f != SDL_PIXELFORMAT_UNKNOWN && depth_of(f) == 16) return layout_of(f);
  }
  return PixelLayout::Xrgb8888;
}

HostTexture *texture_create(uint32_t width, uint32_t height, PixelLayout layout, bool linear) {
  if (!v.renderer) return nullptr;
  // SDL reads this hint when a texture is created, so it has to come before the call below.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "1" : "0");
  SDL_Texture *t =
      SDL_CreateTexture(v.renderer, sdl_format(layout), SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
  if (!t) {
    note_error("SDL_CreateTexture");
    return nullptr;
  }
  SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return new HostTexture{t, layout, width, height};
}

void texture_destroy(HostTexture *texture) {
  if (!texture) return;
  // Otherwise window_read_pixels would draw from a record that is deleted below.
  if (v.last_texture == texture) v.last_texture = nullptr;
  // A texture outlives its renderer only when the window was re-created; SDL
  // freed it with the renderer then.
  if (v.renderer) SDL_DestroyTexture(texture->texture);
  delete texture;
}

// Locks the whole texture for writing. SDL does not promise that the memory still holds the
// earlier pixels, so the caller fills all of it. The new pixels take effect with texture_unlock.
uint8_t *texture_lock(HostTexture *texture, int32_t *pitch) {
  void *pixels = nullptr;
  int p = 0;
  if (!texture || SDL_LockTexture(texture->texture, nullptr, &pixels, &p) != 0) {
    note_error("SDL_LockTexture");
    return nullptr;
  }
  *pitch = p;
  return static_cast<uint8_t *>(pixels);
}

void texture_unlock(HostTexture *texture) {
  if (texture) SDL_UnlockTexture(texture->texture);
}

bool renderer_clear(uint32_t xrgb) {
  if (!v.renderer) return false;
  window_content_changed();
  SDL_SetRenderDrawColor(v.renderer, uint8_t(xrgb >> 16), uint8_t(xrgb >> 8), uint8_t(xrgb), 255);
  return SDL_RenderClear(v.renderer) == 0;
}

bool renderer_copy(HostTexture *texture, const VideoRect *dst) {
  if (!v.renderer || !texture) return false;
  // Remembered before drawing, for window_read_pixels. Without a dst the old last_dst stays in
  // place and last_has_dst says to ignore it. The epoch is left alone here, since the picture
  // reaches the window with renderer_present.
  v.last_texture = texture;
  v.last_has_dst = dst != nullptr;
  if (dst) v.last_dst = {dst->x, dst->y, dst->w, dst->h};
  const int rc = SDL_RenderCopy(v.renderer, texture->texture, nullptr, dst ? &v.last_dst : nullptr);
  if (rc != 0) note_error("SDL_RenderCopy");
  return rc == 0;
}

bool renderer_present() {
  if (!v.renderer) return false;
  window_content_changed();
  // After a present the back buffer's contents are not defined, so the next frame has to be drawn
  // completely.
  SDL_RenderPresent(v.renderer);
  return true;
}

// Meant to be compared for equality only: the counter wraps to 0 after its largest value.
uint32_t window_content_epoch() { return v.content_epoch; }

bool window_read_pixels(uint32_t *xrgb, int width, int height) {
  if (!v.window) return false;
  if (v.family == Family::Renderer) {
    if (!v.renderer) return false;
    // The software renderer presents into the window's own surface: read
    // what was presented. Others keep no readable copy, so the last copy is
    // drawn again for the read.
    if (std::strcmp(renderer_name(), "software") == 0) {
      SDL_Surface *ws = SDL_GetWindowSurface(v.window);
      if (!ws) return false;
      // Only the part that both share is converted, while the rows of the output stay `width`
      // pixels apart. For an 800x600 buffer and a 640x480 surface, the first 640 pixels of the
      // first 480 rows are written and the rest of the buffer keeps its contents.
      const int w = width < ws->w ? width : ws->w, h = height < ws->h ? height : ws->h;
      SDL_LockSurface(ws);
      const int rc =
          SDL_ConvertPixels(w, h, ws->format->format, ws->pixels, ws->pitch, SDL_PIXELFORMAT_RGB888, xrgb, width * 4);
      SDL_UnlockSurface(ws);
      return rc == 0;
    }
    // Black fills what the last copy does not cover. This also moves the content epoch, so after
    // such a read a caller comparing it will take the window as changed.
    renderer_clear(0);
    if (v.last_texture)
      SDL_RenderCopy(v.renderer, v.last_texture->texture, nullptr, v.last_has_dst ? &v.last_dst : nullptr);
    SDL_Rect r{0, 0, width, height};
    if (SDL_RenderReadPixels(v.renderer, &r, SDL_PIXELFORMAT_RGB888, xrgb, width * 4) != 0) {
      note_error("SDL_RenderReadPixels");
      return false;
    }
    return true;
  }
  // The window surface keeps its pixels after an update, so they can be read directly. Drawing
  // that has not been shown yet is included.
  SDL_Surface *ws = window_surface();
  if (!ws) return false;
  const int w = width < ws->w ? width : ws->w, h = height < ws->h ? height : ws->h;
  SDL_LockSurface(ws);
  const int rc =
      SDL_ConvertPixels(w, h, ws->format->format, ws->pixels, ws->pitch, SDL_PIXELFORMAT_RGB888, xrgb, width * 4);
  SDL_UnlockSurface(ws);
  if (rc != 0) note_error("SDL_ConvertPixels");
  return rc == 0;
}
