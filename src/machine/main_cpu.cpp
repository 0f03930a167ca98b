// The machine's CPU object, its memory accessors and its two frame loops.
//
// The fast loop is the normal path: M1 fetch and trap tests inline, no
// access marks. The debug loop adds the debugger's per-instruction check and
// the marking accessors. Both take the frame interrupt only inside the
// interrupt window at the start of the frame, never directly after EI, and
// handle the magic NMIs of the Scorpion models and ATM-TURBO 3.
#include "machine/main_cpu.h"

#include <x86intrin.h>

#include <array>
#include <cstdio>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "machine/reset.h"
#include "screen/ray.h"
#include "screen/status.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gsz80.h"
#include "storage/tape_player.h"
#include "storage/trdos_traps.h"

namespace {
uint8_t main_access_map[0x10000];

// General Sound DMA: the Pentagon maps the card's RAM stream into the ROM
// window while the card has DMA on (its registers are the card's own, gs).
inline bool gs_dma_read_hit(uint32_t a) {
  return gs.dma_on && config.model == MODEL_PENTAGON && (a & 0xC000) == 0 && !(comp.latch_eff7 & 8);
}

uint8_t gs_dma_read() {
  uint32_t d = gs.gsdma;
  gs.gsdma = (d + 1) & GS_DMA_MASK;
  gs_catch_up();
  return gs_ram[(d - 1) & GS_DMA_MASK];  // the stream runs one byte behind
}

void set_status(const char* format, const char* argument, int frames) {
  std::snprintf(status_text, sizeof status_text, format, argument);
  status_frames = frames;
}
}  // namespace

MainCpu cpu;
Z80Cpu* cpu_by_index[2] = {&cpu, &gscpu};

MemAccess main_fast_access = {read_main_memory, main_fast_write};
MemAccess main_debug_access = {read_main_memory_debug, main_debug_write};

uint8_t eff7_counters[4];
int32_t magic_nmi_pending;
int32_t last_out_port = -1;
int32_t last_in_port = -1;
uint8_t last_port_value;
uint32_t port_cycles;
bool idle_skip_enabled = true;
uint32_t idle_skips;

MainCpu::MainCpu() {
  cpu_index = 0;
  page_name = main_cpu_page_name;
  step = step_main_cpu;
  t_since_stop = main_cpu_t_since_stop;
  mark_stop = main_cpu_mark_stop;
  access_map = main_access_map;
  mem_fast = mem = &main_fast_access;
  mem_debug = &main_debug_access;
}

MainCpu::~MainCpu() = default;

uint8_t* MainCpu::get_mem_ptr(uint32_t address) { return bank_read[(address >> 14) & 3] + (address & 0x3FFF); }

uint8_t MainCpu::read_port(uint32_t port) {
  ++port_cycles;
  uint8_t value = port_in(port & 0xFFFF);
  last_port_value = value;
  return value;
}

void MainCpu::write_port(uint32_t port, uint8_t value) {
  ++port_cycles;
  port_out(port & 0xFFFF, value);
}

uint8_t MainCpu::fetch_opcode() {
  ir.l++;
  t += 4;
  return mem->read(pc.w++);
}

uint8_t MainCpu::get_int_vector() {
  if (comp.machine_flags & MF_FLOATING_BUS) return uint8_t(__rdtsc());
  return 0xFF;
}

void MainCpu::check_frame_end() {
  if (t < frame_t) return;
  comp.frame_start_t += frame_t;
  t -= frame_t;
  ei_t -= frame_t;
  comp.frames++;
  int_pending = 1;
}

void MainCpu::on_retn() {
  nmi_active = 0;
  apply_banks();
}

namespace {
// The read half of the fast pair, inlined into the loops' M1 fetch.
[[gnu::always_inline]] inline uint8_t read_main_inline(uint32_t a) {
  if (gs_dma_read_hit(a)) [[unlikely]]
    return gs_dma_read();
  return bank_read[(a >> 14) & 3][a & 0x3FFF];
}
}  // namespace

uint8_t read_main_memory(uint32_t a) { return read_main_inline(a); }

uint8_t read_main_memory_debug(uint32_t a) {
  uint8_t& mark = cpu.access_map[a & 0xFFFF];
  mark |= AM_READ;
  if (mark & AM_BPR) {
    debug_break |= AM_BPR;
    cpu.break_now |= AM_BPR;
  }
  return read_main_memory(a);
}

void main_fast_write(uint32_t a, uint8_t v) {
  const uint32_t a16 = a & 0xFFFF;
  if (gs.dma_on && config.model == MODEL_PENTAGON && a16 < 0x4000) [[unlikely]] {
    uint32_t d = gs.gsdma;
    gs_ram[d & GS_DMA_MASK] = v;
    gs.gsdma = (d + 1) & GS_DMA_MASK;
    gs_catch_up();
  }
  if (a16 < 0x800 && config.model == MODEL_ATM3 && (comp.atm3_bf & 4)) [[unlikely]] {
    atm_font[(a16 >> 3) | ((a16 & 7) << 8)] = v;
    paint_ray();
    return;
  }
  uint8_t* dest = bank_write[a16 >> 14] + (a16 & 0x3FFF);
  const uint8_t* paint = temp.paint_page;
  if (paint && dest >= paint && dest < paint + 0x1B00) {
    if (*dest == v) return;
    paint_ray();
  }
  *dest = v;
}

void main_debug_write(uint32_t a, uint8_t v) {
  uint8_t& mark = cpu.access_map[a & 0xFFFF];
  mark |= AM_WRITE;
  if (mark & AM_BPW) {
    debug_break |= AM_BPW;
    cpu.break_now |= AM_BPW;
  }
  main_fast_write(a, v);
}

bool accept_interrupt() {
  if (!cpu.int_pending || !cpu.iff1 || cpu.t == cpu.ei_t) return false;
  if ((config.model == MODEL_ATM710 || config.model == MODEL_ATM3) && !(comp.latch_77 & 0x20)) return false;
  MemAccess* m = cpu.mem;
  uint8_t bus = cpu.get_int_vector();
  uint16_t target = 0x0038;
  if (cpu.im == 2) {
    uint16_t vector = uint16_t(cpu.ir.h << 8 | bus);
    target = uint16_t(m->read(vector) | m->read(uint16_t(vector + 1)) << 8);
  }
  if (m->read(cpu.pc.w) == 0x76) cpu.pc.w++;  // leave HALT
  cpu.t += cpu.im == 2 ? 19 : 13;
  cpu.sp.w--;
  m->write(cpu.sp.w, cpu.pc.h);
  cpu.sp.w--;
  m->write(cpu.sp.w, cpu.pc.l);
  cpu.pc.w = target;
  cpu.memptr.w = target;
  cpu.halted = 0;
  cpu.iff1 = cpu.iff2 = 0;
  cpu.int_pending = 0;
  return true;
}

void perform_nmi() {
  MemAccess* m = cpu.mem_debug;
  if (m->read(cpu.pc.w) == 0x76) cpu.pc.w++;
  m->write(uint16_t(cpu.sp.w - 2), cpu.pc.l);
  m->write(uint16_t(cpu.sp.w - 1), cpu.pc.h);
  cpu.sp.w -= 2;
  cpu.pc.w = 0x0066;
  cpu.halted = 0;
  cpu.iff1 = 0;
  comp.latch_quorum_00 = 0;
}

namespace {

// DOS paging by the machine flags, then the TR-DOS traps where DOS may be
// left. Returns nothing; re-applies the paging itself.
inline void dos_paging_step() {
  const uint8_t f = comp.machine_flags;
  if (!(f & (MF_ENTER_DOS_3D | MF_LEAVE_DOS_ABOVE_ROM | MF_LEAVE_DOS_IN_RAM))) return;
  if (f & MF_ENTER_DOS_3D) {
    if (cpu.pc.h == 0x3D) {
      comp.machine_flags |= MF_DOS_ROM;
      apply_banks();
    }
    return;
  }
  bool leave = (f & MF_LEAVE_DOS_ABOVE_ROM) ? cpu.pc.w >= 0x4000 : page_is_ram(bank_read[cpu.pc.w >> 14]);
  if (leave) {
    comp.machine_flags &= uint8_t(~MF_DOS_ROM);
    apply_banks();
  }
  if (config.trdos_traps) trdos_traps();
}

inline void tape_step() {
  if (!tape_playing_now(comp.tape)) [[likely]]
    return;
  if (config.tape_traps && cpu.pc.w == 0x056B) tape_load_trap();
  if (tape_playing_now(comp.tape) && !config.sound_enabled) skip_busy_loops();
}

// The trap points before the M1 of every instruction.
[[gnu::always_inline]] inline void before_m1(bool pentagon) {
  dos_paging_step();
  tape_step();
  if (cpu.pc.h & temp.even_m1) cpu.t = (cpu.t + 1) & ~1u;
  if (pentagon) {
    const uint8_t e = comp.latch_eff7;
    if ((e & 0x81) == 0x81) eff7_counters[0]++;
    if ((e & 0x41) == 0x41) eff7_counters[2]++;
  }
}

[[gnu::always_inline]] inline void step_fast(bool pentagon) {
  before_m1(pentagon);
  cpu.t += 4;
  cpu.ir.l++;
  uint8_t opcode = read_main_inline(cpu.pc.w++);
  op_table[opcode](cpu);
}

// ATM-TURBO 3: a pending magic NMI is taken at the interrupt window.
inline bool atm3_magic_nmi() {
  if (config.model != MODEL_ATM3 || !magic_nmi_pending) return false;
  magic_nmi_pending = 0;
  cpu.nmi_active = 1;
  set_banks();
  set_status("NMI to %s", rom_mode_name(0), 50);
  perform_nmi();
  return true;
}

// After each instruction of the second phase: the ATM 3 NMI-state countdown
// and the Scorpion's magic NMI, which waits for PC to leave the ROM.
inline void after_instruction() {
  if (comp.atm3_be_count) [[unlikely]] {
    if (comp.atm3_be_count == 1) {
      cpu.nmi_active = 0;
      apply_banks();
    }
    comp.atm3_be_count--;
  }
  if (magic_nmi_pending && (config.model == MODEL_SCORPION || config.model == MODEL_PROFSCORP)) [[unlikely]] {
    magic_nmi_pending--;
    if (cpu.pc.w >= 0x4000) {
      set_rom_mode(ROM_MODE_DOS);
      set_status("NMI to %s", rom_mode_name(ROM_MODE_DOS), 50);
      perform_nmi();
      magic_nmi_pending = 0;
    }
  }
}

// ProfROM bank switching by reads of 0x0100, 0x0104, 0x0108, 0x010C.
void profrom_switch() {
  static constexpr uint8_t next_bank[4][4] = {{0, 1, 2, 3}, {3, 3, 3, 2}, {2, 2, 0, 1}, {1, 0, 1, 0}};
  static constexpr uint16_t trigger[4] = {0x0100, 0x0104, 0x0108, 0x010C};
  for (unsigned k = 0; k < 4; ++k) {
    if (!(cpu.access_map[trigger[k]] & AM_READ)) continue;
    uint8_t b = next_bank[k][comp.profrom_bank & 3] & temp.profrom_mask;
    comp.profrom_bank = b;
    rom_128 = rom_page(4 * b);
    rom_sos = rom_page(4 * b + 1);
    rom_sys = rom_page(4 * b + 2);
    rom_dos = rom_page(4 * b + 3);
    apply_banks();  // clears the four marks
  }
}

}  // namespace

void step_main_cpu() {
  before_m1(config.model == MODEL_PENTAGON);
  cpu.t += 4;
  cpu.ir.l++;
  uint8_t opcode = read_main_memory_debug(cpu.pc.w++);
  op_table[opcode](cpu);
  if (comp.machine_flags & MF_PROF_ROM) profrom_switch();
}

namespace {
// The interrupt window at the start of the frame, shared by both loops; `step`
// runs one instruction the loop's way. Ends early once the interrupt is taken.
template <class Step>
[[gnu::always_inline]] inline void run_interrupt_window(Step step) {
  const uint32_t intlen = config.intlen;
  cpu.halt_t = 0;
  cpu.int_pending = 1;
  while (cpu.t < intlen) {
    if (atm3_magic_nmi()) continue;
    accept_interrupt();
    step();
    if (!cpu.int_pending) break;
  }
  cpu.int_pending = 0;
  cpu.ei_t = 0xFFFFFFFFu;
}
}  // namespace

namespace {
// The idle fast-forward. A probe runs the loop at PC P with the writes
// watched until PC is back at P. When nothing outside the CPU was touched
// (no port cycle, no paging, no byte left changed, nothing painted) and the
// CPU is as it was apart from the clock and R, every further pass is the
// same pass: whole passes up to the frame end are then taken at once.
constexpr uint32_t kProbeBudget = 1024;  // t-states a probe may run
constexpr uint32_t kFirstProbeGap = 2048;
constexpr uint32_t kLongestProbeGap = 16384;
constexpr unsigned kProbeLogSize = 32;

struct ProbeWrite {
  uint8_t* dest;
  uint8_t before;
};

struct IdleProbe {
  ProbeWrite log[kProbeLogSize];  // the first write of each byte it changed
  unsigned logged;
  bool spoiled;  // a write the fast-forward cannot repeat
} probe;

void probe_write(uint32_t a, uint8_t v) {
  const uint32_t a16 = a & 0xFFFF;
  uint8_t* dest = bank_write[a16 >> 14] + (a16 & 0x3FFF);
  // Any write into the painted screen, even of the same value: the painter
  // reads the clock.
  if (screen_write_is_visible(dest, temp.paint_page)) probe.spoiled = true;
  else if (*dest != v) {
    unsigned k = 0;
    while (k < probe.logged && probe.log[k].dest != dest) ++k;
    if (k == probe.logged) {
      if (k == kProbeLogSize) probe.spoiled = true;
      else probe.log[probe.logged++] = {dest, *dest};
    }
  }
  main_fast_write(a, v);
}

MemAccess probe_access = {read_main_memory, probe_write};

// Everything a pass can leave behind in the CPU and the paging: the clock,
// R and the two time stamps apart, compared as one.
struct CpuImage {
  uint32_t t, ei_t, halt_t;
  uint8_t r;
  std::array<uintptr_t, 33> rest;
};

CpuImage cpu_image() {
  return {cpu.t,
          cpu.ei_t,
          cpu.halt_t,
          cpu.ir.l,
          {cpu.pc.w,
           cpu.sp.w,
           cpu.bc.w,
           cpu.de.w,
           cpu.hl.w,
           cpu.af.w,
           cpu.ix.w,
           cpu.iy.w,
           cpu.bc_alt.w,
           cpu.de_alt.w,
           cpu.hl_alt.w,
           cpu.af_alt.w,
           cpu.memptr.w,
           cpu.last_jump_pc,
           cpu.ir.h,
           cpu.r_hi,
           cpu.iff1,
           cpu.iff2,
           cpu.halted,
           cpu.im,
           cpu.nmi_active,
           cpu.int_pending,
           comp.machine_flags,
           uintptr_t(bank_read[0]),
           uintptr_t(bank_read[1]),
           uintptr_t(bank_read[2]),
           uintptr_t(bank_read[3]),
           uintptr_t(bank_write[0]),
           uintptr_t(bank_write[1]),
           uintptr_t(bank_write[2]),
           uintptr_t(bank_write[3]),
           uintptr_t(temp.paint_page),
           uintptr_t(temp.screen_page)}};
}

// A time stamp of the pass (EI, HALT) is either kept or renewed one pass
// later; anything else is not a repeat.
bool stamp_repeats(uint32_t before, uint32_t now, uint32_t pass) { return now == before || now - before == pass; }

bool same_but_clock(const CpuImage& a, const CpuImage& b) {
  const uint32_t pass = b.t - a.t;
  return a.rest == b.rest && stamp_repeats(a.ei_t, b.ei_t, pass) && stamp_repeats(a.halt_t, b.halt_t, pass);
}

bool memory_restored() {
  for (unsigned k = 0; k < probe.logged; ++k)
    if (*probe.log[k].dest != probe.log[k].before) return false;
  return true;
}

// What acts per instruction, per read or by the clock outside the CPU:
// while any of it is live no pass is a plain repeat.
bool idle_skip_possible(bool pentagon) {
  if (!idle_skip_enabled || cpu.mem != &main_fast_access) return false;
  if (tape_playing_now(comp.tape)) return false;
  if (pentagon && ((comp.latch_eff7 & 0x81) == 0x81 || (comp.latch_eff7 & 0x41) == 0x41)) return false;
  if (comp.atm3_be_count || magic_nmi_pending) return false;
  if (comp.machine_flags & MF_PROF_ROM) return false;
  if (gs.dma_on) return false;
  if (config.model == MODEL_ATM3 && (comp.atm3_bf & 4)) return false;
  return true;
}

// Skips the whole passes of the loop at the current PC that end before the
// frame end, keeping the last one and the tail to run. False when the code
// here is no repeating pass.
bool try_idle_skip(bool pentagon, uint32_t frame) {
  if (!idle_skip_possible(pentagon)) return false;
  const uint16_t p = cpu.pc.w;
  CpuImage anchor = cpu_image();
  const uint32_t ports = port_cycles, banks = bank_switches, ir_reads = z80_ir_reads;
  const uint32_t budget_end = cpu.t + kProbeBudget;
  probe.logged = 0;
  probe.spoiled = false;
  bool anchored_again = false;
  bool repeats = false;
  cpu.mem = &probe_access;
  while (cpu.t < budget_end && cpu.t < frame) {
    // The DOS entry and the TR-DOS traps act by PC.
    if (cpu.pc.h >= 0x3D && cpu.pc.h < 0x40) break;
    step_fast(pentagon);
    after_instruction();
    if (probe.spoiled || ports != port_cycles || banks != bank_switches || ir_reads != z80_ir_reads) break;
    if (cpu.pc.w != p) continue;
    const CpuImage now = cpu_image();
    if (same_but_clock(anchor, now) && memory_restored()) {
      repeats = true;
      break;
    }
    // The probe may have started outside the loop: anchor once more on its
    // first return here, then hold on (a routine called twice per pass).
    if (anchored_again) continue;
    anchored_again = true;
    anchor = now;
    probe.logged = 0;
  }
  cpu.mem = &main_fast_access;
  if (!repeats || cpu.t >= frame) return false;

  const uint32_t pass = cpu.t - anchor.t;
  // EvenM1 rounds by the clock's parity: only an even pass meets it the same.
  if (temp.even_m1 && (pass & 1)) return false;
  const uint32_t passes = (frame - cpu.t) / pass;
  if (passes < 2) return false;
  const uint32_t skipped = passes - 1;
  const uint8_t m1s = uint8_t(cpu.ir.l - anchor.r);
  cpu.t += skipped * pass;
  cpu.ir.l = uint8_t(cpu.ir.l + skipped * m1s);  // bit 7 of R is r_hi's
  if (cpu.ei_t != anchor.ei_t) cpu.ei_t += skipped * pass;
  if (cpu.halt_t != anchor.halt_t) cpu.halt_t += skipped * pass;
  ++idle_skips;
  return true;
}
}  // namespace

void run_cpu_frame() {
  const bool pentagon = config.model == MODEL_PENTAGON;
  run_interrupt_window([pentagon] { step_fast(pentagon); });
  const uint32_t frame = cpu.frame_t;
  uint32_t probe_gap = kFirstProbeGap;
  uint32_t next_probe = idle_skip_enabled ? cpu.t + probe_gap : frame;
  for (;;) {
    const uint32_t stop = next_probe < frame ? next_probe : frame;
    // Two instructions per pass: two dispatch sites predict better on the host.
    while (cpu.t < stop) {
      step_fast(pentagon);
      after_instruction();
      if (cpu.t >= stop) break;
      step_fast(pentagon);
      after_instruction();
    }
    if (cpu.t >= frame) break;
    // A frame that is not idle pays for fewer and fewer probes.
    if (!try_idle_skip(pentagon, frame) && probe_gap < kLongestProbeGap) probe_gap *= 4;
    next_probe = cpu.t + probe_gap;
  }
}

void run_cpu_frame_debug() {
  run_interrupt_window([] {
    check_debug_step(cpu);
    step_main_cpu();
  });
  while (cpu.t < cpu.frame_t) {
    check_debug_step(cpu);
    step_main_cpu();
    after_instruction();
  }
}
