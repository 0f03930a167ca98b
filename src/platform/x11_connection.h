// A look at the X connection under an SDL window without reading from it.
#pragma once

struct SDL_Window;

// The X display and socket of a window, found once when the window is made
// (the window system's information is a library call away every time).
// Both stay the same for the window's life.
struct X11Connection {
  void *display = nullptr;  // an Xlib Display; none off X
  int fd = -1;
};

// The window's connection; none when it is not on X.
X11Connection x11_connection_of(SDL_Window *window);

// True only when the connection holds nothing SDL has yet to take: no byte
// waiting on the socket and no event in Xlib's queue. False when that cannot
// be told (no connection: another video driver).
bool x11_connection_idle(const X11Connection &connection);
