// Runs the per-instruction Z80 vectors (z80/singlestep/*.json, one file per
// opcode sequence, each case an initial state, a final state and the total
// t-states) against a flat-RAM CPU whose ports answer the case's port reads.
//
// Everything is compared exactly: registers, F, R, MEMPTR, IM, IFFs, the EI
// marker, t, every memory byte the case lists, every port access (number,
// value, direction, order), and no write may land outside the listed bytes.
// The vectors model real silicon; in the field classes below our CPU follows
// a different rule on purpose, and there the case's value is replaced by the
// one our rule gives (computed from the case's own data), so the rest of the
// field is still checked:
//
//  - SCF, CCF: bits 5 and 3 are (A OR F) AND 0x28 of the old A and F. There
//    is no Q latch, so they differ from silicon only after an instruction
//    that changed F (the case's q has bit 5 or 3 set).
//  - INI, IND, OUTI, OUTD and the repeating forms: F is the DEC flags of the
//    old B (S, Z, 5, 3 of B - 1; H = low nibble of B was 0; P/V = B was 0x80;
//    N = 1), C kept for INI/IND, C = (new L == 0x00 / 0xFF) for OUTI/OUTD,
//    and P/V = (B != 0) for the repeats. Silicon derives H, N, P/V and C from
//    the byte moved.
//  - LDIR, LDDR, CPIR, CPDR when they repeat: bits 5 and 3 use the same
//    formula as the last iteration (from the byte moved + A, or A - byte - H);
//    silicon takes them from PC in an interrupted repeat.
//  - INIR, INDR, OTIR, OTDR when they repeat: MEMPTR is BC +/- 1 as in INI,
//    IND, OUTI, OUTD; silicon sets PC + 1 in an interrupted repeat.
//  - LD (BC),A and LD (DE),A (also behind DD/FD): MEMPTR's low byte is kept,
//    only the high byte becomes A.
//  - The (IX+d)/(IY+d) forms other than DD CB / FD CB: MEMPTR is unchanged.
//  - LDDR when it repeats: MEMPTR is unchanged.
//  - ED 4E and ED 6E select IM 1.
//  - HALT leaves PC on its own opcode (one less than the vector's PC); the
//    interrupt acceptance steps over it.
//  - When each write and port access happens inside an instruction: the
//    vectors' bus-cycle lists are not read, only the total `t` is compared.
//  - p and q are not compared: the LD A,I / LD A,R interrupt quirk (p) and
//    the Q latch (q) are not modelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine/z80_flat_cpu.h"

namespace {

namespace fs = std::filesystem;
using Value = nlohmann::json;

// The vectors hold every number as an integer.
long long as_int(const Value &v) { return v.get<long long>(); }

struct PortEvent {
  uint16_t port;
  uint8_t value;
  char dir;  // 'r' or 'w'
  bool operator==(const PortEvent &o) const { return port == o.port && value == o.value && dir == o.dir; }
};

// Memory writes are recorded to catch stray ones; MemAccess carries no
// context, so the record is a file-level global.
std::vector<uint16_t> g_written;
uint8_t recording_read(uint32_t a) { return flat_ram[a & 0xFFFF]; }
void recording_write(uint32_t a, uint8_t v) {
  flat_ram[a & 0xFFFF] = v;
  g_written.push_back(static_cast<uint16_t>(a));
}
MemAccess recording_access{recording_read, recording_write};

class VectorCpu : public FlatRamCpu {
 public:
  std::vector<PortEvent> reads_to_answer;  // the case's port reads, in order
  size_t next_read = 0;
  std::vector<PortEvent> events;  // what the CPU did

  uint8_t read_port(uint32_t port) override {
    uint8_t v = 0xFF;
    while (next_read < reads_to_answer.size()) {
      const PortEvent &e = reads_to_answer[next_read++];
      if (e.dir == 'r') {
        v = e.value;
        break;
      }
    }
    events.push_back({static_cast<uint16_t>(port), v, 'r'});
    return v;
  }
  void write_port(uint32_t port, uint8_t value) override {
    events.push_back({static_cast<uint16_t>(port), value, 'w'});
  }
};

enum class Family { unprefixed, cb, ed, dd, fd, ddcb, fdcb };

const char *family_name(Family f) {
  switch (f) {
    case Family::unprefixed: return "unprefixed";
    case Family::cb: return "cb";
    case Family::ed: return "ed";
    case Family::dd: return "dd";
    case Family::fd: return "fd";
    case Family::ddcb: return "ddcb";
    case Family::fdcb: return "fdcb";
  }
  return "?";
}

void PrintTo(Family f, std::ostream *os) { *os << family_name(f); }

Family family_of(const std::string &stem) {
  auto starts = [&](const char *p) { return stem.rfind(p, 0) == 0; };
  if (starts("dd_cb")) return Family::ddcb;
  if (starts("fd_cb")) return Family::fdcb;
  if (starts("cb_")) return Family::cb;
  if (starts("ed_")) return Family::ed;
  if (starts("dd_")) return Family::dd;
  if (starts("fd_")) return Family::fd;
  return Family::unprefixed;
}

// The opcode bytes that decide which of our deliberate rules apply.
struct Opcode {
  Family family;
  uint8_t op;  // the last opcode byte (the fourth byte for DD CB d op)
};

Opcode opcode_of(const std::string &stem) {
  Family f = family_of(stem);
  std::string last = stem.substr(stem.size() - 2);
  return {f, static_cast<uint8_t>(std::stoul(last, nullptr, 16))};
}

bool is_index_memory_form(uint8_t op) {
  if (op == 0x34 || op == 0x35 || op == 0x36) return true;
  if (op == 0x76) return false;
  if (op >= 0x40 && op <= 0x7F) return (op & 7) == 6 || (op & 0x38) == 0x30;
  if (op >= 0x80 && op <= 0xBF) return (op & 7) == 6;
  return false;
}

uint8_t reg8(const Value &s, const char *name) { return static_cast<uint8_t>(as_int(s.at(name))); }
uint16_t reg16(const Value &s, const char *name) { return static_cast<uint16_t>(as_int(s.at(name))); }
uint16_t hl_of(const Value &s) { return static_cast<uint16_t>(reg8(s, "h") << 8 | reg8(s, "l")); }

uint8_t ram_at(const Value &state, uint16_t address) {
  for (const Value &p : state.at("ram"))
    if (as_int(p[0]) == address) return static_cast<uint8_t>(as_int(p[1]));
  return 0;
}

// S, Z, bits 5 and 3, H, P/V and N of DEC applied to b (C clear).
uint8_t dec_flags(uint8_t b) {
  uint8_t r = static_cast<uint8_t>(b - 1);
  uint8_t f = (r & 0xA8) | Z80_NF;
  if (r == 0) f |= Z80_ZF;
  if ((b & 0x0F) == 0) f |= Z80_HF;
  if (b == 0x80) f |= Z80_PF;
  return f;
}

// What the final state should be under our rules: the vector's final state
// with the deliberately different fields recomputed.
struct Expected {
  uint16_t pc, wz;
  uint8_t f, im;
  bool halts;
};

Expected our_rules(const Opcode &o, const Value &in, const Value &out) {
  Expected e{reg16(out, "pc"), reg16(out, "wz"), reg8(out, "f"), reg8(out, "im"), false};
  const uint8_t a0 = reg8(in, "a"), f0 = reg8(in, "f");
  const uint16_t pc0 = reg16(in, "pc");
  const bool plain = o.family == Family::unprefixed;
  const bool index = o.family == Family::dd || o.family == Family::fd;

  if ((plain || index) && (o.op == 0x37 || o.op == 0x3F)) e.f = (e.f & ~0x28) | ((a0 | f0) & 0x28);
  if ((plain || index) && (o.op == 0x02 || o.op == 0x12)) e.wz = (e.wz & 0xFF00) | (reg16(in, "wz") & 0x00FF);
  if (index && is_index_memory_form(o.op)) e.wz = reg16(in, "wz");
  if ((plain || index) && o.op == 0x76) {
    e.pc = static_cast<uint16_t>(e.pc - 1);
    e.halts = true;
  }

  if (o.family == Family::ed) {
    const bool repeats = reg16(out, "pc") == pc0;
    switch (o.op) {
      case 0x4E:
      case 0x6E: e.im = 1; break;
      case 0xB0:
      case 0xB8:
        if (repeats) {
          uint8_t n = static_cast<uint8_t>(ram_at(in, hl_of(in)) + a0);
          e.f = (e.f & ~0x28) | (n & 0x08) | ((n & 0x02) << 4);
          if (o.op == 0xB8) e.wz = reg16(in, "wz");
        }
        break;
      case 0xB1:
      case 0xB9:
        if (repeats) {
          uint8_t h = (e.f & Z80_HF) ? 1 : 0;
          uint8_t n = static_cast<uint8_t>(a0 - ram_at(in, hl_of(in)) - h);
          e.f = (e.f & ~0x28) | (n & 0x08) | ((n & 0x02) << 4);
        }
        break;
      case 0xA2:
      case 0xAA:
      case 0xB2:
      case 0xBA:
      case 0xA3:
      case 0xAB:
      case 0xB3:
      case 0xBB: {
        const uint8_t b0 = reg8(in, "b");
        const bool out_form = o.op & 1;
        const bool repeat_form = o.op & 0x10;
        const bool decrement = o.op & 0x08;
        uint8_t f = dec_flags(b0);
        if (repeat_form) f = (f & ~Z80_PF) | (b0 != 1 ? Z80_PF : 0);
        if (out_form) {
          uint8_t l = reg8(out, "l");
          f |= (l == (decrement ? 0xFF : 0x00)) ? Z80_CF : 0;
        } else {
          f |= f0 & Z80_CF;
        }
        e.f = f;
        if (repeat_form && repeats) {
          // MEMPTR as in the single form: the port before the decrement of B
          // for INIR/INDR, after it for OTIR/OTDR, plus or minus one.
          uint16_t bc = static_cast<uint16_t>(reg8(out_form ? out : in, "b") << 8 | reg8(in, "c"));
          e.wz = static_cast<uint16_t>(decrement ? bc - 1 : bc + 1);
        }
        break;
      }
    }
  }
  return e;
}

// digits 0: decimal (t-states).
std::string hex(unsigned v, int digits) {
  char buf[16];
  if (digits == 0) std::snprintf(buf, sizeof buf, "%u", v);
  else std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

class CaseRunner {
 public:
  // Returns "" when the case matches, else a compact list of differences.
  std::string run(const Opcode &o, const Value &c) {
    const Value &in = c.at("initial");
    const Value &out = c.at("final");
    VectorCpu cpu;
    std::fill(std::begin(flat_ram), std::end(flat_ram), 0);
    for (const Value &p : in.at("ram")) flat_ram[as_int(p[0]) & 0xFFFF] = static_cast<uint8_t>(as_int(p[1]));
    g_written.clear();
    cpu.mem = cpu.mem_fast = cpu.mem_debug = &recording_access;

    cpu.pc.w = reg16(in, "pc");
    cpu.sp.w = reg16(in, "sp");
    cpu.af.h = reg8(in, "a");
    cpu.af.l = reg8(in, "f");
    cpu.bc.h = reg8(in, "b");
    cpu.bc.l = reg8(in, "c");
    cpu.de.h = reg8(in, "d");
    cpu.de.l = reg8(in, "e");
    cpu.hl.h = reg8(in, "h");
    cpu.hl.l = reg8(in, "l");
    cpu.ix.w = reg16(in, "ix");
    cpu.iy.w = reg16(in, "iy");
    cpu.af_alt.w = reg16(in, "af_");
    cpu.bc_alt.w = reg16(in, "bc_");
    cpu.de_alt.w = reg16(in, "de_");
    cpu.hl_alt.w = reg16(in, "hl_");
    cpu.memptr.w = reg16(in, "wz");
    cpu.ir.h = reg8(in, "i");
    cpu.ir.l = reg8(in, "r");
    cpu.r_hi = reg8(in, "r") & 0x80;
    cpu.im = reg8(in, "im");
    cpu.iff1 = reg8(in, "iff1");
    cpu.iff2 = reg8(in, "iff2");
    // A non-zero start catches a handler that sets `t` instead of adding.
    const uint32_t t0 = 1000;
    cpu.t = t0;
    cpu.ei_t = 0xFFFFFFFFu;

    std::vector<PortEvent> expected_ports;
    if (const auto ports = c.find("ports"); ports != c.end())
      for (const Value &p : *ports) {
        const std::string dir = p[2].get<std::string>();
        expected_ports.push_back(
            {static_cast<uint16_t>(as_int(p[0])), static_cast<uint8_t>(as_int(p[1])), dir.empty() ? '?' : dir[0]});
      }
    cpu.reads_to_answer = expected_ports;

    z80_step(cpu);

    const Expected e = our_rules(o, in, out);
    std::string diff;
    auto cmp = [&](const char *name, unsigned want, unsigned got, int digits) {
      if (want != got) diff += std::string(" ") + name + " " + hex(want, digits) + "/" + hex(got, digits);
    };
    cmp("pc", e.pc, cpu.pc.w, 4);
    cmp("sp", reg16(out, "sp"), cpu.sp.w, 4);
    cmp("a", reg8(out, "a"), cpu.af.h, 2);
    cmp("f", e.f, cpu.af.l, 2);
    cmp("b", reg8(out, "b"), cpu.bc.h, 2);
    cmp("c", reg8(out, "c"), cpu.bc.l, 2);
    cmp("d", reg8(out, "d"), cpu.de.h, 2);
    cmp("e", reg8(out, "e"), cpu.de.l, 2);
    cmp("h", reg8(out, "h"), cpu.hl.h, 2);
    cmp("l", reg8(out, "l"), cpu.hl.l, 2);
    cmp("ix", reg16(out, "ix"), cpu.ix.w, 4);
    cmp("iy", reg16(out, "iy"), cpu.iy.w, 4);
    cmp("af'", reg16(out, "af_"), cpu.af_alt.w, 4);
    cmp("bc'", reg16(out, "bc_"), cpu.bc_alt.w, 4);
    cmp("de'", reg16(out, "de_"), cpu.de_alt.w, 4);
    cmp("hl'", reg16(out, "hl_"), cpu.hl_alt.w, 4);
    cmp("wz", e.wz, cpu.memptr.w, 4);
    cmp("i", reg8(out, "i"), cpu.ir.h, 2);
    cmp("r", reg8(out, "r"), cpu.r(), 2);
    cmp("im", e.im, cpu.im, 1);
    cmp("iff1", reg8(out, "iff1"), cpu.iff1, 1);
    cmp("iff2", reg8(out, "iff2"), cpu.iff2, 1);
    cmp("ei", reg8(out, "ei"), cpu.ei_t == cpu.t ? 1 : 0, 1);
    cmp("t", static_cast<unsigned>(as_int(c.at("t"))), cpu.t - t0, 0);
    cmp("halted", e.halts, cpu.halted, 1);

    std::set<uint16_t> listed;
    for (const Value &p : out.at("ram")) {
      uint16_t a = static_cast<uint16_t>(as_int(p[0]));
      listed.insert(a);
      uint8_t want = static_cast<uint8_t>(as_int(p[1]));
      if (flat_ram[a] != want) diff += " [" + hex(a, 4) + "] " + hex(want, 2) + "/" + hex(flat_ram[a], 2);
    }
    for (uint16_t a : g_written)
      if (!listed.count(a)) diff += " stray write [" + hex(a, 4) + "]";

    if (!(cpu.events == expected_ports)) {
      auto list = [](const std::vector<PortEvent> &v) {
        std::string s;
        for (const PortEvent &p : v) s += " " + std::string(1, p.dir) + hex(p.port, 4) + "=" + hex(p.value, 2);
        return s.empty() ? std::string(" none") : s;
      };
      diff += " ports want" + list(expected_ports) + " got" + list(cpu.events);
    }
    return diff;
  }
};

std::string vector_dir() { return std::string(VANTOR_TEST_DATA) + "/z80/singlestep"; }

std::vector<fs::path> files_of(Family f) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(vector_dir(), ec))
    if (entry.path().extension() == ".json" && family_of(entry.path().stem().string()) == f)
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Z80Vectors : public ::testing::TestWithParam<Family> {};

// One test per opcode family; a failure names the opcode file, how many of
// its cases failed, and the differences (want/got) of the first few.
TEST_P(Z80Vectors, EveryCaseMatches) {
  const std::vector<fs::path> files = files_of(GetParam());
  if (files.empty()) GTEST_SKIP() << "no vector files under " << vector_dir();
  CaseRunner runner;
  size_t cases = 0;
  for (const fs::path &file : files) {
    const std::string stem = file.stem().string();
    const Opcode o = opcode_of(stem);
    Value doc;
    try {
      std::ifstream in(file);
      doc = Value::parse(in);
    } catch (const std::exception &ex) {
      ADD_FAILURE() << file.filename().string() << ": " << ex.what();
      continue;
    }
    size_t failed = 0;
    std::string report;
    for (const Value &c : doc) {
      ++cases;
      std::string diff = runner.run(o, c);
      if (diff.empty()) continue;
      if (++failed <= 3) report += "\n    " + c.at("name").get<std::string>() + ":" + diff;
    }
    if (failed)
      ADD_FAILURE() << file.filename().string() << ": " << failed << " of " << doc.size() << " cases differ (want/got)"
                    << report;
  }
  EXPECT_GT(cases, 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, Z80Vectors,
                         ::testing::Values(Family::unprefixed, Family::cb, Family::ed, Family::dd, Family::fd,
                                           Family::ddcb, Family::fdcb),
                         [](const ::testing::TestParamInfo<Family> &info) { return family_name(info.param); });

}  // namespace
