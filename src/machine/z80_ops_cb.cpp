// The bit instructions: opcb_table (rotates, shifts, BIT, RES, SET on a
// register or (HL)) and opddcb_table (the same on (IX+d) / (IY+d); the
// indexed caller in z80_ops_ddfd.cpp reads and writes the byte).
#include "machine/z80_ops.h"

namespace z80ops {
namespace {

template <unsigned OP>
void opcb(Z80Cpu &c) {
  constexpr int group = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
  if constexpr (z == 6) {
    const uint16_t a = c.hl.w;
    const uint8_t v = rd(c, a);
    if constexpr (group == 1) {  // BIT b,(HL): bits 5 and 3 from MEMPTR
      bit_test<y>(c, v, c.memptr.h);
      c.t += 4;
      return;
    } else {
      uint8_t r;
      if constexpr (group == 0) r = rot<y>(c, v);
      else if constexpr (group == 2) r = static_cast<uint8_t>(v & ~(1u << y));
      else r = static_cast<uint8_t>(v | (1u << y));
      wr(c, a, r);
      c.t += 7;
    }
  } else {
    uint8_t &reg = r8<z>(c);
    if constexpr (group == 0) reg = rot<y>(c, reg);
    else if constexpr (group == 1) bit_test<y>(c, reg, reg);
    else if constexpr (group == 2) reg = static_cast<uint8_t>(reg & ~(1u << y));
    else reg = static_cast<uint8_t>(reg | (1u << y));
  }
}

// One handler per operation (the high 5 bits); the register copy named by
// the low 3 bits is the caller's.
template <unsigned OP5>
uint8_t opddcb(Z80Cpu &c, uint8_t v) {
  constexpr int group = OP5 >> 3, y = OP5 & 7;
  if constexpr (group == 0) return rot<y>(c, v);
  else if constexpr (group == 1) {
    bit_test<y>(c, v, c.memptr.h);  // MEMPTR is IX+d / IY+d here
    return v;
  } else if constexpr (group == 2) return static_cast<uint8_t>(v & ~(1u << y));
  else return static_cast<uint8_t>(v | (1u << y));
}

template <std::size_t... I>
constexpr std::array<Z80Op, 256> make_cb(std::index_sequence<I...>) {
  return {opcb<I>...};
}
template <std::size_t... I>
constexpr std::array<Z80IndexedBitOp, 256> make_ddcb(std::index_sequence<I...>) {
  return {opddcb<(I >> 3)>...};
}

}  // namespace
}  // namespace z80ops

constinit const std::array<Z80Op, 256> opcb_table = z80ops::make_cb(std::make_index_sequence<256>());
constinit const std::array<Z80IndexedBitOp, 256> opddcb_table = z80ops::make_ddcb(std::make_index_sequence<256>());

void op_prefix_cb(Z80Cpu &cpu) { opcb_table[z80_m1(cpu)](cpu); }
