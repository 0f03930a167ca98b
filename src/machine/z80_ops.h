// Private to the Z80 handler units: register selection, bus helpers and the
// handler families of the unprefixed table, written once as templates over
// the register fields and the index register (HL, IX or IY), so that the DD
// and FD tables reuse the very same functions for the slots that do not name
// H, L, HL or (HL).
//
// Timing: the caller has added 4 t-states for every M1 already done; each
// handler adds the rest of the instruction, split around its memory writes
// and port cycles so that each happens at its own t-state.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "machine/z80_cpu.h"
#include "machine/z80_tables.h"

namespace z80ops {

// Index register playing HL.
enum : int { kHL = 0, kIX = 1, kIY = 2 };

template <int X>
inline Z80Reg &xr(Z80Cpu &c) {
  if constexpr (X == kHL) return c.hl;
  else if constexpr (X == kIX) return c.ix;
  else return c.iy;
}

// 8-bit register by its opcode field (6, the memory operand, excluded); with
// X, H and L stand for the index register's halves.
template <int R, int X = kHL>
inline uint8_t &r8(Z80Cpu &c) {
  static_assert(R >= 0 && R <= 7 && R != 6, "no register in field value 6");
  if constexpr (R == 0) return c.bc.h;
  else if constexpr (R == 1) return c.bc.l;
  else if constexpr (R == 2) return c.de.h;
  else if constexpr (R == 3) return c.de.l;
  else if constexpr (R == 4) return xr<X>(c).h;
  else if constexpr (R == 5) return xr<X>(c).l;
  else return c.af.h;
}

// Register pair by the rr field (BC, DE, HL, SP) and the qq field of PUSH and
// POP (BC, DE, HL, AF).
template <int P, int X = kHL>
inline Z80Reg &rr(Z80Cpu &c) {
  if constexpr (P == 0) return c.bc;
  else if constexpr (P == 1) return c.de;
  else if constexpr (P == 2) return xr<X>(c);
  else return c.sp;
}
template <int P, int X = kHL>
inline Z80Reg &qq(Z80Cpu &c) {
  if constexpr (P == 3) return c.af;
  else return rr<P, X>(c);
}

inline uint8_t &reg_a(Z80Cpu &c) { return c.af.h; }
inline uint8_t &reg_f(Z80Cpu &c) { return c.af.l; }

inline uint8_t rd(Z80Cpu &c, uint16_t a) { return c.mem->read(a); }
inline void wr(Z80Cpu &c, uint16_t a, uint8_t v) { c.mem->write(a, v); }
inline uint8_t imm8(Z80Cpu &c) { return c.mem->read(c.pc.w++); }
inline uint16_t imm16(Z80Cpu &c) {
  const uint16_t lo = imm8(c);
  const uint16_t hi = imm8(c);
  return static_cast<uint16_t>(lo | (hi << 8));
}
// (IX+d) / (IY+d): reads d at PC.
template <int X>
inline uint16_t index_addr(Z80Cpu &c) {
  const int8_t d = static_cast<int8_t>(imm8(c));
  return static_cast<uint16_t>(xr<X>(c).w + d);
}

inline void push16(Z80Cpu &c, uint16_t v) {
  wr(c, --c.sp.w, static_cast<uint8_t>(v >> 8));
  wr(c, --c.sp.w, static_cast<uint8_t>(v));
}
inline uint16_t pop16(Z80Cpu &c) {
  const uint16_t lo = rd(c, c.sp.w++);
  const uint16_t hi = rd(c, c.sp.w++);
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Address of the instruction's first byte, from inside a handler that has
// had `m1s` M1 fetches (prefixes included) and no operand read yet.
inline uint16_t op_start(const Z80Cpu &c, int m1s) { return static_cast<uint16_t>(c.pc.w - m1s); }

template <int CC>
inline bool cond(const Z80Cpu &c) {
  const uint8_t f = c.af.l;
  if constexpr (CC == 0) return !(f & Z80_ZF);
  else if constexpr (CC == 1) return f & Z80_ZF;
  else if constexpr (CC == 2) return !(f & Z80_CF);
  else if constexpr (CC == 3) return f & Z80_CF;
  else if constexpr (CC == 4) return !(f & Z80_PF);
  else if constexpr (CC == 5) return f & Z80_PF;
  else if constexpr (CC == 6) return !(f & Z80_SF);
  else return f & Z80_SF;
}

// ---- 8-bit ALU (shared with the DD/FD forms) ----

template <int OP>
inline void alu(Z80Cpu &c, uint8_t v) {
  uint8_t &a = c.af.h;
  uint8_t &f = c.af.l;
  if constexpr (OP == 0) {  // ADD
    f = flags_add[0][v][a];
    a = static_cast<uint8_t>(a + v);
  } else if constexpr (OP == 1) {  // ADC
    const unsigned cy = f & Z80_CF;
    f = flags_add[cy][v][a];
    a = static_cast<uint8_t>(a + v + cy);
  } else if constexpr (OP == 2) {  // SUB
    f = flags_sub[0][a][v];
    a = static_cast<uint8_t>(a - v);
  } else if constexpr (OP == 3) {  // SBC
    const unsigned cy = f & Z80_CF;
    f = flags_sub[cy][a][v];
    a = static_cast<uint8_t>(a - v - cy);
  } else if constexpr (OP == 4) {  // AND
    a &= v;
    f = flags_szp[a] | Z80_HF;
  } else if constexpr (OP == 5) {  // XOR
    a ^= v;
    f = flags_szp[a];
  } else if constexpr (OP == 6) {  // OR
    a |= v;
    f = flags_szp[a];
  } else {  // CP
    f = flags_cp[a][v];
  }
}

// ---- CB rotates and shifts (shared with DDCB/FDCB) ----

template <int Y>
inline uint8_t rot(Z80Cpu &c, uint8_t v) {
  uint8_t &f = c.af.l;
  if constexpr (Y == 0) {  // RLC
    f = flags_rlc[v];
    return rlc_result[v];
  } else if constexpr (Y == 1) {  // RRC
    f = flags_rrc[v];
    return rrc_result[v];
  } else if constexpr (Y == 2) {  // RL
    const unsigned cy = f & Z80_CF;
    f = cy ? flags_sll[v] : flags_sla[v];
    return static_cast<uint8_t>((v << 1) | cy);
  } else if constexpr (Y == 3) {  // RR
    const unsigned cy = f & Z80_CF;
    f = cy ? flags_rr1[v] : flags_srl[v];
    return static_cast<uint8_t>((v >> 1) | (cy << 7));
  } else if constexpr (Y == 4) {  // SLA
    f = flags_sla[v];
    return static_cast<uint8_t>(v << 1);
  } else if constexpr (Y == 5) {  // SRA
    f = flags_sra[v];
    return static_cast<uint8_t>((v >> 1) | (v & 0x80));
  } else if constexpr (Y == 6) {  // SLL
    f = flags_sll[v];
    return static_cast<uint8_t>((v << 1) | 1);
  } else {  // SRL
    f = flags_srl[v];
    return static_cast<uint8_t>(v >> 1);
  }
}

// BIT b: bits 5 and 3 come from `undoc` (the register, or MEMPTR's high byte).
template <int B>
inline void bit_test(Z80Cpu &c, uint8_t v, uint8_t undoc) {
  const uint8_t f = flags_szp[v & (1u << B)] | Z80_HF | (c.af.l & Z80_CF);
  c.af.l = static_cast<uint8_t>((f & ~0x28) | (undoc & 0x28));
}

// ---- Unprefixed handler families; X != kHL gives the DD/FD own forms ----

void op_halt(Z80Cpu &c);

template <int D, int S, int X>
void op_ld_r_r(Z80Cpu &c) {
  if constexpr (D == 6) {  // LD (HL),r / LD (IX+d),r with the real r
    if constexpr (X == kHL) {
      c.t += 3;
      wr(c, c.hl.w, r8<S>(c));
    } else {
      const uint16_t a = index_addr<X>(c);
      wr(c, a, r8<S>(c));
      c.t += 11;
    }
  } else if constexpr (S == 6) {  // LD r,(HL) / LD r,(IX+d)
    if constexpr (X == kHL) {
      c.t += 3;
      r8<D>(c) = rd(c, c.hl.w);
    } else {
      const uint16_t a = index_addr<X>(c);
      c.t += 11;
      r8<D>(c) = rd(c, a);
    }
  } else {
    r8<D, X>(c) = r8<S, X>(c);
  }
}

template <int D, int X>
void op_ld_r_n(Z80Cpu &c) {
  if constexpr (D == 6) {
    if constexpr (X == kHL) {
      const uint8_t n = imm8(c);
      c.t += 6;
      wr(c, c.hl.w, n);
    } else {
      const uint16_t a = index_addr<X>(c);
      const uint8_t n = imm8(c);
      wr(c, a, n);
      c.t += 11;
    }
  } else {
    c.t += 3;
    r8<D, X>(c) = imm8(c);
  }
}

template <int P, int X>
void op_ld_rr_nn(Z80Cpu &c) {
  c.t += 6;
  rr<P, X>(c).w = imm16(c);
}

template <int P>
void op_ld_mrr_a(Z80Cpu &c) {  // LD (BC),A / LD (DE),A
  c.t += 3;
  wr(c, rr<P>(c).w, c.af.h);
  c.memptr.h = c.af.h;
}

template <int P>
void op_ld_a_mrr(Z80Cpu &c) {  // LD A,(BC) / LD A,(DE)
  c.t += 3;
  c.af.h = rd(c, rr<P>(c).w);
  c.memptr.w = static_cast<uint16_t>(rr<P>(c).w + 1);
}

// LD (nn),rr and LD rr,(nn) with the prefixed timing, shared by the DD/FD
// forms of the HL opcodes and the ED forms for every pair.
inline void store16_mnn(Z80Cpu &c, const Z80Reg &r) {
  const uint16_t nn = imm16(c);
  wr(c, nn, r.l);
  wr(c, static_cast<uint16_t>(nn + 1), r.h);
  c.t += 12;
  c.memptr.w = static_cast<uint16_t>(nn + 1);
}

inline void load16_mnn(Z80Cpu &c, Z80Reg &r) {
  const uint16_t nn = imm16(c);
  c.t += 12;
  r.l = rd(c, nn);
  r.h = rd(c, static_cast<uint16_t>(nn + 1));
  c.memptr.w = static_cast<uint16_t>(nn + 1);
}

template <int X>
void op_ld_mnn_hl(Z80Cpu &c) {
  if constexpr (X == kHL) {
    const uint16_t nn = imm16(c);
    c.t += 9;
    wr(c, nn, c.hl.l);
    c.t += 3;
    wr(c, static_cast<uint16_t>(nn + 1), c.hl.h);
    c.memptr.w = static_cast<uint16_t>(nn + 1);
  } else {
    store16_mnn(c, xr<X>(c));
  }
}

template <int X>
void op_ld_hl_mnn(Z80Cpu &c) {
  load16_mnn(c, xr<X>(c));
}

inline void op_ld_mnn_a(Z80Cpu &c) {
  const uint16_t nn = imm16(c);
  c.t += 9;
  wr(c, nn, c.af.h);
  c.memptr.w = static_cast<uint16_t>((c.af.h << 8) | ((nn + 1) & 0xFF));
}

inline void op_ld_a_mnn(Z80Cpu &c) {
  const uint16_t nn = imm16(c);
  c.t += 9;
  c.af.h = rd(c, nn);
  c.memptr.w = static_cast<uint16_t>(nn + 1);
}

template <int X>
void op_ld_sp_hl(Z80Cpu &c) {
  c.t += 2;
  c.sp.w = xr<X>(c).w;
}

template <int P, int X>
void op_pop_qq(Z80Cpu &c) {
  c.t += 6;
  qq<P, X>(c).w = pop16(c);
}

template <int P, int X>
void op_push_qq(Z80Cpu &c) {
  if constexpr (X == kHL) {
    c.t += 7;
    push16(c, qq<P, X>(c).w);
  } else {
    push16(c, qq<P, X>(c).w);
    c.t += 7;
  }
}

inline void op_ex_af_af_alt(Z80Cpu &c) { std::swap(c.af.v, c.af_alt.v); }
inline void op_exx(Z80Cpu &c) {
  std::swap(c.bc.v, c.bc_alt.v);
  std::swap(c.de.v, c.de_alt.v);
  std::swap(c.hl.v, c.hl_alt.v);
}
inline void op_ex_de_hl(Z80Cpu &c) { std::swap(c.de.v, c.hl.v); }

template <int X>
void op_ex_msp_hl(Z80Cpu &c) {
  Z80Reg &h = xr<X>(c);
  const uint16_t sp = c.sp.w;
  const uint8_t lo = rd(c, sp);
  const uint8_t hi = rd(c, static_cast<uint16_t>(sp + 1));
  wr(c, sp, h.l);
  wr(c, static_cast<uint16_t>(sp + 1), h.h);
  h.w = static_cast<uint16_t>(lo | (hi << 8));
  c.memptr.w = h.w;
  c.t += 15;
}

// ALU group: S is the register field (6 memory, 8 the immediate byte).
template <int OP, int S, int X>
void op_alu(Z80Cpu &c) {
  if constexpr (S == 8) {
    c.t += 3;
    alu<OP>(c, imm8(c));
  } else if constexpr (S == 6) {
    if constexpr (X == kHL) {
      c.t += 3;
      alu<OP>(c, rd(c, c.hl.w));
    } else {
      const uint16_t a = index_addr<X>(c);
      c.t += 11;
      alu<OP>(c, rd(c, a));
    }
  } else if constexpr (S == 7 && (OP == 2 || OP == 5)) {
    // SUB A and XOR A: the result is fixed.
    c.af.w = OP == 2 ? 0x0042 : 0x0044;
  } else {
    alu<OP>(c, r8<S, X>(c));
  }
}

// INC r and DEC r: D is +1 or -1; the flags come from the matching table and
// keep the carry.
template <int D, int R, int X>
void op_incdec_r(Z80Cpu &c) {
  const auto &flags = D > 0 ? flags_inc : flags_dec;
  if constexpr (R == 6) {
    uint16_t a;
    if constexpr (X == kHL) {
      a = c.hl.w;
    } else {
      a = index_addr<X>(c);
    }
    const uint8_t v = rd(c, a);
    c.af.l = flags[v] | (c.af.l & Z80_CF);
    if constexpr (X == kHL) {
      c.t += 7;
      wr(c, a, static_cast<uint8_t>(v + D));
    } else {
      wr(c, a, static_cast<uint8_t>(v + D));
      c.t += 15;
    }
  } else {
    uint8_t &r = r8<R, X>(c);
    c.af.l = flags[r] | (c.af.l & Z80_CF);
    r = static_cast<uint8_t>(r + D);
  }
}

template <int P, int X>
void op_inc_rr(Z80Cpu &c) {
  c.t += 2;
  ++rr<P, X>(c).w;
}
template <int P, int X>
void op_dec_rr(Z80Cpu &c) {
  c.t += 2;
  --rr<P, X>(c).w;
}

template <int P, int X>
void op_add_hl_rr(Z80Cpu &c) {
  c.t += 7;
  Z80Reg &h = xr<X>(c);
  const uint32_t a = h.w;
  const uint32_t b = rr<P, X>(c).w;
  const uint32_t s = a + b;
  uint8_t f = (c.af.l & (Z80_SF | Z80_ZF | Z80_PF)) | ((s >> 8) & 0x28);
  if ((a & 0xFFF) + (b & 0xFFF) > 0xFFF) f |= Z80_HF;
  if (s > 0xFFFF) f |= Z80_CF;
  c.af.l = f;
  c.memptr.w = static_cast<uint16_t>(a + 1);
  h.w = static_cast<uint16_t>(s);
}

inline void op_daa(Z80Cpu &c) {
  const uint8_t f = c.af.l;
  const unsigned k = (f & (Z80_CF | Z80_NF)) | ((f & Z80_HF) >> 2);
  c.af.w = daa_table[k][c.af.h];
}

inline void op_cpl(Z80Cpu &c) {
  c.af.h ^= 0xFF;
  c.af.l = static_cast<uint8_t>((c.af.l & (Z80_SF | Z80_ZF | Z80_PF | Z80_CF)) | Z80_HF | Z80_NF | (c.af.h & 0x28));
}

inline void op_scf(Z80Cpu &c) {
  const uint8_t f = c.af.l;
  c.af.l = static_cast<uint8_t>((f & (Z80_SF | Z80_ZF | Z80_PF)) | Z80_CF | ((c.af.h | f) & 0x28));
}

inline void op_ccf(Z80Cpu &c) {
  const uint8_t f = c.af.l;
  c.af.l = static_cast<uint8_t>((f & (Z80_SF | Z80_ZF | Z80_PF)) | ((f & Z80_CF) ? Z80_HF : 0) |
                                ((f & Z80_CF) ^ Z80_CF) | ((c.af.h | f) & 0x28));
}

inline void op_rlca(Z80Cpu &c) {
  const uint8_t a = c.af.h;
  c.af.l = flags_rlca[a] | (c.af.l & (Z80_SF | Z80_ZF | Z80_PF));
  c.af.h = rlc_result[a];
}
inline void op_rrca(Z80Cpu &c) {
  const uint8_t a = c.af.h;
  c.af.l = flags_rrca[a] | (c.af.l & (Z80_SF | Z80_ZF | Z80_PF));
  c.af.h = rrc_result[a];
}
inline void op_rla(Z80Cpu &c) {
  const uint8_t a = c.af.h;
  const uint8_t cy = c.af.l & Z80_CF;
  c.af.l = flags_rlca[a] | (c.af.l & (Z80_SF | Z80_ZF | Z80_PF));
  c.af.h = static_cast<uint8_t>((a << 1) | cy);
}
inline void op_rra(Z80Cpu &c) {
  const uint8_t a = c.af.h;
  const uint8_t cy = c.af.l & Z80_CF;
  c.af.l = flags_rrca[a] | (c.af.l & (Z80_SF | Z80_ZF | Z80_PF));
  c.af.h = static_cast<uint8_t>((a >> 1) | (cy << 7));
}

inline void op_jp_nn(Z80Cpu &c) {
  const uint16_t start = op_start(c, 1);
  const uint16_t nn = imm16(c);
  c.t += 6;
  c.pc.w = nn;
  c.memptr.w = nn;
  c.last_jump_pc = start;
}

template <int CC>
void op_jp_cc_nn(Z80Cpu &c) {
  const uint16_t start = op_start(c, 1);
  const uint16_t nn = imm16(c);
  c.t += 6;
  c.memptr.w = nn;
  if (cond<CC>(c)) {
    c.pc.w = nn;
    c.last_jump_pc = start;
  }
}

template <int X>
void op_jp_hl(Z80Cpu &c) {
  c.last_jump_pc = op_start(c, X == kHL ? 1 : 2);
  c.pc.w = xr<X>(c).w;
}

inline void jump_relative(Z80Cpu &c, uint16_t start) {
  const int8_t d = static_cast<int8_t>(imm8(c));
  c.pc.w = static_cast<uint16_t>(c.pc.w + d);
  c.memptr.w = c.pc.w;
  c.last_jump_pc = start;
}

inline void op_jr_d(Z80Cpu &c) {
  c.t += 8;
  jump_relative(c, op_start(c, 1));
}

template <int CC>
void op_jr_cc_d(Z80Cpu &c) {
  if (cond<CC>(c)) {
    c.t += 8;
    jump_relative(c, op_start(c, 1));
  } else {
    c.t += 3;
    ++c.pc.w;
  }
}

inline void op_djnz_d(Z80Cpu &c) {
  if (--c.bc.h) {
    c.t += 9;
    jump_relative(c, op_start(c, 1));
  } else {
    c.t += 4;
    ++c.pc.w;
  }
}

inline void op_call_nn(Z80Cpu &c) {
  const uint16_t start = op_start(c, 1);
  const uint16_t nn = imm16(c);
  push16(c, c.pc.w);
  c.t += 13;
  c.pc.w = nn;
  c.memptr.w = nn;
  c.last_jump_pc = start;
}

template <int CC>
void op_call_cc_nn(Z80Cpu &c) {
  const uint16_t nn = imm16(c);
  c.memptr.w = nn;
  if (cond<CC>(c)) {
    c.last_jump_pc = static_cast<uint16_t>(c.pc.w - 1);  // last operand byte
    push16(c, c.pc.w);
    c.t += 13;
    c.pc.w = nn;
  } else {
    c.t += 6;
  }
}

inline void op_ret(Z80Cpu &c) {
  c.last_jump_pc = op_start(c, 1);
  c.t += 6;
  c.pc.w = pop16(c);
  c.memptr.w = c.pc.w;
}

template <int CC>
void op_ret_cc(Z80Cpu &c) {
  if (cond<CC>(c)) {
    c.last_jump_pc = op_start(c, 1);
    c.t += 7;
    c.pc.w = pop16(c);
    c.memptr.w = c.pc.w;
  } else {
    c.t += 1;
  }
}

template <int P>
void op_rst(Z80Cpu &c) {
  c.last_jump_pc = op_start(c, 1);
  push16(c, c.pc.w);
  c.t += 7;
  c.pc.w = P;
  c.memptr.w = P;
}

inline void op_out_mn_a(Z80Cpu &c) {
  const uint8_t n = imm8(c);
  const uint8_t a = c.af.h;
  c.t += 7;
  c.write_port(static_cast<uint32_t>((a << 8) | n), a);
  c.memptr.w = static_cast<uint16_t>((a << 8) | ((n + 1) & 0xFF));
}

inline void op_in_a_mn(Z80Cpu &c) {
  const uint8_t n = imm8(c);
  const uint16_t port = static_cast<uint16_t>((c.af.h << 8) | n);
  c.t += 7;
  c.af.h = c.read_port(port);
  c.memptr.w = static_cast<uint16_t>(port + 1);
}

inline void op_di(Z80Cpu &c) { c.iff1 = c.iff2 = 0; }
inline void op_ei(Z80Cpu &c) {
  c.iff1 = c.iff2 = 1;
  c.ei_t = c.t;
}

// Opcodes whose DD/FD forms have handlers of their own (they name H, L, HL
// or (HL)); every other DD/FD slot holds the unprefixed handler.
constexpr bool names_hl(unsigned op) {
  constexpr unsigned char own[] = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E,
                                   0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C,
                                   0x5D, 0x5E, 0x60, 0x61, 0x62, 0x63, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C,
                                   0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7C, 0x7D, 0x7E, 0x84, 0x85,
                                   0x86, 0x8C, 0x8D, 0x8E, 0x94, 0x95, 0x96, 0x9C, 0x9D, 0x9E, 0xA4, 0xA5, 0xA6, 0xAC,
                                   0xAD, 0xAE, 0xB4, 0xB5, 0xB6, 0xBC, 0xBD, 0xBE, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
  for (unsigned char o : own)
    if (o == op) return true;
  return false;
}
constexpr unsigned count_own_slots() {
  unsigned n = 0;
  for (unsigned op = 0; op < 256; ++op) n += names_hl(op);
  return n;
}
static_assert(count_own_slots() == 83, "83 DD/FD slots have handlers of their own");

// The handler of one unprefixed opcode; with X the DD/FD table's handler for
// the same opcode (its own form where the opcode names HL, else the same
// function as the unprefixed table).
template <unsigned OP, int XIN>
constexpr Z80Op main_slot() {
  constexpr int X = names_hl(OP) ? XIN : kHL;
  constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1;
  constexpr bool q = y & 1;
  if constexpr (OP == 0xCB) return op_prefix_cb;
  else if constexpr (OP == 0xDD) return op_prefix_dd;
  else if constexpr (OP == 0xED) return op_prefix_ed;
  else if constexpr (OP == 0xFD) return op_prefix_fd;
  else if constexpr (OP == 0x76) return op_halt;
  else if constexpr (x == 1) {
    if constexpr (y == z) return op_nop;
    else return op_ld_r_r<y, z, X>;
  } else if constexpr (x == 2) return op_alu<y, z, X>;
  else if constexpr (x == 0) {
    if constexpr (OP == 0x00) return op_nop;
    else if constexpr (OP == 0x08) return op_ex_af_af_alt;
    else if constexpr (OP == 0x10) return op_djnz_d;
    else if constexpr (OP == 0x18) return op_jr_d;
    else if constexpr (z == 0) return op_jr_cc_d<y - 4>;
    else if constexpr (z == 1 && !q) return op_ld_rr_nn<p, X>;
    else if constexpr (z == 1) return op_add_hl_rr<p, X>;
    else if constexpr (OP == 0x02 || OP == 0x12) return op_ld_mrr_a<p>;
    else if constexpr (OP == 0x0A || OP == 0x1A) return op_ld_a_mrr<p>;
    else if constexpr (OP == 0x22) return op_ld_mnn_hl<X>;
    else if constexpr (OP == 0x2A) return op_ld_hl_mnn<X>;
    else if constexpr (OP == 0x32) return op_ld_mnn_a;
    else if constexpr (OP == 0x3A) return op_ld_a_mnn;
    else if constexpr (z == 3 && !q) return op_inc_rr<p, X>;
    else if constexpr (z == 3) return op_dec_rr<p, X>;
    else if constexpr (z == 4) return op_incdec_r<1, y, X>;
    else if constexpr (z == 5) return op_incdec_r<-1, y, X>;
    else if constexpr (z == 6) return op_ld_r_n<y, X>;
    else if constexpr (OP == 0x07) return op_rlca;
    else if constexpr (OP == 0x0F) return op_rrca;
    else if constexpr (OP == 0x17) return op_rla;
    else if constexpr (OP == 0x1F) return op_rra;
    else if constexpr (OP == 0x27) return op_daa;
    else if constexpr (OP == 0x2F) return op_cpl;
    else if constexpr (OP == 0x37) return op_scf;
    else return op_ccf;
  } else {
    if constexpr (z == 0) return op_ret_cc<y>;
    else if constexpr (z == 1 && !q) return op_pop_qq<p, X>;
    else if constexpr (OP == 0xC9) return op_ret;
    else if constexpr (OP == 0xD9) return op_exx;
    else if constexpr (OP == 0xE9) return op_jp_hl<X>;
    else if constexpr (OP == 0xF9) return op_ld_sp_hl<X>;
    else if constexpr (z == 2) return op_jp_cc_nn<y>;
    else if constexpr (OP == 0xC3) return op_jp_nn;
    else if constexpr (OP == 0xD3) return op_out_mn_a;
    else if constexpr (OP == 0xDB) return op_in_a_mn;
    else if constexpr (OP == 0xE3) return op_ex_msp_hl<X>;
    else if constexpr (OP == 0xEB) return op_ex_de_hl;
    else if constexpr (OP == 0xF3) return op_di;
    else if constexpr (OP == 0xFB) return op_ei;
    else if constexpr (z == 4) return op_call_cc_nn<y>;
    else if constexpr (z == 5 && !q) return op_push_qq<p, X>;
    else if constexpr (OP == 0xCD) return op_call_nn;
    else if constexpr (z == 6) return op_alu<y, 8, kHL>;
    else return op_rst<y * 8>;
  }
}

template <int X, std::size_t... I>
constexpr std::array<Z80Op, 256> make_main_table(std::index_sequence<I...>) {
  return {main_slot<I, X>()...};
}

}  // namespace z80ops
