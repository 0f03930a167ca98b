// Test support: a monitor screen read back from its grid text (the file that
// VANTOR_MONITOR_GRID names, or debug_screen_grid()), and the picture the
// painter makes of it as 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/debug_screen.h"
#include "platform/cp866.h"
#include "screen/palette.h"

namespace monitor_grid {

// The byte of code page 866 the grid wrote as this character.
inline uint8_t byte_of(uint32_t code_point) {
  for (unsigned b = 0x20; b < 0x120; ++b)
    if (cp866_code_points[b & 0xFF] == code_point) return uint8_t(b);
  return '?';
}

// Fills debug_screen from the grid text; false when it is not one.
inline bool load(const std::string &grid) {
  std::istringstream lines(grid);
  std::string line;
  if (!std::getline(lines, line) || line != "chars") return false;
  for (unsigned y = 0; y < DEBUG_ROWS; ++y) {
    if (!std::getline(lines, line)) return false;
    unsigned x = 0;
    for (size_t at = 0; at < line.size() && x < DEBUG_COLUMNS; ++x) {
      size_t length = 0;
      const uint32_t c = utf8_first_code_point(line.c_str() + at, length);
      if (!length) return false;
      debug_screen.chars[y * DEBUG_COLUMNS + x] = byte_of(c);
      at += length;
    }
    if (x != DEBUG_COLUMNS) return false;
  }
  if (!std::getline(lines, line) || line != "attrs") return false;
  for (unsigned y = 0; y < DEBUG_ROWS; ++y) {
    if (!std::getline(lines, line) || line.size() != 2 * DEBUG_COLUMNS) return false;
    for (unsigned x = 0; x < DEBUG_COLUMNS; ++x)
      debug_screen.attrs[y * DEBUG_COLUMNS + x] = uint8_t(std::strtoul(line.substr(2 * x, 2).c_str(), nullptr, 16));
  }
  if (!std::getline(lines, line) || line != "frames") return false;
  debug_screen.frame_count = 0;
  unsigned x, y, w, h, colour;
  while (std::getline(lines, line) && std::sscanf(line.c_str(), "%u %u %u %u %u", &x, &y, &w, &h, &colour) == 5)
    add_frame(x, y, w, h, uint8_t(colour));
  return true;
}

// The characters of a screen row (code page 866).
inline std::string row(unsigned y) {
  return std::string(reinterpret_cast<const char *>(debug_screen.chars) + y * DEBUG_COLUMNS, DEBUG_COLUMNS);
}

// The painter's picture of the loaded screen through host_palette (build
// it for the monitor's mode first).
inline std::vector<uint32_t> picture() {
  render_debug_screen();
  std::vector<uint32_t> xrgb(size_t(DEBUG_WIDTH) * DEBUG_HEIGHT);
  for (size_t i = 0; i < xrgb.size(); ++i) {
    const PaletteEntry &e = host_palette[debug_screen.pixels[i]];
    xrgb[i] = uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
  }
  return xrgb;
}

}  // namespace monitor_grid
