// The index-register instructions: opdd_table (IX) and opfd_table (IY), the
// two prefix dispatchers with the DD/FD CB d op path, and DD/FD ED.
//
// A prefix followed by another DD or FD does nothing but cost its M1: it ends
// as a step of its own with PC on the next prefix and `ei_t` = `t`, so a long
// run of prefixes never holds the host inside one handler and no interrupt
// slips in between two prefixes. The next step fetches that prefix as its
// first M1, so t, R and the result are those of the whole chain.
#include "machine/z80_ops.h"

constinit const std::array<Z80Op, 256> opdd_table =
    z80ops::make_main_table<z80ops::kIX>(std::make_index_sequence<256>());
constinit const std::array<Z80Op, 256> opfd_table =
    z80ops::make_main_table<z80ops::kIY>(std::make_index_sequence<256>());

namespace z80ops {
namespace {

inline void copy_to_register(Z80Cpu &c, unsigned field, uint8_t v) {
  switch (field) {
    case 0: c.bc.h = v; break;
    case 1: c.bc.l = v; break;
    case 2: c.de.h = v; break;
    case 3: c.de.l = v; break;
    case 4: c.hl.h = v; break;
    case 5: c.hl.l = v; break;
    case 7: c.af.h = v; break;
    default: break;  // 6: no register receives the copy
  }
}

template <int X>
void prefix_index(Z80Cpu &c) {
  const uint8_t op = z80_m1(c);
  switch (op) {
    case 0xDD:
    case 0xFD:
      // Superseded prefix: give the M1 of the next one back to the loop.
      --c.pc.w;
      --c.ir.l;
      c.t -= 4;
      c.ei_t = c.t;
      return;
    case 0xED: oped_table[z80_m1(c)](c); return;
    case 0xCB: {
      const uint16_t a = index_addr<X>(c);
      c.memptr.w = a;
      const uint8_t sub = z80_m1(c);
      --c.ir.l;  // DD CB d op counts two R increments in all
      const uint8_t r = opddcb_table[sub](c, rd(c, a));
      if ((sub & 0xC0) == 0x40) {  // BIT: nothing is written
        c.t += 8;
      } else {
        copy_to_register(c, ddcb_reg_map[sub & 7], r);
        wr(c, a, r);
        c.t += 11;
      }
      return;
    }
    default:
      if constexpr (X == kIX) opdd_table[op](c);
      else opfd_table[op](c);
  }
}

}  // namespace
}  // namespace z80ops

void op_prefix_dd(Z80Cpu &cpu) { z80ops::prefix_index<z80ops::kIX>(cpu); }
void op_prefix_fd(Z80Cpu &cpu) { z80ops::prefix_index<z80ops::kIY>(cpu); }
