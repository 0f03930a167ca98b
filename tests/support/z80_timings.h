// Reference timings and lengths of every Z80 opcode, written out by hand from
// Zilog's instruction tables (with the undocumented opcodes) and kept apart
// from the CPU code so that the sweep compares two independent descriptions.
//
// Totals are whole-instruction t-states including every M1. Where an
// instruction has two totals, `taken` is for a branch taken or a block
// instruction that repeats, `not_taken` for the other case.
#pragma once

#include <cstdint>

namespace z80_ref {

struct Timing {
  uint8_t taken;
  uint8_t not_taken;
  uint8_t length;  // bytes including prefixes and operands
};

// Unprefixed totals; 0 marks the four prefix slots.
inline constexpr uint8_t base_total[256] = {
    // 0  1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7, 4,   // 0x
    13, 10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7, 4,   // 1x
    12, 10, 16, 6,  4,  4,  7,  4,  12, 11, 16, 6,  4,  4,  7, 4,   // 2x
    12, 10, 13, 6,  11, 11, 10, 4,  12, 11, 13, 6,  4,  4,  7, 4,   // 3x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 4x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 5x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7, 4,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Bx
    11, 10, 10, 10, 17, 11, 7,  11, 11, 10, 10, 0,  17, 17, 7, 11,  // Cx
    11, 10, 10, 11, 17, 11, 7,  11, 11, 4,  10, 11, 17, 0,  7, 11,  // Dx
    11, 10, 10, 19, 17, 11, 7,  11, 11, 4,  10, 4,  17, 0,  7, 11,  // Ex
    11, 10, 10, 4,  17, 11, 7,  11, 11, 6,  10, 4,  17, 0,  7, 11,  // Fx
};

inline constexpr uint8_t base_length[256] = {
    // 0 1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 3, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1,  // 0x
    2, 3, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 2, 1,  // 1x
    2, 3, 3, 1, 1, 1, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1,  // 2x
    2, 3, 3, 1, 1, 1, 2, 1, 2, 1, 3, 1, 1, 1, 2, 1,  // 3x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 5x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 7x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 8x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 9x
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Ax
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Bx
    1, 1, 3, 3, 3, 1, 2, 1, 1, 1, 3, 0, 3, 3, 2, 1,  // Cx
    1, 1, 3, 2, 3, 1, 2, 1, 1, 1, 3, 2, 3, 0, 2, 1,  // Dx
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 0, 2, 1,  // Ex
    1, 1, 3, 1, 3, 1, 2, 1, 1, 1, 3, 1, 3, 0, 2, 1,  // Fx
};

// Not-taken totals of the conditional unprefixed instructions.
inline constexpr uint8_t base_not_taken(uint8_t op) {
  if (op == 0x10) return 8;                                            // DJNZ
  if (op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38) return 7;  // JR cc
  if ((op & 0xC7) == 0xC0) return 5;                                   // RET cc
  if ((op & 0xC7) == 0xC4) return 10;                                  // CALL cc
  return base_total[op];
}

inline constexpr Timing unprefixed(uint8_t op) { return {base_total[op], base_not_taken(op), base_length[op]}; }

// CB xx: 8 on a register, 12 for BIT n,(HL), 15 for the other (HL) forms.
inline constexpr Timing cb(uint8_t op) {
  uint8_t t = (op & 7) != 6 ? 8 : (op & 0xC0) == 0x40 ? 12 : 15;
  return {t, t, 2};
}

// ED xx; every undefined slot is an 8-t-state no-operation.
inline constexpr Timing ed(uint8_t op) {
  if (op >= 0x40 && op <= 0x7F) {
    switch (op & 7) {
      case 0:
      case 1: return {12, 12, 2};  // IN r,(C) / OUT (C),r
      case 2: return {15, 15, 2};  // SBC/ADC HL,rr
      case 3: return {20, 20, 4};  // LD (nn),rr / LD rr,(nn)
      case 4: return {8, 8, 2};    // NEG
      case 5: return {14, 14, 2};  // RETN / RETI
      case 6: return {8, 8, 2};    // IM
      default:
        if (op == 0x67 || op == 0x6F) return {18, 18, 2};  // RRD / RLD
        if (op == 0x77 || op == 0x7F) return {8, 8, 2};
        return {9, 9, 2};  // LD I,A / R,A / A,I / A,R
    }
  }
  if ((op & 0xE4) == 0xA0) {  // block instructions
    return (op & 0x10) ? Timing{21, 16, 2} : Timing{16, 16, 2};
  }
  return {8, 8, 2};
}

// The (HL) forms that become (IX+d) forms after DD or FD.
inline constexpr bool is_index_memory_form(uint8_t op) {
  if (op == 0x34 || op == 0x35 || op == 0x36) return true;
  if (op == 0x76) return false;
  if (op >= 0x40 && op <= 0x7F) return (op & 7) == 6 || (op & 0x38) == 0x30;
  if (op >= 0x80 && op <= 0xBF) return (op & 7) == 6;
  return false;
}

// DD xx / FD xx for xx not a prefix: the unprefixed instruction plus the
// prefix's 4 t-states and byte, except the (IX+d) forms.
inline constexpr Timing indexed(uint8_t op) {
  if (is_index_memory_form(op)) {
    if (op == 0x34 || op == 0x35) return {23, 23, 3};
    if (op == 0x36) return {19, 19, 4};
    return {19, 19, 3};
  }
  Timing u = unprefixed(op);
  return {static_cast<uint8_t>(u.taken + 4), static_cast<uint8_t>(u.not_taken + 4), static_cast<uint8_t>(u.length + 1)};
}

// DD CB d xx / FD CB d xx.
inline constexpr Timing indexed_bit(uint8_t op) {
  uint8_t t = (op & 0xC0) == 0x40 ? 20 : 23;
  return {t, t, 4};
}

}  // namespace z80_ref
