// The unprefixed Z80 instructions: op_table, HALT and the shared no-operation
// handler. The handler families themselves are in z80_ops.h, shared with the
// DD and FD tables.
#include "machine/z80_ops.h"

void op_nop(Z80Cpu &) {}

namespace z80ops {

// HALT stays on its own opcode: every following slot fetches and runs it
// again (4 t-states and one R each) until an interrupt steps past it.
void op_halt(Z80Cpu &c) {
  if (!c.halted) c.halt_t = c.t;
  --c.pc.w;
  c.halted = 1;
}

}  // namespace z80ops

constinit const std::array<Z80Op, 256> op_table = z80ops::make_main_table<z80ops::kHL>(std::make_index_sequence<256>());
