// Conversions between code page 866 and Unicode; the table itself is
// cp866_table.cpp (generated).
#include "platform/cp866.h"

// Text goes both ways through the one 256-entry table. Typed UTF-8 is cut to its first code point,
// which is then searched for in the upper half, while printable ASCII maps to itself; screen bytes
// index the table directly and are encoded again as UTF-8.
uint8_t cp866_from_code_point(uint32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return uint8_t(code_point);
  for (unsigned b = 0x80; b < 0x100; ++b)
    if (cp866_code_points[b] == code_point) return uint8_t(b);
  return 0;
}

// The bytes D0 96 give 0x10 << 6 | 0x16 = 0x416 with length 2.
uint32_t utf8_first_code_point(const char *text, size_t &length) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  length = 0;
  if (!s || !s[0]) return 0;
  unsigned count = 0;
  uint32_t value = 0;
  if (s[0] < 0x80) {
    length = 1;
    return s[0];
  }
  if ((s[0] & 0xE0) == 0xC0) count = 1, value = s[0] & 0x1F;
  else if ((s[0] & 0xF0) == 0xE0) count = 2, value = s[0] & 0x0F;
  else if ((s[0] & 0xF8) == 0xF0) count = 3, value = s[0] & 0x07;
  else return 0;
  for (unsigned i = 1; i <= count; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;  // also stops at the terminator
    value = value << 6 | (s[i] & 0x3F);
  }
  // Set only after each continuation byte has passed, so a broken sequence leaves length 0.
  length = count + 1;
  return value;
}

std::string cp866_to_utf8(const uint8_t *bytes, size_t count) {
  std::string out;
  // The table's 16-bit entries need at most three bytes each.
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = cp866_code_points[bytes[i]];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
