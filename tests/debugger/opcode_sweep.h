// Test support: every opcode form of the Z80 once, each in an 8-byte slot
// padded with 00 from 8000 on: the first bytes, CB xx, ED xx, DD xx, FD xx,
// DD CB d xx and FD CB d xx (d = xx, so both signs occur). Also runs the
// outside tools the sweep is set beside.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config/test_folder.h"

inline constexpr unsigned SWEEP_BASE = 0x8000;
inline constexpr unsigned SWEEP_SLOT = 8;

struct SweepSlot {
  unsigned address;
  uint8_t bytes[SWEEP_SLOT];
};

inline std::vector<SweepSlot> opcode_sweep() {
  std::vector<SweepSlot> slots;
  auto add = [&](std::initializer_list<unsigned> bytes) {
    SweepSlot s{unsigned(SWEEP_BASE + slots.size() * SWEEP_SLOT), {}};
    unsigned i = 0;
    for (unsigned b : bytes) s.bytes[i++] = uint8_t(b);
    slots.push_back(s);
  };
  for (unsigned x = 0; x < 256; ++x) add({x});
  for (unsigned x = 0; x < 256; ++x) add({0xCB, x});
  for (unsigned x = 0; x < 256; ++x) add({0xED, x});
  for (unsigned p : {0xDD, 0xFD})
    for (unsigned x = 0; x < 256; ++x) add({p, x});
  for (unsigned p : {0xDD, 0xFD})
    for (unsigned x = 0; x < 256; ++x) add({p, 0xCB, x, x});
  return slots;
}

inline std::string sweep_image(const std::vector<SweepSlot> &slots) {
  std::string image;
  for (const SweepSlot &s : slots) image.append(reinterpret_cast<const char *>(s.bytes), SWEEP_SLOT);
  return image;
}

inline bool tool_installed(const char *name) { return run_command(std::string("command -v ") + name).exit_code == 0; }

inline std::string hex_bytes(const uint8_t *bytes, unsigned n) {
  std::string text;
  char b[4];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    text += b;
  }
  return text;
}
