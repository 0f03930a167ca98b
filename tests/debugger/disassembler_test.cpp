// The disassembler's edge cases, the panel line layout, the walk back and
// the branch analysis, on a CPU over flat RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debugger/disassembler.h"
#include "debugger/labels.h"
#include "flat_memory.h"

namespace {

// One row of the table: the bytes are copied into a zero-filled buffer and disassembled as if they
// stood at address, and both the text and the number of bytes taken must match.
struct DisasmCase {
  std::vector<uint8_t> bytes;
  // Matters for relative jumps, whose target is address + 2 + the signed displacement, in 16 bits:
  // 18 F0 at 0000 gives 2 - 10 hex = FFF2, and 38 7F at FFF0 wraps to 0071.
  unsigned address;
  const char *text;
  // Counts repeated prefixes too: DD DD 21 00 00 is 5 bytes, though the first DD has no effect.
  unsigned length;
};

TEST(Disassemble, EdgeCases) {
  const DisasmCase cases[] = {
      {{0xDD, 0xCB, 0x05, 0x06}, 0x8000, "rlc  (ix+05)", 4},
      {{0xDD, 0xCB, 0x05, 0x46}, 0x8000, "bit  0,(ix+05)", 4},
      {{0xDD, 0xCB, 0x05, 0x47}, 0x8000, "bit  0,(ix+05)", 4},  // BIT stores nowhere
      {{0xDD, 0xCB, 0x05, 0x00}, 0x8000, "rlc  b,(ix+05)", 4},
      {{0xDD, 0xCB, 0x05, 0x86}, 0x8000, "res  0,(ix+05)", 4},
      {{0xFD, 0xCB, 0x80, 0xFF}, 0x8000, "set  7,a,(iy-80)", 4},
      {{0xFD, 0x77, 0xFB}, 0x8000, "ld   (iy-05),a", 3},
      {{0xDD, 0x36, 0x05, 0x41}, 0x8000, "ld   (ix+05),41", 4},
      {{0xDD, 0x66, 0x05}, 0x8000, "ld   h,(ix+05)", 3},
      {{0xDD, 0x74, 0x05}, 0x8000, "ld   (ix+05),h", 3},
      {{0xDD, 0x64}, 0x8000, "ld   xh,xh", 2},
      {{0xFD, 0x6F}, 0x8000, "ld   yl,a", 2},
      {{0xDD, 0x76}, 0x8000, "halt", 2},
      {{0xDD, 0x00}, 0x8000, "nop", 2},
      {{0xED, 0x4C}, 0x8000, "neg", 2},
      {{0xED, 0x76}, 0x8000, "im   1", 2},
      {{0xED, 0x4E}, 0x8000, "im   0/1", 2},
      {{0xED, 0xE9}, 0x8000, "nop*", 2},
      {{0xED, 0x70}, 0x8000, "in   (c)", 2},
      {{0xED, 0x71}, 0x8000, "out  (c),0", 2},
      {{0xED, 0x63, 0x34, 0x12}, 0x8000, "ld   (1234),hl", 4},
      {{0xFD, 0xED, 0x44}, 0x8000, "neg", 3},
      {{0xDD, 0xDD, 0x21, 0x00, 0x00}, 0x8000, "ld   ix,0000", 5},
      {{0x18, 0xFE}, 0x8000, "jr   8000", 2},
      {{0x18, 0xF0}, 0x0000, "jr   FFF2", 2},
      {{0x10, 0x80}, 0x8000, "djnz 7F82", 2},
      {{0x38, 0x7F}, 0xFFF0, "jr   c,0071", 2},
      {{0x08}, 0x8000, "ex   af,af'", 1},
      {{0xFF}, 0x8000, "rst  38", 1},
      {{0xDD, 0xE5}, 0x8000, "push ix", 2},
      {{0xF5}, 0x8000, "push af", 1},
      {{0xDD, 0xE9}, 0x8000, "jp   (ix)", 2},
      {{0xCB, 0x36}, 0x8000, "sli  (hl)", 2},
      {{0xD3, 0xFE}, 0x8000, "out  (FE),a", 2},
  };
  for (const DisasmCase &c : cases) {
    // A full copy of DISASM_CODE_BYTES, zeroed so that the bytes behind a short case are the same
    // on each run. A case must not be longer than this.
    uint8_t code[DISASM_CODE_BYTES] = {};
    std::memcpy(code, c.bytes.data(), c.bytes.size());
    // The text is left in the global disasm_text, so it has to be compared before the next call;
    // the return value points behind the last byte taken.
    const uint8_t *end = disassemble(code, c.address, false);
    EXPECT_STREQ(disasm_text, c.text) << c.text;
    EXPECT_EQ(unsigned(end - code), c.length) << c.text;
  }
}

TEST(Disassemble, LongPrefixRunStaysInsideTheCopy) {
  // The copy is all prefixes; what lies beyond it would read as ED 43 nn nn.
  uint8_t memory[DISASM_CODE_BYTES + 4];
  std::memset(memory, 0xDD, DISASM_CODE_BYTES);
  std::memcpy(memory + DISASM_CODE_BYTES, "\xED\x43\x34\x12", 4);
  const unsigned n = unsigned(disassemble(memory, 0x8000, false) - memory);
  // A run that does not end is cut after 12 bytes and shown as nop, so the ED 43 behind the copy
  // must not appear in the text.
  EXPECT_EQ(n, 12u);
  EXPECT_STREQ(disasm_text, "nop");

  // Twelve prefixes still leave room for the longest opcode.
  std::memcpy(memory + 12, "\xED\x43\x34\x12", 4);
  // 12 prefixes and the 4 bytes of ED 43 34 12 make 16.
  EXPECT_EQ(disassemble(memory, 0x8000, false) - memory, 16);
  EXPECT_STREQ(disasm_text, "ld   (1234),bc");
}

class DisasmLine : public FlatMemoryTest {
 protected:
  // The label list and show_labels are globals that outlive the fixture, so labels left on
  // flat_ram would turn up in later tests' lines.
  void TearDown() override {
    show_labels = false;
    remove_labels_in_range(flat_ram, sizeof flat_ram);
    FlatMemoryTest::TearDown();
  }
  std::string line(unsigned address) {
    char text[DISASM_LINE_SIZE];
    format_disasm_line(cpu, address, text);
    return text;
  }
};

TEST_F(DisasmLine, BytesOrLabelsBeforeTheText) {
  // Five instructions in a row: 8000 ld bc, 8003 ld ix with a doubled prefix, 8008 call 8000, 800B
  // ld hl and 800E a jr to itself.
  poke(0x8000, {0x01, 0x34, 0x12, 0xDD, 0xDD, 0x21, 0x00, 0x00, 0xCD, 0x00, 0x80, 0x21, 0x00, 0x00, 0x18, 0xFE});
  poke(0x0000, {0x18, 0xFE});
  EXPECT_EQ(line(0x8000), "8000 013412     ld   bc,1234");
  // The column holds four bytes: of the five, the first is replaced by ".." and the last four are
  // shown.
  EXPECT_EQ(line(0x8003), "8003 ..DD210000 ld   ix,0000");

  // A label belongs to a place in memory and not to a Z80 address, hence the pointers into
  // flat_ram; the fixture's windows let the lookup get from 8000 to that place.
  add_label(flat_ram + 0x8000, "a_label_name_longer_than_20");
  add_label(flat_ram + 0x0000, "reset");
  // The labels went in out of address order, 8000 before 0000, so they are sorted before a line is
  // formatted.
  sort_labels();
  show_labels = true;
  // Operands show 20 characters of a name, the label column 10.
  EXPECT_EQ(line(0x8008), "8008            call a_label_name_longer_");
  EXPECT_EQ(line(0x8000), "8000 a_label_na ld   bc,1234");
  // 0000 is never named in an operand, though a label points there.
  EXPECT_EQ(line(0x800B), "800B            ld   hl,0000");
  // The label column does name 0000; the operand of the same line still shows the number.
  EXPECT_EQ(line(0x0000), "0000 reset      jr   0000");
}

TEST_F(DisasmLine, WalkBack) {
  // Three nops, then ld bc,1234 at 0003-0005. Its operand bytes 34 and 12 are one-byte
  // instructions by themselves, so a walk from 0006 that took the nearest fit would stop at 0005
  // and not at 0003.
  poke(0x0000, {0x00, 0x00, 0x00, 0x01, 0x34, 0x12});
  EXPECT_EQ(prev_instruction_addr(cpu, 0x0005), 0x0003u);  // straddles 0005
  EXPECT_EQ(prev_instruction_addr(cpu, 0x0006), 0x0003u);
  // At the bottom of memory the walk stays put and does not wrap to FFFF.
  EXPECT_EQ(prev_instruction_addr(cpu, 0x0000), 0x0000u);
  // 7FFB + 5 = 8000: the doubled prefix belongs to the instruction found, although shorter
  // readings also end at 8000.
  poke(0x7FFB, {0xDD, 0xDD, 0x21, 0x00, 0x00});
  EXPECT_EQ(prev_instruction_addr(cpu, 0x8000), 0x7FFBu);

  // A page of prefixes: every step stays short of the address.
  std::memset(flat_ram + 0x9000, 0xFD, 0x100);
  const unsigned back = prev_instruction_addr(cpu, 0x9080);
  EXPECT_LT(back, 0x9080u);
  EXPECT_GE(back, 0x9080u - 16);
}

// Gives each source of a jump target its own value (stack 1234, HL 4444, IX 5555, IY 6666), so a
// result shows where its target was read.
class Branch : public FlatMemoryTest {
 protected:
  void SetUp() override {
    // The base clears flat_ram, so it has to run before the return address is poked.
    FlatMemoryTest::SetUp();
    cpu.pc.w = 0x8000;
    cpu.sp.w = 0xF000;
    poke(0xF000, {0x34, 0x12});  // the stacked return address 1234
    cpu.hl.w = 0x4444;
    cpu.ix.w = 0x5555;
    cpu.iy.w = 0x6666;
    cpu.bc.h = 2;
  }
  // Writes the instruction at PC and analyses it without running it, so SP and the registers stay
  // as set for the next call. The result holds the target in its low 16 bits and the BR_ flags
  // above.
  uint32_t at_pc(std::initializer_list<uint8_t> bytes) {
    poke(cpu.pc.w, bytes);
    return analyse_branch(cpu);
  }
};

TEST_F(Branch, UnconditionalTransfers) {
  const uint32_t stacked = BR_TARGET | BR_INDIRECT | 0x1234;
  EXPECT_EQ(at_pc({0xC9}), stacked);
  EXPECT_EQ(at_pc({0xED, 0x45}), stacked);  // RETN
  EXPECT_EQ(at_pc({0xED, 0x5D}), stacked);  // a copy of RETI
  EXPECT_EQ(at_pc({0xC3, 0x00, 0x90}), BR_TARGET | 0x9000);
  EXPECT_EQ(at_pc({0xCD, 0x00, 0x90}), BR_TARGET | BR_CALL | 0x9000);
  EXPECT_EQ(at_pc({0xE9}), BR_TARGET | BR_INDIRECT | 0x4444);
  EXPECT_EQ(at_pc({0xDD, 0xE9}), BR_TARGET | BR_INDIRECT | 0x5555);
  // With two prefixes the last one counts, so the target is IY and not IX.
  EXPECT_EQ(at_pc({0xDD, 0xFD, 0xE9}), BR_TARGET | BR_INDIRECT | 0x6666);
  // Written as a number to pin the flag bits: BR_TARGET and BR_CALL together are 0x90000, and RST
  // 38 adds its address.
  EXPECT_EQ(at_pc({0xFF}), 0x90038u);
  EXPECT_EQ(at_pc({0xC7}), BR_TARGET | BR_CALL | 0x0000);
  EXPECT_EQ(at_pc({0x18, 0xFE}), BR_TARGET | 0x8000);
  EXPECT_EQ(at_pc({0x76}), BR_REPEAT);
  EXPECT_EQ(at_pc({0xED, 0xB0}), BR_REPEAT);
  EXPECT_EQ(at_pc({0xED, 0xBB}), BR_REPEAT);
  // Opcodes that share bit patterns with branches, such as D9 beside C9 and EB beside E9, must
  // give 0.
  for (uint8_t op : {0x00, 0x08, 0x3E, 0xC6, 0xD9, 0xCB, 0xEB}) EXPECT_EQ(at_pc({op, 0x00, 0x00}), 0u) << int(op);
  EXPECT_EQ(at_pc({0xED, 0x44}), 0u);
  EXPECT_EQ(at_pc({0xED, 0xA0}), 0u);  // LDI does not repeat

  // JR backwards at 0000 wraps to the top of memory: the target alone.
  cpu.pc.w = 0x0000;
  // 0 + 2 - 10 hex is negative; without a cut to 16 bits the borrow would spoil the flags above
  // the target.
  EXPECT_EQ(at_pc({0x18, 0xF0}), BR_TARGET | 0xFFF2);
}

TEST_F(Branch, DjnzEndsWhenBIsOne) {
  // DJNZ decrements first: 1 becomes 0 and the loop falls through.
  cpu.bc.h = 1;
  EXPECT_EQ(at_pc({0x10, 0x10}), 0u);
  cpu.bc.h = 0;  // 256 rounds left
  EXPECT_EQ(at_pc({0x10, 0x10}), BR_TARGET | BR_CONDITIONAL | 0x8012);
}

TEST_F(Branch, EveryConditionAgainstItsFlag) {
  // cc 0-7: nz z nc c po pe p m; the flag each tests and whether it is
  // taken with the flag set.
  struct Condition {
    uint8_t flag;
    bool taken_when_set;
  };
  const Condition conditions[8] = {{Z80_ZF, false}, {Z80_ZF, true}, {Z80_CF, false}, {Z80_CF, true},
                                   {Z80_PF, false}, {Z80_PF, true}, {Z80_SF, false}, {Z80_SF, true}};
  for (unsigned cc = 0; cc < 8; ++cc) {
    for (bool set : {false, true}) {
      // The other flags all the other way, so a wrong flag shows.
      cpu.af.l = set ? conditions[cc].flag : uint8_t(0xFF & ~conditions[cc].flag);
      // For nc (cc 2) with carry set, set is true and taken_when_set false, so the branch is not
      // taken.
      const bool taken = set == conditions[cc].taken_when_set;
      // The condition sits in bits 3-5 of the opcode: cc 7 gives 38 hex, and C0 | 38 is F8, ret m.
      const uint8_t k = uint8_t(cc << 3);
      SCOPED_TRACE(testing::Message() << "cc " << cc << (set ? " flag set" : " flag clear"));
      EXPECT_EQ(at_pc({uint8_t(0xC0 | k)}), taken ? (BR_TARGET | BR_INDIRECT | 0x1234) : 0u);
      EXPECT_EQ(at_pc({uint8_t(0xC2 | k), 0x00, 0x90}), taken ? (BR_TARGET | BR_CONDITIONAL | 0x9000) : 0u);
      EXPECT_EQ(at_pc({uint8_t(0xC4 | k), 0x00, 0x90}), taken ? (BR_TARGET | BR_CALL | 0x9000) : 0u);
      // JR has the first four conditions only; 20 | k for cc 4 would be 60, a load.
      if (cc < 4) {
        EXPECT_EQ(at_pc({uint8_t(0x20 | k), 0x80}), taken ? (BR_TARGET | BR_CONDITIONAL | 0x7F82) : 0u);
      }
    }
  }
}

}  // namespace
