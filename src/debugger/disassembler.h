// The Z80 disassembler of the monitor: one instruction to one line of
// lower-case text through the instruction table (z80_templates.h), the line
// layout of the disassembly panel and of saved disassembly text, the walk one
// instruction back, and the branch analysis of the instruction at PC. Memory
// is read through the CPU's get_mem_ptr; label names through the machine's
// current windows (labels.h).
#pragma once

#include <cstdint>

class Z80Cpu;

// Bytes a caller copies for one instruction. A longer run of prefixes is cut
// so that the opcode and its operands stay inside the copy.
inline constexpr unsigned DISASM_CODE_BYTES = 16;

// Text of the last instruction disassembled (each call overwrites it).
extern char disasm_text[64];
// Labels in the disassembly: off at start.
extern bool show_labels;

// Disassembles the instruction at `code` (a copy of DISASM_CODE_BYTES bytes
// of memory starting at Z80 address `address`, which only relative targets
// use) into disasm_text; returns the pointer just past it.
const uint8_t *disassemble(const uint8_t *code, unsigned address, bool with_labels);

// DISASM_CODE_BYTES bytes of the CPU's memory from `address` on (wrapping
// at FFFF).
void copy_code(Z80Cpu &cpu, unsigned address, uint8_t *dst);

// Length of the instruction at `address`.
unsigned instruction_length(Z80Cpu &cpu, unsigned address);

// One disassembly line of the instruction at `address`: "%04X ", the label
// there (labels on) or the bytes (labels off), the text from column 16.
// `dst` takes at least DISASM_LINE_SIZE bytes. Returns the length.
inline constexpr unsigned DISASM_LINE_SIZE = 96;
unsigned format_disasm_line(Z80Cpu &cpu, unsigned address, char *dst);

// Start of the instruction before `address`: the one that ends at it or
// straddles it, found by walking forward from 16 bytes earlier.
unsigned prev_instruction_addr(Z80Cpu &cpu, unsigned address);

// Branch kinds, above the 16-bit target.
enum : uint32_t {
  BR_TARGET = 0x10000,       // the low 16 bits are where control goes
  BR_INDIRECT = 0x20000,     // the target came from the stack or a register
  BR_CONDITIONAL = 0x40000,  // a conditional jump or DJNZ that will be taken
  BR_CALL = 0x80000,         // CALL or RST
  BR_REPEAT = 0x100000,      // HALT or a repeating block instruction
};

// Where the instruction at PC sends control, with the CPU's present flags
// and registers; 0 for no transfer or a condition that does not hold.
uint32_t analyse_branch(Z80Cpu &cpu);
