// Test support for the loaders: the shipped configuration on a booted
// machine (OpenSE BASIC on the Pentagon, null host), a scratch folder, file
// helpers and a snapshot of the machine state to compare against.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/z80_cpu.h"
#include "machine/zx_input.h"
#include "screen/screen_tables.h"
#include "storage/file_types.h"

namespace storage_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline constexpr const char *OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

inline bool have_tool(const char *name) {
  const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

inline Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string &path, const Bytes &data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
}

inline void put16(Bytes &b, size_t at, unsigned v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// Puts `data` into snbuf as if read_and_detect had read it.
inline void stage(const Bytes &data) {
  std::memcpy(snbuf, data.data(), data.size());
  snapsize = uint32_t(data.size());
}

// Everything a snapshot carries, taken from the live machine.
struct MachineImage {
  uint16_t af, bc, de, hl, ix, iy, sp, pc, af_, bc_, de_, hl_;
  uint8_t i, r, iff1, iff2, im, latch_fe, latch_7ffd, border;
  std::vector<uint8_t> pages;  // RAM pages 0-7

  static MachineImage take() {
    MachineImage m;
    m.af = cpu.af.w, m.bc = cpu.bc.w, m.de = cpu.de.w, m.hl = cpu.hl.w;
    m.ix = cpu.ix.w, m.iy = cpu.iy.w, m.sp = cpu.sp.w, m.pc = cpu.pc.w;
    m.af_ = cpu.af_alt.w, m.bc_ = cpu.bc_alt.w, m.de_ = cpu.de_alt.w, m.hl_ = cpu.hl_alt.w;
    m.i = cpu.ir.h, m.r = cpu.r(), m.iff1 = cpu.iff1, m.iff2 = cpu.iff2, m.im = cpu.im;
    m.latch_fe = comp.latch_fe, m.latch_7ffd = comp.latch_7ffd, m.border = comp.border_attr;
    m.pages.assign(::ram, ::ram + 8 * PAGE_SIZE);
    return m;
  }
  bool operator==(const MachineImage &) const = default;
};

inline std::string describe_difference(const MachineImage &a, const MachineImage &b) {
  std::string out;
  char line[96];
  auto field = [&](const char *name, unsigned x, unsigned y) {
    if (x != y) {
      std::snprintf(line, sizeof line, "%s %04X != %04X; ", name, x, y);
      out += line;
    }
  };
  field("AF", a.af, b.af), field("BC", a.bc, b.bc), field("DE", a.de, b.de), field("HL", a.hl, b.hl);
  field("IX", a.ix, b.ix), field("IY", a.iy, b.iy), field("SP", a.sp, b.sp), field("PC", a.pc, b.pc);
  field("AF'", a.af_, b.af_), field("BC'", a.bc_, b.bc_), field("DE'", a.de_, b.de_), field("HL'", a.hl_, b.hl_);
  field("I", a.i, b.i), field("R", a.r, b.r), field("IFF1", a.iff1, b.iff1), field("IFF2", a.iff2, b.iff2);
  field("IM", a.im, b.im), field("FE", a.latch_fe, b.latch_fe), field("7FFD", a.latch_7ffd, b.latch_7ffd);
  field("border", a.border, b.border);
  for (size_t i = 0; i < a.pages.size() && i < b.pages.size(); ++i)
    if (a.pages[i] != b.pages[i]) {
      std::snprintf(line, sizeof line, "RAM page %zu offset %04zX: %02X != %02X", i / PAGE_SIZE, i % PAGE_SIZE,
                    a.pages[i], b.pages[i]);
      out += line;
      break;
    }
  return out;
}

// A booted machine on the shipped INI with a scratch program folder.
class MachineTest : public ShippedMachineTest {
 protected:
  void SetUp() override {
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor-storage-"));
    boot_shipped_settings();
  }
  std::string path(const std::string &name) const { return (folder / name).string(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) emulate_frame();
  }
  // Types `text` through the paste typer. The ROM takes the same key twice
  // (the two quotes of LOAD "") only after it has seen it released for five
  // frames.
  void type_text(const char *text) {
    config.hold_delay = 2;
    config.release_delay = 6;
    config.newline_delay = 5;
    paste_text_utf8(input, text);
  }
};

}  // namespace storage_test
