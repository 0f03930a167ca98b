// The IDE channel as an emulated driver drives it: a hard-disk image as
// master and a CD image as slave, opened from settings the way apply_config
// opens them (geometry within the limits load_config enforces, read-only or
// not, the image sizes all from the input), then a stream of register and
// data accesses from the input. ATAPI packets, task files and sector counts
// are whatever the stream writes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "fuzz_machine.h"
#include "storage/hddio.h"
#include "storage/ide.h"

namespace {

struct Input {
  const uint8_t *p, *end;
  uint8_t byte() { return p < end ? *p++ : 0; }
  bool more() const { return p < end; }
};

std::string pattern(size_t bytes, uint8_t seed) {
  std::string s(bytes, 0);
  for (size_t i = 0; i < bytes; ++i) s[i] = char(seed + i * 7 + i / 512);
  return s;
}

void set_device(HddDeviceConfig &d, const std::string &image, uint32_t c, uint32_t h, uint32_t s, uint32_t lba, bool cd,
                bool read_only) {
  d = HddDeviceConfig{};
  std::snprintf(d.image, sizeof d.image, "%s", image.c_str());
  d.cylinders = c, d.heads = h, d.sectors = s, d.lba = lba;
  d.cd = cd, d.read_only = read_only;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz_begin()) return 0;
  static const std::string disk = fuzz_file("disk.img"), cd = fuzz_file("cd.iso");
  Input in{data, data + size};
  const uint32_t c = (in.byte() | in.byte() << 8) % 16384, h = in.byte() % 17, s = in.byte() % 64;
  const uint8_t flags = in.byte();
  const size_t disk_bytes = size_t(in.byte() % 64) * 512 + (flags & 0x10 ? in.byte() : 0);
  const size_t cd_bytes = size_t(in.byte() % 24) * 2048 + (flags & 0x20 ? in.byte() : 0);
  const uint32_t lba = flags & 0x04 ? uint32_t(in.byte() | in.byte() << 8) : uint32_t(disk_bytes / 512);
  fuzz_write_file(disk, pattern(disk_bytes, 0x11));
  fuzz_write_file(cd, pattern(cd_bytes, 0x5A));
  set_device(config.hdd[0], disk, c, h, s, lba, false, flags & 1);
  set_device(config.hdd[1], cd, 0, 0, 0, 0, !(flags & 2), false);
  open_ata_device(ide[0], config.hdd[0]);
  open_ata_device(ide[1], config.hdd[1]);
  ide_reset_channel();

  // Every access reaches both devices; a read ANDs both, as the port decoders do.
  while (in.more()) {
    const uint8_t op = in.byte();
    const unsigned reg = 1 + (op & 7);
    switch (op >> 5) {
      case 0:
      case 1: {
        const uint8_t v = in.byte();
        for (AtaDevice &d : ide) ata_write_reg(d, reg, v);
        break;
      }
      case 2:
        for (AtaDevice &d : ide) ata_read_reg(d, reg);
        break;
      case 3: {
        const uint16_t w = uint16_t(in.byte() | in.byte() << 8);
        for (AtaDevice &d : ide) ata_write_data(d, w);
        break;
      }
      case 4:
      case 5:
        for (unsigned n = 0; n < 1u + (op & 0x3F) * 8u; ++n)
          for (AtaDevice &d : ide) ata_read_data(d);
        break;
      case 6:
        for (AtaDevice &d : ide) ata_read_intrq(d);
        break;
      default: ide_reset_channel(); break;
    }
  }
  config.hdd[0] = HddDeviceConfig{};
  config.hdd[1] = HddDeviceConfig{};
  open_ata_device(ide[0], config.hdd[0]);
  open_ata_device(ide[1], config.hdd[1]);
  return 0;
}
