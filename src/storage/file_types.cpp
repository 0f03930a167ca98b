// File kind detection: size rules first, then extensions, then signatures;
// a later rule that matches overrides an earlier one.
#include "storage/file_types.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/settings.h"

namespace {

uint32_t u16_at(uint32_t at) { return snbuf[at] | snbuf[at + 1] << 8; }
uint32_t u32_at(uint32_t at) { return u16_at(at) | u16_at(at + 2) << 16; }
// Bytes behind the file count as zero (the buffer may hold an older file).
uint8_t byte_at(uint64_t at) { return at < snapsize ? snbuf[at] : 0; }

bool detect_scl() {
  if (std::memcmp(snbuf, "SINCLAIR", 8) != 0) return false;
  const unsigned files = snbuf[8];
  uint64_t sectors = 0;
  for (unsigned i = 0; i < files; ++i) sectors += byte_at(22 + 14ull * i);
  return snapsize >= 9 + 14ull * files + 256 * sectors;
}

}  // namespace

bool has_extension(const char *name, const char *ext3) {
  const char *dot = std::strrchr(name, '.');
  if (!dot) return false;
  // The four bytes behind the dot with the case bit set: the NUL at the end
  // becomes a space, so "tap" matches ".tap" but not ".tape".
  for (int i = 0; i < 4; ++i) {
    const char c = dot[1 + i];
    const char want = i < 3 ? ext3[i] : ' ';
    if (char(c | 0x20) != want) return false;
    if (!c) return i == 3;
  }
  return true;
}

FileType detect_file_type(const char *name) {
  if (snapsize < 32) return FT_UNKNOWN;
  const uint32_t size = snapsize;
  FileType t = FT_UNKNOWN;
  if (size == 131103 || size == 147487) t = FT_SNA128;
  if (size == 49179) t = FT_SNA48;
  if (has_extension(name, "tap")) t = FT_TAP;
  else if (has_extension(name, "z80")) t = FT_Z80;
  if (config.beta128) {
    if (snbuf[13] == 0 && snbuf[14] != 0 && size == snbuf[14] * 256u + 17) t = FT_HOBETA;
    if (size >= 8192) {
      if (has_extension(name, "trd") && size % 256 == 0) t = FT_TRD;
      else if (has_extension(name, "isd")) t = FT_ISD;
      else if (has_extension(name, "pro")) t = FT_PRO;
    }
    if (detect_scl()) t = FT_SCL;
    if (std::memcmp(snbuf, "FDI", 3) == 0 && u16_at(4) <= 86 && u16_at(6) <= 2) t = FT_FDI;
    if ((snbuf[0] | 0x20) == 't' && (snbuf[1] | 0x20) == 'd' && snbuf[4] >= 10 && snbuf[4] <= 21 && snbuf[9] <= 2)
      t = FT_TD0;
    if (std::memcmp(snbuf, "UDI!", 4) == 0 && u32_at(4) == size - 4 && snbuf[9] < 86 && snbuf[10] < 2 && snbuf[8] == 0)
      t = FT_UDI;
  }
  if (std::memcmp(snbuf, "ZXTape!\x1A", 8) == 0) t = FT_TZX;
  if (size > 34 && std::memcmp(snbuf, "Compressed Square Wave\x1A", 23) == 0) t = FT_CSW;
  if (snbuf[0] == 'S' && snbuf[1] == 'P' && u16_at(2) + 38 == size) t = FT_SP;
  return t;
}

FileType read_and_detect(const char *name) {
  std::FILE *f = std::fopen(name, "rb");
  if (!f) return FT_CANT_OPEN;
  snapsize = uint32_t(std::fread(snbuf, 1, SNBUF_SIZE, f));
  std::fclose(f);
  if (snapsize == SNBUF_SIZE) return FT_TOO_BIG;
  return detect_file_type(name);
}

bool match_wildcard(const char *name, const char *mask) {
  // One step back to the last '*' is enough: whatever an earlier star would
  // have taken, the last one can take as well. Trying every split of every
  // star instead takes exponential time on a mask of many stars.
  const auto lower = [](char c) { return char(std::tolower(uint8_t(c))); };
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    const char m = lower(*mask);
    if (m == '*') {
      star = ++mask;
      resume = name;
    } else if (m && (m == '?' || m == lower(*name))) {
      ++mask, ++name;
    } else if (star) {
      mask = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return !*mask;
}
