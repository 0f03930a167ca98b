// The monitor's expression language: conditions of the conditional
// breakpoints and the on-screen watches. A text compiles to a postfix form
// (CompiledExpr: 32-bit words ending with a 0 word) that the per-instruction
// check evaluates without parsing; the dialogs print it back as infix text.
//
// An operand is two words, its kind and its value (for a variable, the
// variable's row in expr_variables); an operator is one word, its one or two
// characters with the first in the low byte ("==" is 0x3D3D). Register
// variables read the CPU the expression is evaluated for; OUT, IN and VAL are
// the machine core's port operands.
//
// Everything here works on plain buffers (no dialog, no file), so that tests
// and fuzzers can call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

class Z80Cpu;

// Operand kinds (the first word of an operand).
enum : uint32_t {
  EXPR_CHAR = 1,
  EXPR_NUMBER = 2,
  EXPR_BYTE_VAR = 3,
  EXPR_WORD_VAR = 4,
  EXPR_DWORD_VAR = 5,
  EXPR_FUNCTION_VAR = 6,
};

// Slot sizes in words, the 0 word included.
inline constexpr unsigned COND_BP_WORDS = 128;
inline constexpr unsigned COND_BP_MAX = 16;
// The dialogs read and print at most this many characters.
inline constexpr unsigned EXPR_TEXT_MAX = 511;

struct ExprVariable {
  const char *name;
  uint32_t kind;  // EXPR_BYTE_VAR .. EXPR_FUNCTION_VAR
};
inline constexpr unsigned EXPR_VARIABLE_COUNT = 35;
// Matched in row order: the first whole name that the text begins with wins.
extern const ExprVariable expr_variables[EXPR_VARIABLE_COUNT];

// Set by the evaluator when an expression does not leave exactly one value
// or an operator finds too few values.
extern bool expr_error;

// Compiles `text` (upper-cased in place, except for characters right before
// an apostrophe) into `slot` of `words` words. False when it does not
// compile or its postfix form and 0 word do not fit; the slot then keeps
// what it held.
bool compile_postfix(char *text, uint32_t *slot, unsigned words);
// compile_postfix, then one test evaluation for the CPU the monitor shows:
// true when it compiled and left exactly one value.
bool compile_expression(char *text, uint32_t *slot, unsigned words);

// The value of a compiled expression (debug_services.h declares
// eval_break_condition, the same for the machine core).
uint32_t evaluate_expression(Z80Cpu &cpu, const uint32_t *slot);

// The expression as infix text, at most size - 1 characters (size >= 1).
void print_expression(char *out, size_t size, const uint32_t *slot);

// A hex address or a range "start-end" with blanks around; false unless
// start <= end <= FFFF and nothing else follows.
bool parse_addr_range(const char *text, uint32_t &start, uint32_t &end);
