// Test support for the floppy tests: a manual device clock, register access
// to the controller, and small disks built in memory.
#pragma once

#include <cstring>
#include <vector>

#include "config/settings.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "storage/disk_images.h"
#include "storage/file_types.h"
#include "storage/wd1793.h"
#include "storage/wd93trk.h"

// The controller's "now" is comp.frame_start_t + cpu.t.
inline void set_clock(uint64_t t) {
  comp.frame_start_t = t;
  cpu.t = 0;
}
inline uint64_t clock_now() { return comp.frame_start_t + cpu.t; }
inline void advance(uint64_t dt) { comp.frame_start_t += dt; }

enum : uint8_t { REG_CMD = 0x1F, REG_TRACK = 0x3F, REG_SECTOR = 0x5F, REG_DATA = 0x7F, REG_SYSTEM = 0xFF };

// A controller with no disks, idle at time 0; Fast off unless asked.
inline void fresh_controller(bool fast = false) {
  for (FloppyDrive& d : fdc.drives) eject_disk(d);
  set_clock(0);
  fdc_reset_state();
  config.fdc_fast = fast;
  config.interleave = 0;
  for (uint8_t& w : config.write_protect) w = 0;
}

// Drive 0 selected, side 0, HLT on, out of reset.
inline void select_drive(unsigned n = 0, unsigned side = 0) {
  fdc_port_write(REG_SYSTEM, uint8_t(0x0C | n | (side ? 0 : 0x10)));
}

// Loads `bytes` into snbuf and runs the reader for `type` into `drive`.
inline uint8_t load_bytes(int drive, FileType type, const std::vector<uint8_t>& bytes) {
  std::memset(snbuf, 0, 4096);
  std::memcpy(snbuf, bytes.data(), bytes.size());
  snapsize = uint32_t(bytes.size());
  return load_disk_image(drive, type);
}

// A TRD image whose logical sector L holds the byte pattern (L + i) & 0xFF.
inline std::vector<uint8_t> pattern_trd(unsigned sectors) {
  std::vector<uint8_t> img(size_t(sectors) * 256);
  for (unsigned L = 0; L < sectors; ++L)
    for (unsigned i = 0; i < 256; ++i) img[L * 256 + i] = uint8_t(L * 7 + i);
  return img;
}

// Runs the controller until it leaves BUSY or `limit` t-states have passed,
// polling the status every `step`. Returns the time it took.
inline uint64_t run_until_idle(uint64_t limit, uint64_t step = 1000) {
  const uint64_t start = clock_now();
  while (clock_now() - start < limit) {
    if (!(fdc_port_read(REG_CMD) & WDS_BUSY)) break;
    advance(step);
  }
  return clock_now() - start;
}

// A sector of the drive's track (cyl, side) with number r, parsed fresh.
inline SectorHeader* sector_of(FloppyDrive& d, unsigned cyl, unsigned side, unsigned r) {
  invalidate_view(d.view);
  select_track(d.view, &d, cyl, side, 1);
  for (uint32_t i = 0; i < d.view.count; ++i)
    if (d.view.sectors[i].r == r) return &d.view.sectors[i];
  return nullptr;
}
