// LH5 packer and level-1 archive writer; see lh5_pack.h.
#include "sound/lh5_pack.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "storage/le_bytes.h"

namespace {

constexpr uint32_t WINDOW = 8192;  // largest distance + 1
constexpr uint32_t MIN_MATCH = 3;
constexpr uint32_t MAX_MATCH = 256;
constexpr unsigned NC = 256 + MAX_MATCH - MIN_MATCH + 1;  // literals and lengths
constexpr unsigned NT = 19;                               // code-length codes
constexpr unsigned NP = 14;                               // distance bit lengths 0..13
constexpr unsigned CBIT = 9, TBIT = 5, PBIT = 4;
constexpr unsigned MAX_CODE_BITS = 16;
constexpr size_t BLOCK_CODES = 16384;  // the block header counts codes in 16 bits

constexpr unsigned HASH_BITS = 15;
constexpr unsigned MAX_CHAIN = 256;  // candidates tried per position

struct BitWriter {
  std::vector<uint8_t>& out;
  uint32_t acc = 0;
  unsigned bits = 0;

  void put(unsigned n, uint32_t value) {
    for (unsigned i = n; i-- > 0;) {
      acc = acc << 1 | ((value >> i) & 1);
      if (++bits == 8) {
        out.push_back(uint8_t(acc));
        acc = bits = 0;
      }
    }
  }
  void flush() {
    if (bits) out.push_back(uint8_t(acc << (8 - bits)));
    acc = bits = 0;
  }
};

// A literal (length 0) or a match of `length` bytes `distance` + 1 back.
struct Token {
  uint16_t length;
  uint16_t value;  // the byte, or the distance
};

// Code lengths of at most MAX_CODE_BITS for the used symbols (those with a
// frequency); a lone symbol gets length 0. Frequencies are halved until the
// longest code fits, which keeps the code complete.
std::vector<uint8_t> code_lengths(std::vector<uint32_t> freq) {
  const unsigned n = unsigned(freq.size());
  std::vector<uint8_t> len(n, 0);
  for (;;) {
    struct Node {
      uint64_t weight;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (unsigned s = 0; s < n; ++s)
      if (freq[s]) {
        nodes.push_back({freq[s], -1, int(s)});
        heap.push({freq[s], int(nodes.size() - 1)});
      }
    if (nodes.size() < 2) return len;
    while (heap.size() > 1) {
      const Item a = heap.top();
      heap.pop();
      const Item b = heap.top();
      heap.pop();
      nodes.push_back({a.first + b.first, a.second, b.second});
      heap.push({a.first + b.first, int(nodes.size() - 1)});
    }
    // Depths from the root down (children come before their parent).
    std::vector<unsigned> depth(nodes.size(), 0);
    unsigned longest = 0;
    for (size_t i = nodes.size(); i-- > 0;) {
      const Node& node = nodes[i];
      if (node.left < 0) {
        len[unsigned(node.right)] = uint8_t(std::min(depth[i], 255u));
        longest = std::max(longest, depth[i]);
      } else {
        depth[size_t(node.left)] = depth[size_t(node.right)] = depth[i] + 1;
      }
    }
    if (longest <= MAX_CODE_BITS) return len;
    for (uint32_t& f : freq)
      if (f) f = (f >> 1) | 1;
  }
}

// Canonical codes: shorter codes first, symbols in order within a length.
std::vector<uint16_t> canonical_codes(const std::vector<uint8_t>& len) {
  uint32_t count[MAX_CODE_BITS + 2] = {}, next[MAX_CODE_BITS + 2] = {};
  for (uint8_t l : len) count[l]++;
  count[0] = 0;
  for (unsigned l = 1; l <= MAX_CODE_BITS; ++l) next[l + 1] = (next[l] + count[l]) << 1;
  std::vector<uint16_t> code(len.size(), 0);
  for (size_t s = 0; s < len.size(); ++s)
    if (len[s]) code[s] = uint16_t(next[len[s]]++);
  return code;
}

unsigned used_symbols(const std::vector<uint32_t>& freq, unsigned& only) {
  unsigned used = 0;
  for (unsigned s = 0; s < freq.size(); ++s)
    if (freq[s]) {
      used++;
      only = s;
    }
  return used;
}

// The lengths of the code-length code or the distance code: 3 bits each,
// longer ones as 7 + a unary count; after the entry numbered `special`, a
// 2-bit count of zero entries that follow (up to entry 6).
void write_short_lengths(BitWriter& w, const std::vector<uint8_t>& len, unsigned nbit, int special) {
  unsigned n = unsigned(len.size());
  while (n > 0 && len[n - 1] == 0) n--;
  w.put(nbit, n);
  unsigned i = 0;
  while (i < n) {
    const unsigned k = len[i++];
    if (k <= 6) w.put(3, k);
    else w.put(k - 3, (1u << (k - 3)) - 2);
    if (int(i) == special) {
      while (i < 6 && i < n && len[i] == 0) i++;
      w.put(2, (i - 3) & 3);
    }
  }
}

// The code-length code or the distance code: a lone symbol (or none) as a
// count of 0 and the symbol, else the lengths. Answers the lengths.
std::vector<uint8_t> write_short_table(BitWriter& w, const std::vector<uint32_t>& freq, unsigned nbit, int special) {
  const std::vector<uint8_t> len = code_lengths(freq);
  unsigned only = 0;
  if (used_symbols(freq, only) < 2) {
    w.put(nbit, 0);
    w.put(nbit, only);
  } else {
    write_short_lengths(w, len, nbit, special);
  }
  return len;
}

// The literal/length code's lengths as code-length symbols: 0 for one zero
// length, 1 and 2 for runs of zeros (with 4 or 9 bits of count), k + 2 for
// length k.
struct LengthItem {
  uint8_t symbol;
  uint8_t extra_bits;
  uint16_t extra;
};

std::vector<LengthItem> length_items(const std::vector<uint8_t>& c_len, unsigned n) {
  std::vector<LengthItem> items;
  for (unsigned i = 0; i < n;) {
    const unsigned k = c_len[i++];
    if (k) {
      items.push_back({uint8_t(k + 2), 0, 0});
      continue;
    }
    unsigned count = 1;
    while (i < n && c_len[i] == 0) i++, count++;
    if (count <= 2) {
      for (unsigned j = 0; j < count; ++j) items.push_back({0, 0, 0});
    } else if (count <= 18) {
      items.push_back({1, 4, uint16_t(count - 3)});
    } else if (count == 19) {
      items.push_back({0, 0, 0});
      items.push_back({1, 4, 15});
    } else {
      items.push_back({2, CBIT, uint16_t(count - 20)});
    }
  }
  return items;
}

unsigned bit_length(uint32_t v) {
  unsigned n = 0;
  while (v) n++, v >>= 1;
  return n;
}

void write_block(BitWriter& w, const std::vector<Token>& tokens) {
  std::vector<uint32_t> c_freq(NC, 0), p_freq(NP, 0);
  for (const Token& t : tokens) {
    if (t.length) {
      c_freq[t.length - MIN_MATCH + 256]++;
      p_freq[bit_length(t.value)]++;
    } else {
      c_freq[t.value]++;
    }
  }
  w.put(16, uint32_t(tokens.size()));

  unsigned only = 0;
  const std::vector<uint8_t> c_len = code_lengths(c_freq);
  if (used_symbols(c_freq, only) < 2) {
    w.put(TBIT, 0);
    w.put(TBIT, 0);
    w.put(CBIT, 0);
    w.put(CBIT, only);
  } else {
    unsigned n = NC;
    while (n > 0 && c_len[n - 1] == 0) n--;
    const std::vector<LengthItem> items = length_items(c_len, n);
    std::vector<uint32_t> t_freq(NT, 0);
    for (const LengthItem& item : items) t_freq[item.symbol]++;
    const std::vector<uint8_t> t_len = write_short_table(w, t_freq, TBIT, 3);
    const std::vector<uint16_t> t_code = canonical_codes(t_len);
    w.put(CBIT, n);
    for (const LengthItem& item : items) {
      w.put(t_len[item.symbol], t_code[item.symbol]);
      w.put(item.extra_bits, item.extra);
    }
  }
  const std::vector<uint16_t> c_code = canonical_codes(c_len);

  const std::vector<uint8_t> p_len = write_short_table(w, p_freq, PBIT, -1);
  const std::vector<uint16_t> p_code = canonical_codes(p_len);

  for (const Token& t : tokens) {
    if (!t.length) {
      w.put(c_len[t.value], c_code[t.value]);
      continue;
    }
    const unsigned s = t.length - MIN_MATCH + 256;
    w.put(c_len[s], c_code[s]);
    const unsigned bits = bit_length(t.value);
    w.put(p_len[bits], p_code[bits]);
    if (bits > 1) w.put(bits - 1, t.value & ((1u << (bits - 1)) - 1));
  }
}

inline uint32_t hash3(const uint8_t* p) {
  return ((uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ p[2]) & ((1u << HASH_BITS) - 1);
}

}  // namespace

std::vector<uint8_t> lh5_pack(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  BitWriter w{out};
  std::vector<int64_t> head(size_t(1) << HASH_BITS, -1);
  std::vector<int64_t> prev(WINDOW, -1);
  std::vector<Token> tokens;
  tokens.reserve(BLOCK_CODES);

  auto insert = [&](size_t pos) {
    if (pos + MIN_MATCH > size) return;
    const uint32_t h = hash3(data + pos);
    prev[pos % WINDOW] = head[h];
    head[h] = int64_t(pos);
  };

  size_t pos = 0;
  while (pos < size) {
    size_t best_len = 0, best_dist = 0;
    if (pos + MIN_MATCH <= size) {
      const size_t limit = std::min<size_t>(MAX_MATCH, size - pos);
      int64_t cand = head[hash3(data + pos)];
      for (unsigned chain = 0; cand >= 0 && chain < MAX_CHAIN; ++chain) {
        const size_t c = size_t(cand);
        if (pos - c > WINDOW) break;
        size_t l = 0;
        while (l < limit && data[c + l] == data[pos + l]) l++;
        if (l > best_len) {
          best_len = l;
          best_dist = pos - c - 1;
          if (l == limit) break;
        }
        const int64_t next = prev[c % WINDOW];
        if (next >= cand) break;  // the slot was reused by a newer position
        cand = next;
      }
    }
    if (best_len >= MIN_MATCH) {
      tokens.push_back({uint16_t(best_len), uint16_t(best_dist)});
      for (size_t k = 0; k < best_len; ++k) insert(pos + k);
      pos += best_len;
    } else {
      tokens.push_back({0, data[pos]});
      insert(pos);
      pos++;
    }
    if (tokens.size() == BLOCK_CODES) {
      write_block(w, tokens);
      tokens.clear();
    }
  }
  if (!tokens.empty()) write_block(w, tokens);
  w.flush();
  return out;
}

uint16_t lha_crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

std::vector<uint8_t> lha_level1_archive(const std::string& name, const std::vector<uint8_t>& packed,
                                        const uint8_t* data, size_t size, uint32_t dos_time) {
  const std::string stored = name.substr(0, 230);
  std::vector<uint8_t> a(27 + stored.size(), 0);
  a[0] = uint8_t(25 + stored.size());  // header bytes after the first two; a[1]: checksum, below
  std::memcpy(&a[2], "-lh5-", 5);
  put_le32(&a[7], uint32_t(packed.size()));  // no extended headers: the packed size alone
  put_le32(&a[11], uint32_t(size));
  put_le32(&a[15], dos_time);
  a[19] = 0x20;  // attribute: archive
  a[20] = 1;     // header level
  a[21] = uint8_t(stored.size());
  std::memcpy(&a[22], stored.data(), stored.size());
  put_le16(&a[22 + stored.size()], lha_crc16(data, size));
  a[24 + stored.size()] = 'M';  // MS-DOS; then 0, 0: no extended header follows
  uint8_t sum = 0;
  for (size_t i = 2; i < a.size(); ++i) sum = uint8_t(sum + a[i]);
  a[1] = sum;
  a.insert(a.end(), packed.begin(), packed.end());
  a.push_back(0);  // end of archive
  return a;
}
