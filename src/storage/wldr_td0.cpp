// TD0 images: LZHUF body decoder, the track list reader and the plain
// writer.
#include "storage/wldr_td0.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "storage/file_types.h"

namespace {

// Builds a disk from the TD0 image in snbuf and writes a disk out as such an image. load_td0 first
// expands a "td" body through LzhufDecoder, then walks the track list twice: once for geometry and
// record bounds, once to decode sectors into a scratch buffer and lay each track down with
// format_track. The second walk relies on the bounds proved by the first. save_td0 works from
// parsed views of the disk and stores each sector as an uncompressed block. Failures pass through
// fail, whose false becomes load_td0's zero result.
struct Td0CrcTable {
  uint16_t v[256];
  constexpr Td0CrcTable() : v{} {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = uint16_t(i << 8);
      for (int b = 0; b < 8; ++b) c = uint16_t((c & 0x8000) ? (c << 1) ^ 0xA097 : c << 1);
      v[i] = c;
    }
  }
};
constexpr Td0CrcTable td0_table;

// LZHUF: 4096-byte ring, matches of 3 to 60 bytes, adaptive Huffman code
// over 314 symbols.
constexpr unsigned RING = 4096;
constexpr unsigned MAX_MATCH = 60;
constexpr unsigned THRESHOLD = 2;
// 256 literal bytes plus the 58 match lengths from 3 to 60.
constexpr unsigned N_CHAR = 256 - THRESHOLD + MAX_MATCH;  // 314
// A binary tree with 314 leaves has 313 inner nodes.
constexpr unsigned T = N_CHAR * 2 - 1;                    // 627 nodes
// Nodes are kept in ascending order of frequency, which puts the root last.
constexpr unsigned ROOT = T - 1;
constexpr unsigned MAX_FREQ = 0x8000;

// Upper six bits of a match distance and the bit count of its code, by the
// first byte read.
struct PositionTables {
  uint8_t code[256];
  uint8_t len[256];
  constexpr PositionTables() : code{}, len{} {
    struct Run {
      unsigned values_per_code, codes, bits;
    };
    // P: 0 for 32 values, 1-3 for 16 each, 4-11 for 8, 12-23 for 4,
    // 24-47 for 2, 48-63 for 1.
    const Run p_runs[] = {{32, 1, 0}, {16, 3, 0}, {8, 8, 0}, {4, 12, 0}, {2, 24, 0}, {1, 16, 0}};
    unsigned i = 0, c = 0;
    // The runs cover all 256 first bytes: 32+48+64+48+48+16. Byte 0x20 is the first of the second
    // run and gets code 1.
    for (const Run& r : p_runs)
      for (unsigned k = 0; k < r.codes; ++k, ++c)
        for (unsigned j = 0; j < r.values_per_code; ++j) code[i++] = uint8_t(c);
    // How many first bytes belong to codes of 3, 4, 5, 6, 7 and 8 bits.
    const unsigned b_counts[] = {32, 48, 64, 48, 48, 16};
    i = 0;
    for (unsigned b = 0; b < 6; ++b)
      for (unsigned j = 0; j < b_counts[b]; ++j) len[i++] = uint8_t(b + 3);
  }
};
constexpr PositionTables positions;

// Decodes a single stream per object: the constructor sets up the tree, and run consumes the
// source without ever rewinding it. Each decoded symbol also updates the tree, so symbols must be
// read strictly in order.
class LzhufDecoder {
 public:
  LzhufDecoder(const uint8_t* src, uint32_t length) : src_(src), length_(length) { start_huff(); }

  uint32_t run(uint8_t* dst, uint32_t dst_size) {
    if (!length_) return 0;
    // Early matches may reach back before the first output byte, so the ring needs defined
    // contents: 4036 spaces, then 60 zeros where writing begins.
    std::memset(ring_, ' ', RING - MAX_MATCH);
    std::memset(ring_ + RING - MAX_MATCH, 0, MAX_MATCH);
    unsigned r = RING - MAX_MATCH;
    uint32_t out = 0;
    auto emit = [&](uint8_t b) {
      // Bytes beyond the buffer are counted but not stored, which lets the caller detect overflow.
      if (out < dst_size) dst[out] = b;
      ++out;
      ring_[r] = b;
      r = (r + 1) & (RING - 1);
    };
    // There is no end symbol: decoding stops after the symbol during which the last source byte
    // entered the bit buffer.
    while (!last_fetched_) {
      const unsigned c = decode_char();
      if (c < 256) {
        emit(uint8_t(c));
      } else {
        // Distance 0 means the byte just written; the mask also repairs a subtraction that wraps
        // below zero.
        const unsigned from = (r - decode_position() - 1) & (RING - 1);
        // Symbol 256 gives 3 bytes, symbol 313 gives 60.
        const unsigned n = c - 255 + THRESHOLD;
        // Copied byte by byte because a match may overlap its own output: distance 0 with length 5
        // repeats the last byte five times.
        for (unsigned k = 0; k < n; ++k) emit(ring_[(from + k) & (RING - 1)]);
      }
      if (out > dst_size) break;  // the caller sees the overflow in the count
    }
    return out;
  }

 private:
  void fill() {
    // Leaves at least 9 valid bits at the top of buf_, enough for either reader below. With 3 bits
    // left, the new byte is shifted by 5 to sit right behind them. Past the source end, zero bits
    // are supplied.
    while (bits_ <= 8) {
      unsigned b = 0;
      if (pos_ < length_) {
        b = src_[pos_++];
        if (pos_ == length_) last_fetched_ = true;
      }
      buf_ = uint16_t(buf_ | b << (8 - bits_));
      bits_ += 8;
    }
  }
  unsigned bit() {
    fill();
    const unsigned v = buf_ >> 15;
    buf_ = uint16_t(buf_ << 1);
    bits_--;
    return v;
  }
  unsigned byte() {
    fill();
    const unsigned v = buf_ >> 8;
    buf_ = uint16_t(buf_ << 8);
    bits_ -= 8;
    return v;
  }

  void start_huff() {
    for (unsigned i = 0; i < N_CHAR; ++i) {
      freq_[i] = 1;
      // A son_ value of T or more marks a leaf and holds its symbol plus T; a smaller one is the
      // first of two adjacent children.
      son_[i] = uint16_t(i + T);
      prnt_[i + T] = uint16_t(i);
    }
    // Pairs neighbours bottom up: node 314 gets children 0 and 1 and frequency 2.
    for (unsigned i = 0, j = N_CHAR; j <= ROOT; i += 2, ++j) {
      freq_[j] = uint16_t(freq_[i] + freq_[i + 1]);
      son_[j] = uint16_t(i);
      prnt_[i] = prnt_[i + 1] = uint16_t(j);
    }
    // Sentinel above any real count, so the search in update stops before leaving the array.
    freq_[T] = 0xFFFF;
    // Parent 0 ends the climb in update.
    prnt_[ROOT] = 0;
  }

  // Halves the leaf frequencies and rebuilds the internal nodes in order.
  void reconstruct() {
    unsigned j = 0;
    // Packs the leaves to the front in their old order. Rounding up keeps a count of 1 from
    // dropping to 0.
    for (unsigned i = 0; i < T; ++i)
      if (son_[i] >= T) {
        freq_[j] = uint16_t((freq_[i] + 1) / 2);
        son_[j] = son_[i];
        ++j;
      }
    for (unsigned i = 0, k, n = N_CHAR; n < T; i += 2, ++n) {
      const uint16_t f = uint16_t(freq_[i] + freq_[i + 1]);
      // Finds the slot that keeps frequencies ascending; the moves below open it in both arrays.
      for (k = n; k > 0 && f < freq_[k - 1]; --k) {
      }
      std::memmove(&freq_[k + 1], &freq_[k], (n - k) * sizeof freq_[0]);
      freq_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof son_[0]);
      son_[k] = uint16_t(i);
    }
    // Parent links are set last because the insertions above shift nodes around.
    for (unsigned i = 0; i < T; ++i) {
      const unsigned k = son_[i];
      if (k >= T) prnt_[k] = uint16_t(i);
      else prnt_[k] = prnt_[k + 1] = uint16_t(i);
    }
  }

  void update(unsigned c) {
    // Must precede the parent lookup, since rebuilding moves the leaves.
    if (freq_[ROOT] == MAX_FREQ) reconstruct();
    c = prnt_[c + T];
    do {
      const unsigned k = ++freq_[c];
      unsigned l = c + 1;
      // The order is broken once a count passes its neighbour's, so the node swaps with the last
      // one of smaller count. With counts 1 1 1 2, raising the first to 2 swaps it with the third.
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = uint16_t(k);
        const unsigned i = son_[c];
        prnt_[i] = uint16_t(l);
        // An inner node has two children whose parent link must follow the swap, a leaf just the
        // one set above.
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

  unsigned decode_char() {
    unsigned c = son_[ROOT];
    while (c < T) c = son_[c + bit()];
    c -= T;
    // The tree has to adapt after every symbol exactly as the encoder's did, or all later codes
    // are misread.
    update(c);
    return c;
  }

  // A distance takes 6 bits beyond its prefix code, and 8 bits are read at once, leaving len - 2
  // to fetch. First byte 0x20 has code 1 and length 4: two more bits select distances 64 to 67.
  unsigned decode_position() {
    unsigned i = byte();
    const unsigned c = unsigned(positions.code[i]) << 6;
    for (unsigned j = positions.len[i] - 2u; j; --j) i = (i << 1) + bit();
    return c | (i & 0x3F);
  }

  const uint8_t* src_;
  uint32_t length_;
  uint32_t pos_ = 0;
  bool last_fetched_ = false;
  uint16_t buf_ = 0;
  unsigned bits_ = 0;
  uint16_t freq_[T + 1];
  // Indexed by node below T and by symbol plus T above it.
  uint16_t prnt_[T + N_CHAR];
  uint16_t son_[T];
  uint8_t ring_[RING];
};

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The constant false lets callers report and return in one statement.
bool fail(const char** error, const char* why) {
  if (error) *error = why;
  return false;
}

bool bad_block(const char** error, const char* line) {
  std::fputs(line, stdout);
  std::fputs("bad TD0 file\n", stdout);
  return fail(error, "bad TD0 file");
}

// Decodes one sector's data block into `out` (len bytes, cleared first).
bool decode_sector(const uint8_t* block, uint32_t block_len, uint8_t* out, uint32_t len, const char** error) {
  std::memset(out, 0, len);
  // An absent block yields a sector of zeros; blocks that end early likewise leave zeros behind
  // what they set.
  if (!block_len) return true;
  const uint8_t enc = block[0];
  const uint8_t* p = block + 1;
  const uint8_t* end = block + block_len;
  uint32_t o = 0;
  auto put = [&](uint8_t b) {
    if (o < len) out[o] = b;
    ++o;
  };
  switch (enc) {
    case 0:
      for (; p < end && o < len; ++p) put(*p);
      return true;
    case 1: {
      if (end - p < 4) return true;
      // A 16-bit count, low byte first, then a two-byte pattern: 80 00 E5 E5 fills 256 bytes with
      // E5.
      const unsigned count = rd16(p);
      for (unsigned k = 0; k < count && o < len; ++k) {
        put(p[2]);
        put(p[3]);
      }
      return true;
    }
    case 2:
      while (p < end) {
        // Kind 0 is a count with that many literal bytes, kind 1 a count with a two-byte pattern:
        // 01 04 AA 55 yields eight bytes. Output beyond the sector is dropped by put.
        const uint8_t kind = *p;
        if (kind == 0) {
          if (end - p < 2) break;
          const unsigned n = p[1];
          p += 2;
          for (unsigned k = 0; k < n && p < end; ++k) put(*p++);
        } else if (kind == 1) {
          if (end - p < 4) break;
          const unsigned count = p[1];
          for (unsigned k = 0; k < count; ++k) {
            put(p[2]);
            put(p[3]);
          }
          p += 4;
        } else {
          return bad_block(error, "unknown RLE block type\n");
        }
      }
      return true;
    default: return bad_block(error, "unknown block type\n");
  }
}

}  // namespace

uint16_t td0_crc16(const uint8_t* data, uint32_t length) {
  uint16_t crc = 0;
  for (uint32_t i = 0; i < length; ++i) crc = uint16_t((crc << 8) ^ td0_table.v[(crc >> 8) ^ data[i]]);
  return crc;
}

uint32_t td0_unpack(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t dst_size) {
  LzhufDecoder* d = new LzhufDecoder(src, length);
  const uint32_t n = d->run(dst, dst_size);
  delete d;
  return n;
}

uint8_t load_td0(FloppyDrive& drive, const char** error) {
  if (snapsize < 12) return fail(error, "TD0 header is truncated");
  if (snbuf[0] == 't' && snbuf[1] == 'd') {
    // The packed body is copied aside because the unpacked one overwrites it in snbuf.
    std::vector<uint8_t> packed(snbuf + 12, snbuf + snapsize);
    const uint32_t room = SNBUF_SIZE - 12;
    const uint32_t n = td0_unpack(packed.data(), uint32_t(packed.size()), snbuf + 12, room);
    if (n > room) return fail(error, "decompressed TD0 body does not fit the load buffer");
    snapsize = n + 12;
  }
  const uint8_t* f = snbuf;
  const uint32_t size = snapsize;
  uint32_t start = 12;
  char description[512] = {};
  if (f[7] & 0x80) {
    if (size < 22) return fail(error, "TD0 comment is truncated");
    const uint32_t len = rd16(f + 14);
    uint32_t n = len < 511 ? len : 511;
    // The text is cut to the buffer and the file, but the list start still skips the full stated
    // length; a start beyond the file fails in pass 1.
    if (22 + n > size) n = size - 22;
    std::memcpy(description, f + 22, n);
    description[n] = 0;
    start = 22 + len;
  }
  // Pass 1: geometry, and the whole list must lie within the file.
  unsigned max_cyl = 0, max_head = 0;
  uint32_t p = start;
  for (;;) {
    // Only the count byte is required at this point, so a lone 255 may end the file.
    if (p + 1 > size) return fail(error, "TD0 track list is truncated");
    const unsigned s = f[p];
    if (s == 255) break;
    if (p + 4 > size) return fail(error, "TD0 track list is truncated");
    if (f[p + 1] > max_cyl) max_cyl = f[p + 1];
    if (f[p + 2] > max_head) max_head = f[p + 2];
    p += 4;
    for (unsigned k = 0; k < s; ++k) {
      if (p + 8 > size) return fail(error, "TD0 track list is truncated");
      // Bytes 6 and 7 of the 8-byte sector header give the block length: a block of 257 advances
      // by 265.
      p += 8 + rd16(f + p + 6);
      if (p > size) return fail(error, "TD0 track list is truncated");
    }
  }
  if (max_cyl + 1 > MAX_CYLS || max_head + 1 > 2) return fail(error, "TD0 geometry out of range");
  if (!insert_blank_disk(drive, max_cyl + 1, max_head + 1)) return fail(error, "out of memory for the disk");
  // Has to follow insert_blank_disk, which clears the description through eject_disk.
  std::memcpy(drive.description, description, sizeof description);
  // Pass 2: every track through format_track.
  std::vector<uint8_t> track(16384);
  p = start;
  for (;;) {
    const unsigned s = f[p];
    if (s == 255) break;
    TrackView& v = drive.view;
    // No parsing: the sector list is filled by hand below. At most 254 entries come from one
    // record, since 255 ends the list, so they fit the view.
    select_track(v, &drive, f[p + 1], f[p + 2], 0);
    p += 4;
    uint32_t used = 0, count = 0;
    for (unsigned k = 0; k < s; ++k) {
      const uint8_t* h = f + p;
      const uint32_t block_len = rd16(h + 6);
      const uint32_t len = 128u << (h[3] & 3);
      const bool keep = !(h[4] & 0x70);
      p += 8 + block_len;
      if (!keep) continue;
      if (used + len > track.size()) return fail(error, "TD0 track holds more than 16384 data bytes");
      if (!decode_sector(h + 8, block_len, track.data() + used, len, error)) return false;
      SectorHeader& sh = v.sectors[count++];
      // Zeroed CRC modes make format_track compute both CRCs.
      sh = SectorHeader{};
      sh.c = h[0];
      sh.h = h[1];
      sh.r = h[2];
      sh.n = h[3];
      // The buffer is never resized, so this pointer holds until format_track has copied the data.
      sh.data = track.data() + used;
      used += len;
    }
    v.count = count;
    if (!v.data) continue;
    if (formatted_length(v) > v.length) return fail(error, "track too long");
    format_track(v);
  }
  return 1;
}

bool save_td0(FloppyDrive& d, FILE* file) {
  uint8_t hdr[12] = {'T', 'D', 0, 0, 21, 0, 2, uint8_t(d.description[0] ? 0x80 : 0), 0, uint8_t(d.sides)};
  uint16_t crc = td0_crc16(hdr, 10);
  hdr[10] = uint8_t(crc);
  hdr[11] = uint8_t(crc >> 8);
  std::fwrite(hdr, 1, 12, file);
  if (d.description[0]) {
    const uint32_t n = uint32_t(std::strlen(d.description));
    std::vector<uint8_t> c(10 + n + 1, 0);
    // The stored length includes the terminating zero: "abc" gives 4. The CRC covers everything
    // after its own two bytes.
    c[2] = uint8_t(n + 1);
    c[3] = uint8_t((n + 1) >> 8);
    std::memcpy(c.data() + 10, d.description, n + 1);
    crc = td0_crc16(c.data() + 2, 8 + n + 1);
    c[0] = uint8_t(crc);
    c[1] = uint8_t(crc >> 8);
    std::fwrite(c.data(), 1, c.size(), file);
  }
  static const uint8_t zeros[256] = {};
  TrackView v;  // the drive's own view stays as it is
  for (unsigned cyl = 0; cyl < d.cylinders; ++cyl)
    for (unsigned side = 0; side < d.sides; ++side) {
      invalidate_view(v);
      select_track(v, &d, cyl, side, 1);
      // A count of 255 would read as the end of the list.
      const unsigned count = v.count > 254 ? 254 : v.count;
      uint8_t th[4] = {uint8_t(count), uint8_t(cyl), uint8_t(side), 0};
      th[3] = uint8_t(td0_crc16(th, 3));
      std::fwrite(th, 1, 4, file);
      for (unsigned k = 0; k < count; ++k) {
        const SectorHeader& s = v.sectors[k];
        // A sector without a data field is written as 256 zeros with size code 1, so a reload
        // gives it one.
        const uint8_t* data = s.data ? s.data : zeros;
        const uint32_t len = s.data ? s.data_len : 256;
        const uint8_t n = s.data ? s.n : 1;
        // The block length counts the encoding byte 0 that ends this array, hence len + 1.
        uint8_t sh[9] = {
            s.c, s.h, s.r, n, 0, uint8_t(td0_crc16(data, len)), uint8_t((len + 1) & 0xFF), uint8_t((len + 1) >> 8), 0};
        std::fwrite(sh, 1, 9, file);
        if (std::fwrite(data, 1, len, file) != len) return false;
      }
    }
  static const uint8_t end[4] = {255, 0, 0, 0};
  return std::fwrite(end, 1, 4, file) == 4;
}
