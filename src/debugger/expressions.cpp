// The expression compiler, evaluator and printer.
#include "debugger/expressions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/debug_services.h"
#include "debugger/monitor.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"

// Compiles condition texts to postfix words, evaluates those words against a CPU and prints them
// back as text. The compiler sends operands straight to the output and holds operators on a stack
// by priority; evaluator and printer then walk the same words with a stack of values or of
// strings. A variable is stored as its row in this table, and variable_value switches on that
// number, so the two must change together. The evaluator sets the shared expr_error but does not
// clear it, which compile_expression does before its test run. Address ranges have a small parser
// of their own.
const ExprVariable expr_variables[EXPR_VARIABLE_COUNT] = {
    {"DOS", EXPR_FUNCTION_VAR}, {"OUT", EXPR_DWORD_VAR}, {"IN", EXPR_DWORD_VAR}, {"VAL", EXPR_BYTE_VAR},
    {"FD", EXPR_BYTE_VAR},      {"AF'", EXPR_WORD_VAR},  {"BC'", EXPR_WORD_VAR}, {"DE'", EXPR_WORD_VAR},
    {"HL'", EXPR_WORD_VAR},     {"A'", EXPR_BYTE_VAR},   {"F'", EXPR_BYTE_VAR},  {"B'", EXPR_BYTE_VAR},
    {"C'", EXPR_BYTE_VAR},      {"D'", EXPR_BYTE_VAR},   {"E'", EXPR_BYTE_VAR},  {"H'", EXPR_BYTE_VAR},
    {"L'", EXPR_BYTE_VAR},      {"AF", EXPR_WORD_VAR},   {"BC", EXPR_WORD_VAR},  {"DE", EXPR_WORD_VAR},
    {"HL", EXPR_WORD_VAR},      {"A", EXPR_BYTE_VAR},    {"F", EXPR_BYTE_VAR},   {"B", EXPR_BYTE_VAR},
    {"C", EXPR_BYTE_VAR},       {"D", EXPR_BYTE_VAR},    {"E", EXPR_BYTE_VAR},   {"H", EXPR_BYTE_VAR},
    {"L", EXPR_BYTE_VAR},       {"PC", EXPR_WORD_VAR},   {"SP", EXPR_WORD_VAR},  {"IX", EXPR_WORD_VAR},
    {"IY", EXPR_WORD_VAR},      {"I", EXPR_BYTE_VAR},    {"R", EXPR_BYTE_VAR},
};

bool expr_error;

namespace {

// "->" becomes 2D | 3E00 = 3E2D; the second character lifts a pair above FF, so it cannot equal a
// single-character code.
constexpr uint32_t op2(char first, char second) { return uint32_t(uint8_t(first)) | uint32_t(uint8_t(second)) << 8; }

enum : uint32_t {
  OP_OPEN = '(',
  OP_CLOSE = ')',
  OP_NOT = '!',
  OP_CPL = '~',
  OP_MEM = 'M',
  OP_INDEX = op2('-', '>'),
  OP_MUL = '*',
  OP_MOD = '%',
  OP_DIV = '/',
  OP_ADD = '+',
  OP_SUB = '-',
  OP_SHR = op2('>', '>'),
  OP_SHL = op2('<', '<'),
  OP_GT = '>',
  OP_LT = '<',
  OP_EQ1 = '=',
  OP_GE = op2('>', '='),
  OP_LE = op2('<', '='),
  OP_EQ = op2('=', '='),
  OP_NE = op2('!', '='),
  OP_AND = '&',
  OP_XOR = '^',
  OP_OR = '|',
  OP_LAND = op2('&', '&'),
  OP_LOR = op2('|', '|'),
};

struct ExprOperator {
  uint32_t code;
  uint8_t priority;  // smaller binds tighter
};

// Parentheses are listed so that find_operator knows them. Their priorities are not compared,
// because compile_postfix treats both in branches of their own.
constexpr ExprOperator expr_operators[] = {
    {OP_OPEN, 10}, {OP_CLOSE, 0}, {OP_NOT, 1},  {OP_CPL, 1},  {OP_MEM, 1}, {OP_INDEX, 1}, {OP_MUL, 2},
    {OP_MOD, 2},   {OP_DIV, 2},   {OP_ADD, 3},  {OP_SUB, 3},  {OP_SHR, 4}, {OP_SHL, 4},   {OP_GT, 5},
    {OP_LT, 5},    {OP_EQ1, 5},   {OP_GE, 5},   {OP_LE, 5},   {OP_EQ, 5},  {OP_NE, 5},    {OP_AND, 6},
    {OP_XOR, 7},   {OP_OR, 8},    {OP_LAND, 9}, {OP_LOR, 10},
};

// Null for an unknown character and for a pair that is no operator, such as "=>"; the compiler
// then rejects the text.
const ExprOperator *find_operator(uint32_t code) {
  for (const ExprOperator &op : expr_operators)
    if (op.code == code) return &op;
  return nullptr;
}

bool is_prefix(uint32_t code) { return code == OP_NOT || code == OP_CPL || code == OP_MEM; }

// The evaluator meets these on every condition of every instruction: a
// switch, not a search of the table.
bool is_binary(uint32_t code) {
  switch (code) {
    case OP_INDEX:
    case OP_MUL:
    case OP_MOD:
    case OP_DIV:
    case OP_ADD:
    case OP_SUB:
    case OP_SHR:
    case OP_SHL:
    case OP_GT:
    case OP_LT:
    case OP_EQ1:
    case OP_GE:
    case OP_LE:
    case OP_EQ:
    case OP_NE:
    case OP_AND:
    case OP_XOR:
    case OP_OR:
    case OP_LAND:
    case OP_LOR: return true;
    default: return false;
  }
}
// Kinds are 1-6 and the lowest operator code is '!' (21 hex), so one word tells which of the two
// it is.
bool is_operand_kind(uint32_t word) { return word >= EXPR_CHAR && word <= EXPR_FUNCTION_VAR; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); }
// strchr also finds the terminating 0, hence the test of c: without it the end of the text would
// count as part of a pair.
bool starts_pair(char c) { return std::strchr("<>=&|-!", c) && c; }
// '!' and '-' end no pair, so "A=!B" is read as "=" and then "!".
bool ends_pair(char c) { return std::strchr("<>=&|", c) && c; }

// The row of the variable whose whole name the text begins with, -1 for none.
int match_variable(const char *text) {
  // Longer names need the earlier rows: "AF'" (row 5) is tried before "AF" (17), and that before
  // "A" (21). In the other order "A" would match and leave the rest behind.
  for (unsigned row = 0; row < EXPR_VARIABLE_COUNT; ++row) {
    const char *name = expr_variables[row].name;
    const size_t n = std::strlen(name);
    if (std::strncmp(text, name, n) == 0) return int(row);
  }
  return -1;
}

// The case numbers are the rows of expr_variables. In a register pair h is the first named half:
// A' is af_alt.h and F' is af_alt.l.
uint32_t variable_value(Z80Cpu &c, uint32_t row) {
  switch (row) {
    case 0: return (comp.machine_flags & MF_DOS_PORTS) ? 1 : 0;
    case 1: return uint32_t(last_out_port);
    case 2: return uint32_t(last_in_port);
    case 3: return last_port_value;
    case 4: return comp.latch_7ffd;
    case 5: return c.af_alt.w;
    case 6: return c.bc_alt.w;
    case 7: return c.de_alt.w;
    case 8: return c.hl_alt.w;
    case 9: return c.af_alt.h;
    case 10: return c.af_alt.l;
    case 11: return c.bc_alt.h;
    case 12: return c.bc_alt.l;
    case 13: return c.de_alt.h;
    case 14: return c.de_alt.l;
    case 15: return c.hl_alt.h;
    case 16: return c.hl_alt.l;
    case 17: return c.af.w;
    case 18: return c.bc.w;
    case 19: return c.de.w;
    case 20: return c.hl.w;
    case 21: return c.af.h;
    case 22: return c.af.l;
    case 23: return c.bc.h;
    case 24: return c.bc.l;
    case 25: return c.de.h;
    case 26: return c.de.l;
    case 27: return c.hl.h;
    case 28: return c.hl.l;
    case 29: return c.pc.w;
    case 30: return c.sp.w;
    case 31: return c.ix.w;
    case 32: return c.iy.w;
    case 33: return c.ir.h;
    case 34: return c.r();
    default: return 0;
  }
}

// Addresses wrap at 16 bits: FFFF->2 reads address 0001.
uint8_t memory_byte(Z80Cpu &c, uint32_t address) { return *c.get_mem_ptr(address & 0xFFFF); }

// Works on unsigned 32-bit values: 1-2 is FFFFFFFF, which is greater than 0. Both operands are
// already evaluated, so && and || skip nothing.
uint32_t binary_result(Z80Cpu &c, uint32_t op, uint32_t a, uint32_t b) {
  switch (op) {
    case OP_INDEX: return memory_byte(c, a + b);
    case OP_MUL: return a * b;
    // A zero divisor yields the left operand, since dividing by zero would be undefined and could
    // stop the program.
    case OP_MOD: return b ? a % b : a;
    case OP_DIV: return b ? a / b : a;
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    // C++ leaves a shift by 32 or more undefined, so only the low five bits count: a shift by 20
    // hex moves nothing.
    case OP_SHR: return a >> (b & 31);
    case OP_SHL: return a << (b & 31);
    case OP_GT: return a > b;
    case OP_LT: return a < b;
    case OP_EQ1:
    case OP_EQ: return a == b;
    case OP_GE: return a >= b;
    case OP_LE: return a <= b;
    case OP_NE: return a != b;
    case OP_AND: return a & b;
    case OP_XOR: return a ^ b;
    case OP_OR: return a | b;
    case OP_LAND: return a && b;
    case OP_LOR: return a || b;
    default: return 0;
  }
}

// Operators waiting for their operands while compiling. Each stacked
// operator took at least one character, and a "(" is the only one that can
// pile up, so this bounds the nesting, not the length. The printed form of
// a compiled slot stacks up to two entries per operator of the slot (a
// prefix operator and its "(", a binary one and the "(" around it), so the
// room of two per slot word keeps every printed condition compilable again.
constexpr unsigned OPERATOR_STACK = 2 * COND_BP_WORDS;
// A slot of 128 words has 127 beside its 0 word, so at most 63 two-word operands, which fit.
constexpr unsigned EVAL_STACK = 64;

}  // namespace

// Operands go out at once, operators wait until one that binds no tighter arrives: "1+2*3" gives 1
// 2 3 * +. The words of "A=5" are 3, 21, 2, 5, 3D, 0: byte variable, row 21, number, 5, "=", end.
// Only parentheses, tokens and room are checked here; a missing operand shows up in the
// evaluation.
bool compile_postfix(char *text, uint32_t *slot, unsigned words) {
  if (!words) return false;
  for (char *p = text; *p; ++p)
    if (p[0] >= 'a' && p[0] <= 'z' && p[1] != '\'') *p = char(*p - 'a' + 'A');

  // Built here and copied to the slot at the very end, so that a failure halfway leaves the slot
  // as it was.
  uint32_t out[COND_BP_WORDS];
  const unsigned room = words < COND_BP_WORDS ? words : COND_BP_WORDS;
  unsigned n = 0;
  uint32_t stack[OPERATOR_STACK];
  unsigned depth = 0;
  // Room for `count` more words and the final 0 word.
  auto fits = [&](unsigned count) { return n + count + 1 <= room; };
  auto operand = [&](uint32_t kind, uint32_t value) {
    if (!fits(2)) return false;
    out[n++] = kind;
    out[n++] = value;
    return true;
  };
  auto emit = [&](uint32_t op) {
    if (!fits(1)) return false;
    out[n++] = op;
    return true;
  };

  const char *p = text;
  while (*p) {
    const char c = *p;
    // The cast keeps characters above 7F from counting as blanks where char is signed.
    if (uint8_t(c) <= 0x20) {
      ++p;
    } else if (c == '\'') {
      // Exactly one character stands between the apostrophes. p[1] is tested first so that p[2] is
      // not read past the end of the text.
      if (!p[1] || p[2] != '\'') return false;
      if (!operand(EXPR_CHAR, uint8_t(p[1]))) return false;
      p += 3;
    } else if (is_alnum(c) && c != 'M') {
      // Variables come before numbers, and A to F are variables, so a hex number that starts with
      // a letter needs a 0 in front: "C000" is C followed by 0, "0C000" the number.
      const int row = match_variable(p);
      if (row >= 0) {
        if (!operand(expr_variables[row].kind, uint32_t(row))) return false;
        p += std::strlen(expr_variables[row].name);
        continue;
      }
      if (!is_hex(c)) return false;
      uint32_t value = 0;
      // Beyond eight digits the leading ones are shifted out.
      for (; is_hex(*p); ++p) value = value << 4 | uint32_t(is_digit(*p) ? *p - '0' : *p - 'A' + 10);
      if (!operand(EXPR_NUMBER, value)) return false;
    } else {
      uint32_t code = uint8_t(c);
      if (starts_pair(c) && ends_pair(p[1])) {
        code |= uint32_t(uint8_t(p[1])) << 8;
        ++p;
      }
      ++p;
      const ExprOperator *op = find_operator(code);
      if (!op) return false;
      if (code == OP_OPEN) {
        if (depth == OPERATOR_STACK) return false;
        stack[depth++] = code;
      } else if (code == OP_CLOSE) {
        // Empties the stack down to the matching "("; parentheses leave no word in the output.
        // Without an open one the text fails.
        for (;;) {
          if (!depth) return false;
          const uint32_t top = stack[--depth];
          if (top == OP_OPEN) break;
          if (!emit(top)) return false;
        }
      } else {
        // "<=" also releases operators of equal priority, which makes them group from the left:
        // 8-3-2 is (8-3)-2 = 3, where "<" would give 8-(3-2) = 7.
        while (depth && stack[depth - 1] != OP_OPEN && find_operator(stack[depth - 1])->priority <= op->priority)
          if (!emit(stack[--depth])) return false;
        if (depth == OPERATOR_STACK) return false;
        stack[depth++] = code;
      }
    }
  }
  while (depth) {
    const uint32_t top = stack[--depth];
    // A "(" still waiting at the end was never closed.
    if (top == OP_OPEN || !emit(top)) return false;
  }
  // Needs no check, because fits kept this word free.
  out[n++] = 0;
  std::memcpy(slot, out, n * sizeof *out);
  return true;
}

// One run is enough to judge the expression: expr_error depends on how many values the words take
// and leave, not on registers or memory. An empty text compiles but fails here, as it leaves no
// value. By the time the test fails, the slot already holds the new words.
bool compile_expression(char *text, uint32_t *slot, unsigned words) {
  if (!compile_postfix(text, slot, words)) return false;
  expr_error = false;
  evaluate_expression(shown_cpu(), slot);
  return !expr_error;
}

uint32_t evaluate_expression(Z80Cpu &c, const uint32_t *slot) {
  uint32_t stack[EVAL_STACK];
  unsigned depth = 0;
  auto push = [&](uint32_t v) {
    if (depth == EVAL_STACK) {
      expr_error = true;
      return;
    }
    stack[depth++] = v;
  };
  for (const uint32_t *w = slot; *w; ++w) {
    const uint32_t word = *w;
    if (is_operand_kind(word)) {
      const uint32_t value = *++w;
      // Characters and numbers carry their value in the second word, variables their row.
      if (word <= EXPR_NUMBER) push(value);
      else push(variable_value(c, value));
      // A value word of 0 is not the end.
      continue;
    }
    if (is_prefix(word)) {
      // On too few values a 0 stands in and the walk goes on, so the stack stays in bounds and
      // expr_error tells the caller.
      if (!depth) {
        expr_error = true;
        push(0);
        continue;
      }
      uint32_t &v = stack[depth - 1];
      // "~" inverts all 32 bits: for a byte of 0F it gives FFFFFFF0, so a comparison with a byte
      // needs "&0FF".
      v = word == OP_NOT ? uint32_t(v == 0) : word == OP_CPL ? ~v : memory_byte(c, v);
      continue;
    }
    if (!is_binary(word)) continue;
    if (depth < 2) {
      expr_error = true;
      depth = 0;
      push(0);
      continue;
    }
    // The right operand was pushed last and comes off first; the result then replaces the left one
    // in place.
    const uint32_t b = stack[--depth];
    uint32_t &a = stack[depth - 1];
    a = binary_result(c, word, a, b);
  }
  if (depth != 1) expr_error = true;
  return depth ? stack[depth - 1] : 0;
}

// Runs the postfix words with strings in place of values. Each binary operation gets parentheses,
// so priorities need no thought when the text is compiled again: "A=5" prints as (A=5).
void print_expression(char *out, size_t size, const uint32_t *slot) {
  if (!size) return;
  std::string texts[EVAL_STACK];
  unsigned depth = 0;
  // An empty stack gives an empty string, so a malformed slot prints with gaps.
  auto pop = [&]() { return depth ? std::move(texts[--depth]) : std::string(); };
  auto push = [&](std::string s) {
    // Beyond the evaluator's depth nothing of it would be shown either.
    if (depth < EVAL_STACK) texts[depth++] = std::move(s);
  };
  char buffer[16];
  for (const uint32_t *w = slot; *w; ++w) {
    const uint32_t word = *w;
    if (is_operand_kind(word)) {
      const uint32_t value = *++w;
      if (word == EXPR_CHAR) {
        std::snprintf(buffer, sizeof buffer, "'%c'", char(value));
        push(buffer);
      } else if (word == EXPR_NUMBER) {
        // The 0 stays only before a letter: FD prints as 0FD, because "FD" would compile to the
        // variable, while 12 loses it.
        std::snprintf(buffer, sizeof buffer, "0%X", unsigned(value));
        push(is_digit(buffer[1]) ? buffer + 1 : buffer);
      } else {
        push(value < EXPR_VARIABLE_COUNT ? expr_variables[value].name : "?");
      }
      continue;
    }
    if (is_prefix(word)) {
      // The parentheses also keep nested prefix operators apart: in "!M" the M would release the
      // "!" before its operand had come.
      push(std::string(1, char(word)) + "(" + pop() + ")");
      continue;
    }
    if (!is_binary(word)) continue;
    std::string b = pop();
    std::string a = pop();
    // "->" binds as tightly as the prefix operators, so a prefix operator
    // right behind it would take the "->" first when the text is compiled
    // again: that operand keeps parentheses of its own.
    if (word == OP_INDEX && !b.empty() && (b[0] == '!' || b[0] == '~' || b[0] == 'M')) b = "(" + b + ")";
    std::string code(1, char(word & 0xFF));
    if (word >> 8) code += char(word >> 8);
    push("(" + a + code + b + ")");
  }
  // The top string belongs to the value that evaluate_expression returns.
  const std::string result = depth ? texts[depth - 1] : std::string();
  const size_t length = result.size() < size - 1 ? result.size() : size - 1;
  std::memcpy(out, result.data(), length);
  out[length] = 0;
}

bool parse_addr_range(const char *text, uint32_t &start, uint32_t &end) {
  const char *p = text;
  auto blanks = [&] {
    while (*p == ' ' || *p == '\t') ++p;
  };
  // No digits read as 0: "-FF" is 0 to FF and an empty text 0 to 0, while "8000-" fails because 0
  // lies below 8000.
  auto hex_number = [&] {
    uint32_t v = 0;
    for (;; ++p) {
      const char c = *p;
      uint32_t d;
      if (c >= '0' && c <= '9') d = uint32_t(c - '0');
      else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
      else break;
      // Saturates: any longer number is out of range anyway.
      v = v > 0xFFFFF ? 0x1000000 : v << 4 | d;
    }
    return v;
  };
  blanks();
  const uint32_t s = hex_number();
  uint32_t e = s;
  // The "-" must directly follow the first number, and the second number the "-"; blanks are
  // skipped only at both ends.
  if (*p == '-') {
    ++p;
    e = hex_number();
  }
  blanks();
  if (*p || s > 0xFFFF || e > 0xFFFF || e < s) return false;
  // Written only on success; after a failure the caller's values are unchanged.
  start = s;
  end = e;
  return true;
}
