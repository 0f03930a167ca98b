// The host clipboard's text, for pasting into the emulated keyboard.
#pragma once

#include <string>

// True with the clipboard's text (UTF-8) when it holds any; false when it is
// empty or cannot be read (no video subsystem running).
bool read_clipboard_text(std::string &text);
