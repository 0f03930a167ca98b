// Test support: what a frame leaves behind in the machine, as one value that
// two runs of the same program can compare frame by frame: every CPU
// register with the clock, the paging, the RAM in use, the picture cells and
// the frame's sound.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "screen/video_buffer.h"
#include "sound/sound_frame.h"

struct FrameDigest {
  std::string cpu;  // readable, for the failure message
  size_t ram = 0, picture = 0, sound = 0;
  bool operator==(const FrameDigest &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const FrameDigest &d) {
  return out << d.cpu << " ram=" << d.ram << " picture=" << d.picture << " sound=" << d.sound;
}

inline size_t bytes_hash(const void *p, size_t n) {
  return std::hash<std::string_view>{}(std::string_view(static_cast<const char *>(p), n));
}

// Every register of the machine's CPU 0 and no EI pending, so that two runs
// start from the same CPU (a reset keeps most registers).
inline void clear_cpu_registers() {
  for (Z80Reg *r : {&cpu.pc, &cpu.sp, &cpu.ir, &cpu.bc, &cpu.de, &cpu.hl, &cpu.af, &cpu.ix, &cpu.iy, &cpu.bc_alt,
                    &cpu.de_alt, &cpu.hl_alt, &cpu.af_alt, &cpu.memptr})
    r->v = 0;
  cpu.t = cpu.halt_t = 0;
  cpu.ei_t = 0xFFFFFFFFu;
  cpu.r_hi = cpu.iff1 = cpu.iff2 = cpu.halted = cpu.im = cpu.nmi_active = cpu.int_pending = 0;
  cpu.last_jump_pc = 0;
}

inline FrameDigest frame_digest() {
  std::ostringstream s;
  s << std::hex << "t=" << cpu.t << " pc=" << cpu.pc.w << " sp=" << cpu.sp.w << " ir=" << cpu.ir.w
    << " r_hi=" << int(cpu.r_hi) << " iff=" << int(cpu.iff1) << int(cpu.iff2) << " halted=" << int(cpu.halted)
    << " bc=" << cpu.bc.w << " de=" << cpu.de.w << " hl=" << cpu.hl.w << " af=" << cpu.af.w << " ix=" << cpu.ix.w
    << " iy=" << cpu.iy.w << " bc'=" << cpu.bc_alt.w << " de'=" << cpu.de_alt.w << " hl'=" << cpu.hl_alt.w
    << " af'=" << cpu.af_alt.w << " wz=" << cpu.memptr.w << " ei_t=" << cpu.ei_t << " halt_t=" << cpu.halt_t
    << " im=" << int(cpu.im) << " nmi=" << int(cpu.nmi_active) << " jump=" << cpu.last_jump_pc
    << " int=" << int(cpu.int_pending) << " frames=" << comp.frames << " 7ffd=" << int(comp.latch_7ffd)
    << " border=" << int(comp.border_attr) << " eff7_counters=" << int(eff7_counters[0]) << ',' << int(eff7_counters[2])
    << " pages=";
  for (unsigned w = 0; w < 4; ++w) s << page_index(bank_read[w]) << '/' << page_index(bank_write[w]) << ' ';
  FrameDigest d;
  d.cpu = s.str();
  d.ram = bytes_hash(ram, (size_t(temp.ram_mask) + 1) * PAGE_SIZE);
  d.picture = bytes_hash(video_buffer, VIDEO_BUFFER_SIZE);
  d.sound = bytes_hash(frame_samples, spbsize) ^ spbsize;
  return d;
}
