// Kinds of files the loader recognises, the shared load buffer `snbuf` and
// the detector that fills it and classifies a file.
#pragma once

#include <cstddef>
#include <cstdint>

// Stored per drive as the save format, so the numbers are fixed.
enum FileType : uint8_t {
  FT_CANT_OPEN = 0,
  FT_UNKNOWN = 1,
  FT_TOO_BIG = 2,
  FT_SP = 3,
  FT_Z80 = 4,
  FT_SNA48 = 5,
  FT_SNA128 = 6,
  FT_TAP = 7,
  FT_TZX = 8,
  FT_CSW = 9,
  FT_HOBETA = 10,  // first of the disk kinds
  FT_SCL = 11,
  FT_TRD = 12,
  FT_FDI = 13,
  FT_TD0 = 14,
  FT_UDI = 15,
  FT_ISD = 16,
  FT_PRO = 17,
};

inline bool is_disk_type(uint8_t type) { return type >= FT_HOBETA; }

inline constexpr size_t SNBUF_SIZE = 2u << 20;
// The load buffer. Anyone may borrow it as scratch between operations.
extern uint8_t snbuf[SNBUF_SIZE];
// Bytes the last read_and_detect put into snbuf.
extern uint32_t snapsize;

// True when `name` ends in '.' + `ext3` (three lower-case letters) in any
// case; a longer extension does not match.
bool has_extension(const char *name, const char *ext3);
// Reads the file into snbuf and classifies it.
FileType read_and_detect(const char *name);
// Classifies the snapsize bytes already in snbuf as if read from `name`.
FileType detect_file_type(const char *name);
// Case-blind match with '?' (one character) and '*' (any run).
bool match_wildcard(const char *name, const char *mask);
