// Test support: an LZHUF encoder for TD0 fixtures (the tests and the fuzz
// seeds), the same adaptive model the TD0 reader's decoder keeps, with
// greedy matches within what was already written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Keeps an adaptive Huffman tree that must change exactly as the decoder's does, symbol by symbol.
// encode() picks a literal or a match, put_char() writes its code and then updates the tree, and
// put_position() adds a match's distance. Output and bit count start empty only at construction,
// so use a new object for each input, as td0_compressed does.
class LzhufEncoder {
 public:
  std::vector<uint8_t> encode(const std::vector<uint8_t>& in) {
    start();
    size_t i = 0;
    while (i < in.size()) {
      size_t best_len = 0, best_d = 0;
      // Distances up to 4000 stay within the 12 bits put_position can write.
      const size_t max_d = std::min<size_t>(i, 4000);
      for (size_t d = 1; d <= max_d; ++d) {
        size_t l = 0;
        while (l < 60 && l < d && i + l < in.size() && in[i + l] == in[i - d + l]) ++l;
        // The strict comparison keeps the nearest of equally long matches.
        if (l > best_len) best_len = l, best_d = d;
      }
      if (best_len >= 3) {
        // Symbols 0 to 255 are literals and 256 to 313 are lengths 3 to 60, hence the limit of 60
        // in the search.
        put_char(unsigned(best_len + 253));
        const unsigned pos = unsigned(best_d - 1);
        put_position(pos);
        i += best_len;
      } else {
        put_char(in[i++]);
      }
    }
    while (bits_ % 8) put_bit(0);
    out_.insert(out_.end(), 3, 0);  // the decoder reads up to two bytes ahead
    return out_;
  }

 private:
  // A tree with 314 leaves has 2 * 314 - 1 = 627 nodes, and the root is the last, 626.
  static constexpr unsigned N_CHAR = 314, T = 627, R = 626;
  uint16_t freq_[T + 1];
  // The first T entries are parents of nodes; entry T + c gives the leaf node of symbol c.
  uint16_t prnt_[T + N_CHAR];
  // A value below T is the first of two adjacent children; T or more marks a leaf and holds its
  // symbol plus T.
  uint16_t son_[T];
  std::vector<uint8_t> out_;
  unsigned bits_ = 0;

  void put_bit(unsigned b) {
    if (bits_ % 8 == 0) out_.push_back(0);
    if (b) out_.back() |= uint8_t(0x80 >> (bits_ % 8));
    ++bits_;
  }
  void put_bits(unsigned v, unsigned n) {
    for (unsigned k = n; k-- > 0;) put_bit((v >> k) & 1);
  }
  void start() {
    for (unsigned i = 0; i < N_CHAR; ++i) {
      freq_[i] = 1;
      son_[i] = uint16_t(i + T);
      prnt_[i + T] = uint16_t(i);
    }
    // Pairs neighbours from the bottom up: node 314 joins 0 and 1 with count 2, and the root ends
    // with 314.
    for (unsigned i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq_[j] = uint16_t(freq_[i] + freq_[i + 1]);
      son_[j] = uint16_t(i);
      prnt_[i] = prnt_[i + 1] = uint16_t(j);
    }
    // A sentinel above any count, so the search in update() stops behind the root. The zero parent
    // of the root ends the climb there.
    freq_[T] = 0xFFFF;
    prnt_[R] = 0;
  }
  // Halves the leaf counts and rebuilds the tree before they overflow. Rounding up keeps a count
  // of 1 from becoming 0.
  void reconstruct() {
    unsigned j = 0;
    for (unsigned i = 0; i < T; ++i)
      if (son_[i] >= T) {
        freq_[j] = uint16_t((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    for (unsigned i = 0, n = N_CHAR; n < T; i += 2, ++n) {
      const uint16_t f = uint16_t(freq_[i] + freq_[i + 1]);
      unsigned k = n;
      while (k > 0 && f < freq_[k - 1]) --k;
      // Shifts larger nodes up to keep counts in ascending order, which update() relies on; a new
      // node goes behind those of equal count.
      for (unsigned m = n; m > k; --m) freq_[m] = freq_[m - 1], son_[m] = son_[m - 1];
      freq_[k] = f;
      son_[k] = uint16_t(i);
    }
    for (unsigned i = 0; i < T; ++i) {
      const unsigned k = son_[i];
      if (k >= T) prnt_[k] = uint16_t(i);
      else prnt_[k] = prnt_[k + 1] = uint16_t(i);
    }
  }
  void update(unsigned c) {
    if (freq_[R] == 0x8000) reconstruct();
    c = prnt_[c + T];
    do {
      // A raised count may break the order, so the node swaps with the last one of a smaller
      // count. In a fresh tree symbol 0 rises to 2 at node 0 and swaps with node 313, as node 314
      // already holds 2.
      const unsigned k = ++freq_[c];
      unsigned l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = uint16_t(k);
        const unsigned i = son_[c];
        prnt_[i] = uint16_t(l);
        // Inner nodes have two children to re-parent, leaves one entry.
        if (i < T) prnt_[i + 1] = uint16_t(l);
        const unsigned j = son_[l];
        son_[l] = uint16_t(i);
        prnt_[j] = uint16_t(c);
        if (j < T) prnt_[j + 1] = uint16_t(c);
        son_[c] = uint16_t(j);
        c = l;
      }
    } while ((c = prnt_[c]) != 0);
  }
  void put_char(unsigned c) {
    std::vector<unsigned> path;
    // Climbs from leaf to root, noting 0 for a first child and 1 for a second; the bits are
    // written in reverse because the decoder starts at the root. The update comes last, so the
    // code is from the tree the decoder still has.
    for (unsigned k = prnt_[c + T]; k != R; k = prnt_[k]) path.push_back(k - son_[prnt_[k]]);
    for (size_t i = path.size(); i-- > 0;) put_bit(path[i]);
    update(c);
  }
  // The upper six bits by a variable-length prefix, then the low six bits.
  void put_position(unsigned pos) {
    static const unsigned first_byte[6] = {0, 32, 80, 144, 192, 240};  // of each prefix length 3..8
    static const unsigned codes_before[6] = {0, 1, 4, 12, 24, 48};
    const unsigned upper = pos >> 6;
    unsigned g = 5;
    while (upper < codes_before[g]) --g;
    const unsigned len = g + 3;
    // For pos 100 the upper part is 1, so the prefix has 4 bits: 32 >> 4 writes 0010, then the low
    // part 36 follows as 100100.
    const unsigned byte = first_byte[g] + (upper - codes_before[g]) * (1u << (8 - len));
    put_bits(byte >> (8 - len), len);
    put_bits(pos & 0x3F, 6);
  }
};

// A plain TD0 image with its body packed: the "td" signature of an
// advanced-compression image.
inline std::vector<uint8_t> td0_compressed(const std::vector<uint8_t>& plain) {
  // The first 12 bytes, the image header, stay unpacked, so `plain` must hold at least that many.
  std::vector<uint8_t> body(plain.begin() + 12, plain.end());
  std::vector<uint8_t> out(plain.begin(), plain.begin() + 12);
  out[0] = 't';
  out[1] = 'd';
  const std::vector<uint8_t> packed = LzhufEncoder().encode(body);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}
