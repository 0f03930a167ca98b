// The monitor's one-line Z80 assembler. It reads the disassembler's table
// (z80_templates.h) in the same order and takes the lower-case forms the
// disassembler prints: hex numbers without prefix or suffix, any spacing
// after the instruction name, a quoted character for a byte. A line shown
// without labels assembles back to an instruction with the same effect
// (undocumented copies such as ED 4C come back as their main form).
#pragma once

#include <cstdint>

// The bytes of the last successful assembly: the prefix (if any), then the
// code bytes.
extern uint8_t asm_output[16];

// Assembles one line for Z80 address `address` (relative jumps need it); the
// number of bytes in asm_output (1 to 4), or 0 when no row takes the text.
unsigned assemble_line(const char *text, unsigned address);
