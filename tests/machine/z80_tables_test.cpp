// Every entry of every Z80 flag table against formulas written independently
// of the table builder: signed arithmetic for overflow, the XOR trick for
// half carry, the compiler's parity, and Zilog's range table for DAA.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/z80_cpu.h"
#include "machine/z80_tables.h"

namespace {

// Defined here and not taken from the CPU headers, so the expected values do not depend on them.
// Bits 5 and 3 have no name and appear as 0x28.
constexpr uint8_t S = 0x80, Z = 0x40, H = 0x10, P = 0x04, N = 0x02, C = 0x01;

// __builtin_parity gives 1 for an odd number of set bits, whereas the flag is set for an even
// number, including none at all.
uint8_t parity_even(unsigned v) { return __builtin_parity(v & 0xFF) ? 0 : P; }
// The mask 0xA8 copies S and bits 5 and 3 straight from the result. Callers may pass a wider sum:
// 0x100 is cut to 0 first and so sets Z.
uint8_t sz53(unsigned r) {
  r &= 0xFF;
  return static_cast<uint8_t>((r & 0xA8) | (r == 0 ? Z : 0));
}

class Z80FlagTables : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite; the tables have to be filled before a test
  // reads them.
  static void SetUpTestSuite() { make_z80_flag_tables(); }
};

TEST_F(Z80FlagTables, AddAndSubMatchSignedArithmetic) {
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        const unsigned sum = a + b + c;
        // The sum of the sign-extended operands is exact in an int, so overflow is simply a value
        // outside -128..127. For example 0x7F + 0x01 gives 128 and sets P.
        const int ssum = int8_t(a) + int8_t(b) + int(c);
        const uint8_t add =
            sz53(sum) | (((a ^ b ^ sum) & 0x10) ? H : 0) | ((ssum < -128 || ssum > 127) ? P : 0) | (sum > 255 ? C : 0);
        // The second operand is the first index after the carry here, while flags_sub takes the
        // minuend first. For subtraction the order changes the result.
        ASSERT_EQ(flags_add[c][b][a], add) << "a=" << a << " b=" << b << " c=" << c;

        const unsigned diff = (a - b - c) & 0x1FF;
        const int sdiff = int8_t(a) - int8_t(b) - int(c);
        // Bit 4 of a ^ b ^ diff is the borrow into bit 4. For 0x10 - 0x01 = 0x0F the XOR is 0x1E,
        // so H is set.
        const uint8_t sub = sz53(diff) | N | (((a ^ b ^ diff) & 0x10) ? H : 0) |
                            ((sdiff < -128 || sdiff > 127) ? P : 0) | (int(a) - int(b) - int(c) < 0 ? C : 0);
        ASSERT_EQ(flags_sub[c][a][b], sub) << "a=" << a << " b=" << b << " c=" << c;
      }
    }
  }
}

TEST_F(Z80FlagTables, CompareTakesBits5And3FromTheOperand) {
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      const uint8_t cp = flags_cp[a][b];
      // 0xD7 is every bit but 5 and 3: apart from those two, a compare sets the flags of a
      // subtraction without borrow.
      ASSERT_EQ(cp & 0xD7, flags_sub[0][a][b] & 0xD7);
      ASSERT_EQ(cp & 0x28, b & 0x28);
    }
  }
  EXPECT_EQ(flags_cp[0x00][0x28] & 0x28, 0x28);  // 0 - 0x28 = 0xD8, bit 5 clear
}

TEST_F(Z80FlagTables, CpiUsesAMinusValueMinusHalfCarry) {
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned v = 0; v < 256; ++v) {
      const unsigned r = (a - v) & 0xFF;
      const bool half = (a & 15) < (v & 15);
      const unsigned n = (r - (half ? 1 : 0)) & 0xFF;
      // S and Z come from the plain difference, but bit 3 and bit 5 come from bits 3 and 1 of n.
      // With a = 0x10 and v = 0x01, r is 0x0F, H is set and n is 0x0E, so both bits are set and
      // the entry is 0x3A. Carry stays 0 in the table.
      const uint8_t want = (r & S) | (r == 0 ? Z : 0) | (half ? H : 0) | N | (n & 0x08) | ((n & 0x02) ? 0x20 : 0);
      ASSERT_EQ(flags_cpi[a][v], want) << "a=" << a << " v=" << v;
    }
  }
}

TEST_F(Z80FlagTables, SzpIncDec) {
  EXPECT_EQ(flags_szp[0], 0x44);
  for (unsigned v = 0; v < 256; ++v) {
    ASSERT_EQ(flags_szp[v], sz53(v) | parity_even(v));
    const unsigned inc = (v + 1) & 0xFF, dec = (v - 1) & 0xFF;
    // Overflow has a single input in each direction, 0x7F for the increment and 0x80 for the
    // decrement. The entries hold no carry.
    ASSERT_EQ(flags_inc[v], sz53(inc) | (((v ^ inc) & 0x10) ? H : 0) | (int8_t(v) == 127 ? P : 0));
    ASSERT_EQ(flags_dec[v], sz53(dec) | N | (((v ^ dec) & 0x10) ? H : 0) | (int8_t(v) == -128 ? P : 0));
  }
}

TEST_F(Z80FlagTables, ShiftsAndRotates) {
  // result may leave bits above bit 7 for the loop to mask off, and carry returns the bit shifted
  // out. rr1 is the rotate right with a 1 coming in at the top.
  struct Shift {
    const char *name;
    const std::array<uint8_t, 256> &table;
    unsigned (*result)(unsigned);
    unsigned (*carry)(unsigned);
  };
  const Shift shifts[] = {
      {"rlc", flags_rlc, [](unsigned v) { return (v << 1) | (v >> 7); }, [](unsigned v) { return v >> 7; }},
      {"rrc", flags_rrc, [](unsigned v) { return (v >> 1) | (v << 7); }, [](unsigned v) { return v & 1; }},
      {"sla", flags_sla, [](unsigned v) { return v << 1; }, [](unsigned v) { return v >> 7; }},
      {"sll", flags_sll, [](unsigned v) { return (v << 1) | 1; }, [](unsigned v) { return v >> 7; }},
      {"srl", flags_srl, [](unsigned v) { return v >> 1; }, [](unsigned v) { return v & 1; }},
      {"rr1", flags_rr1, [](unsigned v) { return (v >> 1) | 0x80; }, [](unsigned v) { return v & 1; }},
      {"sra", flags_sra, [](unsigned v) { return (v >> 1) | (v & 0x80); }, [](unsigned v) { return v & 1; }},
  };
  for (const Shift &s : shifts) {
    for (unsigned v = 0; v < 256; ++v) {
      const unsigned r = s.result(v) & 0xFF;
      ASSERT_EQ(s.table[v], sz53(r) | parity_even(r) | s.carry(v)) << s.name << " v=" << v;
    }
  }
  for (unsigned v = 0; v < 256; ++v) {
    const unsigned l = ((v << 1) | (v >> 7)) & 0xFF, r = ((v >> 1) | (v << 7)) & 0xFF;
    ASSERT_EQ(rlc_result[v], l);
    ASSERT_EQ(rrc_result[v], r);
    // The accumulator forms supply just bits 5 and 3 and the carry: 0x81 rotates left to 0x03, and
    // the entry is 0x01, without S, Z or P.
    ASSERT_EQ(flags_rlca[v], (l & 0x28) | (v >> 7));
    ASSERT_EQ(flags_rrca[v], (r & 0x28) | (v & 1));
  }
}

// Zilog's DAA table: (N, C, high-digit range, H, low-digit range) -> the
// value added and the carry out. It covers the inputs a BCD add or subtract
// can leave; those are compared exactly, and every entry's S, Z, 5, 3,
// parity, N and H are checked against the new A and the correction applied.
TEST_F(Z80FlagTables, DaaFollowsZilogsTable) {
  // Both digit ranges are inclusive. add is taken modulo 256, so a subtractive correction appears
  // as its complement: 0xFA is -0x06, 0xA0 is -0x60 and 0x9A is -0x66.
  struct Row {
    int n, c, hi_lo, hi_hi, h, lo_lo, lo_hi, add, c_out;
  };
  const Row rows[] = {
      {0, 0, 0x0, 0x9, 0, 0x0, 0x9, 0x00, 0}, {0, 0, 0x0, 0x8, 0, 0xA, 0xF, 0x06, 0},
      {0, 0, 0x0, 0x9, 1, 0x0, 0x3, 0x06, 0}, {0, 0, 0xA, 0xF, 0, 0x0, 0x9, 0x60, 1},
      {0, 0, 0x9, 0xF, 0, 0xA, 0xF, 0x66, 1}, {0, 0, 0xA, 0xF, 1, 0x0, 0x3, 0x66, 1},
      {0, 1, 0x0, 0x2, 0, 0x0, 0x9, 0x60, 1}, {0, 1, 0x0, 0x2, 0, 0xA, 0xF, 0x66, 1},
      {0, 1, 0x0, 0x3, 1, 0x0, 0x3, 0x66, 1}, {1, 0, 0x0, 0x9, 0, 0x0, 0x9, 0x00, 0},
      {1, 0, 0x0, 0x8, 1, 0x6, 0xF, 0xFA, 0}, {1, 1, 0x7, 0xF, 0, 0x0, 0x9, 0xA0, 1},
      {1, 1, 0x6, 0xF, 1, 0x6, 0xF, 0x9A, 1},
  };
  unsigned covered = 0;
  for (unsigned k = 0; k < 8; ++k) {
    // The table index packs C in bit 0, N in bit 1 and H in bit 2.
    const int c = k & 1, n = (k >> 1) & 1, h = (k >> 2) & 1;
    for (unsigned a = 0; a < 256; ++a) {
      const uint16_t af = daa_table[k][a];
      const unsigned na = af >> 8, f = af & 0xFF;
      // 0xEE leaves out H and C. H is checked separately below, and C just where a row of the
      // table applies.
      ASSERT_EQ(f & 0xEE, sz53(na) | parity_even(na) | (n ? N : 0)) << k << " " << a;
      // H is the carry (borrow) out of bit 3 of the correction itself.
      const unsigned diff = (n ? a - na : na - a) & 0xFF;
      ASSERT_EQ(f & H, (a ^ diff ^ na) & 0x10) << "k=" << k << " a=" << a;
      for (const Row &r : rows) {
        const int hi = a >> 4, lo = a & 15;
        if (r.n == n && r.c == c && r.h == h && hi >= r.hi_lo && hi <= r.hi_hi && lo >= r.lo_lo && lo <= r.lo_hi) {
          ++covered;
          EXPECT_EQ(na, (a + r.add) & 0xFF) << "k=" << k << " a=" << a;
          EXPECT_EQ(f & C, unsigned(r.c_out)) << "k=" << k << " a=" << a;
        }
      }
    }
  }
  // Guards against a range test that matches nothing and so passes silently. The rows do not
  // overlap and cover 764 inputs.
  EXPECT_GT(covered, 500u);
  EXPECT_EQ(daa_table[0][0x9A], 0x0055);  // 0x9A -> 0x00 with Z, H, P, C
}

}  // namespace
