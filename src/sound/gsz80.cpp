// The card CPU, its accessors, the catch-up loop and the monitor hooks; see
// gsz80.h.
#include "sound/gsz80.h"

#include <cstdio>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "sound/gs.h"
#include "sound/gs_services.h"

namespace {
uint8_t gs_access_map[0x10000];

constexpr uint8_t HALT_OPCODE = 0x76;

inline bool in_sample_window(uint32_t a) { return (a & 0xE000) == 0x6000; }

// The fast read, inlined into the catch-up's M1 fetch. Addresses are taken
// modulo 64 KB: the IM 2 vector's high byte of table 0xFF lies at 0x10000.
[[gnu::always_inline]] inline uint8_t read_card(uint32_t address) {
  const uint32_t a = address & 0xFFFF;
  const uint8_t b = gs.read_map[a >> 14][a & 0x3FFF];
  if (in_sample_window(a)) [[unlikely]]
    gs_latch_sample(a, b);
  return b;
}

// The end of a card period with its interrupt. The interrupt is taken only
// with iff1 set and not directly after EI; one not taken is lost. ei_t moves
// back with t, so that an old EI cannot match a later period boundary and
// cost that period its interrupt.
void end_period() {
  GsCpu& c = gscpu;
  c.int_pending = 1;
  if (c.iff1 && c.t != c.ei_t) {
    MemAccess* m = c.mem;
    uint16_t vector = 0x0038;
    if (c.im == 2) {
      const uint32_t table = uint32_t(c.ir.h) << 8;
      vector = uint16_t(m->read(table + 255) | m->read(table + 256) << 8);
    }
    if (*c.get_mem_ptr(c.pc.w) == HALT_OPCODE) c.pc.w++;
    c.t += c.im == 2 ? 19 : 13;
    c.sp.w--;
    m->write(c.sp.w, c.pc.h);
    c.sp.w--;
    m->write(c.sp.w, c.pc.l);
    c.halted = c.iff2 = c.iff1 = 0;
    c.int_pending = 0;
    c.pc.w = vector;
    c.memptr.w = vector;
  }
  gs.time_base += GS_PERIOD;
  c.t -= GS_PERIOD;
  c.ei_t -= GS_PERIOD;
}

// A halted CPU fetches and runs its HALT every 4 ticks until the interrupt;
// up to `end` that changes nothing but t and R, so it is done in one go.
// Not in the sample window, where each of those fetches latches a sample.
inline bool skip_halt(uint32_t end) {
  GsCpu& c = gscpu;
  if (in_sample_window(c.pc.w) || *c.get_mem_ptr(c.pc.w) != HALT_OPCODE) return false;
  const uint32_t fetches = (end - c.t + 3) / 4;
  c.t += 4 * fetches;
  c.ir.l = uint8_t(c.ir.l + fetches);
  return true;
}

[[gnu::always_inline]] inline void step_fast() {
  GsCpu& c = gscpu;
  c.t += 4;
  c.ir.l++;
  const uint8_t opcode = read_card(c.pc.w++);
  op_table[opcode](c);
}

// Runs the card until its time reaches `target`, ending every period on
// the way. The debug variant checks for the debugger before each
// instruction; the fast one runs whole stretches up to the next stop.
template <bool Debug>
void run_card(uint64_t target) {
  GsCpu& c = gscpu;
  for (;;) {
    if (c.t >= GS_PERIOD) {
      end_period();
      continue;
    }
    const uint64_t base = gs.time_base;
    if (base + c.t >= target) return;
    if constexpr (Debug) {
      check_debug_step(c);
      z80_step(c);
    } else {
      const uint64_t left = target - base;
      const uint32_t end = left < GS_PERIOD ? uint32_t(left) : GS_PERIOD;
      while (c.t < end) {
        if (c.halted && skip_halt(end)) [[unlikely]]
          continue;
        step_fast();
      }
    }
  }
}
}  // namespace

GsCpu gscpu;

MemAccess gs_fast_access = {gs_read_mem, gs_write_mem};
MemAccess gs_debug_access = {gs_read_mem_debug, gs_write_mem_debug};

GsCpu::GsCpu() {
  cpu_index = 1;
  page_name = gs_page_name;
  step = gs_step;
  t_since_stop = gs_cycles_since_mark;
  mark_stop = gs_mark_cycles;
  access_map = gs_access_map;
  mem_fast = mem = &gs_fast_access;
  mem_debug = &gs_debug_access;
}

GsCpu::~GsCpu() = default;

uint8_t* GsCpu::get_mem_ptr(uint32_t address) { return gs.read_map[(address >> 14) & 3] + (address & 0x3FFF); }

uint8_t GsCpu::read_port(uint32_t port) { return gs_port_in(uint8_t(port)); }
void GsCpu::write_port(uint32_t port, uint8_t value) { gs_port_out(uint8_t(port), value); }

uint8_t GsCpu::fetch_opcode() {
  ir.l++;
  t += 4;
  return mem->read(pc.w++);
}

uint8_t GsCpu::get_int_vector() { return 0xFF; }

void GsCpu::check_frame_end() {
  if (t < GS_PERIOD) return;
  t -= GS_PERIOD;
  gs.time_base += GS_PERIOD;
  ei_t -= GS_PERIOD;
  int_pending = 1;
}

void GsCpu::on_retn() { nmi_active = 0; }

uint8_t gs_read_mem(uint32_t address) { return read_card(address); }

void gs_write_mem(uint32_t address, uint8_t value) {
  const uint32_t a = address & 0xFFFF;
  gs.write_map[a >> 14][a & 0x3FFF] = value;
}

uint8_t gs_read_mem_debug(uint32_t address) {
  uint8_t& mark = gscpu.access_map[address & 0xFFFF];
  mark |= AM_READ;
  if (mark & AM_BPR) {
    gscpu.break_now |= AM_BPR;
    debug_break |= AM_BPR;
  }
  return read_card(address);
}

void gs_write_mem_debug(uint32_t address, uint8_t value) {
  uint8_t& mark = gscpu.access_map[address & 0xFFFF];
  mark |= AM_WRITE;
  if (mark & AM_BPW) {
    gscpu.break_now |= AM_BPW;
    debug_break |= AM_BPW;
  }
  gs_write_mem(address, value);
}

uint64_t gs_card_now() { return gs.time_base + gscpu.t; }

uint64_t gs_card_ticks(uint32_t machine_ticks) {
  if (!config.frame) return 0;
  const float ticks = float(machine_ticks) * float(gs.ticks_per_frame) / float(config.frame) + 0.5f;
  return uint64_t(ticks);
}

uint32_t gs_machine_elapsed() {
  // Between a frame's end and the next frame's start cpu.t may already lie
  // below the old start; the card then stays where it is.
  const int32_t elapsed = int32_t(cpu.t - temp.sound_frame_t);
  return elapsed > 0 ? uint32_t(elapsed) : 0;
}

void gs_catch_up() {
  if (config.gs_type != GS_Z80) return;
  const uint64_t target = gs.sync_base + gs_card_ticks(gs_machine_elapsed());
  if (gscpu.debug_path) {
    gscpu.mem = gscpu.mem_debug;
    run_card<true>(target);
  } else {
    gscpu.mem = gscpu.mem_fast;
    run_card<false>(target);
  }
}

void gs_frame_start() {
  if (gscpu.t >= 0x7FFFFFFFu) fatal_errorf("assertion failed: gscpu.t < LONG_MAX (gsz80, line %d)", __LINE__);
  gs.frame_base = gs_card_now();
  start_renderer_frame(sound_gs);
}

void gs_page_name(unsigned window, char* text) {
  const uint8_t* page = gs.read_map[window & 3];
  text[0] = 0;
  if (page >= gs_ram && page < gs_ram + GS_RAM_PAGES * PAGE_SIZE)
    std::snprintf(text, 8, "RAM%2X", unsigned((page - gs_ram) / PAGE_SIZE));
  if (page >= gs_rom && page < gs_rom + GS_ROM_PAGES * PAGE_SIZE)
    std::snprintf(text, 8, "ROM%2X", unsigned((page - gs_rom) / PAGE_SIZE));
}

void gs_step() { z80_step(gscpu); }

void gs_mark_cycles() { gscpu.stop_t = gs_card_now(); }

uint64_t gs_cycles_since_mark() { return gs_card_now() - gscpu.stop_t; }
