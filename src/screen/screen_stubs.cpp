// Stand-ins for what the screen code calls but other units will provide: the
// Anti-Text64 renderer and its font trie. Whoever writes the real one deletes
// its stand-in here (the linker reports the duplicate otherwise).
#include "screen/filters.h"

void build_font_trie() {}

void render_anti_text64(uint8_t*, int32_t) {}
