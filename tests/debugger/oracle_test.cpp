// The disassembler and the assembler against two outside tools over every
// opcode form (opcode_sweep.h): z80dasm reads the same bytes, pasmo
// assembles the same lines, and our own assembler takes every line back to
// its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/assembler.h"
#include "debugger/disassembler.h"
#include "opcode_sweep.h"

namespace {

struct Decoded {
  std::string text;
  unsigned length;
};

Decoded our_line(const SweepSlot &s) {
  uint8_t code[DISASM_CODE_BYTES] = {};
  std::memcpy(code, s.bytes, SWEEP_SLOT);
  const unsigned n = unsigned(disassemble(code, s.address, false) - code);
  return {disasm_text, n};
}

std::string hex_text(long value) {
  char b[16];
  std::snprintf(b, sizeof b, "#%lX", value);
  return b;
}

std::string collapse_blanks(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool word_char(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// Our numbers are the upper-case hex runs (everything else prints in lower
// case).
std::string normalise_ours(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (std::isdigit(uint8_t(text[i])) || (text[i] >= 'A' && text[i] <= 'F')) {
      size_t j = i;
      while (j < text.size() && (std::isdigit(uint8_t(text[j])) || (text[j] >= 'A' && text[j] <= 'F'))) ++j;
      out += hex_text(std::stol(text.substr(i, j - i), nullptr, 16));
      i = j;
    } else {
      out += text[i++];
    }
  }
  return collapse_blanks(out);
}

// z80dasm's numbers: 0feh is hex, a bare 7 decimal; $+N is relative to the
// instruction.
std::string normalise_z80dasm(std::string text, unsigned address) {
  static const std::regex relative(R"(\$([+-]\d+))");
  static const std::regex store_form(R"(^(\w+ (?:\d,)?)\((i[xy][+-]\w+)\) & ld (\w),\(i[xy][+-]\w+\)$)");
  static const std::regex halves(R"(\bi([xy][hl])\b)");
  std::smatch m;
  if (std::regex_search(text, m, relative)) {
    const long target = (long(address) + std::stol(m[1].str())) & 0xFFFF;
    char b[16];
    std::snprintf(b, sizeof b, "%lXh", target);
    text = m.prefix().str() + "0" + b + m.suffix().str();
  }
  if (std::regex_match(text, m, store_form)) {
    // BIT only reads: z80dasm names a register copy for every code.
    text = m[1].str().rfind("bit", 0) == 0 ? m[1].str() + "(" + m[2].str() + ")"
                                           : m[1].str() + m[3].str() + ",(" + m[2].str() + ")";
  }
  text = std::regex_replace(text, halves, "$1");
  if (text == "in f,(c)") text = "in (c)";

  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (std::isdigit(uint8_t(text[i])) && (i == 0 || !word_char(text[i - 1]))) {
      size_t j = i;
      while (j < text.size() && std::isxdigit(uint8_t(text[j]))) ++j;
      if (j < text.size() && text[j] == 'h') {
        out += hex_text(std::stol(text.substr(i, j - i), nullptr, 16));
        i = j + 1;
      } else {
        j = i;
        while (j < text.size() && std::isdigit(uint8_t(text[j]))) ++j;
        out += hex_text(std::stol(text.substr(i, j - i), nullptr, 10));
        i = j;
      }
    } else {
      out += text[i++];
    }
  }
  return collapse_blanks(out);
}

// z80dasm's listing: text by address.
std::map<unsigned, std::string> z80dasm_lines(const std::string &listing) {
  static const std::regex address_comment(R"(;([0-9a-f]{4})\t(?:[0-9a-f]{2} )+)");
  std::map<unsigned, std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, address_comment)) continue;
    std::string text = line.substr(0, line.find(';'));
    lines[std::stoul(m[1].str(), nullptr, 16)] = collapse_blanks(text);
  }
  return lines;
}

class OpcodeSweep : public ::testing::Test {
 protected:
  std::vector<SweepSlot> slots = opcode_sweep();
  TestFolder folder;

  std::string write_image() {
    folder.write("sweep.bin", sweep_image(slots));
    return folder.file("sweep.bin");
  }
};

TEST_F(OpcodeSweep, MatchesZ80dasm) {
  if (!tool_installed("z80dasm")) GTEST_SKIP() << "z80dasm is not installed (scripts/setup.sh installs it)";
  const std::string image = write_image();
  // The listing goes to a file: z80dasm's warnings on standard error would
  // otherwise land in the middle of it.
  RunResult r = run_command("z80dasm -u -t -g 0x8000 -o '" + folder.file("sweep.lst") + "' '" + image + "'");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::map<unsigned, std::string> theirs = z80dasm_lines(folder.read("sweep.lst"));

  // Lengths z80dasm gives the plain opcodes, for the prefixed forms it
  // prints as defb.
  unsigned plain_length[256] = {};
  for (unsigned x = 0; x < 256; ++x) {
    auto next = theirs.upper_bound(slots[x].address);
    plain_length[x] = next == theirs.end() ? 1 : next->first - slots[x].address;
  }

  unsigned compared = 0;
  for (const SweepSlot &s : slots) {
    const Decoded ours = our_line(s);
    const std::string where = hex_bytes(s.bytes, 4) + " (" + ours.text + ")";
    auto it = theirs.find(s.address);
    ASSERT_NE(it, theirs.end()) << "z80dasm has no line at the slot of " << where;

    if (it->second.rfind("defb", 0) == 0) {
      // Holes, copies and prefixes z80dasm does not name: the length the
      // Z80 takes, each prefix before a plain opcode one byte more.
      unsigned p = 0;
      while (s.bytes[p] == 0xDD || s.bytes[p] == 0xFD) ++p;
      unsigned expected = 0;
      if (s.bytes[p] == 0xED)
        expected = p + (s.bytes[p + 1] == 0x63 || s.bytes[p + 1] == 0x6B ? 4 : 2);  // LD (nn),HL copies
      else if (p > 0) expected = p + plain_length[s.bytes[p]];
      ASSERT_NE(expected, 0u) << "unexpected defb for " << where << ": " << it->second;
      EXPECT_EQ(ours.length, expected) << where;
      continue;
    }
    EXPECT_EQ(normalise_ours(ours.text), normalise_z80dasm(it->second, s.address))
        << where << " z80dasm: " << it->second;
    // Same length: z80dasm's next line starts where ours ends.
    EXPECT_TRUE(theirs.count(s.address + ours.length)) << "length " << ours.length << " of " << where;
    ++compared;
  }
  EXPECT_GT(compared, 1200u);  // the sweep really reached the comparison
}

// Our text in pasmo's words, or "" for the forms pasmo refuses.
std::string pasmo_line(const std::string &ours) {
  static const std::set<std::string> refused = {"in (c)", "out (c),0", "im 0/1", "nop*"};
  static const std::regex store_form(R"(^\w+ (\d,)?[a-z],\(i)");
  static const std::regex halves(R"(\b([xy][hl])\b)");
  static const std::regex number(R"(\b([0-9A-F]+)\b)");
  const std::string text = collapse_blanks(ours);
  if (refused.count(text) || std::regex_search(text, store_form)) return "";
  std::string out = std::regex_replace(text, halves, "i$1");
  out = std::regex_replace(out, number, "0$1h");
  if (out.rfind("sli ", 0) == 0) out.replace(0, 3, "sll");
  return out;
}

TEST_F(OpcodeSweep, AssemblesAsPasmoDoes) {
  if (!tool_installed("pasmo")) GTEST_SKIP() << "pasmo is not installed (scripts/setup.sh installs it)";
  struct Line {
    unsigned address;
    std::string ours, theirs;
  };
  std::vector<Line> lines;
  std::string source;
  for (const SweepSlot &s : slots) {
    const std::string ours = collapse_blanks(our_line(s).text);
    const std::string theirs = pasmo_line(ours);
    if (theirs.empty()) continue;
    char org[32];
    std::snprintf(org, sizeof org, " org 0%04Xh\n", s.address);
    source += org + (" " + theirs + "\n");
    lines.push_back({s.address, ours, theirs});
  }
  ASSERT_GT(lines.size(), 1200u);
  folder.write("sweep.asm", source);
  RunResult r = run_command("pasmo --bin '" + folder.file("sweep.asm") + "' '" + folder.file("sweep.out") + "'");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string image = folder.read("sweep.out");
  const unsigned first = lines.front().address;

  for (const Line &l : lines) {
    const unsigned n = assemble_line(l.ours.c_str(), l.address);
    ASSERT_NE(n, 0u) << "ours refuses \"" << l.ours << "\"";
    uint8_t mine[SWEEP_SLOT] = {};
    std::memcpy(mine, asm_output, n);
    const size_t at = l.address - first;
    ASSERT_LT(at, image.size());
    uint8_t pasmo[SWEEP_SLOT] = {};  // pasmo's image ends with the last byte it wrote
    std::memcpy(pasmo, image.data() + at, std::min<size_t>(SWEEP_SLOT, image.size() - at));
    EXPECT_EQ(hex_bytes(mine, SWEEP_SLOT), hex_bytes(pasmo, SWEEP_SLOT))
        << "\"" << l.ours << "\" (pasmo: \"" << l.theirs << "\")";
  }
}

// The bytes a shown line is expected to assemble back to: the original ones,
// except where the text has a main form of other bytes.
std::vector<uint8_t> main_form(const uint8_t *bytes, unsigned length, const std::string &text) {
  std::vector<uint8_t> b(bytes, bytes + length);
  // Of a prefix run only the last prefix acts, and only on an instruction
  // that names the index register; a relative jump that loses a prefix
  // reaches the same target from one byte further.
  while (b.size() > 1 && (b[0] == 0xDD || b[0] == 0xFD) && (b[1] == 0xDD || b[1] == 0xFD || b[1] == 0xED))
    b.erase(b.begin());
  static const std::regex indexed(R"(\b(ix|iy|xh|xl|yh|yl)\b|\(i[xy])");
  if ((b[0] == 0xDD || b[0] == 0xFD) && !std::regex_search(text, indexed)) b.erase(b.begin());
  const unsigned dropped = length - unsigned(b.size());
  if ((b[0] & 0xC7) == 0 && b[0] >= 0x10) b[1] = uint8_t(b[1] + dropped);

  if (b[0] == 0xED) {
    uint8_t &op = b[1];
    const bool known = (op >= 0x40 && op <= 0x7F && op != 0x77 && op != 0x7F) || ((op & 0xE4) == 0xA0);
    if (!known) return {0xED, 0x00};  // nop*
    if (op == 0x63 || op == 0x6B) return {uint8_t(op == 0x63 ? 0x22 : 0x2A), b[2], b[3]};
    if ((op & 0xC7) == 0x44) op = 0x44;                       // neg
    if ((op & 0xC7) == 0x45) op = (op & 0x08) ? 0x4D : 0x45;  // reti, retn
    if ((op & 0xC7) == 0x46) op &= 0xDF;                      // im 0, im 0/1, im 1, im 2
  }
  // DD CB d op: BIT only reads, every register code is code 6.
  if (b.size() == 4 && b[1] == 0xCB && (b[3] & 0xC0) == 0x40) b[3] = uint8_t((b[3] & 0xF8) | 6);
  return b;
}

TEST_F(OpcodeSweep, EveryShownLineAssemblesBack) {
  for (const SweepSlot &s : slots) {
    const Decoded ours = our_line(s);
    const std::vector<uint8_t> expected = main_form(s.bytes, ours.length, ours.text);
    const unsigned n = assemble_line(ours.text.c_str(), s.address);
    ASSERT_NE(n, 0u) << hex_bytes(s.bytes, ours.length) << " \"" << ours.text << "\" does not assemble";
    EXPECT_EQ(hex_bytes(asm_output, n), hex_bytes(expected.data(), unsigned(expected.size())))
        << hex_bytes(s.bytes, ours.length) << " \"" << ours.text << "\"";
  }
}

}  // namespace
