// Test support for the IDE tests: image files in a scratch folder, the two
// devices opened from settings as apply_config opens them, and the channel
// driven register by register the way the port decoders drive it (a write
// to both devices, a read ANDed over both).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../config/test_folder.h"
#include "config/settings.h"
#include "storage/hddio.h"
#include "storage/ide.h"

namespace ide_test {

using Bytes = std::vector<uint8_t>;

enum : unsigned {
  R_ERROR = 1,
  R_COUNT = 2,
  R_SECTOR = 3,
  R_CYL_LOW = 4,
  R_CYL_HIGH = 5,
  R_DRIVE = 6,
  R_STATUS = 7,
  R_CONTROL = 8
};

inline void reg_out(unsigned reg, uint8_t value) {
  ata_write_reg(ide[0], reg, value);
  ata_write_reg(ide[1], reg, value);
}
inline uint8_t reg_in(unsigned reg) { return ata_read_reg(ide[0], reg) & ata_read_reg(ide[1], reg); }
inline void data_out(uint16_t word) {
  ata_write_data(ide[0], word);
  ata_write_data(ide[1], word);
}
inline uint16_t data_in() { return ata_read_data(ide[0]) & ata_read_data(ide[1]); }
inline uint16_t cylinder_regs() { return uint16_t(reg_in(R_CYL_LOW) | reg_in(R_CYL_HIGH) << 8); }

// `count` bytes of the data register, low byte first.
inline Bytes read_bytes(size_t count) {
  Bytes b;
  for (size_t i = 0; i < count; i += 2) {
    const uint16_t w = data_in();
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
  }
  return b;
}

inline void write_bytes(const Bytes &b) {
  for (size_t i = 0; i + 1 < b.size(); i += 2) data_out(uint16_t(b[i] | b[i + 1] << 8));
}

inline void select_device(unsigned slave, bool lba = true) {
  reg_out(R_DRIVE, uint8_t(0xA0 | (lba ? 0x40 : 0) | (slave ? 0x10 : 0)));
}

// The task file of an LBA command to the selected device.
inline void lba_task(unsigned slave, uint32_t lba, uint8_t count) {
  reg_out(R_DRIVE, uint8_t(0xE0 | (slave ? 0x10 : 0) | ((lba >> 24) & 0x0F)));
  reg_out(R_SECTOR, uint8_t(lba));
  reg_out(R_CYL_LOW, uint8_t(lba >> 8));
  reg_out(R_CYL_HIGH, uint8_t(lba >> 16));
  reg_out(R_COUNT, count);
}

inline void chs_task(unsigned slave, uint32_t cylinder, unsigned head, unsigned sector, uint8_t count) {
  reg_out(R_DRIVE, uint8_t(0xA0 | (slave ? 0x10 : 0) | (head & 0x0F)));
  reg_out(R_SECTOR, uint8_t(sector));
  reg_out(R_CYL_LOW, uint8_t(cylinder));
  reg_out(R_CYL_HIGH, uint8_t(cylinder >> 8));
  reg_out(R_COUNT, count);
}

// Sends a 12-byte packet to the selected ATAPI device.
inline void send_packet(const uint8_t (&packet)[12]) {
  reg_out(R_STATUS, 0xA0);
  for (unsigned i = 0; i < 12; i += 2) data_out(uint16_t(packet[i] | packet[i + 1] << 8));
}

// Sector n of the test disks: its number in the first two bytes, then a
// pattern that differs from sector to sector.
inline Bytes pattern_sector(uint32_t n) {
  Bytes s(512);
  for (unsigned i = 0; i < 512; ++i) s[i] = uint8_t(n * 7 + i * 3);
  s[0] = uint8_t(n);
  s[1] = uint8_t(n >> 8);
  return s;
}

inline Bytes pattern_disk(uint32_t sectors) {
  Bytes d;
  for (uint32_t n = 0; n < sectors; ++n) {
    const Bytes s = pattern_sector(n);
    d.insert(d.end(), s.begin(), s.end());
  }
  return d;
}

// Block n of the test CD images: its number in the first four bytes.
inline Bytes pattern_cd(uint32_t blocks) {
  Bytes d(size_t(blocks) * 2048);
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i / 2048 * 13 + i);
  for (uint32_t n = 0; n < blocks; ++n) std::memcpy(&d[size_t(n) * 2048], &n, 4);
  return d;
}

inline std::string as_text(const Bytes &b) { return std::string(b.begin(), b.end()); }

inline uint16_t word_at(const Bytes &b, unsigned word) { return uint16_t(b[2 * word] | b[2 * word + 1] << 8); }

// An identify string in reading order (the two characters of each word are
// stored swapped).
inline std::string ata_string(const Bytes &b, unsigned first_word, unsigned words) {
  std::string s;
  for (unsigned i = 0; i < 2 * words; ++i) s += char(b[2 * first_word + (i ^ 1)]);
  return s;
}

inline void set_device(HddDeviceConfig &d, const std::string &image, uint32_t c, uint32_t h, uint32_t s, uint32_t lba,
                       bool cd = false, bool read_only = false) {
  d = HddDeviceConfig{};
  std::snprintf(d.image, sizeof d.image, "%s", image.c_str());
  d.cylinders = c;
  d.heads = h;
  d.sectors = s;
  d.lba = lba;
  d.cd = cd;
  d.read_only = read_only;
}

// Both devices opened from config.hdd and reset as after a machine reset.
inline void open_both() {
  open_ata_device(ide[0], config.hdd[0]);
  open_ata_device(ide[1], config.hdd[1]);
  ide_reset_channel();
}

inline void close_both() {
  config.hdd[0] = HddDeviceConfig{};
  config.hdd[1] = HddDeviceConfig{};
  open_both();
}

// A scratch folder with a 20/4/16 hard-disk image (1,280 sectors) and a
// 40-block CD image, neither device open yet.
class IdeTest : public ::testing::Test {
 protected:
  TestFolder folder;
  std::string disk, cd;

  void SetUp() override {
    config = ConfigRecord{};
    disk = folder.file("disk.img");
    cd = folder.file("cd.iso");
    folder.write("disk.img", as_text(pattern_disk(1280)));
    folder.write("cd.iso", as_text(pattern_cd(40)));
    set_device(config.hdd[0], disk, 20, 4, 16, 1280);
    set_device(config.hdd[1], cd, 0, 0, 0, 0, true);
  }
  void TearDown() override { close_both(); }

  Bytes disk_bytes() const {
    const std::string text = folder.read("disk.img");
    return Bytes(text.begin(), text.end());
  }
};

}  // namespace ide_test
