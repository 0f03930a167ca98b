// Sweeps every slot of every handler table (unprefixed, CB, ED, DD, FD,
// DD CB, FD CB, and DD/FD followed by ED or by another prefix) and checks the
// t-states, R increments and instruction length of one step against the
// reference table in support/z80_timings.h, which is written from Zilog's
// figures and not from the CPU code.
//
// Each slot runs twice: once with F = 0x00 and once with F = 0xFF, so every
// conditional instruction is seen taken and not taken, and with B / BC / A
// chosen so that each block instruction repeats in one run and stops in the
// other. Where an instruction transfers control, the expected PC comes from
// the operand bytes the sweep placed after the opcode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/z80_flat_cpu.h"
#include "support/z80_timings.h"

namespace {

using z80_ref::Timing;

constexpr uint16_t kStart = 0x8000;
constexpr uint8_t kOperand1 = 0x12;  // n, d, and the low byte of nn
constexpr uint8_t kOperand2 = 0x34;  // the high byte of nn
constexpr uint16_t kNN = kOperand2 << 8 | kOperand1;
constexpr uint16_t kSP = 0xF000;
constexpr uint16_t kPopped = 0x5678;  // the word at SP
constexpr uint16_t kHL = 0x4000, kIX = 0x4100, kIY = 0x4200;
constexpr uint32_t kT0 = 100;
constexpr uint8_t kR0 = 0xFE;  // bit 7 must survive, the low 7 bits wrap

enum class Prefix { none, cb, ed, dd, fd, ddcb, fdcb, dd_ed, fd_ed };

struct Slot {
  Prefix prefix;
  uint8_t op;
};

struct Outcome {
  uint32_t t;
  uint8_t r;
  uint16_t pc;
};

std::string slot_name(const Slot &s) {
  static const char *names[] = {"", "CB ", "ED ", "DD ", "FD ", "DD CB d ", "FD CB d ", "DD ED ", "FD ED "};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02X", names[static_cast<int>(s.prefix)], s.op);
  return buf;
}

bool is_ed_block(uint8_t op) { return (op & 0xE4) == 0xA0; }
bool is_ed_block_io(uint8_t op) { return is_ed_block(op) && (op & 0x02); }

// The state a run starts from; `high` selects the F = 0xFF run.
struct Setup {
  uint8_t f;
  uint16_t bc;
  uint8_t a;
};

Setup setup_for(const Slot &s, bool high) {
  const bool ed_like = s.prefix == Prefix::ed || s.prefix == Prefix::dd_ed || s.prefix == Prefix::fd_ed;
  Setup st{high ? uint8_t(0xFF) : uint8_t(0x00), high ? uint16_t(0x0101) : uint16_t(0x0202),
           high ? uint8_t(0x00) : uint8_t(0x55)};
  // LDIR and CPIR stop when BC reaches 0, the I/O repeats when B does.
  if (high && ed_like && is_ed_block(s.op) && !is_ed_block_io(s.op)) st.bc = 0x0001;
  return st;
}

bool condition(uint8_t cc, uint8_t f) {
  switch (cc & 7) {
    case 0: return !(f & 0x40);  // NZ
    case 1: return f & 0x40;     // Z
    case 2: return !(f & 0x01);  // NC
    case 3: return f & 0x01;     // C
    case 4: return !(f & 0x04);  // PO
    case 5: return f & 0x04;     // PE
    case 6: return !(f & 0x80);  // P
    default: return f & 0x80;    // M
  }
}

// The unprefixed opcode that a DD/FD slot runs (shared or own) and the
// register JP (..) jumps through.
struct Flow {
  bool taken;
  uint16_t target;  // PC after a taken transfer
};

// Whether the unprefixed instruction `op` transfers control in this run.
Flow unprefixed_flow(uint8_t op, const Setup &st, uint16_t jp_reg, uint16_t next) {
  switch (op) {
    case 0x10: return {(st.bc >> 8) != 1, static_cast<uint16_t>(next + static_cast<int8_t>(kOperand1))};
    case 0x18: return {true, static_cast<uint16_t>(next + static_cast<int8_t>(kOperand1))};
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: return {condition((op >> 3) & 3, st.f), static_cast<uint16_t>(next + static_cast<int8_t>(kOperand1))};
    case 0xC3:
    case 0xCD: return {true, kNN};
    case 0xC9: return {true, kPopped};
    case 0xE9: return {true, jp_reg};
    default: break;
  }
  if ((op & 0xC7) == 0xC2 || (op & 0xC7) == 0xC4) return {condition(op >> 3, st.f), kNN};  // JP cc, CALL cc
  if ((op & 0xC7) == 0xC0) return {condition(op >> 3, st.f), kPopped};                     // RET cc
  if ((op & 0xC7) == 0xC7) return {true, static_cast<uint16_t>(op & 0x38)};                // RST
  return {false, 0};
}

struct Expectation {
  uint32_t t;
  uint8_t r_inc;
  uint16_t pc;
  bool check_r = true;
};

Expectation expect(const Slot &s, const Setup &st) {
  const uint16_t at = kStart;
  switch (s.prefix) {
    case Prefix::none:
    case Prefix::dd:
    case Prefix::fd: {
      const bool idx = s.prefix != Prefix::none;
      const Timing tm = idx ? z80_ref::indexed(s.op) : z80_ref::unprefixed(s.op);
      const uint16_t next = static_cast<uint16_t>(at + tm.length);
      const uint16_t jp_reg = s.prefix == Prefix::dd ? kIX : s.prefix == Prefix::fd ? kIY : kHL;
      if (s.op == 0x76) return {tm.taken, uint8_t(idx ? 2 : 1), static_cast<uint16_t>(next - 1)};  // stays on HALT
      const Flow fl = unprefixed_flow(s.op, st, jp_reg, next);
      return {fl.taken ? tm.taken : tm.not_taken, uint8_t(idx ? 2 : 1), fl.taken ? fl.target : next};
    }
    case Prefix::cb: return {z80_ref::cb(s.op).taken, 2, static_cast<uint16_t>(at + 2)};
    case Prefix::ddcb:
    case Prefix::fdcb: return {z80_ref::indexed_bit(s.op).taken, 2, static_cast<uint16_t>(at + 4)};
    case Prefix::ed:
    case Prefix::dd_ed:
    case Prefix::fd_ed: {
      const bool idx = s.prefix != Prefix::ed;
      const Timing tm = z80_ref::ed(s.op);
      const uint16_t ed_at = static_cast<uint16_t>(at + (idx ? 1 : 0));
      const uint32_t extra = idx ? 4 : 0;
      const uint8_t r_inc = idx ? 3 : 2;
      const uint16_t next = static_cast<uint16_t>(ed_at + tm.length);
      if ((s.op & 0xC7) == 0x45) return {tm.taken + extra, r_inc, kPopped};  // RETN, RETI
      if (is_ed_block(s.op) && (s.op & 0x10)) {
        bool repeats;
        if (is_ed_block_io(s.op)) repeats = (st.bc >> 8) != 1;
        else if (s.op & 0x01) repeats = st.bc != 1 && st.a != 0;  // CPIR: (HL) holds 0
        else repeats = st.bc != 1;
        return {(repeats ? tm.taken : tm.not_taken) + extra, r_inc, repeats ? ed_at : next};
      }
      Expectation e{tm.taken + extra, r_inc, next};
      if (s.op == 0x4F) e.check_r = false;  // LD R,A loads R itself
      return e;
    }
  }
  return {};
}

void place(const Slot &s) {
  std::vector<uint8_t> bytes;
  switch (s.prefix) {
    case Prefix::none: bytes = {s.op, kOperand1, kOperand2}; break;
    case Prefix::cb: bytes = {0xCB, s.op}; break;
    case Prefix::ed: bytes = {0xED, s.op, kOperand1, kOperand2}; break;
    case Prefix::dd: bytes = {0xDD, s.op, kOperand1, kOperand2}; break;
    case Prefix::fd: bytes = {0xFD, s.op, kOperand1, kOperand2}; break;
    case Prefix::ddcb: bytes = {0xDD, 0xCB, kOperand1, s.op}; break;
    case Prefix::fdcb: bytes = {0xFD, 0xCB, kOperand1, s.op}; break;
    case Prefix::dd_ed: bytes = {0xDD, 0xED, s.op, kOperand1, kOperand2}; break;
    case Prefix::fd_ed: bytes = {0xFD, 0xED, s.op, kOperand1, kOperand2}; break;
  }
  std::copy(bytes.begin(), bytes.end(), flat_ram + kStart);
}

Outcome run_once(const Slot &s, const Setup &st, uint8_t *a_after = nullptr) {
  std::fill(std::begin(flat_ram), std::end(flat_ram), 0);
  place(s);
  flat_ram[kSP] = kPopped & 0xFF;
  flat_ram[kSP + 1] = kPopped >> 8;
  FlatRamCpu cpu;
  cpu.pc.w = kStart;
  cpu.sp.w = kSP;
  cpu.af.h = st.a;
  cpu.af.l = st.f;
  cpu.bc.w = st.bc;
  cpu.de.w = 0x4300;
  cpu.hl.w = kHL;
  cpu.ix.w = kIX;
  cpu.iy.w = kIY;
  cpu.ir.l = kR0;
  cpu.r_hi = kR0 & 0x80;
  cpu.t = kT0;
  z80_step(cpu);
  if (a_after) *a_after = cpu.af.h;
  return {cpu.t - kT0, cpu.r(), cpu.pc.w};
}

// Runs both setups of every slot and returns one line per mismatch.
std::string sweep(const std::vector<Slot> &slots) {
  std::string report;
  for (const Slot &s : slots) {
    for (bool high : {false, true}) {
      const Setup st = setup_for(s, high);
      uint8_t a_after = 0;
      const Outcome got = run_once(s, st, &a_after);
      const Expectation want = expect(s, st);
      const uint8_t want_r = want.check_r ? static_cast<uint8_t>(((kR0 + want.r_inc) & 0x7F) | (kR0 & 0x80)) : a_after;
      std::string d;
      char buf[64];
      if (got.t != want.t) d += (std::snprintf(buf, sizeof buf, " t %u/%u", want.t, got.t), buf);
      if (got.r != want_r) d += (std::snprintf(buf, sizeof buf, " R %02X/%02X", want_r, got.r), buf);
      if (got.pc != want.pc) d += (std::snprintf(buf, sizeof buf, " pc %04X/%04X", want.pc, got.pc), buf);
      if (!d.empty()) report += "\n  " + slot_name(s) + (high ? " (F=FF)" : " (F=00)") + ":" + d;
    }
  }
  return report;
}

std::vector<Slot> all_of(Prefix p, std::initializer_list<uint8_t> except = {}) {
  std::vector<Slot> v;
  for (int op = 0; op < 256; ++op)
    if (std::find(except.begin(), except.end(), op) == except.end()) v.push_back({p, static_cast<uint8_t>(op)});
  return v;
}

struct Table {
  const char *name;
  std::vector<Slot> slots;
};

void PrintTo(const Table &t, std::ostream *os) { *os << t.name; }

class Z80TimingSweep : public ::testing::TestWithParam<Table> {};

TEST_P(Z80TimingSweep, TStatesRAndLengthMatchTheReference) {
  const std::string report = sweep(GetParam().slots);
  EXPECT_TRUE(report.empty()) << "slot (run): want/got" << report;
}

INSTANTIATE_TEST_SUITE_P(Tables, Z80TimingSweep,
                         ::testing::Values(Table{"unprefixed", all_of(Prefix::none, {0xCB, 0xDD, 0xED, 0xFD})},
                                           Table{"cb", all_of(Prefix::cb)}, Table{"ed", all_of(Prefix::ed)},
                                           Table{"dd", all_of(Prefix::dd, {0xCB, 0xDD, 0xED, 0xFD})},
                                           Table{"fd", all_of(Prefix::fd, {0xCB, 0xDD, 0xED, 0xFD})},
                                           Table{"ddcb", all_of(Prefix::ddcb)}, Table{"fdcb", all_of(Prefix::fdcb)},
                                           Table{"dd_ed", all_of(Prefix::dd_ed)},
                                           Table{"fd_ed", all_of(Prefix::fd_ed)}),
                         [](const ::testing::TestParamInfo<Table> &info) { return std::string(info.param.name); });

// Multi-step sequences around prefixes: each row is a byte sequence and the
// t-states, R increments and PC offset expected after each step.
struct StepWant {
  uint32_t t;
  uint8_t r_inc;
  uint16_t pc_offset;
};

struct Sequence {
  const char *what;
  std::vector<uint8_t> bytes;
  std::vector<StepWant> steps;
};

TEST(Z80PrefixSteps, ChainsHaltAndRepeatsCountEachStep) {
  const std::vector<Sequence> table = {
      // A superseded prefix is a 4-t-state step of its own; the last decides.
      {"DD DD 21 nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, {{4, 1, 1}, {14, 2, 5}}},
      {"FD DD 21 nn", {0xFD, 0xDD, 0x21, 0x34, 0x12}, {{4, 1, 1}, {14, 2, 5}}},
      {"DD FD DD CB d 46", {0xDD, 0xFD, 0xDD, 0xCB, 0x01, 0x46}, {{4, 1, 1}, {4, 1, 2}, {20, 2, 6}}},
      // DD 76: the first HALT costs 8 and leaves PC on the 76; then 4 each.
      {"DD 76", {0xDD, 0x76}, {{8, 2, 1}, {4, 1, 1}, {4, 1, 1}}},
      // DD ED B0 with BC = 3: the repeat lands on the ED byte, so the prefix
      // is paid once.
      {"DD ED B0", {0xDD, 0xED, 0xB0}, {{25, 3, 1}, {21, 2, 1}, {16, 2, 3}}},
      {"DD ED 00", {0xDD, 0xED, 0x00}, {{12, 3, 3}}},
  };
  for (const Sequence &seq : table) {
    SCOPED_TRACE(seq.what);
    std::fill(std::begin(flat_ram), std::end(flat_ram), 0);
    std::copy(seq.bytes.begin(), seq.bytes.end(), flat_ram + kStart);
    FlatRamCpu cpu;
    cpu.pc.w = kStart;
    cpu.bc.w = 3;
    cpu.hl.w = kHL;
    cpu.de.w = 0x4300;
    cpu.ix.w = kIX;
    cpu.iy.w = kIY;
    for (size_t i = 0; i < seq.steps.size(); ++i) {
      const uint32_t t0 = cpu.t;
      const uint8_t r0 = cpu.ir.l;
      z80_step(cpu);
      EXPECT_EQ(cpu.t - t0, seq.steps[i].t) << "step " << i;
      EXPECT_EQ(static_cast<uint8_t>(cpu.ir.l - r0), seq.steps[i].r_inc) << "step " << i;
      EXPECT_EQ(cpu.pc.w, kStart + seq.steps[i].pc_offset) << "step " << i;
    }
  }
}

TEST(Z80PrefixSteps, SupersededPrefixBlocksAnInterruptAtItsBoundary) {
  std::fill(std::begin(flat_ram), std::end(flat_ram), 0);
  flat_ram[kStart] = 0xDD;
  flat_ram[kStart + 1] = 0xFD;
  FlatRamCpu cpu;
  cpu.pc.w = kStart;
  z80_step(cpu);
  EXPECT_EQ(cpu.ei_t, cpu.t);
  z80_step(cpu);  // FD 00: an ordinary boundary again
  EXPECT_NE(cpu.ei_t, cpu.t);
}

TEST(Z80PrefixSteps, MemoryFullOfPrefixesStillReturnsEachStep) {
  // Once a hang of the host: every step must come back after one prefix.
  for (uint8_t fill : {uint8_t(0xDD), uint8_t(0xFD)}) {
    std::fill(std::begin(flat_ram), std::end(flat_ram), fill);
    FlatRamCpu cpu;
    cpu.pc.w = 0x1234;
    for (int i = 0; i < 0x20000; ++i) z80_step(cpu);
    EXPECT_EQ(cpu.t, 4u * 0x20000);
    EXPECT_EQ(cpu.pc.w, 0x1234);  // wrapped around memory twice
    EXPECT_EQ(cpu.ir.l, 0);
  }
}

}  // namespace
