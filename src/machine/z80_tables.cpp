// Z80 flag tables: the ALU tables built at start-up and the constant shift,
// rotate, INC/DEC and DAA tables, generated at compile time from the same
// rules (so the data cannot drift from its definition).
#include "machine/z80_tables.h"

#include <array>

#include "machine/z80_cpu.h"

// Works out the F register in advance for each input of the 8-bit ALU, shift, rotate, INC/DEC and
// DAA operations, so that handlers only index a table. The constexpr tables go through
// make_byte_table or make_daa and are valid even during static initialisation. The writable ones
// are zero until make_z80_flag_tables fills them, so it must run before the first instruction that
// uses them. Inside it the compare tables are derived from flags_sub and have to follow it.
uint8_t flags_add[2][256][256];
uint8_t flags_sub[2][256][256];
uint8_t flags_cp[256][256];
uint8_t flags_cpi[256][256];
uint8_t flags_szp[256];
uint8_t rlc_result[256];
uint8_t rrc_result[256];
uint8_t flags_rlca[256];
uint8_t flags_rrca[256];

namespace {

// A8 keeps bits 7, 5 and 3, which sit at the same places in F. An even number of ones sets P, so
// zero gives 44: Z and P.
constexpr uint8_t szp(unsigned v) {
  v &= 0xFF;
  unsigned ones = 0;
  for (unsigned b = v; b; b >>= 1) ones += b & 1;
  uint8_t f = static_cast<uint8_t>(v & 0xA8);
  if ((ones & 1) == 0) f |= Z80_PF;
  if (v == 0) f |= Z80_ZF;
  return f;
}

using ByteTable = std::array<uint8_t, 256>;

template <typename Fn>
constexpr ByteTable make_byte_table(Fn fn) {
  ByteTable t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = fn(v);
  return t;
}

// Shift/rotate flags: S, Z, 5, 3, parity of the result, C the bit out.
constexpr uint8_t shift_flags(unsigned result, unsigned carry) {
  return static_cast<uint8_t>(szp(result) | (carry & 1));
}

// Signed overflow happens only at 7F, and H is set when the low digit is F: 7F becomes 80 with F =
// 94.
constexpr ByteTable kInc = make_byte_table([](unsigned v) {
  unsigned r = (v + 1) & 0xFF;
  uint8_t f = static_cast<uint8_t>(r & 0xA8);
  if (r == 0) f |= Z80_ZF;
  if ((v & 15) == 15) f |= Z80_HF;
  if (v == 0x7F) f |= Z80_PF;
  return f;
});
// The mirror case: only 80 to 7F overflows, giving F = 3E, and 00 wraps to FF through the mask.
constexpr ByteTable kDec = make_byte_table([](unsigned v) {
  unsigned r = (v - 1) & 0xFF;
  uint8_t f = static_cast<uint8_t>((r & 0xA8) | Z80_NF);
  if (r == 0) f |= Z80_ZF;
  if ((v & 15) == 0) f |= Z80_HF;
  if (v == 0x80) f |= Z80_PF;
  return f;
});
// The result may be wider than a byte because szp masks it: 81 gives 103, cut to 03, and F = 05
// with the old top bit as carry.
constexpr ByteTable kRlc = make_byte_table([](unsigned v) { return shift_flags((v << 1) | (v >> 7), v >> 7); });
// v itself can be passed as the carry, since shift_flags keeps only bit 0, the bit shifted out.
constexpr ByteTable kRrc = make_byte_table([](unsigned v) { return shift_flags((v >> 1) | (v << 7), v); });
constexpr ByteTable kSla = make_byte_table([](unsigned v) { return shift_flags(v << 1, v >> 7); });
constexpr ByteTable kSll = make_byte_table([](unsigned v) { return shift_flags((v << 1) | 1, v >> 7); });
constexpr ByteTable kSrl = make_byte_table([](unsigned v) { return shift_flags(v >> 1, v); });
constexpr ByteTable kRr1 = make_byte_table([](unsigned v) { return shift_flags((v >> 1) | 0x80, v); });
constexpr ByteTable kSra = make_byte_table([](unsigned v) { return shift_flags((v >> 1) | (v & 0x80), v); });

// Each entry is a whole AF with the new A in the high byte. With C, N and H clear, A = 3C (15 + 27
// in BCD) gains 06: A = 42, F = 14, entry 4214.
constexpr std::array<std::array<uint16_t, 256>, 8> make_daa() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (unsigned k = 0; k < 8; ++k) {
    const bool c = k & 1, n = k & 2, h = k & 4;
    for (unsigned a = 0; a < 256; ++a) {
      unsigned diff = 0;
      bool new_c = c;
      // Both digit corrections are decided on the A that came in. 9A needs 60 and 06 together and
      // becomes 00 with carry set.
      if (c || a > 0x99) {
        diff = 0x60;
        new_c = true;
      }
      if (h || (a & 15) > 9) diff += 0x06;
      const unsigned na = (n ? a - diff : a + diff) & 0xFF;
      const bool new_h = n ? (h && (a & 15) < 6) : ((a & 15) > 9);
      uint8_t f = szp(na);
      if (new_c) f |= Z80_CF;
      if (n) f |= Z80_NF;
      if (new_h) f |= Z80_HF;
      t[k][a] = static_cast<uint16_t>((na << 8) | f);
    }
  }
  return t;
}
constexpr auto kDaa = make_daa();

}  // namespace

const std::array<uint8_t, 256> flags_inc = kInc;
const std::array<uint8_t, 256> flags_dec = kDec;
const std::array<uint8_t, 256> flags_rlc = kRlc;
const std::array<uint8_t, 256> flags_rrc = kRrc;
const std::array<uint8_t, 256> flags_sla = kSla;
const std::array<uint8_t, 256> flags_sll = kSll;
const std::array<uint8_t, 256> flags_srl = kSrl;
const std::array<uint8_t, 256> flags_rr1 = kRr1;
const std::array<uint8_t, 256> flags_sra = kSra;
const std::array<std::array<uint16_t, 256>, 8> daa_table = kDaa;
const std::array<uint8_t, 8> ddcb_reg_map = {0, 1, 2, 3, 4, 5, 6, 7};

void make_z80_flag_tables() {
  for (unsigned c = 0; c < 2; ++c) {
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        // The unsigned difference wraps, so the masks see the two's complement result: 00 - 01
        // gives F = BB.
        const unsigned r = a - b - c;
        uint8_t f = static_cast<uint8_t>((r & 0xA8) | Z80_NF);
        if ((r & 0xFF) == 0) f |= Z80_ZF;
        if ((a & 15) < (b & 15) + c) f |= Z80_HF;
        if ((a ^ b) & (a ^ r) & 0x80) f |= Z80_PF;
        if (a < b + c) f |= Z80_CF;
        flags_sub[c][a][b] = f;

        const unsigned s = a + b + c;
        uint8_t g = static_cast<uint8_t>(s & 0xA8);
        if ((s & 0xFF) == 0) g |= Z80_ZF;
        if ((a & 15) + (b & 15) + c > 15) g |= Z80_HF;
        if (~(a ^ b) & (a ^ s) & 0x80) g |= Z80_PF;
        if (s > 0xFF) g |= Z80_CF;
        // The operand comes before A here, the reverse of flags_sub. Addition is symmetric, so
        // both orders hold the same values.
        flags_add[c][b][a] = g;
      }
    }
  }
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      const uint8_t f = flags_sub[0][a][b];
      // CP takes bits 5 and 3 from the operand, where SUB takes them from the result.
      flags_cp[a][b] = static_cast<uint8_t>((f & ~0x28) | (b & 0x28));
      // CPI takes bits 5 and 3 from A - value - H, with bit 1 moved up to bit 5. A = 10 and value
      // 01 give n = 0E and the entry 3A.
      const unsigned n = a - b - ((f & Z80_HF) ? 1 : 0);
      flags_cpi[a][b] = static_cast<uint8_t>((f & ~0x2D) | (n & 0x08) | ((n & 0x02) << 4));
    }
  }
  for (unsigned v = 0; v < 256; ++v) {
    flags_szp[v] = szp(v);
    rlc_result[v] = static_cast<uint8_t>((v << 1) | (v >> 7));
    rrc_result[v] = static_cast<uint8_t>((v >> 1) | ((v & 1) << 7));
    // 3B drops S, Z and P, which RLCA and RRCA leave as they were, so they can be merged from the
    // old F.
    flags_rlca[v] = flags_rlc[v] & 0x3B;
    flags_rrca[v] = flags_rrc[v] & 0x3B;
  }
}
