// lzh-pack OUT.lzh FILE: writes a level-1 LHA archive holding FILE (under
// its base name) packed with the emulator's LH5 packer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "sound/lh5_pack.h"

namespace {

// Packs local time into the 32-bit MS-DOS form: years since 1980 from bit 25, month from 21, day
// from 16, hour from 11, minute from 5, and seconds halved, so odd seconds round down. 2024-03-05
// 12:30:10 gives 0x586563C5.
uint32_t dos_time_of(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  // An earlier year would make the year field negative; month and day count from 1, so the floor
  // sets both bits rather than returning 0.
  if (tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
  return uint32_t(tm.tm_year - 80) << 25 | uint32_t(tm.tm_mon + 1) << 21 | uint32_t(tm.tm_mday) << 16 |
         uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lzh-pack OUT.lzh FILE\n");
    return 2;
  }
  const char* out_path = argv[1];
  const char* in_path = argv[2];
  std::ifstream in(in_path, std::ios::binary);
  struct stat st {};
  if (!in || stat(in_path, &st) != 0) {
    std::fprintf(stderr, "lzh-pack: cannot read %s: %s\n", in_path, std::strerror(errno));
    return 1;
  }
  // Stream buffer iterators take the bytes raw, with no whitespace skipped; an empty file gives an
  // empty vector.
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
  std::string name = in_path;
  // "music/a.bin" becomes "a.bin"; a path without a slash is kept whole.
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);

  std::vector<uint8_t> archive;
  try {
    const std::vector<uint8_t> packed = lh5_pack(data.data(), data.size());
    archive = lha_level1_archive(name, packed, data.data(), data.size(), dos_time_of(st.st_mtime));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "lzh-pack: out of memory\n");
    return 1;
  }
  // Written beside the target and renamed, so a failed run leaves no half archive.
  const std::string tmp = std::string(out_path) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
  // fclose stands first so that the file is closed even after a short write; buffered data may
  // fail to reach the disk only here.
  if (f) ok = std::fclose(f) == 0 && ok;
  // The rename runs only when ok holds, so a failed write leaves an existing OUT.lzh untouched.
  if (!ok || std::rename(tmp.c_str(), out_path) != 0) {
    std::fprintf(stderr, "lzh-pack: cannot write %s: %s\n", out_path, std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
