// Z80 instruction behaviour where this core's rules are easy to get wrong:
// prefix chains, indexed bit operations, MEMPTR, undocumented flag bits, the
// LD A,I / LD A,R window, block repeats, HALT, and the t-state at which each
// write and port cycle happens. Each case is a few bytes of code run on the
// flat-RAM CPU through a bus that records every access with its t-state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "machine/z80_flat_cpu.h"
#include "machine/z80_tables.h"

namespace {

// One entry of the access log. t is the CPU's clock at the moment the core makes the call, so it
// shows how many t-states the core had counted by then, which need not be the end of the
// instruction.
struct Access {
  char kind;  // 'r' read, 'w' write, 'i' port in, 'o' port out
  uint16_t address;
  uint8_t value;
  uint32_t t;
};

class BusCpu;
// bus_read and bus_write are plain functions with no CPU argument, so they find the clock through
// this pointer. SetUp aims it at the fixture's cpu before a step can run.
BusCpu *bus_cpu = nullptr;
std::vector<Access> accesses;

// Logs the port side, which arrives through virtual calls, while memory arrives through the
// function pair in bus_access. Both append to the same accesses list, so the relative order of
// port and memory cycles is kept.
class BusCpu : public FlatRamCpu {
 public:
  uint8_t port_value = 0xFF;
  // Lets a test tell RETN, which calls the hook, from RETI, which does not.
  int retn_calls = 0;
  uint8_t read_port(uint32_t port) override;
  void write_port(uint32_t port, uint8_t value) override;
  void on_retn() override {
    ++retn_calls;
    FlatRamCpu::on_retn();
  }
};

uint8_t bus_read(uint32_t a);
void bus_write(uint32_t a, uint8_t v);
// The CPU reaches memory through its mem pointer, so a test with a very long run can swap this
// logging pair for flat_ram_access.
MemAccess bus_access = {bus_read, bus_write};

uint8_t bus_read(uint32_t a) {
  // The entry is made before the byte is returned and carries the same value. Both the logged
  // address and the array index are cut to 16 bits, so 0x10000 counts as 0x0000.
  accesses.push_back({'r', uint16_t(a), flat_ram[a & 0xFFFF], bus_cpu->t});
  return flat_ram[a & 0xFFFF];
}
void bus_write(uint32_t a, uint8_t v) {
  accesses.push_back({'w', uint16_t(a), v, bus_cpu->t});
  flat_ram[a & 0xFFFF] = v;
}
uint8_t BusCpu::read_port(uint32_t port) {
  accesses.push_back({'i', uint16_t(port), port_value, t});
  return port_value;
}
void BusCpu::write_port(uint32_t port, uint8_t value) { accesses.push_back({'o', uint16_t(port), value, t}); }

constexpr uint16_t kCode = 0x8000;

// Tests place bytes at kCode, preset registers, call step() and then check registers, elapsed
// t-states and the log. RAM, the log and bus_cpu are globals that outlive a fixture object, so
// SetUp has to restore them.
class Z80Instructions : public ::testing::Test {
 protected:
  BusCpu cpu;

  // Table-driven tests also call this by hand to isolate their rows. Assigning a new BusCpu
  // replaces the whole object, port_value and retn_calls included, so mem, pc and sp must be set
  // after it, and a row's own values after SetUp returns.
  void SetUp() override {
    std::memset(flat_ram, 0, sizeof flat_ram);
    accesses.clear();
    cpu = BusCpu();
    bus_cpu = &cpu;
    cpu.mem = &bus_access;
    cpu.pc.w = kCode;
    cpu.sp.w = 0xF000;
  }
  // Writes the bytes without moving PC. The 16-bit address wraps from 0xFFFF to 0x0000, so code
  // may straddle the end of memory.
  void load(std::initializer_list<uint8_t> code, uint16_t at = kCode) {
    uint16_t a = at;
    for (uint8_t b : code) flat_ram[a++] = b;
  }
  // Runs one step and returns its t-states.
  uint32_t step() {
    const uint32_t t0 = cpu.t;
    z80_step(cpu);
    return cpu.t - t0;
  }
  // Runs whole instructions (superseded prefixes count with what follows).
  uint32_t instruction() {
    // A superseded prefix is recognised by two signs together: the step ended with ei_t equal to
    // t, and PC stands on another DD or FD. For DD DD 21 34 12 the first step gives 4 and meets
    // both, the second gives 14 and clears the mark, so the sum is 18.
    uint32_t spent = step();
    while (cpu.ei_t == cpu.t && (flat_ram[cpu.pc.w] == 0xDD || flat_ram[cpu.pc.w] == 0xFD)) spent += step();
    return spent;
  }
  // Keeps the order of the log, so index 0 is the earliest access of that kind since the last
  // SetUp.
  std::vector<Access> of_kind(char kind) const {
    std::vector<Access> out;
    for (const Access &a : accesses)
      if (a.kind == kind) out.push_back(a);
    return out;
  }
};

// ---- prefixes ----

TEST_F(Z80Instructions, LastPrefixOfAChainDecides) {
  // An expected 0 means the register was left alone, because the loop zeroes IX and IY before it
  // runs the bytes.
  struct Case {
    std::vector<uint8_t> code;
    uint16_t ix, iy;
  } cases[] = {
      {{0xDD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0},
      {{0xDD, 0xFD, 0x21, 0x34, 0x12}, 0, 0x1234},
      {{0xFD, 0xDD, 0x21, 0x34, 0x12}, 0x1234, 0},
  };
  for (const Case &c : cases) {
    SetUp();
    cpu.t = 0;
    cpu.ir.l = 0;
    cpu.ix.w = cpu.iy.w = 0;
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    EXPECT_EQ(instruction(), 18u);
    // One increment for the superseded prefix and two for the prefix and opcode that take effect.
    EXPECT_EQ(cpu.ir.l, 3);
    EXPECT_EQ(cpu.ix.w, c.ix);
    EXPECT_EQ(cpu.iy.w, c.iy);
    EXPECT_EQ(cpu.pc.w, kCode + 5);
  }
}

// A superseded prefix is a step of its own: 4 t-states, one R, PC on the next
// prefix, and ei_t = t so that no interrupt is accepted before the next one.
TEST_F(Z80Instructions, PrefixRunReturnsToTheLoopAfterEachPrefix) {
  // With DD in all 64 K no prefix ever meets an opcode, so a core that looped inside one step
  // until it found one would never return.
  std::memset(flat_ram, 0xDD, sizeof flat_ram);
  cpu.mem = &flat_ram_access;  // 64 K steps: skip the access log
  cpu.pc.w = 0;
  for (unsigned i = 1; i <= 0x10000; ++i) {
    EXPECT_EQ(step(), 4u);
    ASSERT_EQ(cpu.ei_t, cpu.t);
    // The mask matters at the last pass, where i is 0x10000 and PC has wrapped to 0.
    ASSERT_EQ(cpu.pc.w, i & 0xFFFF);
  }
  EXPECT_EQ(cpu.t, 4u * 0x10000);
  EXPECT_EQ(cpu.ir.l, 0);  // 65,536 increments wrap the byte
}

TEST_F(Z80Instructions, IndexPrefixBeforeEdHasNoEffect) {
  // NEG works on A alone: 0x00 - 0x01 gives 0xFF. The DD adds 4 t-states and one R increment to
  // NEG's 8 and 2, all within a single step.
  load({0xDD, 0xED, 0x44});  // NEG
  cpu.af.h = 0x01;
  cpu.ix.w = 0x5555;
  EXPECT_EQ(instruction(), 12u);
  EXPECT_EQ(cpu.ir.l, 3);
  EXPECT_EQ(cpu.af.h, 0xFF);
  EXPECT_EQ(cpu.ix.w, 0x5555);

  SetUp();
  cpu.t = 0;
  cpu.ir.l = 0;
  // ED 00 has no defined operation and runs as a two-byte, 8 t-state no-op. Behind DD it costs 12,
  // and R goes from 2 to 5.
  load({0xED, 0x00, 0xDD, 0xED, 0x00});
  EXPECT_EQ(step(), 8u);
  EXPECT_EQ(cpu.ir.l, 2);
  EXPECT_EQ(step(), 12u);
  EXPECT_EQ(cpu.ir.l, 5);
  EXPECT_EQ(cpu.pc.w, kCode + 5);
}

// DD/FD in front of an opcode without HL runs the plain instruction 4 later.
TEST_F(Z80Instructions, SharedSlotsActOnHlNotIx) {
  // EX DE,HL, then LD IXH,IXH and LD IXL,IXL. The last two copy a half register onto itself, so
  // neither IX nor the flags may move.
  load({0xDD, 0xEB, 0xDD, 0x64, 0xDD, 0x6D});
  cpu.hl.w = 0x1111;
  cpu.de.w = 0x2222;
  cpu.ix.w = 0x3344;
  EXPECT_EQ(step(), 8u);
  EXPECT_EQ(cpu.hl.w, 0x2222);
  EXPECT_EQ(cpu.de.w, 0x1111);
  EXPECT_EQ(cpu.ix.w, 0x3344);
  const uint16_t af = cpu.af.w;
  EXPECT_EQ(step(), 8u);  // LD IXH,IXH
  EXPECT_EQ(step(), 8u);  // LD IXL,IXL
  EXPECT_EQ(cpu.ix.w, 0x3344);
  EXPECT_EQ(cpu.af.w, af);
}

TEST_F(Z80Instructions, IndexedLoadsUseTheRealHAndL) {
  // LD H,(IX+5), LD (IX+6),H and LD IXH,IXL. An opcode that has a memory operand uses the real H
  // or L, while one without it uses the halves of IX. The last one copies the low byte 0x00 of
  // 0x9000 upwards, so IX ends as 0.
  load({0xDD, 0x66, 0x05, 0xDD, 0x74, 0x06, 0xDD, 0x65});
  cpu.ix.w = 0x9000;
  flat_ram[0x9005] = 0xAB;
  cpu.hl.l = 0x77;
  EXPECT_EQ(step(), 19u);
  EXPECT_EQ(cpu.hl.h, 0xAB);
  EXPECT_EQ(cpu.ix.w, 0x9000);
  EXPECT_EQ(step(), 19u);
  EXPECT_EQ(flat_ram[0x9006], 0xAB);
  EXPECT_EQ(step(), 8u);  // LD IXH,IXL
  EXPECT_EQ(cpu.ix.w, 0x0000);
  EXPECT_EQ(cpu.hl.w, 0xAB77);
}

TEST_F(Z80Instructions, IndexedArithmeticAndJumpKeepMemptr) {
  // INC (IX-128), ADD IX,BC and JP (IX). The displacement byte 0x80 is signed, so the operand lies
  // at 0x8F80.
  load({0xDD, 0x34, 0x80, 0xDD, 0x09, 0xDD, 0xE9});
  cpu.ix.w = 0x9000;
  cpu.memptr.w = 0x1234;
  flat_ram[0x9000 - 128] = 0x7F;
  EXPECT_EQ(step(), 23u);
  EXPECT_EQ(flat_ram[0x9000 - 128], 0x80);
  // 0x7F + 1 = 0x80 turns negative, overflows the signed range and carries out of bit 3, so S, P/V
  // and H are set together.
  EXPECT_EQ(cpu.af.l & (Z80_SF | Z80_PF | Z80_HF), Z80_SF | Z80_PF | Z80_HF);
  EXPECT_EQ(cpu.memptr.w, 0x1234);
  cpu.bc.w = 0x0100;
  EXPECT_EQ(step(), 15u);  // ADD IX,BC
  EXPECT_EQ(cpu.ix.w, 0x9100);
  // ADD leaves the old IX + 1 in MEMPTR, not the sum, and the jump that follows does not touch it.
  EXPECT_EQ(cpu.memptr.w, 0x9001);
  EXPECT_EQ(step(), 8u);  // JP (IX)
  EXPECT_EQ(cpu.pc.w, 0x9100);
  EXPECT_EQ(cpu.memptr.w, 0x9001);
  EXPECT_EQ(cpu.last_jump_pc, kCode + 5);  // the prefix byte
}

TEST_F(Z80Instructions, HaltBehindAPrefix) {
  load({0xDD, 0x76});
  cpu.t = 0;
  EXPECT_EQ(step(), 8u);
  // PC rests on the 76, past the prefix, so the later steps run a plain HALT at 4 t-states and do
  // not pay for the DD again.
  EXPECT_EQ(cpu.pc.w, kCode + 1);
  EXPECT_EQ(cpu.halt_t, 8u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 4u);
  EXPECT_EQ(cpu.pc.w, kCode + 1);
  EXPECT_EQ(cpu.halt_t, 8u);  // the first execution's t stays
  EXPECT_EQ(cpu.halted, 1);
}

// ---- DD CB / FD CB ----

TEST_F(Z80Instructions, IndexedBitOperations) {
  // The low three bits of the last byte name the register that also gets the result, and 6 means
  // memory only. BIT has no result to copy, so 0x77 behaves like 0x76.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint8_t byte_before;
    uint32_t t;
    int written;       // -1: nothing written
    const char *copy;  // register that receives the result, or ""
  } cases[] = {
      {"BIT 0,(IX+5)", {0xDD, 0xCB, 0x05, 0x46}, 0x01, 20, -1, ""},
      {"BIT 6,(IX+5) /77", {0xDD, 0xCB, 0x05, 0x77}, 0x40, 20, -1, ""},
      {"RLC (IX+5),B", {0xDD, 0xCB, 0x05, 0x00}, 0x81, 23, 0x03, "B"},
      {"RLC (IX+5)", {0xDD, 0xCB, 0x05, 0x06}, 0x81, 23, 0x03, ""},
      {"RES 6,(IX+5)", {0xDD, 0xCB, 0x05, 0xB6}, 0xFF, 23, 0xBF, ""},
      {"RES 6,(IX+5),A", {0xDD, 0xCB, 0x05, 0xB7}, 0xFF, 23, 0xBF, "A"},
      {"SET 0,(IX+5),H", {0xDD, 0xCB, 0x05, 0xC4}, 0x00, 23, 0x01, "H"},
      {"SRA (IY-1),A", {0xFD, 0xCB, 0xFF, 0x2F}, 0x82, 23, 0xC1, "A"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    // The high byte 0x2A has bits 5 and 3 both set, while the operands 0x01 and 0x40 of the BIT
    // rows have neither, so the flags show which source the core used.
    cpu.ix.w = 0x2A00;
    cpu.iy.w = 0x3C00;
    // The FD row has displacement 0xFF, which is -1: 0x3C00 - 1 = 0x3BFF, across a page boundary.
    const uint16_t addr = c.code[0] == 0xDD ? 0x2A05 : 0x3BFF;
    flat_ram[addr] = c.byte_before;
    cpu.bc.w = 0x1111;
    cpu.de.w = 0x2222;
    cpu.hl.w = 0x3333;
    cpu.af.w = 0x4400;
    cpu.ir.l = 0;
    EXPECT_EQ(step(), c.t);
    // The two prefix bytes count in R; the displacement and the final opcode byte do not.
    EXPECT_EQ(cpu.ir.l, 2);
    EXPECT_EQ(cpu.memptr.w, addr);
    EXPECT_EQ(cpu.pc.w, kCode + 4);
    const auto writes = of_kind('w');
    if (c.written < 0) {
      EXPECT_TRUE(writes.empty());
      // BIT n,(IX+d): bits 5 and 3 from the high byte of IX+d.
      EXPECT_EQ(cpu.af.l & 0x28, (addr >> 8) & 0x28);
      EXPECT_EQ(cpu.af.l & Z80_ZF, 0);
    } else {
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].address, addr);
      EXPECT_EQ(writes[0].value, c.written);
      // The core makes the write with 12 of the 23 t-states counted. The comparison is with the
      // raw clock, so the step has to start at t = 0.
      EXPECT_EQ(writes[0].t, 12u);
    }
    const std::string copy = c.copy;
    // Registers other than the target must keep their presets 0x11, 0x33 and 0x44. The H row
    // expects the copy in the real H, even behind DD.
    EXPECT_EQ(cpu.bc.h, copy == "B" ? c.written : 0x11);
    EXPECT_EQ(cpu.hl.h, copy == "H" ? c.written : 0x33);
    EXPECT_EQ(cpu.af.h, copy == "A" ? c.written : 0x44);
    EXPECT_EQ(cpu.bc.l, 0x11);
    EXPECT_EQ(cpu.de.w, 0x2222);
    EXPECT_EQ(cpu.hl.l, 0x33);
  }
}

// ---- flags ----

TEST_F(Z80Instructions, FlagResults) {
  // Whole AF words are compared, so both the result in A and all eight flag bits count. DAA on
  // 0x9A adds 0x66 and leaves A = 0 with Z, H, P and C, which is 0x55. ADD HL,HL on 0x8800 carries
  // out of bits 11 and 15, which gives H and C, 0x11.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint16_t af_before, bc_before, hl_before;
    uint16_t af_after;
    uint16_t bc_after;
  } cases[] = {
      {"SCF: 5,3 from A|F", {0x37}, 0x0028, 0, 0, 0x0029, 0},
      {"CCF: H from C", {0x3F}, 0x2801, 0, 0, 0x2838, 0},
      {"DAA 9A", {0x27}, 0x9A00, 0, 0, 0x0055, 0},
      {"SUB A", {0x97}, 0x77FF, 0, 0, 0x0042, 0},
      {"XOR A", {0xAF}, 0x77FF, 0, 0, 0x0044, 0},
      {"SLL B", {0xCB, 0x30}, 0x0000, 0x8000, 0, 0x0001, 0x0100},
      {"RL A, C=0", {0xCB, 0x17}, 0x8000, 0, 0, 0x0045, 0},
      {"BIT 7,A", {0xCB, 0x7F}, 0x8001, 0, 0, 0x8091, 0},
      {"ADD HL,HL", {0x29}, 0x0000, 0, 0x8800, 0x0011, 0},
      {"IN (C): F only", {0xED, 0x70}, 0x1201, 0xFE12, 0, 0x12A9, 0xFE12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    // Read by the IN row: 0xA8 has S, 5 and 3 set and odd parity, and the C set beforehand
    // survives, so F is 0xA9. It has to follow SetUp, which puts port_value back to 0xFF.
    cpu.port_value = 0xA8;
    cpu.af.w = c.af_before;
    cpu.bc.w = c.bc_before;
    cpu.hl.w = c.hl_before;
    step();
    EXPECT_EQ(cpu.af.w, c.af_after) << std::hex << cpu.af.w;
    // Rows with 0 in both BC columns do not use BC and skip the check.
    if (c.bc_before || c.bc_after) {
      EXPECT_EQ(cpu.bc.w, c.bc_after);
    }
  }
}

TEST_F(Z80Instructions, BitOnHlTakesBits5And3FromMemptr) {
  load({0x3A, 0x00, 0x28, 0xCB, 0x46});  // LD A,(0x2800); BIT 0,(HL)
  cpu.hl.w = 0x9000;
  // The operand is 0 and the high byte of HL, 0x90, has bits 5 and 3 clear. If both flags come out
  // set, they can only stem from 0x28, the high byte of MEMPTR.
  flat_ram[0x9000] = 0x00;
  step();
  EXPECT_EQ(cpu.memptr.w, 0x2801);
  EXPECT_EQ(step(), 12u);
  EXPECT_EQ(cpu.af.l & 0x28, 0x28);
  EXPECT_TRUE(of_kind('w').empty());
}

// ---- MEMPTR ----

TEST_F(Z80Instructions, MemptrRules) {
  // Expected MEMPTR per rule. LD (0x40FF),A takes A as the high byte and the address's low byte
  // plus one without a carry, so 0xFF becomes 0x00 and the result is 0x5500. IN A,(0x34) with A =
  // 0x12 is a full 16-bit 0x1234 + 1.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint16_t a_bc;  // A in the high byte for the A cases, else BC
    uint16_t memptr_before, memptr_after;
  } cases[] = {
      {"LD (BC),A keeps the low byte", {0x02}, 0x5500, 0x1277, 0x5577},
      {"LD (nn),A", {0x32, 0xFF, 0x40}, 0x5500, 0x0000, 0x5500},
      {"IN A,(n)", {0xDB, 0x34}, 0x1200, 0x0000, 0x1235},
      {"OUT (n),A", {0xD3, 0xFF}, 0x1200, 0x0000, 0x1200},
      {"IN B,(C): old BC + 1", {0xED, 0x40}, 0x0000, 0x0000, 0x0000},
      {"RST 38", {0xFF}, 0x0000, 0x0000, 0x0038},
      {"CALL NZ not taken", {0xC4, 0x34, 0x12}, 0x0000, 0x0000, 0x1234},
      {"JR NZ not taken", {0x20, 0x10}, 0x0000, 0xBEEF, 0xBEEF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    // Z is set in every row so that CALL NZ and JR NZ fall through. The call still loads MEMPTR
    // with its operand; the relative jump leaves it alone.
    cpu.af.w = static_cast<uint16_t>((c.a_bc & 0xFF00) | Z80_ZF);
    cpu.bc.w = 0x4000;
    cpu.memptr.w = c.memptr_before;
    // IN B,(C) overwrites B with this 0, so an increment taken from the new BC would give 0x0001
    // and stand out from 0x4001.
    cpu.port_value = 0x00;
    step();
    if (c.code[0] == 0xED) {
      EXPECT_EQ(cpu.memptr.w, 0x4001);  // the port (old BC) + 1, not new BC + 1
      EXPECT_EQ(cpu.bc.w, 0x0000);
    } else {
      EXPECT_EQ(cpu.memptr.w, c.memptr_after);
    }
  }
}

TEST_F(Z80Instructions, RstAndConditionalCallRecordTheirJump) {
  // The opcode sits at 0x1234 so that the two halves of the pushed return address, 0x1235, differ.
  // The high byte goes to SP - 1 and the low byte to SP - 2.
  load({0xFF}, 0x1234);
  cpu.pc.w = 0x1234;
  EXPECT_EQ(step(), 11u);
  EXPECT_EQ(cpu.pc.w, 0x0038);
  EXPECT_EQ(flat_ram[0xEFFF], 0x12);
  EXPECT_EQ(flat_ram[0xEFFE], 0x35);
  EXPECT_EQ(cpu.last_jump_pc, 0x1234);

  SetUp();
  load({0xCC, 0x00, 0x90});  // CALL Z,0x9000 taken
  cpu.af.l = Z80_ZF;
  EXPECT_EQ(step(), 17u);
  EXPECT_EQ(cpu.last_jump_pc, kCode + 2);  // the last operand byte
  SetUp();
  load({0xC8});  // RET Z, not taken: nothing read
  // A marker value: a return that is not taken must leave the recorded jump address as it was.
  cpu.last_jump_pc = 0x4444;
  EXPECT_EQ(step(), 5u);
  EXPECT_EQ(of_kind('r').size(), 1u);  // the opcode only
  EXPECT_EQ(cpu.last_jump_pc, 0x4444);
}

TEST_F(Z80Instructions, JumpsNotTaken) {
  load({0x20, 0x10, 0x10, 0x10});  // JR NZ,+10 (Z set); DJNZ with B = 1
  cpu.af.l = Z80_ZF;
  cpu.bc.h = 1;
  EXPECT_EQ(step(), 7u);
  EXPECT_EQ(cpu.pc.w, kCode + 2);
  EXPECT_EQ(step(), 8u);
  EXPECT_EQ(cpu.bc.h, 0);
  EXPECT_EQ(cpu.pc.w, kCode + 4);
  EXPECT_EQ(of_kind('r').size(), 2u);  // the displacements are not read
}

// ---- R ----

TEST_F(Z80Instructions, BitSevenOfRSurvivesCounting) {
  load({0xED, 0x4F});  // LD R,A; then NOPs
  cpu.af.h = 0x80;
  step();
  EXPECT_EQ(cpu.r(), 0x80);
  for (int i = 0; i < 200; ++i) step();
  // Counting alone would have carried into bit 7. The low seven bits wrap instead: 200 - 128 = 72,
  // so r() gives 0x80 | 0x48 = 0xC8.
  EXPECT_EQ(cpu.r(), 0x80 | (200 & 0x7F));
  load({0xED, 0x5F}, cpu.pc.w);  // LD A,R
  step();
  // LD A,R counts its own two opcode bytes before it reads R, hence 202.
  EXPECT_EQ(cpu.af.h, 0x80 | (202 & 0x7F));
}

// ---- LD A,I / LD A,R near the frame end ----

TEST_F(Z80Instructions, LdAIrParityWindow) {
  struct Case {
    const char *name;
    bool ld_a_r;
    bool after_ei;
    uint32_t before_end;  // t-states between the start and frame_t
    uint32_t frame_t;
    uint8_t iff2;
    bool pv;
  } cases[] = {
      {"LD A,R 12 before the end", true, false, 12, 1000, 1, false},
      {"LD A,R 12 before, after EI", true, true, 12, 1000, 1, true},
      {"LD A,I 12 before, after EI", false, true, 12, 1000, 1, false},
      {"LD A,R 20 before", true, false, 20, 1000, 1, true},
      {"LD A,I 20 before", false, false, 20, 1000, 1, true},
      {"IFF2 clear", false, false, 500, 1000, 0, false},
      {"no frame length (sound card CPU)", true, false, 12, 0, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const uint32_t start = c.frame_t ? c.frame_t - c.before_end : 5000;
    if (c.after_ei) {
      load({0xFB, 0xED, uint8_t(c.ld_a_r ? 0x5F : 0x57)});
      // EI takes 4 t-states, so starting it that much earlier puts the load itself at start, as in
      // the rows without EI.
      cpu.t = start - 4;
      step();
    } else {
      load({0xED, uint8_t(c.ld_a_r ? 0x5F : 0x57)});
      cpu.t = start;
    }
    cpu.frame_t = c.frame_t;
    // Written after the optional EI step, because EI sets iff2 itself.
    cpu.iff2 = c.iff2;
    // Carry is preset to show that the load preserves it while clearing H and N.
    cpu.af.l = Z80_CF;
    EXPECT_EQ(step(), 9u);
    EXPECT_EQ((cpu.af.l & Z80_PF) != 0, c.pv);
    EXPECT_EQ(cpu.af.l & (Z80_CF | Z80_HF | Z80_NF), Z80_CF);
  }
}

// ---- block instructions ----

TEST_F(Z80Instructions, LdirIterations) {
  load({0xED, 0xB0});
  cpu.hl.w = 0x9000;
  cpu.de.w = 0xA000;
  cpu.bc.w = 3;
  cpu.ir.l = 0;
  // A repeating iteration costs 5 t-states more than the final one, and PC returns to the ED byte
  // in between, so each iteration is a step of its own.
  const uint32_t expected[] = {21, 21, 16};
  for (uint32_t t : expected) {
    EXPECT_EQ(step(), t);
    // Set to the ED byte + 1 by each repeat, then left alone by the last step.
    EXPECT_EQ(cpu.memptr.w, kCode + 1);
  }
  // Both opcode bytes are fetched again in each iteration: 3 times 2.
  EXPECT_EQ(cpu.ir.l, 6);
  EXPECT_EQ(cpu.pc.w, kCode + 2);
  EXPECT_EQ(cpu.bc.w, 0);
  EXPECT_EQ(cpu.af.l & Z80_PF, 0);
  const auto writes = of_kind('w');
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].t, 16u);  // each write at 16 of its iteration
  EXPECT_EQ(writes[1].t, 21u + 16u);
}

// The count is decremented before it is tested, so BC = 0 means 65,536 iterations.
TEST_F(Z80Instructions, LdirWithZeroCountCopiesEverything) {
  cpu.mem = &flat_ram_access;
  load({0xED, 0xB0}, 0x0000);
  cpu.pc.w = 0;
  for (unsigned i = 0; i < 0x10000; ++i) flat_ram[i] = uint8_t(i * 7);
  // The fill pattern has just overwritten address 0, so the opcode is put back there before the
  // run.
  flat_ram[0] = 0xED;
  flat_ram[1] = 0xB0;
  cpu.hl.w = 0x0000;
  cpu.de.w = 0x0000;  // copies every byte onto itself, code included
  cpu.bc.w = 0;
  unsigned steps = 0;
  do {
    step();
    // PC stays at 0 while the instruction repeats and becomes 2 when it ends. The step limit ends
    // the loop if it never does.
    ++steps;
  } while (cpu.pc.w == 0 && steps < 0x20000);
  EXPECT_EQ(steps, 0x10000u);
  EXPECT_EQ(cpu.bc.w, 0);
  EXPECT_EQ(cpu.hl.w, 0);
}

TEST_F(Z80Instructions, LddrLeavesMemptrWhenRepeating) {
  load({0xED, 0xB8});
  cpu.hl.w = 0x9000;
  cpu.de.w = 0xA000;
  cpu.bc.w = 2;
  cpu.memptr.w = 0x1111;
  EXPECT_EQ(step(), 21u);
  // Unlike LDIR, a repeat of LDDR does not put the ED address + 1 into MEMPTR on this core.
  EXPECT_EQ(cpu.memptr.w, 0x1111);
  EXPECT_EQ(cpu.hl.w, 0x8FFF);
}

TEST_F(Z80Instructions, CpirThatMatchesAtOnce) {
  load({0xED, 0xB1});
  cpu.af.h = 0x42;
  cpu.hl.w = 0x9000;
  cpu.bc.w = 10;
  cpu.memptr.w = 0x2000;
  flat_ram[0x9000] = 0x42;
  // A match ends the search although BC is still 9, so the step has the short length and MEMPTR
  // just counts up by one.
  EXPECT_EQ(step(), 16u);
  EXPECT_TRUE(cpu.af.l & Z80_ZF);
  EXPECT_TRUE(cpu.af.l & Z80_PF);  // BC != 0
  EXPECT_EQ(cpu.pc.w, kCode + 2);
  EXPECT_EQ(cpu.memptr.w, 0x2001);
}

TEST_F(Z80Instructions, BlockInputAndOutput) {
  // P/V here is the signed overflow of decrementing B: set for 0x80 to 0x7F, clear for 0x05 to
  // 0x04 and for 0x01 to 0x00. Carry is set in the rows where HL's low byte wraps, 0xFF to 0x00 or
  // 0x00 to 0xFF. The INI rows read 0xFF and still leave it clear.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint8_t b;
    uint16_t hl;
    uint32_t t;
    bool pv, c;
  } cases[] = {
      {"INI B=80", {0xED, 0xA2}, 0x80, 0x9000, 16, true, false},
      {"INIR B=80 repeats", {0xED, 0xB2}, 0x80, 0x9000, 21, true, false},
      {"INIR B=1 stops", {0xED, 0xB2}, 0x01, 0x9000, 16, false, false},
      {"OTIR B=1 HL=40FF", {0xED, 0xB3}, 0x01, 0x40FF, 16, false, true},
      {"OUTD L=00 -> FF", {0xED, 0xAB}, 0x05, 0x4000, 16, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    cpu.bc.w = static_cast<uint16_t>(c.b << 8 | 0x34);
    cpu.hl.w = c.hl;
    cpu.af.l = 0;
    EXPECT_EQ(step(), c.t);
    EXPECT_EQ((cpu.af.l & Z80_PF) != 0, c.pv);
    EXPECT_EQ((cpu.af.l & Z80_CF) != 0, c.c);
    // Bit 0 of the second opcode byte is set in the output rows and clear in the input rows.
    const bool out = c.code[1] & 1;
    const auto ports = of_kind(out ? 'o' : 'i');
    ASSERT_EQ(ports.size(), 1u);
    // The port cycle comes before the 5 extra t-states of a repeat, so the 21 t-state row also
    // shows 16.
    EXPECT_EQ(ports[0].t, 16u);
    // OUT sees B already decremented; IN the B it had.
    EXPECT_EQ(ports[0].address, out ? ((c.b - 1) & 0xFF) << 8 | 0x34 : c.b << 8 | 0x34);
  }
}

TEST_F(Z80Instructions, RepeatBehindAPrefixRunsPlainAfterwards) {
  load({0xDD, 0xED, 0xB0});
  cpu.hl.w = 0x9000;
  cpu.de.w = 0xA000;
  cpu.bc.w = 3;
  cpu.ir.l = 0;
  // 4 for the prefix and 21 for a repeating LDIR. PC goes back to the ED, so the prefix is paid
  // once.
  EXPECT_EQ(step(), 25u);
  EXPECT_EQ(cpu.ir.l, 3);
  EXPECT_EQ(cpu.pc.w, kCode + 1);  // the ED byte
  EXPECT_EQ(step(), 21u);
  EXPECT_EQ(step(), 16u);
  EXPECT_EQ(cpu.pc.w, kCode + 3);
}

// ---- control ----

TEST_F(Z80Instructions, HaltRepeatsOnItsOwnOpcode) {
  load({0x76});
  cpu.t = 0;
  cpu.ir.l = 0;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(step(), 4u);
  EXPECT_EQ(cpu.halt_t, 4u);
  EXPECT_EQ(cpu.pc.w, kCode);
  // Every repeat fetches the opcode again, so R goes on counting while the CPU is halted.
  EXPECT_EQ(cpu.ir.l, 10);
}

TEST_F(Z80Instructions, EiRecordsItsEndTime) {
  load({0xFB});
  cpu.t = 100;
  step();
  // The same mark, ei_t equal to t, that a superseded prefix leaves to hold off an interrupt for
  // one step.
  EXPECT_EQ(cpu.ei_t, 104u);
  EXPECT_EQ(cpu.iff1, 1);
  EXPECT_EQ(cpu.iff2, 1);
}

TEST_F(Z80Instructions, RetnEndsTheNmiRetiDoesNot) {
  load({0xED, 0x45, 0xED, 0x4D});
  flat_ram[0xF000] = 0x02;
  flat_ram[0xF001] = 0x80;  // returns to the RETI
  flat_ram[0xF002] = 0x00;
  flat_ram[0xF003] = 0x90;
  // The two flip-flops differ, so a copy of IFF2 into IFF1 by RETN is visible.
  cpu.iff1 = 0;
  cpu.iff2 = 1;
  EXPECT_EQ(step(), 14u);
  EXPECT_EQ(cpu.retn_calls, 1);
  EXPECT_EQ(cpu.iff1, 1);
  EXPECT_EQ(cpu.pc.w, kCode + 2);
  EXPECT_EQ(cpu.last_jump_pc, kCode);
  EXPECT_EQ(step(), 14u);
  EXPECT_EQ(cpu.retn_calls, 1);
  EXPECT_EQ(cpu.pc.w, 0x9000);
  EXPECT_EQ(cpu.memptr.w, 0x9000);
}

TEST_F(Z80Instructions, InterruptModeMirrors) {
  // Pairs of second opcode byte and expected mode. On this core 0x4E and 0x6E select mode 1.
  const std::pair<uint8_t, uint8_t> cases[] = {{0x46, 0}, {0x66, 0}, {0x4E, 1}, {0x56, 1},
                                               {0x6E, 1}, {0x76, 1}, {0x5E, 2}, {0x7E, 2}};
  for (auto [op, mode] : cases) {
    SetUp();
    load({0xED, op});
    // No row expects 7, so an opcode that fails to write the mode shows up.
    cpu.im = 7;
    EXPECT_EQ(step(), 8u);
    EXPECT_EQ(cpu.im, mode) << std::hex << int(op);
  }
}

TEST_F(Z80Instructions, PortCyclesUseTheWholeBc) {
  // OUT (C),0 followed by IN A,(0x34). The first puts all of BC on the port address, the second A
  // in the high half and the operand in the low half, giving 0x1234.
  load({0xED, 0x71, 0xDB, 0x34});
  cpu.bc.w = 0xFE12;
  cpu.af.h = 0x12;
  step();
  step();
  const auto outs = of_kind('o');
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(outs[0].address, 0xFE12);
  EXPECT_EQ(outs[0].value, 0);
  const auto ins = of_kind('i');
  ASSERT_EQ(ins.size(), 1u);
  EXPECT_EQ(ins[0].address, 0x1234);
}

// ---- when writes and port cycles happen ----

TEST_F(Z80Instructions, WriteAndPortTimes) {
  // The times are the core's clock at each call, so they pin down when it adds t-states relative
  // to its accesses. CALL has both pushes at 4 of 17, and PUSH IX has them at 8, whereas DD PUSH
  // BC has them at the very end, 15.
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint32_t total;
    std::vector<uint32_t> at;  // t of each write or port cycle, in order
  } cases[] = {
      {"OUT (FE),A", {0xD3, 0xFE}, 11, {11}},
      {"PUSH BC", {0xC5}, 11, {11, 11}},
      {"CALL nn", {0xCD, 0x00, 0x90}, 17, {4, 4}},
      {"RST 08", {0xCF}, 11, {4, 4}},
      {"PUSH IX", {0xDD, 0xE5}, 15, {8, 8}},
      {"DD PUSH BC", {0xDD, 0xC5}, 15, {15, 15}},
      {"DD CALL nn", {0xDD, 0xCD, 0x00, 0x90}, 21, {8, 8}},
      {"LD (HL),n", {0x36, 0x12}, 10, {10}},
      {"LD (HL),B", {0x70}, 7, {7}},
      {"LD (nn),HL", {0x22, 0x00, 0x90}, 16, {13, 16}},
      {"ED LD (nn),HL", {0xED, 0x63, 0x00, 0x90}, 20, {17, 20}},
      {"LD (nn),BC", {0xED, 0x43, 0x00, 0x90}, 20, {8, 8}},
      {"LD (nn),IX", {0xDD, 0x22, 0x00, 0x90}, 20, {8, 8}},
      {"LD (nn),A", {0x32, 0x00, 0x90}, 13, {13}},
      {"DD LD (nn),A", {0xDD, 0x32, 0x00, 0x90}, 17, {17}},
      {"INC (HL)", {0x34}, 11, {11}},
      {"INC (IX+d)", {0xDD, 0x34, 0x01}, 23, {8}},
      {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x55}, 19, {8}},
      {"LD (IX+d),A", {0xDD, 0x77, 0x01}, 19, {8}},
      {"RLC (HL)", {0xCB, 0x06}, 15, {8}},
      {"SET 0,(IX+d)", {0xDD, 0xCB, 0x01, 0xC6}, 23, {12}},
      {"EX (SP),HL", {0xE3}, 19, {4, 4}},
      {"EX (SP),IX", {0xDD, 0xE3}, 23, {8, 8}},
      {"RLD", {0xED, 0x6F}, 18, {8}},
      {"LDI", {0xED, 0xA0}, 16, {16}},
      {"INI", {0xED, 0xA2}, 16, {16, 16}},
      {"OUTI", {0xED, 0xA3}, 16, {16}},
      {"OUT (C),A", {0xED, 0x79}, 12, {12}},
      {"IN A,(C)", {0xED, 0x78}, 12, {12}},
      {"IN A,(n)", {0xDB, 0x10}, 11, {11}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (size_t i = 0; i < c.code.size(); ++i) flat_ram[kCode + i] = c.code[i];
    cpu.hl.w = cpu.ix.w = 0x9100;
    cpu.bc.w = 0x02FE;
    cpu.t = 1000;
    EXPECT_EQ(step(), c.total);
    std::vector<uint32_t> at;
    // Writes and port cycles go into one list in log order, so for INI the first 16 is the port
    // read and the second the memory write. Comparing whole vectors also catches a missing or
    // extra access.
    for (const Access &a : accesses)
      if (a.kind != 'r') at.push_back(a.t - 1000);
    EXPECT_EQ(at, c.at);
  }
}

}  // namespace
