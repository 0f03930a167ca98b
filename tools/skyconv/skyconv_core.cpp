// The sky-picture converter's work, from the text picture to the bytes of its
// three outputs.
#include "skyconv_core.h"

#include <cstdio>

namespace {

// The picture's lines, without their line ends ("\n" or "\r\n"). A final
// line end does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the caller's text, so that text must outlive them. Empty input gives no
  // lines, while a blank line inside the text gives an empty view and keeps the line numbers
  // right.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Takes both cases; -1 marks any other character, so callers test the sign before combining
// digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Both values travel as long, so a pattern must use %ld even for an int argument. Text past 159
// characters is cut.
std::string format(const char* pattern, long a, long b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

// The scan order's rows: the n-th row visited.
int scan_row(SkyDirection direction, int n) { return direction == SkyDirection::down ? n : SKY_ROWS - 1 - n; }

// The ZX colour (bit 0 blue, bit 1 red, bit 2 green) at full level.
void put_colour(uint8_t* rgb, unsigned colour) {
  rgb[0] = colour & 2 ? 0xFF : 0;
  rgb[1] = colour & 4 ? 0xFF : 0;
  rgb[2] = colour & 1 ? 0xFF : 0;
}

}  // namespace

bool parse_zxp(std::string_view text, SkyPicture& picture, ZxpError& error) {
  const std::vector<std::string_view> lines = split_lines(text);
  // Checked once here, so every index into lines below stays in range; the last attribute line is
  // number 435, index 434.
  if (lines.size() < size_t(SKY_ZXP_LINES)) {
    error = {int(lines.size()) + 1,
             format("the picture ends before this line (a picture has %ld lines)", SKY_ZXP_LINES)};
    return false;
  }
  for (int y = 0; y < SKY_ROWS; ++y) {
    const std::string_view line = lines[size_t(2 + y)];
    if (line.size() < size_t(SKY_WIDTH)) {
      error = {3 + y, format("pixel line of %ld characters, %ld needed", long(line.size()), SKY_WIDTH)};
      return false;
    }
    for (int c = 0; c < SKY_COLUMNS; ++c) {
      uint8_t byte = 0;
      // The first character is shifted furthest and lands in bit 7: "10000001" gives 0x81.
      for (int bit = 0; bit < 8; ++bit) byte = uint8_t(byte << 1 | (line[size_t(c * 8 + bit)] == '1'));
      picture.pixel_byte(c, y) = byte;
    }
  }
  for (int r = 0; r < SKY_ATTR_ROWS; ++r) {
    // Counts from 1 for the error report: r = 0 gives 388, after two header lines, 384 pixel lines
    // and one more line.
    const int number = 2 + SKY_ROWS + 1 + r + 1;
    const std::string_view line = lines[size_t(number - 1)];
    // 95 characters are enough, because no separator has to follow the last value.
    if (line.size() < size_t(SKY_COLUMNS * 3 - 1)) {
      error = {number, format("attribute line of %ld characters, %ld needed for 32 two-digit values", long(line.size()),
                              SKY_COLUMNS * 3 - 1)};
      return false;
    }
    for (int c = 0; c < SKY_COLUMNS; ++c) {
      const size_t at = size_t(c * 3);
      const int high = hex_digit(line[at]), low = hex_digit(line[at + 1]);
      if (high < 0 || low < 0) {
        const size_t bad = high < 0 ? at : at + 1;
        error = {number, "'" + std::string(1, line[bad]) + "'" +
                             format(" at column %ld is not a hexadecimal digit", long(bad) + 1)};
        return false;
      }
      picture.attribute(c, r) = uint8_t(high << 4 | low);
    }
  }
  return true;
}

void normalise_attributes(SkyPicture& picture) {
  for (int c = 0; c < SKY_COLUMNS; ++c) {
    // Restarts for each column. Afterwards it holds the cell above as already normalised, so the
    // rows must be visited from the top down.
    uint8_t prev = 0;
    for (int r = 0; r < SKY_ATTR_ROWS; ++r) {
      uint8_t& cell = picture.attribute(c, r);
      const unsigned ink = cell & 7, paper = cell >> 3 & 7;
      if ((prev >> 3 & 7) == ink || paper == (prev & 7u)) {
        // Inverting the eight pixel bytes cancels the colour swap, so each pixel keeps its colour.
        // A top cell 0x38 (ink 0, paper 7) matches the starting 0 and becomes 0x07.
        for (int y = r * 8; y < r * 8 + 8; ++y) picture.pixel_byte(c, y) ^= 0xFF;
        cell = uint8_t((cell & 0x40) | ink << 3 | paper);
      }
      prev = cell;
    }
  }
}

// Must see the pixels after normalise_attributes, whose inversions change which byte values occur.
SkyEscapes choose_escapes(const SkyPicture& picture) {
  bool used[256] = {};
  for (uint8_t b : picture.pixels) used[b] = true;
  SkyEscapes escapes;
  for (int v = 0; v < 256; ++v) escapes.free_values += !used[v];
  int v = 0;
  while (v < 256 && used[v]) ++v;
  // Stepping past the first find keeps the two escapes different: with 0, 1 and 3 used, nu1 is 2
  // and nu2 is 4.
  if (v < 256) escapes.nu1 = uint8_t(v++);
  while (v < 256 && used[v]) ++v;
  if (v < 256) escapes.nu2 = uint8_t(v);
  return escapes;
}

std::vector<std::string> report_lines(const SkyPicture& picture, const SkyEscapes& escapes) {
  std::vector<std::string> lines{format("NU1=%ld", escapes.nu1), format("NU2=%ld", escapes.nu2)};
  for (uint8_t b : picture.pixels) {  // column-major: column by column, each from the top
    if (b == escapes.nu1) lines.push_back("achtung NU1");
    if (b == escapes.nu2) lines.push_back("achtung NU2");
  }
  return lines;
}

std::vector<uint8_t> encode_pixels(const SkyPicture& picture, const SkyEscapes& escapes, SkyDirection direction) {
  std::vector<uint8_t> code;
  // Rows still covered by each column's current run. Runs follow a column while the code is
  // written row by row, so runs of several columns overlap.
  int skip[SKY_COLUMNS] = {};
  for (int n = 0; n < SKY_ROWS; ++n) {
    const int y = scan_row(direction, n);
    for (int c = 0; c < SKY_COLUMNS; ++c) {
      const uint8_t v = picture.pixel_byte(c, y);
      if (skip[c] > 0) {
        --skip[c];
      } else if (v != 0x00 && v != 0xFF) {
        code.push_back(v);
      } else {
        int run = 1;
        while (n + run < SKY_ROWS && picture.pixel_byte(c, scan_row(direction, n + run)) == v) ++run;
        if (run == 1) {
          // A lone 0x00 or 0xFF stays a literal, one byte shorter than an escape with its count.
          code.push_back(v);
        } else {
          // Only the low byte is kept: a run of 384 gives 383, stored as 127, which covers 128
          // rows. The remaining 256 rows then start a new run with count 255.
          const uint8_t extra = uint8_t(run - 1);  // runs past 256 rows go on in another run
          code.push_back(v == 0 ? escapes.nu1 : escapes.nu2);
          code.push_back(extra);
          skip[c] = extra;
        }
      }
    }
  }
  return code;
}

// Visits the cells in the same order as encode_pixels and needs the same escapes and direction. On
// failure the cells already unpacked stay changed.
bool decode_pixels(const std::vector<uint8_t>& code, const SkyEscapes& escapes, SkyDirection direction,
                   SkyPicture& picture) {
  int repeat[SKY_COLUMNS] = {};
  uint8_t held[SKY_COLUMNS] = {};
  size_t at = 0;
  for (int n = 0; n < SKY_ROWS; ++n) {
    const int y = scan_row(direction, n);
    for (int c = 0; c < SKY_COLUMNS; ++c) {
      uint8_t& byte = picture.pixel_byte(c, y);
      // Tested before reading, since a column inside a run has no byte in the code for this row.
      if (repeat[c] > 0) {
        byte = held[c];
        --repeat[c];
        continue;
      }
      if (at >= code.size()) return false;
      const uint8_t b = code[at++];
      if (b == escapes.nu1 || b == escapes.nu2) {
        if (at >= code.size()) return false;
        held[c] = b == escapes.nu1 ? 0x00 : 0xFF;
        // The count is consumed together with its escape, so a count that equals an escape value
        // is not mistaken for one. It excludes the current row: 5 means six rows in all.
        repeat[c] = code[at++];
        byte = held[c];
      } else {
        byte = b;
      }
    }
  }
  return true;
}

// Turns the column-major cells into row order: column 5 of row 2 becomes byte 69.
std::vector<uint8_t> attribute_file(const SkyPicture& picture) {
  std::vector<uint8_t> file;
  file.reserve(SKY_COLUMNS * SKY_ATTR_ROWS);
  for (int r = 0; r < SKY_ATTR_ROWS; ++r)
    for (int c = 0; c < SKY_COLUMNS; ++c) file.push_back(picture.attribute(c, r));
  return file;
}

std::vector<uint8_t> preview_rgb(const SkyPicture& picture) {
  std::vector<uint8_t> rgb(size_t(SKY_WIDTH) * SKY_ROWS * 3);
  for (int y = 0; y < SKY_ROWS; ++y) {
    for (int c = 0; c < SKY_COLUMNS; ++c) {
      const uint8_t attr = picture.attribute(c, y / 8), bits = picture.pixel_byte(c, y);
      for (int bit = 0; bit < 8; ++bit) {
        const bool set = bits & (0x80 >> bit);
        // The pixel index is scaled by three bytes: row 1, column 2, bit 3 is pixel 275, starting
        // at byte 825.
        put_colour(&rgb[(size_t(y) * SKY_WIDTH + size_t(c * 8 + bit)) * 3], set ? attr & 7 : attr >> 3 & 7);
      }
    }
  }
  return rgb;
}

// The names are string literals, so the pointers stay valid after the struct is gone.
SkyFileNames sky_file_names(SkyDirection direction) {
  if (direction == SkyDirection::down) return {"skyscroll_night.zxp", "skyscrdown.dat", "skyattrdown.dat"};
  return {"skyscroll_bez1.zxp", "skyscr.dat", "skyattr.dat"};
}
