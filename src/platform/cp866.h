// Code page 866, the character set of the monitor's text screen and its PC
// font: the Unicode character of each byte (the control codes as the glyphs
// the font draws there), and the way back for typed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern const uint16_t cp866_code_points[256];

// The byte of a typed character: 0x20-0x7E and the upper half; 0 for a
// character code page 866 does not have (or a control code).
uint8_t cp866_from_code_point(uint32_t code_point);

// The first character of UTF-8 text as a code point, and its length in
// bytes (0 for empty or malformed text).
uint32_t utf8_first_code_point(const char *text, size_t &length);

// Bytes of code page 866 as UTF-8 text.
std::string cp866_to_utf8(const uint8_t *bytes, size_t count);
