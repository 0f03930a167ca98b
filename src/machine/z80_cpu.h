// The Z80 processor object shared by the machine's CPU and the General Sound
// card's CPU: register block, interrupt state, the debugger's per-CPU fields,
// the memory access pairs and the six instruction handler tables.
//
// A CPU class derives from Z80Cpu and supplies the eight virtual operations;
// the handlers reach memory through `mem` (plain function pointers, no
// virtual call per access) and ports through read_port / write_port. The
// frame loops of each CPU live with that CPU (MainCpu, GsCpu); z80_step below
// is the plain "M1 then handler" step for tests and tools.
#pragma once

#include <array>
#include <cstdint>

// A 32-bit register slot of which the low 16 bits hold the register; a pair's
// high byte is its first register (B of BC, A of AF, I of IR), the low byte
// the second. `w` is the 16-bit value, `h` / `l` its bytes, `v` the slot.
// The upper 16 bits stay zero: everything writes through `w`, `h` or `l`.
union Z80Reg {
  uint32_t v;
  struct {
    uint16_t w;
    uint16_t unused_w;
  };
  struct {
    uint8_t l;
    uint8_t h;
    uint8_t unused_b2;
    uint8_t unused_b3;
  };
};
static_assert(sizeof(Z80Reg) == 4, "register slots are 32-bit");

// Memory as one CPU sees it: every handler read and write goes through the
// pair the CPU has in use (`mem`). Addresses arrive with the low 16 bits
// meaningful; an accessor must ignore the rest.
struct MemAccess {
  uint8_t (*read)(uint32_t address);
  void (*write)(uint32_t address, uint8_t value);
};

class Z80Cpu;

// Handler of op_table, opcb_table, oped_table, opdd_table, opfd_table: runs
// one whole instruction after the caller's first M1.
using Z80Op = void (*)(Z80Cpu &cpu);
// Handler of opddcb_table: gets the byte read at (IX+d)/(IY+d), sets F where
// the operation does, returns the byte to write back.
using Z80IndexedBitOp = uint8_t (*)(Z80Cpu &cpu, uint8_t value);

// F bits.
enum : uint8_t {
  Z80_CF = 0x01,
  Z80_NF = 0x02,
  Z80_PF = 0x04,  // parity / overflow
  Z80_F3 = 0x08,
  Z80_HF = 0x10,
  Z80_F5 = 0x20,
  Z80_ZF = 0x40,
  Z80_SF = 0x80,
};

class Z80Cpu {
 public:
  Z80Cpu();
  virtual ~Z80Cpu();

  // 1: pointer to the byte at `address` as mapped for reading (no side
  // effects: no access marks, no DMA stream).
  virtual uint8_t *get_mem_ptr(uint32_t address) = 0;
  // 2, 3: port cycles of IN and OUT (16-bit port number).
  virtual uint8_t read_port(uint32_t port) = 0;
  virtual void write_port(uint32_t port, uint8_t value) = 0;
  // 4: an M1 after the first: R += 1, t += 4, PC += 1, the byte read through
  // `mem` at the old PC. The handlers do the same inline (z80_m1 below).
  virtual uint8_t fetch_opcode() = 0;
  // 5: the byte on the data bus at interrupt acceptance.
  virtual uint8_t get_int_vector() = 0;
  // 6: wrap `t` into the next frame when it has passed the frame end.
  virtual void check_frame_end() = 0;
  // 7: called at the end of RETN.
  virtual void on_retn() = 0;

  // Register block, `t` through `im` (the debugger copies it as one piece).
  uint32_t t = 0;  // t-states since the start of the frame
  Z80Reg pc{};
  Z80Reg sp{};
  Z80Reg ir{};       // R counter in `l` (whole byte counts), I in `h`
  uint8_t r_hi = 0;  // bit 7 of R as last loaded by LD R,A
  uint8_t iff1 = 0;
  uint8_t iff2 = 0;
  uint8_t halted = 0;
  Z80Reg bc{};
  Z80Reg de{};
  Z80Reg hl{};
  Z80Reg af{};  // A in `h`, F in `l`
  Z80Reg ix{};
  Z80Reg iy{};
  Z80Reg bc_alt{};
  Z80Reg de_alt{};
  Z80Reg hl_alt{};
  Z80Reg af_alt{};
  Z80Reg memptr{};
  uint32_t ei_t = 0xFFFFFFFFu;  // t right after the last EI; -1 = none
  uint32_t halt_t = 0;          // t of the first execution of this HALT
  uint8_t im = 0;
  // End of the register block.

  uint8_t nmi_active = 0;
  uint16_t last_jump_pc = 0;

  // The debugger's fields (it only stores them here).
  int32_t dbg_cursor = -1;
  int32_t dbg_top = -1;
  int32_t dbg_column = 0;
  int32_t mem_cursor = 0;
  int32_t mem_top = 0;
  int32_t mem_low_nibble = 0;
  uint32_t branch_info = 0;
  uint32_t next_pc = 0;
  int32_t run_to = -1;
  int32_t step_sp = -1;
  uint32_t trace_lo = 0;
  uint32_t trace_hi = 0xFFFF;
  uint8_t debug_path = 0;
  uint8_t int_pending = 0;
  uint8_t atm_int_enable = 1;
  uint32_t cond_bp[16][128] = {};  // compiled conditions, 512 bytes each
  uint32_t cond_bp_count = 0;
  uint64_t stop_t = 0;
  uint32_t frame_t = 0;           // frame length; stays 0 on the General Sound CPU
  uint32_t shown_lines[22] = {};  // the debugger's trace of shown lines
  uint32_t cpu_index = 0;

  void (*page_name)(unsigned window, char *text) = nullptr;
  void (*step)() = nullptr;
  uint64_t (*t_since_stop)() = nullptr;
  void (*mark_stop)() = nullptr;

  uint8_t *access_map = nullptr;  // 65,536 flag bytes
  uint8_t break_now = 0;

  MemAccess *mem_fast = nullptr;
  MemAccess *mem_debug = nullptr;
  MemAccess *mem = nullptr;  // the pair in use

  // R as a program sees it.
  uint8_t r() const { return static_cast<uint8_t>((ir.l & 0x7F) | r_hi); }
};

// Handler tables, shared by both CPUs. opddcb_table holds 32 handlers, each
// in 8 consecutive slots (the low 3 bits only name the register copy).
extern const std::array<Z80Op, 256> op_table;
extern const std::array<Z80Op, 256> opcb_table;
extern const std::array<Z80Op, 256> oped_table;
extern const std::array<Z80Op, 256> opdd_table;
extern const std::array<Z80Op, 256> opfd_table;
extern const std::array<Z80IndexedBitOp, 256> opddcb_table;

// The prefix dispatchers (at CB, DD, ED, FD of op_table) and the shared
// no-operation handler.
void op_prefix_cb(Z80Cpu &cpu);
void op_prefix_dd(Z80Cpu &cpu);
void op_prefix_ed(Z80Cpu &cpu);
void op_prefix_fd(Z80Cpu &cpu);
void op_nop(Z80Cpu &cpu);

// Counts LD A,I and LD A,R on either CPU: their result depends on R and on
// the frame position, so the idle fast-forward refuses a loop that runs one.
extern uint32_t z80_ir_reads;

// Builds the run-time flag tables (z80_tables.h). Call once before any CPU
// runs; calling it again is harmless.
void make_z80_flag_tables();

// A run of DD/FD prefixes is not executed inside one handler: a prefix that
// another DD or FD follows is one 4-t-state step of its own that returns with
// PC on the next prefix and `ei_t` = `t`, so no interrupt is accepted at that
// boundary (loops test `t` != `ei_t`). t, R and results are those of the
// whole chain.

// What a reset clears on either CPU: PC, I and R, both interrupt
// flip-flops, HALT and the interrupt mode, the last jump and a pending
// interrupt. SP and the other registers keep their values.
inline void reset_z80_control(Z80Cpu &cpu) {
  cpu.pc.w = 0;
  cpu.ir.w = 0;
  cpu.r_hi = 0;
  cpu.iff1 = cpu.iff2 = 0;
  cpu.halted = 0;
  cpu.im = 0;
  cpu.last_jump_pc = 0;
  cpu.int_pending = 0;
}

// One M1 of a prefixed opcode, as fetch_opcode does it.
inline uint8_t z80_m1(Z80Cpu &cpu) {
  cpu.t += 4;
  cpu.ir.l++;
  return cpu.mem->read(cpu.pc.w++);
}

// One instruction with no interrupt check: the first M1 through `mem`, then
// the handler. For tests, tools and any loop that owns no fast fetch.
inline void z80_step(Z80Cpu &cpu) {
  uint8_t opcode = z80_m1(cpu);
  op_table[opcode](cpu);
}

// Steps until `t` reaches `t_end` (no interrupts). Two dispatch sites
// instead of one give the host's branch predictor more history to go on
// (measured: about a sixth faster; four sites were slower again).
inline void z80_run(Z80Cpu &cpu, uint32_t t_end) {
  while (cpu.t < t_end) {
    z80_step(cpu);
    if (cpu.t >= t_end) break;
    z80_step(cpu);
  }
}
