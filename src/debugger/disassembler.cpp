// The disassembler, the line layout, the walk back and the branch analysis.
#include "debugger/disassembler.h"

#include <cstdio>
#include <cstring>

#include "debugger/labels.h"
#include "debugger/z80_templates.h"
#include "machine/z80_cpu.h"

// Turns Z80 code bytes into lines of text and works out where the instruction at PC goes next. A
// caller's 16-byte copy goes to disassemble, which skips index prefixes, finds the first matching
// table row and lets an Expander write its text while stepping over the operands; how far that
// gets gives the length. Line formatting, the length query and the walk back rest on this path and
// share disasm_text, so the text must be used before the next call. The branch analysis decodes
// the opcode bits by itself and leaves that text alone.
char disasm_text[64];
bool show_labels = false;

namespace {

// The longest opcode with operands after the prefixes (ED 43 nn nn, DD 36 d n
// with its CB cousins one shorter): the prefix scan stops where that much
// still fits into the copy.
constexpr unsigned kMaxOpcodeBytes = 4;
// 16 - 4 = 12: prefixes are skipped at offsets 0-11, so the opcode stands at 12 at the latest and
// its operands end at 15.
constexpr unsigned kPrefixLimit = DISASM_CODE_BYTES - kMaxOpcodeBytes;
constexpr unsigned kOperandColumn = 5;
constexpr unsigned kTextColumn = 16;
constexpr unsigned kLineLabelLength = 10;
// Four bytes take 8 characters and the ".." of a longer instruction 2 more, as wide as a cut
// label; behind the 5 characters of the address this leaves one blank before column 16.
constexpr unsigned kShownBytes = 4;

bool is_index_prefix(uint8_t b) { return b == 0xDD || b == 0xFD; }

// Bits that the row's mask clears may hold anything, so one row can serve a whole group of
// opcodes.
bool row_matches(const InstructionTemplate &row, const uint8_t *op) {
  for (unsigned i = 0; i < row.length; ++i)
    if ((op[i] & row.mask[i]) != row.pattern[i]) return false;
  return true;
}

// The first match wins: a special opcode needs its row above a general one that fits it too.
const InstructionTemplate &find_row(const uint8_t *op) {
  const InstructionTemplate *row = instruction_templates;
  while (row->length && !row_matches(*row, op)) ++row;
  return *row;  // the table covers every opcode; the end row has no text
}

// Expands one row's text, reading operands from `code` at `pos`.
class Expander {
 public:
  // `pos` must already be past the opcode (past CB, or past both bytes behind ED), since operands
  // are read from there.
  Expander(const uint8_t *code, unsigned pos, unsigned address, uint8_t prefix, uint8_t opcode, bool with_labels)
      : code_(code),
        pos_(pos),
        address_(address),
        set_(prefix_set(prefix)),
        opcode_(opcode),
        with_labels_(with_labels) {}

  unsigned pos() const { return pos_; }

  void expand(const char *text, char *out) {
    out_ = out;
    // Operands are taken in the order the text names them: for DD 36 05 07 first the displacement
    // 05, then 07.
    for (const char *t = text; *t; ++t) operand(uint8_t(*t));
    *out_ = 0;
  }

 private:
  void put(const char *s) { out_ = ::stpcpy(out_, s); }

  void put_label_or_word(unsigned value) {
    char text[24];
    put(find_label_text(text, value, with_labels_));
  }

  void put_indexed() {
    // The displacement is signed: FB is -5 and prints as (ix-05).
    const int d = int8_t(code_[pos_++]);
    out_ += std::sprintf(out_, "(i%c%c%02X)", letter(), d < 0 ? '-' : '+', unsigned(d < 0 ? -d : d));
  }

  char letter() const { return set_ == 2 ? 'y' : 'x'; }
  const char *reg8(unsigned set, unsigned index) const { return reg8_names[set][index & 7]; }
  const char *pair(unsigned index) const { return reg16_names[set_][index & 3]; }

  // Index 6 is the memory operand, which under a prefix takes a displacement byte from the code;
  // other indexes pick a name from the prefix's set.
  void put_register(unsigned index) {
    if (set_ && (index & 7) == 6) put_indexed();
    else put(reg8(set_, index));
  }

  void put_cb() {
    if (!set_) {
      const uint8_t b = code_[pos_++];
      put(cb_names[b >> 3]);
      put(reg8(0, b));
      return;
    }
    // Behind DD CB the displacement comes before the operation byte, so that byte is read ahead
    // while pos_ still stands on the displacement.
    const uint8_t b = code_[pos_ + 1];
    put(cb_names[b >> 3]);
    // Indexed shifts, RES and SET also copy their result to the register in bits 2-0, which is
    // named first: DD CB 05 C0 ends in b,(ix+05). BIT (40-7F) stores nothing, and 6 means no extra
    // register.
    if ((b & 7) != 6 && (b & 0xC0) != 0x40) {
      put(reg8(0, b));
      put(",");
    }
    put_indexed();
    ++pos_;  // the operation byte after the displacement
  }

  void operand(uint8_t c) {
    const uint8_t op = opcode_;
    switch (c) {
      case TPL_NN: {
        const unsigned value = code_[pos_] | code_[pos_ + 1] << 8;
        pos_ += 2;
        put_label_or_word(value);
        break;
      }
      case TPL_N: out_ += std::sprintf(out_, "%02X", code_[pos_++]); break;
      case TPL_REL: {
        // Counted from the byte after the displacement: for 18 FE at 8000 pos_ is 1, so 8000 + 1 +
        // 1 - 2 = 8000, a jump to itself.
        const unsigned target = address_ + pos_ + 1 + int8_t(code_[pos_]);
        ++pos_;
        put_label_or_word(target & 0xFFFF);
        break;
      }
      case TPL_LD: put("ld "); break;
      case TPL_RP: put(pair(op >> 4)); break;
      case TPL_HL: put(pair(2)); break;
      // PUSH and POP use pair 3 for AF, where the other pair fields mean SP.
      case TPL_PP: put((op & 0x30) == 0x30 ? "af" : pair(op >> 4)); break;
      case TPL_R53: put_register(op >> 3); break;
      case TPL_R20: put_register(op); break;
      case TPL_DST:
        // LD r,(ix+d) and LD (ix+d),r name the plain register: DD 66 05 is
        // ld h,(ix+05), DD 74 05 is ld (ix+05),h.
        if (set_ && (op & 7) != 6) put_register(op >> 3);
        else put(reg8(0, op >> 3));
        break;
      case TPL_SRC:
        if (set_ && (op & 0x38) != 0x30) put_register(op);
        else put(reg8(0, op));
        break;
      case TPL_ALU: put(alu_names[(op >> 3) & 7]); break;
      case TPL_CC: put(cond_names[(op >> 3) & 7]); break;
      case TPL_JR: put(jr_names[(op >> 3) & 7]); break;
      case TPL_CB: put_cb(); break;
      default: *out_++ = char(c); break;
    }
  }

  const uint8_t *code_;
  unsigned pos_;
  unsigned address_;
  unsigned set_;
  uint8_t opcode_;
  bool with_labels_;
  char *out_ = nullptr;
};

// The operand list starts at column 5.
void lay_out(const char *raw, char *dst) {
  const char *blank = std::strchr(raw, ' ');
  if (!blank) {
    std::strcpy(dst, raw);
    return;
  }
  size_t n = size_t(blank - raw);
  std::memcpy(dst, raw, n);
  // Writes at least one blank, so a mnemonic that reached column 5 would still be separated.
  do dst[n++] = ' ';
  while (n < kOperandColumn);
  std::strcpy(dst + n, blank + 1);
}

char *pad_to(char *start, char *p, unsigned column) {
  while (p < start + column) *p++ = ' ';
  return p;
}

}  // namespace

const uint8_t *disassemble(const uint8_t *code, unsigned address, bool with_labels) {
  unsigned pos = 0;
  uint8_t prefix = 0;
  while (pos < kPrefixLimit && is_index_prefix(code[pos])) prefix = code[pos++];
  if (is_index_prefix(code[pos])) {
    // A prefix that another prefix follows does nothing; the line ends
    // before the prefix that no longer fits.
    std::strcpy(disasm_text, "nop");
    return code + pos;
  }

  const uint8_t *op = code + pos;
  const InstructionTemplate &row = find_row(op);
  const bool ed = op[0] == 0xED;
  // ED cancels an index prefix before it, so HL keeps its name; the skipped prefix still counts in
  // the length.
  if (ed) prefix = 0;
  Expander expander(code, pos + (ed ? 2 : 1), address, prefix, ed ? op[1] : op[0], with_labels);
  char raw[sizeof disasm_text];
  expander.expand(row.text, raw);
  lay_out(raw, disasm_text);

  // A text may read fewer bytes than its row matches, or more, so the later of the two ends
  // counts.
  const unsigned end = expander.pos() > pos + row.length ? expander.pos() : pos + row.length;
  return code + end;
}

void copy_code(Z80Cpu &cpu, unsigned address, uint8_t *dst) {
  // Each address is looked up by itself, so the copy needs no contiguous host memory, not even
  // from FFFF to 0000.
  for (unsigned i = 0; i < DISASM_CODE_BYTES; ++i) dst[i] = *cpu.get_mem_ptr((address + i) & 0xFFFF);
}

unsigned instruction_length(Z80Cpu &cpu, unsigned address) {
  uint8_t code[DISASM_CODE_BYTES];
  copy_code(cpu, address, code);
  return unsigned(disassemble(code, address, false) - code);
}

unsigned format_disasm_line(Z80Cpu &cpu, unsigned address, char *dst) {
  address &= 0xFFFF;
  uint8_t code[DISASM_CODE_BYTES];
  copy_code(cpu, address, code);
  const unsigned length = unsigned(disassemble(code, address, show_labels) - code);

  char *p = dst + std::sprintf(dst, "%04X ", address);
  if (show_labels) {
    if (const char *name = find_label(label_pointer(address)))
      p += std::sprintf(p, "%.*s", int(kLineLabelLength), name);
  } else {
    unsigned first = 0;
    // The last four bytes are kept: DD DD 36 05 07 shows as ..DD360507.
    if (length > kShownBytes) {
      p = ::stpcpy(p, "..");
      first = length - kShownBytes;
    }
    for (unsigned i = first; i < length; ++i) p += std::sprintf(p, "%02X", code[i]);
  }
  p = pad_to(dst, p, kTextColumn);
  std::strcpy(p, disasm_text);
  return length;
}

unsigned prev_instruction_addr(Z80Cpu &cpu, unsigned address) {
  address &= 0xFFFF;
  // The walk may begin inside an instruction and normally falls into step on the way. Below 16 it
  // begins at 0, and address 0 returns 0.
  unsigned p = address < 16 ? 0 : address - 16;
  for (;;) {
    const unsigned next = p + instruction_length(cpu, p);
    if (next >= address) return p;
    p = next;
  }
}

namespace {

// Bit 3 of the opcode: taken on the flag set (1) or clear (0).
bool condition_holds(uint8_t opcode, uint8_t flag, uint8_t f) { return ((f & flag) != 0) == ((opcode & 0x08) != 0); }

// RET, JP and CALL cc test Z, C, P/V, S by bits 5-4.
bool cc_holds(uint8_t opcode, uint8_t f) {
  // DA (JP C): bits 5-4 are 1, which picks the carry flag, and bit 3 is set, so it jumps when
  // carry is set.
  static const uint8_t flag_by_group[4] = {Z80_ZF, Z80_CF, Z80_PF, Z80_SF};
  return condition_holds(opcode, flag_by_group[(opcode >> 4) & 3], f);
}

// JR cc has only Z (20, 28) and C (30, 38).
bool jr_holds(uint8_t opcode, uint8_t f) { return condition_holds(opcode, (opcode & 0x10) ? Z80_CF : Z80_ZF, f); }

uint32_t return_target(Z80Cpu &cpu) {
  // Reads the return address without moving SP, low byte first.
  const unsigned sp = cpu.sp.w;
  const unsigned word = *cpu.get_mem_ptr(sp) | *cpu.get_mem_ptr((sp + 1) & 0xFFFF) << 8;
  return BR_TARGET | BR_INDIRECT | word;
}

}  // namespace

uint32_t analyse_branch(Z80Cpu &cpu) {
  uint8_t code[DISASM_CODE_BYTES];
  copy_code(cpu, cpu.pc.w, code);
  unsigned pos = 0;
  bool ed = false;
  unsigned index = cpu.hl.w;
  // The last DD or FD decides which register JP (HL) uses. Afterwards pos is the number of
  // prefixes, which the relative target below needs.
  for (; pos <= kPrefixLimit; ++pos) {
    const uint8_t b = code[pos];
    if (b == 0xDD) index = cpu.ix.w;
    else if (b == 0xFD) index = cpu.iy.w;
    else if (b == 0xED) ed = true;
    else break;
  }
  if (pos > kPrefixLimit) return 0;  // a prefix run the disassembler also cuts
  const uint8_t op = code[pos];
  const unsigned word = code[pos + 1] | code[pos + 2] << 8;
  const uint8_t f = cpu.af.l;

  if (op == 0x76) return BR_REPEAT;
  if (ed) {
    // LDIR, CPIR, INIR, OTIR and their descending forms (B0-B3, B8-BB), reported whatever their
    // counter holds.
    if ((op & 0xF4) == 0xB0) return BR_REPEAT;
    if ((op & 0xC7) == 0x45) return return_target(cpu);
    return 0;
  }
  if (op == 0xC9) return return_target(cpu);
  if (op == 0xC3) return BR_TARGET | word;
  if (op == 0xCD) return BR_TARGET | BR_CALL | word;
  // Also lets in the arithmetic with an immediate byte (C6, CE and so on), which ends in the
  // default case. A taken RET cc or CALL cc is reported like the unconditional one, without
  // BR_CONDITIONAL.
  if ((op & 0xC1) == 0xC0) {
    if (!cc_holds(op, f)) return 0;
    switch (op & 0xC7) {
      case 0xC0: return return_target(cpu);
      case 0xC4: return BR_TARGET | BR_CALL | word;
      case 0xC2: return BR_TARGET | BR_CONDITIONAL | word;
      default: return 0;
    }
  }
  if (op == 0xE9) return BR_TARGET | BR_INDIRECT | index;
  // RST holds its target in bits 5-3: D7 gives 10.
  if ((op & 0xC7) == 0xC7) return BR_TARGET | BR_CALL | (op & 0x38);
  if ((op & 0xC7) != 0 || op == 0x00 || op == 0x08) return 0;

  // PC is at the first prefix, so pos is added: 20 05 at 8000 goes to 8007, DD 20 05 to 8008.
  const unsigned target = (cpu.pc.w + pos + 2 + int8_t(code[pos + 1])) & 0xFFFF;
  if (op == 0x18) return BR_TARGET | target;
  // DJNZ decrements before it tests: B = 1 reaches 0 and falls through, while B = 0 wraps to FF
  // and jumps.
  if (op == 0x10) return cpu.bc.h == 1 ? 0 : BR_TARGET | BR_CONDITIONAL | target;
  return jr_holds(op, f) ? BR_TARGET | BR_CONDITIONAL | target : 0;
}
