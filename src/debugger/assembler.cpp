// The one-line assembler: normalise the text, then try every table row in
// order, first without a prefix, then under DD, then under FD.
#include "debugger/assembler.h"

#include <cctype>
#include <cstring>
#include <string>

#include "debugger/z80_templates.h"

uint8_t asm_output[16];

namespace {

// The prefix being tried (0, DD or FD) and the normalised text.
uint8_t asm_prefix;
std::string asm_text;

constexpr char kKeptBlank = '\x01';
constexpr long kValueCap = 0x7FFFFFFF;  // hex numbers saturate: every digit counts in range tests

bool is_alnum(char c) { return std::isalnum(uint8_t(c)) != 0; }
char lower(char c) { return char(std::tolower(uint8_t(c))); }

// Lower case, blanks only where two words would otherwise merge, and a
// blank before '(' or '#' kept as typed (so JP (HL) keeps the blank its row
// needs and "ld a, (hl)" still fails).
std::string normalise(const char *text) {
  std::string in(text);
  for (size_t i = 0; i + 1 < in.size(); ++i)
    if (in[i] == ' ' && (in[i + 1] == '(' || in[i + 1] == '#')) in[i] = kKeptBlank;

  std::string out;
  size_t i = 0;
  while (i < in.size() && in[i] == ' ') ++i;
  for (; i < in.size() && in[i] != ' '; ++i) out += lower(in[i]);
  for (; i < in.size(); ++i) {
    if (in[i] == ' ') {
      while (i + 1 < in.size() && in[i + 1] == ' ') ++i;
      if (i + 1 < in.size() && !out.empty() && is_alnum(in[i + 1]) && is_alnum(out.back())) out += ' ';
      continue;
    }
    out += i > 0 && in[i - 1] == '\'' ? in[i] : lower(in[i]);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  for (char &c : out)
    if (c == kKeptBlank) c = ' ';
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

long read_hex(const char *&cursor) {
  long value = 0;
  for (int d; (d = hex_value(*cursor)) >= 0; ++cursor) value = value > kValueCap / 16 ? kValueCap : value * 16 + d;
  return value;
}

// Optional '-', optional '+', then hex digits.
long parse_signed_hex(const char *&cursor) {
  const bool negative = *cursor == '-';
  if (negative) ++cursor;
  if (*cursor == '+') ++cursor;
  const long value = read_hex(cursor);
  return negative ? -value : value;
}

// The longest of `count` names at the cursor (the first of equal length).
int match_keyword(const char *&cursor, const char *const *names, int count) {
  int best = -1;
  size_t best_length = 0;
  for (int i = 0; i < count; ++i) {
    const size_t n = std::strlen(names[i]);
    if (n > best_length && std::strncmp(cursor, names[i], n) == 0) {
      best = i;
      best_length = n;
    }
  }
  if (best >= 0) cursor += best_length;
  return best;
}

// The code buffer of one row being tried.
struct AsmCode {
  uint8_t bytes[16] = {};
  unsigned size = 0;
  unsigned opcode = 0;  // the byte that operand fields go into
  void append(uint8_t b) {
    if (size < sizeof bytes) bytes[size++] = b;
  }
};

// What a register operand was, for the forms whose bytes would mean
// something else.
enum class Operand { Plain, Half, Indexed };

struct MatchedRegister {
  int index = -1;
  Operand kind = Operand::Plain;
};

// A register operand: a plain name, an index half of the prefix, or under a
// prefix (ix+d) / (iy+d), whose displacement goes into the code.
MatchedRegister match_operand(const char *&cursor, AsmCode &code) {
  const unsigned set = prefix_set(asm_prefix);
  const char *start = cursor;
  int index = match_keyword(cursor, reg8_names[0], 8);
  if (index >= 0) {
    // Under a prefix (hl) would come out as (ix+d) with the displacement
    // missing.
    if (set && index == 6) {
      cursor = start;
      return {};
    }
    return {index, Operand::Plain};
  }
  // Only the halves: entry 6 of an index set fills a slot and names nothing.
  index = match_keyword(cursor, reg8_names[set] + 4, 2);
  if (index >= 0) return {index + 4, set ? Operand::Half : Operand::Plain};
  if (!set || std::strncmp(cursor, "(i", 2) != 0) return {};
  if (cursor[2] != (set == 2 ? 'y' : 'x')) return {};
  cursor += 3;
  long d = 0;
  if (*cursor != ')') d = parse_signed_hex(cursor);
  if (*cursor != ')' || d < -128 || d > 127) return {};
  ++cursor;
  code.append(uint8_t(d));
  return {6, Operand::Indexed};
}

// LD r,r' under a prefix: an index half next to plain H or L, or next to
// (ix+d), and (hl) or (ix+d) on both sides have no encoding of their own
// (DD 64 is ld xh,xh, DD 74 05 is ld (ix+05),h, 76 is HALT).
bool load_has_own_bytes(const MatchedRegister &dst, const MatchedRegister &src) {
  if (dst.index == 6 && src.index == 6) return false;
  auto clashes = [](const MatchedRegister &half, const MatchedRegister &other) {
    if (half.kind != Operand::Half) return false;
    return other.kind == Operand::Indexed || (other.kind == Operand::Plain && (other.index == 4 || other.index == 5));
  };
  return !clashes(dst, src) && !clashes(src, dst);
}

// Matches one row against the text; the code size, or 0.
unsigned match_row(const InstructionTemplate &row, unsigned address, AsmCode &code) {
  code = AsmCode{};
  for (unsigned i = 0; i < row.length; ++i) code.append(row.pattern[i]);
  const bool ed = row.pattern[0] == 0xED;
  code.opcode = ed ? 1 : 0;
  const unsigned set = prefix_set(asm_prefix);
  MatchedRegister dst, src;

  const char *cursor = asm_text.c_str();
  for (const char *t = row.text; *t; ++t) {
    const uint8_t c = uint8_t(*t);
    uint8_t &op = code.bytes[code.opcode];
    switch (c) {
      case TPL_NN: {
        if (hex_value(*cursor) < 0) return 0;
        const long v = read_hex(cursor);
        if (v > 0xFFFF) return 0;
        code.append(uint8_t(v));
        code.append(uint8_t(v >> 8));
        break;
      }
      case TPL_N: {
        if (cursor[0] == '\'' && cursor[1] && cursor[2] == '\'') {
          code.append(uint8_t(cursor[1]));
          cursor += 3;
          break;
        }
        if (hex_value(*cursor) < 0) return 0;
        const long v = read_hex(cursor);
        if (v > 0xFF) return 0;
        code.append(uint8_t(v));
        break;
      }
      case TPL_REL: {
        if (hex_value(*cursor) < 0) return 0;
        const long target = read_hex(cursor);
        // Modulo 65,536, so a jump shown across FFFF/0000 assembles back.
        const int d = int16_t(uint16_t(target - long(address + code.size + 1)));
        if (target > 0xFFFF || d < -128 || d > 127) return 0;
        code.append(uint8_t(d));
        break;
      }
      case TPL_LD:
        if (std::strncmp(cursor, "ld ", 3) != 0) return 0;
        cursor += 3;
        break;
      case TPL_RP: {
        const int i = match_keyword(cursor, reg16_names[set], 4);
        if (i < 0) return 0;
        op |= uint8_t(i << 4);
        break;
      }
      case TPL_HL:
        if (match_keyword(cursor, reg16_names[set], 4) != 2) return 0;
        break;
      case TPL_PP: {
        int i = 3;
        if (std::strncmp(cursor, "af", 2) == 0) cursor += 2;
        else if ((i = match_keyword(cursor, reg16_names[set], 4)) < 0) return 0;
        op |= uint8_t(i << 4);
        break;
      }
      case TPL_R53:
      case TPL_DST: {
        const MatchedRegister r = match_operand(cursor, code);
        if (r.index < 0) return 0;
        op |= uint8_t(r.index << 3);
        dst = r;
        break;
      }
      case TPL_R20:
      case TPL_SRC: {
        const MatchedRegister r = match_operand(cursor, code);
        if (r.index < 0) return 0;
        op |= uint8_t(r.index);
        src = r;
        break;
      }
      case TPL_ALU:
      case TPL_CC: {
        const int i = match_keyword(cursor, c == TPL_ALU ? alu_names : cond_names, 8);
        if (i < 0) return 0;
        op |= uint8_t(i << 3);
        break;
      }
      case TPL_JR: {
        // Entries 0 and 1 only hold the slots of NOP and EX AF,AF'.
        const int i = match_keyword(cursor, jr_names + 2, 6);
        if (i < 0) return 0;
        op |= uint8_t((i + 2) << 3);
        break;
      }
      case TPL_CB: {
        const int g = match_keyword(cursor, cb_names, 32);
        if (g < 0) return 0;
        int r = match_keyword(cursor, reg8_names[0], 8);
        if (set) {
          // Under a prefix the operand is always (ix+d): either alone or after
          // the register that the result is also stored into.
          if (r >= 0 && *cursor++ != ',') return 0;
          const MatchedRegister m = match_operand(cursor, code);
          if (m.kind != Operand::Indexed) return 0;
          if (r < 0) r = m.index;
        } else if (r < 0) {
          return 0;
        }
        code.append(uint8_t(g * 8 + r));
        break;
      }
      default:
        if (*cursor != char(c)) return 0;
        ++cursor;
        break;
    }
  }
  if (*cursor) return 0;
  if (dst.index >= 0 && src.index >= 0 && !load_has_own_bytes(dst, src)) return 0;
  return code.size;
}

unsigned match_instruction(unsigned address, AsmCode &code) {
  for (const InstructionTemplate *row = instruction_templates; row->length; ++row) {
    if (asm_prefix && row->pattern[0] == 0xED) continue;
    if (const unsigned n = match_row(*row, address, code)) return n;
  }
  return 0;
}

}  // namespace

unsigned assemble_line(const char *text, unsigned address) {
  asm_text = normalise(text);
  static const uint8_t prefixes[3] = {0, 0xDD, 0xFD};
  for (uint8_t prefix : prefixes) {
    asm_prefix = prefix;
    AsmCode code;
    const unsigned n = match_instruction(address & 0xFFFF, code);
    if (!n) continue;
    unsigned out = 0;
    if (prefix) asm_output[out++] = prefix;
    std::memcpy(asm_output + out, code.bytes, n);
    return out + n;
  }
  return 0;
}
