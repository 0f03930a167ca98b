// A look at the X connection under an SDL window without reading from it.
#pragma once

struct SDL_Window;

// True only when the window is on X and its connection holds nothing SDL
// has yet to take: no byte waiting on the socket and no event in Xlib's
// queue. False when that cannot be told (another video driver).
bool x11_connection_idle(SDL_Window *window);
