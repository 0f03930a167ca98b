// The clipboard through SDL; it needs the video subsystem, which the main
// window starts.
#include "platform/clipboard.h"

#include <SDL.h>

bool read_clipboard_text(std::string &text) {
  text.clear();
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
  char *data = SDL_GetClipboardText();
  if (!data) return false;
  text = data;
  SDL_free(data);
  return !text.empty();
}
