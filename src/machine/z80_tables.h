// Z80 flag lookup tables. The first group is built at start-up by
// make_z80_flag_tables (z80_cpu.h); the second is constant data. All are
// read-only once built and shared by both CPUs.
#pragma once

#include <array>
#include <cstdint>

// Built by make_z80_flag_tables.
extern uint8_t flags_add[2][256][256];  // [carry in][operand][A]
extern uint8_t flags_sub[2][256][256];  // [carry in][A][operand]
extern uint8_t flags_cp[256][256];      // [A][operand]
extern uint8_t flags_cpi[256][256];     // [A][value], P/V and C clear
extern uint8_t flags_szp[256];          // S, Z, bits 5 and 3, parity
extern uint8_t rlc_result[256];
extern uint8_t rrc_result[256];
extern uint8_t flags_rlca[256];  // C and bits 5, 3 after RLCA
extern uint8_t flags_rrca[256];  // C and bits 5, 3 after RRCA

// Constant data.
extern const std::array<uint8_t, 256> flags_inc;  // [value before INC], C clear
extern const std::array<uint8_t, 256> flags_dec;  // [value before DEC], C clear
extern const std::array<uint8_t, 256> flags_rlc;
extern const std::array<uint8_t, 256> flags_rrc;
extern const std::array<uint8_t, 256> flags_sla;  // also RL with C = 0
extern const std::array<uint8_t, 256> flags_sll;  // also RL with C = 1
extern const std::array<uint8_t, 256> flags_srl;  // also RR with C = 0
extern const std::array<uint8_t, 256> flags_rr1;  // RR with C = 1
extern const std::array<uint8_t, 256> flags_sra;
extern const std::array<std::array<uint16_t, 256>, 8> daa_table;  // [C + 2N + 4H][A] -> AF

// For the DDCB/FDCB register copy: low 3 bits of the opcode -> register
// (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 none, 7 A).
extern const std::array<uint8_t, 8> ddcb_reg_map;
