// Kept apart from the other SDL files: SDL's window-manager header brings
// in Xlib's macros (None, Bool, Status...).
#include "platform/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

X11Connection x11_connection_of(SDL_Window *window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return {};
  return {info.info.x11.display, ConnectionNumber(info.info.x11.display)};
#else
  (void)window;
  return {};
#endif
}

bool x11_connection_idle(const X11Connection &connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display *display = static_cast<Display *>(connection.display);
  if (!display || QLength(display) > 0) return false;
  pollfd socket{connection.fd, POLLIN, 0};
  return poll(&socket, 1, 0) == 0;
#else
  (void)connection;
  return false;
#endif
}
