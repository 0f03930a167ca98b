// The expression language: which texts compile, their values on a fixture
// CPU, the texts printed back, the evaluator's operators and variables, the
// address ranges, and the bounds of slots, stacks and printed texts (also
// with seeded random texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "sound/gsz80.h"

namespace {

// The machine's CPU on 64 KB of flat RAM (its windows are put back after).
class Expressions : public ::testing::Test {
 protected:
  // Static, so its contents pass from one test to the next unless SetUp clears them.
  static inline uint8_t flat[4 * PAGE_SIZE];
  uint8_t *saved_windows[4] = {};
  // One word more than the largest slot, so that slot[words] exists as a guard word even for
  // COND_BP_WORDS.
  uint32_t slot[COND_BP_WORDS + 1] = {};

  void SetUp() override {
    std::memset(flat, 0, sizeof flat);
    // M and "->" read through the machine's windows, so all four are pointed at flat; the old
    // pointers are kept because other tests in the program share bank_read.
    for (unsigned w = 0; w < 4; ++w) {
      saved_windows[w] = bank_read[w];
      bank_read[w] = flat + w * PAGE_SIZE;
    }
    debug_cpu = 0;
    cpu.af.w = 0x1044;  // A 10, F 44
    cpu.bc.w = 0x0203;
    cpu.de.w = 0x0405;
    cpu.hl.w = 0x4000;
    cpu.ix.w = 0x1111;
    cpu.iy.w = 0x2222;
    cpu.sp.w = 0xC000;
    cpu.pc.w = 0x8000;
    cpu.af_alt.w = 0xAABB;
    cpu.bc_alt.w = 0xCCDD;
    cpu.ir.w = 0x3F05;
    cpu.r_hi = 0x80;
    flat[0x4000] = 0x12;
    flat[0x4001] = 0x34;
    // Read by the wrapping cases: 0FFFF + 2 is 10001, which addresses 0001.
    flat[0x0001] = 0x77;
    comp.machine_flags = 0;
    // The value the variable FD gives in the table below.
    comp.latch_7ffd = 0x17;
    // -1 stands for no port access and reads as FFFFFFFF, which no 16-bit port number equals.
    last_out_port = last_in_port = -1;
    last_port_value = 0;
  }
  void TearDown() override {
    for (unsigned w = 0; w < 4; ++w) bank_read[w] = saved_windows[w];
    comp = MachineState{};
  }

  // compile_expression takes a writable text, so the literal is copied with its ending 0. The
  // result stays in slot, where value() and printed() find it; a later compile replaces it.
  bool compile(const std::string &text, unsigned words = COND_BP_WORDS) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return compile_expression(buffer.data(), slot, words);
  }
  // Clears expr_error first, so that a flag seen after the call comes from this evaluation.
  uint32_t value() {
    expr_error = false;
    return eval_break_condition(cpu, slot);
  }
  std::string printed() {
    char text[EXPR_TEXT_MAX + 1];
    print_expression(text, sizeof text, slot);
    return text;
  }
};

struct Case {
  const char *text;
  bool compiles;
  uint32_t value;       // when it compiles
  const char *printed;  // when it compiles
};

// Numbers are hexadecimal, and one that begins with a letter needs a leading 0, or its letters are
// read as names: C000 is register C and the number 000, 0C000 is a number. Letters are taken in
// either case, except within quotes and before an apostrophe.
TEST_F(Expressions, CompileValueAndPrintedText) {
  const Case cases[] = {
      {"PC==8000", true, 1, "(PC==8000)"},
      {"pc==8000", true, 1, "(PC==8000)"},
      {"BC00==1", false, 0, ""},  // BC, 00, 1, "==": two values left
      {"0BC00==1", true, 0, "(0BC00==1)"},
      {"OUT==FE", false, 0, ""},  // F and E are registers
      {"OUT==0FE&&VAL==10", true, 0, "((OUT==0FE)&&(VAL==10))"},
      {"A/0", true, 0x10, "(A/0)"},
      {"A%0", true, 0x10, "(A%0)"},
      {"M 4000", true, 0x12, "M(4000)"},
      {"'a'==61", true, 1, "('a'==61)"},
      {"'A'==61", true, 0, "('A'==61)"},
      {"F==44", true, 1, "(F==44)"},
      {"(F==44)", true, 1, "(F==44)"},
      {"AF==1044", true, 1, "(AF==1044)"},
      {"A==0FD", true, 0, "(A==0FD)"},
      {"(A||B)&&C", true, 1, "((A||B)&&C)"},
      {"A&&(B||C)", true, 1, "(A&&(B||C))"},
      {"!A==0", true, 1, "(!(A)==0)"},  // (!A)==0
      {"M HL+1", true, 0x13, "(M(HL)+1)"},
      {"M(HL+1)", true, 0x34, "M((HL+1))"},
      {"HL->1", true, 0x34, "(HL->1)"},
      // Printed with parentheses that keep the M behind "->" when compiled again.
      {"HL->(M 4000)", true, 0, "(HL->(M(4000)))"},
      {"FD", true, 0x17, "FD"},
      {"C000", false, 0, ""},  // C then 000
      {"0C000", true, 0xC000, "0C000"},
      {"AF'==0AABB", true, 1, "(AF'==0AABB)"},
      {"af'==0", false, 0, ""},  // the f before the apostrophe keeps its case
      {"BC'+B'", true, 0xCCDD + 0xCC, "(BC'+B')"},
      {"R", true, 0x85, "R"},
      {"I", true, 0x3F, "I"},
      {"  SP  ==  0C000 ", true, 1, "(SP==0C000)"},
      {"0", true, 0, "0"},
      {"44", true, 0x44, "44"},
      {"''''", false, 0, ""},  // a literal apostrophe, then a lone one
      {"'''", true, '\'', "'''"},
      {"' '", true, ' ', "' '"},
      {"'a", false, 0, ""},
      {"'ab'", false, 0, ""},
      {"A<>B", false, 0, ""},  // no such operator
      {"A#B", false, 0, ""},
      {"(A", false, 0, ""},
      {"A)", false, 0, ""},
      {"1G", false, 0, ""},  // G is neither a name nor a digit
      {"", false, 0, ""},
      {"!!A", false, 0, ""},  // the first ! is output before its operand
      {"MMA", false, 0, ""},
      {"A+", false, 0, ""},
      {"M", false, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The lines below read slot, which holds nothing of this case if the compile went wrong, so a
    // mismatch ends the test.
    ASSERT_EQ(compile(c.text), c.compiles);
    if (!c.compiles) continue;
    EXPECT_EQ(value(), c.value);
    // Holds for A/0 and A%0 as well: a zero divisor gives back the left operand, 10, and sets no
    // error.
    EXPECT_FALSE(expr_error);
    EXPECT_EQ(printed(), c.printed);
  }
}

TEST_F(Expressions, PostfixWordsOfACondition) {
  ASSERT_TRUE(compile("PC==8000"));
  // An operand takes two words, its kind and then its index or value; an operator takes one, made
  // of its characters, so "==" is 3D3D; a 0 word ends the form.
  const uint32_t words[] = {EXPR_WORD_VAR, 29, EXPR_NUMBER, 0x8000, 0x3D3D, 0};
  EXPECT_EQ(std::vector<uint32_t>(slot, slot + 6), std::vector<uint32_t>(words, words + 6));
  ASSERT_TRUE(compile("HL->1"));
  // The first character is in the low byte: "-" is 2D and ">" is 3E. The operator is word 4
  // because two operands of two words each come before it.
  EXPECT_EQ(slot[4], 0x3E2Du);
  ASSERT_TRUE(compile("'a'"));
  EXPECT_EQ(slot[0], uint32_t(EXPR_CHAR));
  EXPECT_EQ(slot[1], uint32_t('a'));
  ASSERT_TRUE(compile("DOS"));
  // The kind says how the variable is fetched: DOS is computed by a function on each evaluation,
  // while OUT is read as 32 bits so that -1 comes out whole.
  EXPECT_EQ(slot[0], uint32_t(EXPR_FUNCTION_VAR));
  ASSERT_TRUE(compile("OUT"));
  EXPECT_EQ(slot[0], uint32_t(EXPR_DWORD_VAR));
}

// Values are unsigned 32-bit: 1-2 is FFFFFFFF, and 0FFFFFFFF>1 holds. Shift counts are taken
// modulo 32, so 1<<21 shifts by 33 - 32 = 1. A literal keeps its last eight digits, which makes
// 100000000 zero. Operators of one priority group from the left, 8-2-1 being 5, and "|" binds
// tighter than "&&", so 1|2&&0 is 0.
TEST_F(Expressions, OperatorsAndPriorities) {
  const struct {
    const char *text;
    uint32_t value;
  } cases[] = {
      {"1-2", 0xFFFFFFFF},
      {"2*3", 6},
      {"7/2", 3},
      {"7%2", 1},
      {"0FFFFFFFF/2", 0x7FFFFFFF},
      {"1<<21", 2},
      {"80>>1", 0x40},
      {"1<<1F", 0x80000000},
      {"0FFFFFFFF>1", 1},
      {"1<0FFFFFFFF", 1},
      {"3>=3", 1},
      {"2<=1", 0},
      {"5=5", 1},
      {"5==6", 0},
      {"5!=5", 0},
      {"0C&0A", 8},
      {"0C|3", 0xF},
      {"0C^0A", 6},
      {"2&&0", 0},
      {"0||3", 1},
      {"2&&3", 1},
      {"~0", 0xFFFFFFFF},
      {"!5", 0},
      {"!0", 1},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"8-2-1", 5},
      {"1+2==3", 1},
      {"1|2&&0", 0},
      {"1==1&&2==2", 1},
      {"M(0FFFF+2)", 0x77},
      {"0FFFF->2", 0x77},
      {"100000000", 0},
      {"123456789", 0x23456789},  // kept in 32 bits
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(compile(c.text));
    EXPECT_EQ(value(), c.value);
  }
}

TEST_F(Expressions, PortAndMachineVariables) {
  ASSERT_TRUE(compile("OUT==0FE&&VAL==3"));
  EXPECT_EQ(value(), 0u) << "OUT is FFFFFFFF after every check";
  // The compiled form refers to the variables and not to their values, so the same slot gives a
  // new answer after each change without another compile.
  last_out_port = 0x00FE;
  last_port_value = 3;
  EXPECT_EQ(value(), 1u);
  last_port_value = 4;
  EXPECT_EQ(value(), 0u);
  ASSERT_TRUE(compile("OUT"));
  last_out_port = -1;
  EXPECT_EQ(value(), 0xFFFFFFFFu);
  ASSERT_TRUE(compile("IN"));
  last_in_port = 0x7FFE;
  EXPECT_EQ(value(), 0x7FFEu);
  ASSERT_TRUE(compile("DOS"));
  EXPECT_EQ(value(), 0u);
  // DOS follows the MF_DOS_PORTS flag and is 1 when it is set, not the flag's own value.
  comp.machine_flags = MF_DOS_PORTS;
  EXPECT_EQ(value(), 1u);
}

TEST_F(Expressions, RegistersComeFromTheCpuEvaluatedFor) {
  ASSERT_TRUE(compile("PC"));
  gscpu.pc.w = 0x1234;
  expr_error = false;
  // One slot serves both CPUs: the form names PC, and the CPU passed in supplies it.
  EXPECT_EQ(eval_break_condition(gscpu, slot), 0x1234u);
  EXPECT_EQ(eval_break_condition(cpu, slot), 0x8000u);
  EXPECT_FALSE(expr_error);
}

// compile_postfix checks the syntax alone, so it accepts texts that compile_expression refuses, as
// the first table shows for !!A, MMA, A+ and M. Such a form must still evaluate to an end and
// report the lack of operands through expr_error.
TEST_F(Expressions, OperatorsShortOfValuesGiveZeroAndAnError) {
  for (const char *text : {"!!A", "MMA", "A+", "M", "+", "~~5"}) {
    SCOPED_TRACE(text);
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    ASSERT_TRUE(compile_postfix(buffer.data(), slot, COND_BP_WORDS)) << "the syntax is fine";
    expr_error = false;
    eval_break_condition(cpu, slot);
    EXPECT_TRUE(expr_error);
  }
  // Nothing is left of them that counts: "+" alone gives 0.
  char plus[] = "+";
  ASSERT_TRUE(compile_postfix(plus, slot, COND_BP_WORDS));
  expr_error = false;
  EXPECT_EQ(eval_break_condition(cpu, slot), 0u);
}

// n ones joined by "+" take 3n words with the 0 word.
std::string ones(unsigned n, const char *op = "+") {
  // The n numbers take 2n words, the operators n - 1 and the ending 0 one: 42 ones are 84 + 41 + 1
  // = 126 words.
  std::string text = "1";
  for (unsigned i = 1; i < n; ++i) text += std::string(op) + "1";
  return text;
}

TEST_F(Expressions, PostfixFormMustFitItsSlot) {
  // The largest counts that fit: 42 ones take 126 words and 43 would take 129; 21 take 63 and 22
  // would take 66.
  const struct { unsigned words, fitting; } slots[] = {{COND_BP_WORDS, 42}, {WATCH_WORDS, 21}};
  for (const auto &s : slots) {
    SCOPED_TRACE(s.words);
    // A pattern that no compiled word here equals, so the checks below can tell a written word
    // from an untouched one.
    std::fill(std::begin(slot), std::end(slot), 0xA5A5A5A5u);
    EXPECT_TRUE(compile(ones(s.fitting), s.words));
    // The last word of the form, index 125 for 42 ones, is the ending 0.
    EXPECT_EQ(slot[3 * s.fitting - 1], 0u);
    EXPECT_EQ(value(), s.fitting);
    std::fill(std::begin(slot), std::end(slot), 0xA5A5A5A5u);
    EXPECT_FALSE(compile(ones(s.fitting + 1), s.words));
    EXPECT_EQ(slot[0], 0xA5A5A5A5u) << "a compile that fails leaves the slot";
    // The word just behind the slot. For WATCH_WORDS it lies inside the array, so only this check
    // would notice a write there.
    EXPECT_EQ(slot[s.words], 0xA5A5A5A5u);
  }
  // Deep parentheses stay within the operator stack or fail.
  EXPECT_TRUE(compile(std::string(100, '(') + "1" + std::string(100, ')')));
  // Nesting beyond the operator stack has to make the compile fail, not write past the stack.
  EXPECT_FALSE(compile(std::string(300, '(') + "1" + std::string(300, ')')));
}

TEST_F(Expressions, LongPrintedTextsAreCutAt511) {
  // 42 numbers of nine characters joined by "==" print as 542 characters.
  std::string text = "0FFFFFFFF";
  for (int i = 1; i < 42; ++i) text += "==0FFFFFFFF";
  // The text has 42 * 9 + 41 * 2 = 460 characters; printing adds a pair of parentheses for each of
  // the 41 operators, 460 + 82 = 542.
  ASSERT_TRUE(compile_postfix(text.data(), slot, COND_BP_WORDS));
  char whole[1024];
  print_expression(whole, sizeof whole, slot);
  EXPECT_EQ(std::strlen(whole), 542u);
  char cut[EXPR_TEXT_MAX + 1];
  // Filled with x, so the comparison below fails unless the print ends its text with a 0 itself.
  std::memset(cut, 'x', sizeof cut);
  print_expression(cut, sizeof cut, slot);
  // The size passed includes the ending 0, so 511 characters remain, and they must be the same
  // ones that the long print begins with.
  EXPECT_EQ(std::string(cut), std::string(whole, EXPR_TEXT_MAX));
  char one[1];
  // Room for the ending 0 and nothing else.
  print_expression(one, sizeof one, slot);
  EXPECT_EQ(one[0], 0);
  slot[0] = 0;
  print_expression(cut, sizeof cut, slot);
  EXPECT_STREQ(cut, "") << "an empty expression prints as nothing";
}

// A single address is a range of one, a missing start is 0 and a blank text is 0 to 0. The limit
// is on the value, not on the digits: leading zeros are accepted in any number shown here, while
// 10000 and FFFFFFFFFFFF are refused instead of wrapping. Spaces may surround the range but not
// stand inside it.
TEST(AddressRanges, ParseTable) {
  const struct {
    const char *text;
    bool ok;
    uint32_t start, end;
  } cases[] = {
      {"8000", true, 0x8000, 0x8000},
      {"4000-7fff", true, 0x4000, 0x7FFF},
      {"  4000-7FFF  ", true, 0x4000, 0x7FFF},
      {"-5", true, 0, 5},
      {"   ", true, 0, 0},
      {"", true, 0, 0},
      {"FFFF", true, 0xFFFF, 0xFFFF},
      {"10000", false, 0, 0},
      {"8000-7FFF", false, 0, 0},
      {"4000-10000", false, 0, 0},
      {"4000 -5000", false, 0, 0},
      {"40g0", false, 0, 0},
      {"4000-", false, 0, 0},
      {"000000000000004000", true, 0x4000, 0x4000},
      {"FFFFFFFFFFFF", false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Values that no row expects, so a refused text can be seen to leave start as it was.
    uint32_t start = 0xAAAA, end = 0xBBBB;
    ASSERT_EQ(parse_addr_range(c.text, start, end), c.ok);
    if (!c.ok) {
      EXPECT_EQ(start, 0xAAAAu);
      continue;
    }
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

// A random expression that compiles (as long as it fits its slot).
std::string random_expression(std::mt19937 &random, int depth) {
  static const char *const operands[] = {"PC", "HL", "A",  "F'",  "AF'",  "OUT", "VAL", "DOS",
                                         "R",  "0",  "7F", "0FD", "8000", "'x'", "'''"};
  static const char *const binary[] = {"->", "==", "!=", "&&", "||", "<<", ">>", "<=", ">=", "+",
                                       "-",  "*",  "/",  "%",  "&",  "|",  "^",  "<",  ">",  "="};
  static const char *const prefix[] = {"!", "~", "M"};
  // Of eight picks, 0-2 give a plain operand, 3 a prefix operator, 4 a binary one in parentheses
  // and 5-7 a bare binary one. Depth falls by one on each call, which ends the recursion.
  const unsigned pick = random() % 8;
  if (depth <= 0 || pick < 3) return operands[random() % (sizeof operands / sizeof *operands)];
  // The operand gets parentheses because prefix operators in a row, as in !!A, do not compile.
  if (pick == 3) return std::string(prefix[random() % 3]) + "(" + random_expression(random, depth - 1) + ")";
  // Both are drawn in this one declaration, which is evaluated left to right, so a takes its
  // random numbers before b.
  const std::string a = random_expression(random, depth - 1), b = random_expression(random, depth - 1);
  const std::string op = binary[random() % (sizeof binary / sizeof *binary)];
  return pick == 4 ? "(" + a + op + b + ")" : a + " " + op + " " + b;
}

// Texts of expression pieces and random bytes, up to 511 characters: no
// compile writes past its slot, every evaluation ends, every print fits,
// and what compiles prints back as a text that compiles to the same form.
TEST_F(Expressions, SeededRandomTexts) {
  // Parentheses and the space are listed twice, which makes them twice as likely to be drawn.
  static const char *const pieces[] = {
      "PC",  "SP",   "HL",        "A",  "F'", "AF'", "OUT", "IN", "VAL", "DOS", "FD",  "R", "I", "M",
      "->",  "==",   "!=",        "&&", "||", "<<",  ">>",  "<=", ">=",  "+",   "-",   "*", "/", "%",
      "&",   "|",    "^",         "!",  "~",  "(",   ")",   "(",  ")",   "'",   "'x'", "0", "1", "7F",
      "0FD", "8000", "0FFFFFFFF", " ",  " ",  "a",   "z",   "G",  "=",   "<",   ">",   "#"};
  // A fixed seed, so a failing text comes up again on the next run.
  std::mt19937 random(27);
  char text[EXPR_TEXT_MAX + 1];
  unsigned compiled = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // Every third round uses a well-formed expression of depth 1 to 7; the others use a jumble,
    // which seldom compiles.
    if (round % 3 == 0) {
      s = random_expression(random, 1 + round % 7);
      // The cut may leave a text that no longer compiles, which is as good an input as another.
      if (s.size() > EXPR_TEXT_MAX) s.resize(EXPR_TEXT_MAX);
    } else {
      const unsigned length = random() % (EXPR_TEXT_MAX + 1);
      while (s.size() < length) {
        // One time in sixteen a byte from 1 to 255; a 0 would end the text early.
        if (random() % 16 == 0) s += char(1 + random() % 255);
        else s += pieces[random() % (sizeof pieces / sizeof *pieces)];
      }
      // The last piece may overshoot the length drawn, so the text is cut back to it and fits the
      // buffer with its ending 0.
      s.resize(length);
    }
    std::memcpy(text, s.c_str(), s.size() + 1);
    // Slot sizes alternate by two and kinds of text by three, so each kind meets both sizes.
    const unsigned words = round % 2 ? WATCH_WORDS : COND_BP_WORDS;
    std::fill(std::begin(slot), std::end(slot), 0x5A5A5A5Au);
    const bool ok = compile_expression(text, slot, words);
    ASSERT_EQ(slot[words], 0x5A5A5A5Au) << s;
    // Asks the slot and not ok, so that a form which was written and yet refused is also evaluated
    // and printed.
    if (slot[0] != 0x5A5A5A5Au) {
      // The syntax compiled: the form ends within the slot.
      bool ends = false;
      for (unsigned i = 0; i < words && !ends; ++i) ends = slot[i] == 0;
      ASSERT_TRUE(ends) << s;
      expr_error = false;
      eval_break_condition(cpu, slot);
      char out[EXPR_TEXT_MAX + 1];
      print_expression(out, sizeof out, slot);
      ASSERT_LE(std::strlen(out), EXPR_TEXT_MAX);
      // A text of full length may have been cut, and a cut text need not compile again.
      if (ok && std::strlen(out) < EXPR_TEXT_MAX) {
        ++compiled;
        uint32_t again[COND_BP_WORDS] = {};
        ASSERT_TRUE(compile_expression(out, again, words)) << s << " printed as " << out;
        for (unsigned i = 0; i < words; ++i) {
          ASSERT_EQ(again[i], slot[i]) << s << " printed as " << out;
          if (!slot[i]) break;
        }
      }
    }
  }
  // Without a minimum the round trip above could pass by hardly ever being run.
  EXPECT_GT(compiled, 2000u) << "the random expressions should compile now and then";
}

// The texts with which the expressions' fuzz target (fuzz/) once found a
// fault, in fuzz_regressions/fuzz_expressions/: each compiles as it did,
// and the text the dialogs print for it compiles back into the same words.
TEST_F(Expressions, FuzzFindingsPrintBackToTheSameWords) {
  struct Finding {
    const char *file;
    bool compiles;
  };
  const Finding findings[] = {
      // 60 prefix operators in a row: the printed form stacks twice as
      // many operators as the text did, which the compiler refused.
      {"prefix_chain_printed_deeper", true},
  };
  for (const Finding &f : findings) {
    SCOPED_TRACE(f.file);
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/tests/debugger/fuzz_regressions/fuzz_expressions/" + f.file,
                     std::ios::binary);
    // A file that can't be opened fails here; otherwise an empty text would be tested in its
    // place.
    ASSERT_TRUE(in);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // The same limit as for texts elsewhere in these tests: EXPR_TEXT_MAX characters without the
    // ending 0.
    text.resize(std::min<size_t>(text.size(), EXPR_TEXT_MAX));
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ASSERT_EQ(compile_expression(buffer.data(), slot, COND_BP_WORDS), f.compiles);
    if (!f.compiles) continue;
    char printed[EXPR_TEXT_MAX + 1];
    print_expression(printed, sizeof printed, slot);
    uint32_t again[COND_BP_WORDS + 1] = {};
    ASSERT_TRUE(compile_postfix(printed, again, COND_BP_WORDS)) << printed;
    // Compares the whole arrays, with the words behind the ending 0 and the guard word. Both start
    // zeroed, so words that were not written agree.
    EXPECT_EQ(std::memcmp(slot, again, sizeof again), 0) << printed;
  }
}

}  // namespace
