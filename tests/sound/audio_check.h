// Test support for the sound library tests: a small four-channel "M.K."
// module made here, a reader of 16-bit WAV files (what the outside tools
// write), and measures of a sound: its frequency, its energy, and how well
// it matches a reference after alignment and level matching.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audio_check {

// A module of two patterns at speed 3: a square wave (sample 1, 32 bytes)
// and a sawtooth (sample 2, 64 bytes), both looped, on the four channels in
// turn, one note every 16 rows.
inline std::string four_channel_module() {
  std::string m;
  auto put16 = [&m](unsigned v) {
    m += char(v >> 8);
    m += char(v & 0xFF);
  };
  std::string square, saw;
  for (int i = 0; i < 32; ++i) square += char(i < 16 ? 0x40 : 0xC0);
  for (int i = 0; i < 64; ++i) saw += char(uint8_t(i * 4 - 128));
  m += std::string("vantor test").append(9, '\0');
  for (int s = 0; s < 31; ++s) {
    const std::string* data = s == 0 ? &square : s == 1 ? &saw : nullptr;
    m += std::string(s < 2 ? "tone" : "").append(s < 2 ? 18 : 22, '\0');
    put16(data ? unsigned(data->size() / 2) : 0);
    m += char(0);                                  // finetune
    m += char(data ? 64 : 0);                      // volume
    put16(0);                                      // loop start
    put16(data ? unsigned(data->size() / 2) : 1);  // loop length
  }
  m += char(2);
  m += char(127);
  m += char(0);
  m += char(1);
  m.append(126, '\0');
  m += "M.K.";
  struct Note {
    int row, channel, sample, period[2];
  };
  const Note notes[] = {{0, 0, 1, {428, 320}}, {16, 1, 2, {214, 254}}, {32, 2, 1, {285, 285}}, {48, 3, 2, {190, 190}}};
  for (int pattern = 0; pattern < 2; ++pattern)
    for (int row = 0; row < 64; ++row)
      for (int ch = 0; ch < 4; ++ch) {
        uint8_t cell[4] = {0, 0, 0, 0};
        for (const Note& n : notes)
          if (n.row == row && n.channel == ch) {
            const int p = n.period[pattern];
            cell[0] = uint8_t((n.sample & 0xF0) | (p >> 8));
            cell[1] = uint8_t(p & 0xFF);
            cell[2] = uint8_t((n.sample & 0x0F) << 4);
          }
        if (row == 0 && ch == 0) cell[2] |= 0x0F, cell[3] = 3;  // speed 3
        m.append(reinterpret_cast<char*>(cell), 4);
      }
  return m + square + saw;
}

// The interleaved samples of a 16-bit PCM WAV file (empty when it is not
// one).
inline std::vector<int16_t> read_wav16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  if (file.size() < 12 || file.compare(0, 4, "RIFF") || file.compare(8, 4, "WAVE")) return {};
  auto u32 = [&file](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  bool pcm16 = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = u32(at + 4);
    if (!file.compare(at, 4, "fmt ")) pcm16 = file[at + 8 + 14] == 16;
    if (!file.compare(at, 4, "data") && pcm16) {
      std::vector<int16_t> s(std::min<size_t>(size, file.size() - at - 8) / 2);
      std::memcpy(s.data(), file.data() + at + 8, s.size() * 2);
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// One side of interleaved stereo.
inline std::vector<double> side(const std::vector<int16_t>& stereo, unsigned which) {
  std::vector<double> s;
  for (size_t i = which; i < stereo.size(); i += 2) s.push_back(stereo[i]);
  return s;
}

inline double rms(const std::vector<double>& s, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double e = 0;
  for (size_t i = from; i < to; ++i) e += s[i] * s[i];
  return to > from ? std::sqrt(e / double(to - from)) : 0;
}

// The frequency from the rising zero crossings (interpolated), 0 without
// two of them.
inline double frequency(const std::vector<double>& s, double rate, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

// The best correlation of `got` against `reference` over lags of up to
// `max_lag` samples either way, after matching levels.
inline double best_correlation(const std::vector<double>& got, const std::vector<double>& reference, int max_lag,
                               int* lag_found = nullptr) {
  double best = -2;
  const size_t n = std::min(got.size(), reference.size());
  for (int lag = -max_lag; lag <= max_lag; ++lag) {
    double gr = 0, gg = 0, rr = 0;
    for (size_t i = size_t(max_lag); i + size_t(max_lag) < n; ++i) {
      const double g = got[i], r = reference[size_t(int64_t(i) + lag)];
      gr += g * r, gg += g * g, rr += r * r;
    }
    const double c = gg > 0 && rr > 0 ? gr / std::sqrt(gg * rr) : 0;
    if (c > best) {
      best = c;
      if (lag_found) *lag_found = lag;
    }
  }
  return best;
}

}  // namespace audio_check
