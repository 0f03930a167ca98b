// Kept apart from the other SDL files: SDL's window-manager header brings
// in Xlib's macros (None, Bool, Status...).
#include "platform/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

bool x11_connection_idle(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display *display = info.info.x11.display;
  if (!display || QLength(display) > 0) return false;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  return poll(&socket, 1, 0) == 0;
#else
  (void)window;
  return false;
#endif
}
