// The ED instructions: port I/O through (C), 16-bit ADC/SBC and loads, NEG,
// RETN/RETI, the interrupt modes, the I and R transfers, RLD/RRD and the
// block instructions. Undefined slots are 8-t-state no-operations.
#include "machine/z80_ops.h"

// Runs the instruction that follows an ED prefix: op_prefix_ed fetches the second byte and calls
// that entry of oped_table, which ed_slot fills at compile time by decoding each opcode number
// into template arguments. A handler works straight on the registers in Z80Cpu and adds just the
// t-states that remain after the two opcode fetches. Repeating block instructions do one pass per
// call and move PC back, so the loop comes from fetching the same opcode again. Many flags are
// looked up in tables, so make_z80_flag_tables must have run first.
uint32_t z80_ir_reads;

namespace z80ops {
namespace {

template <int Y>
void oped_in_r_mc(Z80Cpu &c) {
  c.t += 4;
  const uint16_t port = c.bc.w;  // IN B,(C) / IN C,(C) overwrite it
  const uint8_t v = c.read_port(port);
  if constexpr (Y != 6) r8<Y>(c) = v;  // IN (C) only sets F
  // Carry is the one flag kept from before; flags_szp supplies S, Z, parity and bits 5 and 3, and
  // leaves H and N clear.
  c.af.l = flags_szp[v] | (c.af.l & Z80_CF);
  c.memptr.w = static_cast<uint16_t>(port + 1);
}

template <int Y>
void oped_out_mc_r(Z80Cpu &c) {
  c.t += 4;
  uint8_t v = 0;  // OUT (C),0
  if constexpr (Y != 6) v = r8<Y>(c);
  c.write_port(c.bc.w, v);
  c.memptr.w = static_cast<uint16_t>(c.bc.w + 1);
}

template <int P>
void oped_sbc_hl_rr(Z80Cpu &c) {
  c.t += 7;
  const uint32_t a = c.hl.w, b = rr<P>(c).w, cy = c.af.l & Z80_CF;
  // The difference wraps in 32 bits, so bits 15, 13 and 11 moved down by 8 still give S and bits 5
  // and 3. HL = 0000 minus 0001 without carry ends in FFFF and gives F = BB: S, 5, H, 3, N and C
  // set, P clear.
  const uint32_t r = a - b - cy;
  uint8_t f = static_cast<uint8_t>(((r >> 8) & (Z80_SF | 0x28)) | Z80_NF);
  if ((r & 0xFFFF) == 0) f |= Z80_ZF;
  if ((a & 0xFFF) < (b & 0xFFF) + cy) f |= Z80_HF;
  if ((a ^ b) & (a ^ r) & 0x8000) f |= Z80_PF;
  // The sum b + cy is made in 32 bits: an operand of FFFF with carry becomes 10000, which is above
  // any HL, so the borrow is not lost.
  if (a < b + cy) f |= Z80_CF;
  c.af.l = f;
  c.memptr.w = static_cast<uint16_t>(a + 1);
  c.hl.w = static_cast<uint16_t>(r);
}

template <int P>
void oped_adc_hl_rr(Z80Cpu &c) {
  c.t += 7;
  const uint32_t a = c.hl.w, b = rr<P>(c).w, cy = c.af.l & Z80_CF;
  const uint32_t r = a + b + cy;
  uint8_t f = static_cast<uint8_t>((r >> 8) & (Z80_SF | 0x28));
  if ((r & 0xFFFF) == 0) f |= Z80_ZF;
  if ((a & 0xFFF) + (b & 0xFFF) + cy > 0xFFF) f |= Z80_HF;
  // Overflow means that both operands have the same sign and the result has the other: 7FFF + 0001
  // gives 8000, which sets P, S and H but not C.
  if (~(a ^ b) & (a ^ r) & 0x8000) f |= Z80_PF;
  if (r > 0xFFFF) f |= Z80_CF;
  c.af.l = f;
  c.memptr.w = static_cast<uint16_t>(a + 1);
  c.hl.w = static_cast<uint16_t>(r);
}

template <int P>
void oped_ld_mnn_rr(Z80Cpu &c) {
  store16_mnn(c, rr<P>(c));
}

template <int P>
void oped_ld_rr_mnn(Z80Cpu &c) {
  load16_mnn(c, rr<P>(c));
}

void oped_neg(Z80Cpu &c) {
  // The flags are looked up by the old A, so this must come before A is negated. A = 80 stays 80
  // and sets P; A = 00 is the one value that leaves carry clear.
  c.af.l = flags_sub[0][0][c.af.h];
  c.af.h = static_cast<uint8_t>(0 - c.af.h);
}

// Both forms copy IFF2 back to IFF1. RETN differs only in the on_retn call, which is made last,
// when IFF1 and PC already hold their restored values.
template <bool Retn>
void oped_ret_interrupt(Z80Cpu &c) {
  c.last_jump_pc = op_start(c, 2);
  c.t += 6;
  c.iff1 = c.iff2;
  c.pc.w = pop16(c);
  c.memptr.w = c.pc.w;
  if constexpr (Retn) c.on_retn();
}

template <int Mode>
void oped_im(Z80Cpu &c) {
  c.im = Mode;
}

void oped_ld_i_a(Z80Cpu &c) {
  c.t += 1;
  c.ir.h = c.af.h;
}

void oped_ld_r_a(Z80Cpu &c) {
  c.t += 1;
  c.ir.l = c.af.h;
  // Bit 7 of R is held apart because the refresh count changes only the low seven bits.
  c.r_hi = c.af.h & 0x80;
}

// P/V of LD A,I and LD A,R: IFF2, except that near the frame end the
// interrupt would have cleared it on the chip. The General Sound CPU has no
// frame length (0), so the window is not applied there.
template <bool LdAR>
void oped_ld_a_ir(Z80Cpu &c) {
  ++z80_ir_reads;
  const uint8_t v = LdAR ? c.r() : c.ir.h;
  bool pv = false;
  if (c.iff2) {
    const uint32_t t = c.t;
    // With frame_t = 70000, P/V can be set up to t = 69989; from 69990 on it reads 0, unless this
    // is LD A,R exactly 8 t-states after ei_t. The test uses c.t before the last t-state is added.
    if (c.frame_t == 0 || t + 10 < c.frame_t) pv = true;
    else if (LdAR && c.ei_t + 8 == t) pv = true;
  }
  c.af.h = v;
  c.af.l = static_cast<uint8_t>((flags_szp[v] & ~Z80_PF) | (pv ? Z80_PF : 0) | (c.af.l & Z80_CF));
  c.t += 1;
}

// Three digits rotate: the low digit of A and the two digits of the byte at HL; the high digit of
// A stays. With A = 7A and 31 in memory, RLD writes 1A and leaves A = 73, while RRD writes A3 and
// leaves A = 71.
template <bool Left>
void oped_rotate_digit(Z80Cpu &c) {  // RLD / RRD
  const uint16_t a = c.hl.w;
  const uint8_t m = rd(c, a);
  const uint8_t acc = c.af.h;
  if constexpr (Left) {
    wr(c, a, static_cast<uint8_t>((m << 4) | (acc & 0x0F)));
    c.af.h = static_cast<uint8_t>((acc & 0xF0) | (m >> 4));
  } else {
    wr(c, a, static_cast<uint8_t>((acc << 4) | (m >> 4)));
    c.af.h = static_cast<uint8_t>((acc & 0xF0) | (m & 0x0F));
  }
  c.t += 10;
  c.af.l = flags_szp[c.af.h] | (c.af.l & Z80_CF);
  c.memptr.w = static_cast<uint16_t>(a + 1);
}

// A block instruction that repeats goes back to its ED byte.
inline void repeat_block(Z80Cpu &c) {
  // PC is already past both opcode bytes, so minus 2 lands on the ED. All progress is in the
  // registers, so nothing else has to be kept between passes.
  c.pc.w = static_cast<uint16_t>(c.pc.w - 2);
  c.t += 5;
}

template <int Step, bool Repeat>
void oped_ld_block(Z80Cpu &c) {  // LDI, LDD, LDIR, LDDR
  const uint8_t v = rd(c, c.hl.w);
  c.t += 8;
  wr(c, c.de.w, v);
  c.hl.w = static_cast<uint16_t>(c.hl.w + Step);
  c.de.w = static_cast<uint16_t>(c.de.w + Step);
  // BC = 0 wraps to FFFF, so LDIR started with zero copies 65536 bytes.
  const uint16_t bc = --c.bc.w;
  const unsigned n = v + c.af.h;
  // Bit 3 of value + A goes to flag bit 3 and bit 1 moves up to flag bit 5: A = 00 with value 02
  // sets only bit 5 of the two. S, Z and C survive; H and N are cleared.
  c.af.l =
      static_cast<uint8_t>((c.af.l & (Z80_SF | Z80_ZF | Z80_CF)) | (bc ? Z80_PF : 0) | (n & 0x08) | ((n & 0x02) << 4));
  if constexpr (Repeat) {
    if (bc) {
      repeat_block(c);
      if constexpr (Step > 0) c.memptr.w = static_cast<uint16_t>(c.pc.w + 1);
    }
  }
}

template <int Step, bool Repeat>
void oped_cp_block(Z80Cpu &c) {  // CPI, CPD, CPIR, CPDR
  const uint8_t v = rd(c, c.hl.w);
  c.t += 8;
  c.hl.w = static_cast<uint16_t>(c.hl.w + Step);
  const uint16_t bc = --c.bc.w;
  // flags_cpi leaves P/V and C clear for this merge: C keeps its old value and P/V tells that BC
  // has not reached zero.
  const uint8_t f = flags_cpi[c.af.h][v] | (c.af.l & Z80_CF) | (bc ? Z80_PF : 0);
  c.af.l = f;
  c.memptr.w = static_cast<uint16_t>(c.memptr.w + Step);
  if constexpr (Repeat) {
    // The search ends on a match or at BC = 0, and Z tells whether there was a match. HL has by
    // then moved past the byte compared.
    if (bc && !(f & Z80_ZF)) {
      repeat_block(c);
      c.memptr.w = static_cast<uint16_t>(c.pc.w + 1);
    }
  }
}

// The repeating INIR/INDR/OTIR/OTDR: P tells whether B is still non-zero,
// and then the instruction goes round again.
inline uint8_t repeat_io_block(Z80Cpu &c, uint8_t f, uint8_t b) {
  if (b) {
    repeat_block(c);
    return static_cast<uint8_t>(f | Z80_PF);
  }
  return static_cast<uint8_t>(f & ~Z80_PF);
}

template <int Step, bool Repeat>
void oped_in_block(Z80Cpu &c) {  // INI, IND, INIR, INDR
  c.memptr.w = static_cast<uint16_t>(c.bc.w + Step);
  c.t += 8;
  const uint8_t v = c.read_port(c.bc.w);
  wr(c, c.hl.w, v);
  c.hl.w = static_cast<uint16_t>(c.hl.w + Step);
  // flags_dec is indexed by B before the decrement, and the port read above used that old B too. B
  // = 0 wraps to 255, so INIR started with zero makes 256 passes.
  uint8_t f = flags_dec[c.bc.h] | (c.af.l & Z80_CF);
  const uint8_t b = --c.bc.h;
  if constexpr (Repeat) f = repeat_io_block(c, f, b);
  c.af.l = f;
}

template <int Step, bool Repeat>
void oped_out_block(Z80Cpu &c) {  // OUTI, OUTD, OTIR, OTDR
  uint8_t f = flags_dec[c.bc.h] | (c.af.l & Z80_CF);
  // B drops before the port write, so the port's high byte is the new B: BC = 03FE writes to port
  // 02FE.
  const uint8_t b = --c.bc.h;
  const uint8_t v = rd(c, c.hl.w);
  c.hl.w = static_cast<uint16_t>(c.hl.w + Step);
  c.t += 8;
  c.write_port(c.bc.w, v);
  if constexpr (Repeat) f = repeat_io_block(c, f, b);
  f &= static_cast<uint8_t>(~Z80_CF);
  if (c.hl.l == (Step > 0 ? 0x00 : 0xFF)) f |= Z80_CF;
  c.af.l = f;
  c.memptr.w = static_cast<uint16_t>(c.bc.w + Step);
}

template <unsigned OP>
constexpr Z80Op ed_slot() {
  // The opcode splits as xx yyy zzz, and y again into p and q. 5A is x = 1, y = 3, z = 2, hence p
  // = 1 and q = 1: ADC HL,DE.
  constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1;
  constexpr bool q = y & 1;
  if constexpr (x == 1) {
    if constexpr (z == 0) return oped_in_r_mc<y>;
    else if constexpr (z == 1) return oped_out_mc_r<y>;
    else if constexpr (z == 2 && !q) return oped_sbc_hl_rr<p>;
    else if constexpr (z == 2) return oped_adc_hl_rr<p>;
    else if constexpr (OP == 0x63) return op_ld_mnn_hl<kHL>;
    else if constexpr (OP == 0x6B) return op_ld_hl_mnn<kHL>;
    else if constexpr (z == 3 && !q) return oped_ld_mnn_rr<p>;
    else if constexpr (z == 3) return oped_ld_rr_mnn<p>;
    else if constexpr (z == 4) return oped_neg;
    else if constexpr (z == 5) return oped_ret_interrupt<!q>;
    else if constexpr (z == 6) {
      // 46, 66: IM 0; 5E, 7E: IM 2; 4E, 56, 6E, 76: IM 1.
      if constexpr ((y & 3) == 0) return oped_im<0>;
      else if constexpr ((y & 3) == 3) return oped_im<2>;
      else return oped_im<1>;
    } else if constexpr (y == 0) return oped_ld_i_a;
    else if constexpr (y == 1) return oped_ld_r_a;
    else if constexpr (y == 2) return oped_ld_a_ir<false>;
    else if constexpr (y == 3) return oped_ld_a_ir<true>;
    else if constexpr (y == 4) return oped_rotate_digit<false>;
    else if constexpr (y == 5) return oped_rotate_digit<true>;
    else return op_nop;
  } else if constexpr (x == 2 && y >= 4 && z <= 3) {
    // A0 has y = 4, so step 1 and a single pass: LDI. B8 has y = 7, so step -1 and repeat: LDDR.
    constexpr int step = (y & 1) ? -1 : 1;
    constexpr bool repeat = y >= 6;
    if constexpr (z == 0) return oped_ld_block<step, repeat>;
    else if constexpr (z == 1) return oped_cp_block<step, repeat>;
    else if constexpr (z == 2) return oped_in_block<step, repeat>;
    else return oped_out_block<step, repeat>;
  } else {
    return op_nop;
  }
}

template <std::size_t... I>
constexpr std::array<Z80Op, 256> make_ed(std::index_sequence<I...>) {
  // The pack expands in order, so the position of each handler is its opcode.
  return {ed_slot<I>()...};
}

}  // namespace
}  // namespace z80ops

constinit const std::array<Z80Op, 256> oped_table = z80ops::make_ed(std::make_index_sequence<256>());

void op_prefix_ed(Z80Cpu &cpu) { oped_table[z80_m1(cpu)](cpu); }
