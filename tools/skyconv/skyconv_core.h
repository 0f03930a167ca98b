// The sky-picture converter without its command line: reads the .zxp text
// picture (256 x 384 pixels, 32 x 48 attributes), normalises the attributes,
// chooses the two escape values of the run-length code, packs the pixels in
// either scan direction, unpacks them again and builds the preview and the
// attribute file. Files and PNG writing are left to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int SKY_COLUMNS = 32;    // bytes per pixel row, cells per attribute row
constexpr int SKY_ROWS = 384;      // pixel rows
constexpr int SKY_ATTR_ROWS = 48;  // attribute rows (8 pixel rows each)
constexpr int SKY_WIDTH = SKY_COLUMNS * 8;
constexpr int SKY_ZXP_LINES = 2 + SKY_ROWS + 1 + SKY_ATTR_ROWS;  // 435

struct SkyPicture {
  // Column-major: column c, row y at c * SKY_ROWS + y; bit 7 the leftmost pixel.
  std::array<uint8_t, SKY_COLUMNS * SKY_ROWS> pixels{};
  // Column-major: column c, attribute row r at c * SKY_ATTR_ROWS + r.
  std::array<uint8_t, SKY_COLUMNS * SKY_ATTR_ROWS> attributes{};

  uint8_t& pixel_byte(int column, int row) { return pixels[size_t(column) * SKY_ROWS + size_t(row)]; }
  uint8_t pixel_byte(int column, int row) const { return pixels[size_t(column) * SKY_ROWS + size_t(row)]; }
  uint8_t& attribute(int column, int row) { return attributes[size_t(column) * SKY_ATTR_ROWS + size_t(row)]; }
  uint8_t attribute(int column, int row) const { return attributes[size_t(column) * SKY_ATTR_ROWS + size_t(row)]; }
};

// Where a .zxp text was refused: the 1-based line and what is wrong with it.
struct ZxpError {
  int line = 0;
  std::string message;
};

// Reads a .zxp text: two header lines, 384 pixel lines of at least 256
// characters ('1' a set pixel, anything else clear), one line, 48 attribute
// lines of 32 two-digit hexadecimal values with one separator between two
// values. Text past those lengths is ignored. Returns false with `error` set
// when the text ends early or a line is too short or holds a non-hex digit.
bool parse_zxp(std::string_view text, SkyPicture& picture, ZxpError& error);

// Swaps ink and paper (inverting the cell's pixels, keeping BRIGHT, clearing
// FLASH) wherever a cell's ink meets the paper of the cell above or its paper
// meets that cell's ink; the cell above the top row counts as 0.
void normalise_attributes(SkyPicture& picture);

struct SkyEscapes {
  uint8_t nu1 = 0;      // starts a run of 0x00 bytes
  uint8_t nu2 = 0;      // starts a run of 0xFF bytes
  int free_values = 0;  // byte values the picture does not use
  // Both escapes are values the picture never uses, so the code can be read back.
  bool usable() const { return free_values >= 2; }
};

// The two smallest byte values that do not occur among the pixel bytes (0
// where there is none).
SkyEscapes choose_escapes(const SkyPicture& picture);

// The report: "NU1=n", "NU2=n", then "achtung NU1"/"achtung NU2" for every
// pixel byte equal to an escape, column by column, each from the top.
std::vector<std::string> report_lines(const SkyPicture& picture, const SkyEscapes& escapes);

enum class SkyDirection { up, down };  // rows 383..0 or 0..383

// The packed pixel file: per row in scan order, per column, a literal byte, a
// byte covered by a running run (nothing), or an escape and the run's extra
// row count (at most 255 more rows per run).
std::vector<uint8_t> encode_pixels(const SkyPicture& picture, const SkyEscapes& escapes, SkyDirection direction);

// Unpacks `code` into `picture.pixels`. Returns false when the code ends
// before the picture does.
bool decode_pixels(const std::vector<uint8_t>& code, const SkyEscapes& escapes, SkyDirection direction,
                   SkyPicture& picture);

// The 1,536-byte attribute file: attribute rows top to bottom, each left to right.
std::vector<uint8_t> attribute_file(const SkyPicture& picture);

// The preview, 256 x 384 pixels as red, green, blue bytes: each set pixel in
// its cell's ink colour, each clear one in its paper colour, full level,
// BRIGHT and FLASH ignored.
std::vector<uint8_t> preview_rgb(const SkyPicture& picture);

// The fixed file names of one direction, relative to the current folder.
struct SkyFileNames {
  const char* input;
  const char* pixel_file;
  const char* attribute_file;
};
SkyFileNames sky_file_names(SkyDirection direction);
