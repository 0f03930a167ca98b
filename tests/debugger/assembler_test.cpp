// The one-line assembler: the forms it takes, the ones it refuses, and the
// forms whose bytes would mean another instruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/assembler.h"
#include "opcode_sweep.h"

namespace {

struct AsmCase {
  const char *text;
  unsigned address;
  std::vector<uint8_t> bytes;  // empty: refused
};

void check(const AsmCase &c) {
  const unsigned n = assemble_line(c.text, c.address);
  const std::string got = n ? hex_bytes(asm_output, n) : "refused";
  const std::string want = c.bytes.empty() ? "refused" : hex_bytes(c.bytes.data(), unsigned(c.bytes.size()));
  EXPECT_EQ(got, want) << '"' << c.text << "\" at " << std::hex << c.address;
}

TEST(AssembleLine, Forms) {
  const AsmCase cases[] = {
      // Relative jumps reach -128..127 from the next instruction, modulo 64K.
      {"jr 8081", 0x8000, {0x18, 0x7F}},
      {"jr 8082", 0x8000, {}},
      {"djnz 7f82", 0x8000, {0x10, 0x80}},
      {"jr 7f81", 0x8000, {}},
      {"jr c,0071", 0xFFF0, {0x38, 0x7F}},
      {"jr fff2", 0x0000, {0x18, 0xF0}},
      {"jr 18081", 0x8000, {}},
      // Case and spacing.
      {"LD A , B", 0, {0x78}},
      {"  Ld   HL,  1234  ", 0, {0x21, 0x34, 0x12}},
      {"jp (hl)", 0, {0xE9}},
      {"JP   (IX)", 0, {0xDD, 0xE9}},
      {"jp(hl)", 0, {}},
      {"ld a, (hl)", 0, {}},
      {"ld a,(hl) ; load", 0, {}},
      // Numbers: bare hex, every digit counting; quoted characters keep their case.
      {"ld a,#12", 0, {}},
      {"ld a,12h", 0, {}},
      {"ld hl,-1", 0, {}},
      {"ld bc,00001234", 0, {0x01, 0x34, 0x12}},
      {"ld bc,10000", 0, {}},
      {"ld a,100", 0, {}},
      {"ld a,'A'", 0, {0x3E, 0x41}},
      {"ld a,'a'", 0, {0x3E, 0x61}},
      {"ld a,' '", 0, {}},
      // The first row that takes the text wins.
      {"LD (1234),HL", 0, {0x22, 0x34, 0x12}},
      {"ld (1234),de", 0, {0xED, 0x53, 0x34, 0x12}},
      {"push sp", 0, {0xF5}},
      {"push af", 0, {0xF5}},
      {"im 0/1", 0, {0xED, 0x4E}},
      {"nop*", 0, {0xED, 0x00}},
      {"in (c)", 0, {0xED, 0x70}},
      {"in a,(c)", 0, {0xED, 0x78}},
      {"out (fe),a", 0, {0xD3, 0xFE}},
      {"ex af,af'", 0, {0x08}},
      {"rst 38", 0, {0xFF}},
      // Index registers.
      {"ld ix,1234", 0, {0xDD, 0x21, 0x34, 0x12}},
      {"add ix,ix", 0, {0xDD, 0x29}},
      {"add ix,hl", 0, {}},
      {"ld a,(ix+)", 0, {0xDD, 0x7E, 0x00}},
      {"ld a,(ix)", 0, {0xDD, 0x7E, 0x00}},
      {"ld a,(ix-80)", 0, {0xDD, 0x7E, 0x80}},
      {"ld a,(ix+80)", 0, {}},
      {"ld a,(iy+7f)", 0, {0xFD, 0x7E, 0x7F}},
      {"ld (ix+5),41", 0, {0xDD, 0x36, 0x05, 0x41}},
      {"ld (ix+5),h", 0, {0xDD, 0x74, 0x05}},
      {"ld h,(ix+5)", 0, {0xDD, 0x66, 0x05}},
      {"ld xh,5", 0, {0xDD, 0x26, 0x05}},
      {"ld xh,xl", 0, {0xDD, 0x65}},
      {"ld b,yl", 0, {0xFD, 0x45}},
      {"rlc (ix+5)", 0, {0xDD, 0xCB, 0x05, 0x06}},
      {"rlc b,(ix+5)", 0, {0xDD, 0xCB, 0x05, 0x00}},
      {"bit 7,(iy-1)", 0, {0xFD, 0xCB, 0xFF, 0x7E}},
      {"sli (hl)", 0, {0xCB, 0x36}},
  };
  for (const AsmCase &c : cases) check(c);
}

TEST(AssembleLine, RefusesFormsWithoutBytesOfTheirOwn) {
  // Each of these would come out as bytes that read as another instruction.
  const AsmCase cases[] = {
      {"ld xh,(hl)", 0, {}},                               // DD 66 with no displacement: the next byte would be one
      {"ld (hl),xl", 0, {}},                               // DD 75 likewise
      {"ld (ix+5),xh", 0, {}},                             // DD 74 05 is ld (ix+05),h
      {"ld xh,(ix+5)", 0, {}},                             // DD 66 05 is ld h,(ix+05)
      {"ld xh,h", 0, {}},                                  // DD 64 is ld xh,xh
      {"ld l,yl", 0, {}},                                  // FD 6D is ld yl,yl
      {"ld (hl),(hl)", 0, {}},                             // 76 is HALT
      {"ld (ix+1),(ix+2)", 0, {}},                         // DD 76 is HALT as well
      {"rlc xh", 0, {}},                                   // DD CB with no displacement
      {"rlc b,(hl)", 0, {}},       {"add a,(1x)", 0, {}},  // the slot of the indexed operand names nothing
      {"ld xh,yl", 0, {}},
  };
  for (const AsmCase &c : cases) check(c);
}

}  // namespace
