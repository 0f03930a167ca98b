// Test support: little-endian byte appenders and the standard records of a
// tape (flag, data, XOR checksum) and TAP files of them, for the tape tests,
// the fuzz seeds and the soak run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

inline void append16(std::vector<uint8_t> &b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void append24(std::vector<uint8_t> &b, unsigned v) {
  append16(b, v);
  b.push_back(uint8_t(v >> 16));
}
inline void append32(std::vector<uint8_t> &b, unsigned v) {
  append16(b, v);
  append16(b, v >> 16);
}

// A standard record: flag, data, the XOR checksum (or a wrong one).
inline std::vector<uint8_t> tape_record(uint8_t flag, const std::vector<uint8_t> &data, bool good_crc = true) {
  std::vector<uint8_t> r{flag};
  r.insert(r.end(), data.begin(), data.end());
  uint8_t x = 0;
  for (uint8_t v : r) x ^= v;
  r.push_back(good_crc ? x : uint8_t(x ^ 1));
  return r;
}

// A TAP file: each record behind its length.
inline std::vector<uint8_t> tap_file(std::initializer_list<std::vector<uint8_t>> records) {
  std::vector<uint8_t> f;
  for (const std::vector<uint8_t> &r : records) {
    append16(f, unsigned(r.size()));
    f.insert(f.end(), r.begin(), r.end());
  }
  return f;
}
