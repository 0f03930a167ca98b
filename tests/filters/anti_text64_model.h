// A model of the Anti-Text64 renderer's rules that knows no trie: each half
// cell is found by a linear search of the pattern list (normal shapes first,
// then inverse ones), the phase by scoring every phase the same way, and a
// paper pixel's colour index by the depth's rule. Shared by the renderer's
// tests and the window test.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "filters/font_trie.h"
#include "host/temp_state.h"
#include "screen/pc_font.h"
#include "screen/video_buffer.h"

namespace anti_text64_test {

// What a half cell is: a glyph (its first row) or none.
class Model {
 public:
  Model(unsigned h, bool fast) : h_(h), fast_(fast) {}

  // Paper line l's pixel byte of cell c; lines past the picture are blank.
  static unsigned pixels(unsigned l, unsigned c) {
    if (temp.border_top + l >= temp.src_height) return 0;
    return paper_cell(l, c)[0];
  }
  static uint8_t* paper_cell(unsigned l, unsigned c) {
    return video_buffer + size_t(temp.border_top + l) * (temp.src_width / 4) + temp.border_left / 4 + 2 * c;
  }

  // The glyph row bytes of the half cell `hc` of the text row from line s,
  // or null.
  const uint8_t* find(unsigned s, unsigned hc) {
    std::vector<uint8_t> key;
    for (unsigned j = 0; j < h_; ++j) {
      const unsigned b = pixels(s + j, hc / 2);
      key.push_back(uint8_t(hc % 2 ? b & 15 : b >> 4));
    }
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const uint8_t* found = nullptr;
    for (unsigned m : {0u, 15u}) {
      for (const GlyphPattern* p = glyph_patterns; p->code && !found; ++p) {
        bool same = true;
        for (unsigned j = 0; j < h_ && same; ++j) same = ((p->rows[j] ^ m) & 15) == key[j];
        if (same) found = glyph(p->code, m != 0);
      }
      if (found) break;
    }
    return memo_[key] = found;
  }

  unsigned phase() {
    unsigned best = 0, best_score = 0;
    for (unsigned p = 0; p < h_; ++p) {
      const unsigned s = score(p);
      if (s > best_score) best = p, best_score = s;
    }
    return best;
  }
  unsigned score(unsigned p) {
    unsigned n = 0;
    for (unsigned s = p; s < 192; s += h_)
      for (unsigned hc = 0; hc < 64; ++hc) n += find(s, hc) != nullptr;
    return n;
  }

  // The line where the text row holding paper line l begins, or -1 for a
  // line drawn with no glyphs.
  int row_start(unsigned l, unsigned phase) const {
    const unsigned k = 191 / h_;
    if (phase == 0) return int(l / h_ * h_);
    if (l < phase || l >= phase + k * h_) return -1;
    return int(phase + (l - phase) / h_ * h_);
  }
  unsigned lines_drawn() const { return (191 / h_ + 1) * h_; }

  // The glyph (or null) of every half cell of the first `lines` paper lines.
  std::vector<const uint8_t*> glyphs(unsigned lines, unsigned phase) {
    std::vector<const uint8_t*> out(size_t(lines) * 64);
    for (unsigned l = 0; l < lines; ++l) {
      const int s = row_start(l, phase);
      for (unsigned hc = 0; hc < 64 && s >= 0; ++hc) out[l * 64 + hc] = find(unsigned(s), hc);
    }
    return out;
  }

  // The colour index of paper output pixel px (0-511) of output row `sub`
  // (0 or 1; always 0 with fastlines) of paper line l.
  unsigned index_at(const uint8_t* const* glyphs, unsigned l, unsigned sub, unsigned px, unsigned phase, bool fast,
                    bool eight_bits) const {
    const unsigned hc = px / 8, bit = px % 8;
    const uint8_t* cell = paper_cell(l, hc / 2);
    const unsigned colour = cell[1];
    if (const uint8_t* g = glyphs[l * 64 + hc]) {
      const unsigned i = l - unsigned(row_start(l, phase));
      const bool ink = (g[fast ? i : 2 * i + sub] >> (7 - bit)) & 1;
      if (eight_bits) return ink ? 0 : 15;  // colour byte 0xF0, whatever the cell's
      return ink ? colour & 15 : colour >> 4;
    }
    const unsigned nibble = hc % 2 ? cell[0] & 15 : cell[0] >> 4;
    return (nibble >> (3 - bit / 2)) & 1 ? colour & 15 : colour >> 4;
  }

 private:
  const uint8_t* glyph(unsigned code, bool inverse) {
    const unsigned gb = fast_ ? 8 : h_ == 8 ? 16 : 14;
    const uint8_t* g = (fast_ ? pc_font_8x8 : h_ == 8 ? pc_font_8x16 : pc_font_8x14) + code * gb;
    if (!inverse) return g;
    auto& copy = inverted_[code];
    if (copy.empty())
      for (unsigned r = 0; r < gb; ++r) copy.push_back(uint8_t(~g[r]));
    return copy.data();
  }
  unsigned h_;
  bool fast_;
  std::map<std::vector<uint8_t>, const uint8_t*> memo_;
  std::map<unsigned, std::vector<uint8_t>> inverted_;
};

}  // namespace anti_text64_test
