// The one description of the Z80 instruction set that the disassembler and
// the one-line assembler both read, and the name tables its operand codes
// expand to. Data only (z80_templates.cpp); the two directions live in
// disassembler.* and assembler.*.
#pragma once

#include <cstdint>

// Operand codes inside a template's text; every other byte is copied as it
// stands.
enum : uint8_t {
  TPL_NN = 9,     // word operand
  TPL_N = 10,     // byte operand
  TPL_REL = 27,   // relative jump target
  TPL_LD = 137,   // "ld "
  TPL_RP = 138,   // register pair from opcode bits 5-4
  TPL_R53 = 139,  // register from opcode bits 5-3
  TPL_CB = 140,   // the whole CB-group operation
  TPL_JR = 141,   // jr_names from bits 5-3
  TPL_HL = 142,   // the prefix's index pair (hl, ix, iy)
  TPL_R20 = 143,  // register from opcode bits 2-0
  TPL_ALU = 144,  // alu_names from bits 5-3
  TPL_CC = 145,   // cond_names from bits 5-3
  TPL_PP = 146,   // pair from bits 5-4, af for 3
  TPL_DST = 157,  // destination of the 8-bit register load
  TPL_SRC = 158,  // source of the 8-bit register load
};

// One row: an instruction matches when byte i AND mask[i] equals pattern[i]
// for every i below `length`. A two-byte row starting with ED has its opcode
// in the second byte; every other row in the first byte after the prefixes.
struct InstructionTemplate {
  uint8_t length;  // 1 or 2; 0 ends the table
  uint8_t pattern[2];
  uint8_t mask[2];
  const char *text;  // plain characters and TPL_ codes
};

inline constexpr unsigned INSTRUCTION_TEMPLATE_COUNT = 94;

// Rows in matching order (the first match wins), then the end row.
extern const InstructionTemplate instruction_templates[INSTRUCTION_TEMPLATE_COUNT + 1];

extern const char *const alu_names[8];
extern const char *const cb_names[32];
extern const char *const cond_names[8];
extern const char *const jr_names[8];
// By prefix: 0 none, 1 DD, 2 FD. Entry 6 of the index sets fills the slot of
// the indexed operand and is never printed or matched.
extern const char *const reg8_names[3][8];
extern const char *const reg16_names[3][4];

// 0 for no prefix, 1 for DD, 2 for FD.
inline unsigned prefix_set(uint8_t prefix) { return prefix == 0xDD ? 1 : prefix == 0xFD ? 2 : 0; }
