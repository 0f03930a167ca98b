// TAP, TZX and CSW into the tape image model. Each file is parsed into a
// fresh image; only a file read to its exact end replaces the loaded tape.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console.h"
#include "storage/file_types.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"

namespace {

// A loop block may repeat a long stretch many times; beyond this many codes
// the file is refused rather than eating all memory.
constexpr size_t MAX_STREAM_CODES = size_t(256) << 20;
// What the loops of one file may add by repeating: tapes loop a short
// stretch (a pilot tone, a few bytes) a few hundred times. Beyond this a
// loop block of a few bytes would build hours of tape (and the load trap
// would then search all of it for a sync pulse within one instruction).
constexpr size_t MAX_LOOP_CODES = size_t(4) << 20;

// Bounded little-endian reads: bytes behind the end read as zero.
struct Bytes {
  const uint8_t *data;
  uint64_t size;
  // Offsets are 64-bit, so the sum of a position and a length taken from the file cannot wrap
  // round and pass the bound.
  uint8_t u8(uint64_t at) const { return at < size ? data[at] : 0; }
  uint32_t u16(uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t u24(uint64_t at) const { return u16(at) | u8(at + 2) << 16; }
  // The cast comes before the shift because a top byte of 0x80 or more, shifted by 24 as an int,
  // would reach the sign bit.
  uint32_t u32(uint64_t at) const { return u24(at) | uint32_t(u8(at + 3)) << 24; }
  std::string text(uint64_t at, uint64_t n) const {
    std::string s;
    for (uint64_t i = 0; i < n; ++i) s += char(u8(at + i));
    return s;
  }
  // At most n bytes from `at`, none at or beyond `end` (an item's length
  // may claim more than its block holds, and its start may lie past it).
  std::string text_before(uint64_t at, uint64_t n, uint64_t end) const {
    // The test on `at` comes first because end - at is unsigned and would turn huge once `at` lies
    // past the end. With end 120 and n 50, a start at 100 gives 20 bytes and a start at 125 gives
    // none.
    return text(at, at >= end ? 0 : n < end - at ? n : end - at);
  }
};

// Shared by all the loaders here. Each clears it at the start, and both ways out, commit and
// refuse, leave it empty again.
TapeImage staging;

void start_staging() { staging.clear(); }

// Replaces the loaded tape by the staged one and rewinds the player.
void commit_staging() {
  // The swap hands the old tape to `staging`, whose clear() then frees it.
  std::swap(tape_image, staging);
  staging.clear();
  // The player keeps raw pointers into the stream just released, so it has to be reset before the
  // tape is sampled again.
  reset_tape_player();
}

// Returns false so that a loader can leave with `return refuse(...)`.
bool refuse(const char *kind, const char *why, uint64_t at) {
  print_errorf("%s: %s at offset %llu; the tape is not loaded, the previous tape stays", kind, why,
               static_cast<unsigned long long>(at));
  staging.clear();
  return false;
}

void cut_description(std::string &s) {
  if (s.size() > TAPE_DESCRIPTION_SIZE - 1) s.resize(TAPE_DESCRIPTION_SIZE - 1);
}

void text_entry(const std::string &s) {
  std::string t = s;
  cut_description(t);
  staging.add_text_entry(t.c_str(), uint32_t(t.size()));
}

void standard_entry(const uint8_t *data, uint32_t n) {
  // The entry takes the current stream size as its offset, so this has to run before the pulses of
  // the block are added.
  staging.append_block();
  describe_tape_block(data, n, staging.blocks.back().description);
}

// Runs once, after the last TZX block. A leading "* " gets the suffix, and a leading "-" turns the
// entry into a rule filled with dashes up to 279 characters: "- ARCHIVE INFO " has 15, so 264 are
// added.
void finish_descriptions() {
  for (TapeBlock &b : staging.blocks) {
    char *d = b.description;
    if (d[0] == '*' && d[1] == ' ') {
      const size_t used = std::strlen(d);
      std::snprintf(d + used, TAPE_DESCRIPTION_SIZE - used, " [UNSUPPORTED]");
    }
    if (d[0] == '-') {
      size_t used = std::strlen(d);
      while (used < TAPE_DESCRIPTION_SIZE - 1) d[used++] = '-';
      d[used] = 0;
    }
  }
}

// The pulses of a direct recording: one code per run of equal samples.
void add_direct_recording(const uint8_t *samples, uint32_t n, uint32_t t_per_sample, unsigned last_bits,
                          uint32_t pause_ms) {
  // More than 8 would make the shift by 7 - b negative. With 0 the last byte adds no samples.
  if (last_bits > 8) last_bits = 8;
  unsigned level = 0;
  uint32_t run = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const unsigned bits = i + 1 < n ? 8 : last_bits;
    for (unsigned b = 0; b < bits; ++b) {
      const unsigned bit = samples[i] >> (7 - b) & 1;
      // The sample that changes the level is counted into the pulse it ends, so the pulses add up
      // to the recorded time. At 79 t-states a sample, the bits 00011 give 4 * 79 = 316 and a
      // final 79.
      run += t_per_sample;
      if (bit != level) {
        staging.add_pulse(run);
        level = bit;
        run = 0;
      }
    }
  }
  staging.add_pulse(run);
  // The pause comes from a 16-bit field, so it is at most 65,535 * 3,500 = 229,372,500 t-states,
  // which fits 32 bits and stays below the stop marker.
  if (pause_ms) staging.add_pulse(pause_ms * TAPE_MS);
}

// `at` is the first byte behind the 20-byte block head, `end` the first behind the block. The data
// is a counted description, a trainer count, and for each trainer a counted name, a poke count and
// pokes of 5 bytes.
void add_poke_entries(const Bytes &f, uint64_t at, uint64_t end) {
  text_entry("- POKEs block ");
  const unsigned desc_len = f.u8(at);
  text_entry(f.text(at + 1, desc_len));
  uint64_t p = at + 1 + desc_len;
  const unsigned trainers = f.u8(p++);
  for (unsigned t = 0; t < trainers && p < end; ++t) {
    const unsigned name_len = f.u8(p);
    text_entry(f.text(p + 1, name_len));
    p += 1 + name_len;
    const unsigned pokes = f.u8(p++);
    std::string line = "POKE ";
    for (unsigned k = 0; k < pokes && p < end; ++k, p += 5) {
      // The fifth byte of a poke is not shown. The bytes 02 00 80 07 00 print as "POKE
      // 32768,7(page 2); "; flag 0x08 leaves out the page.
      const unsigned flags = f.u8(p);
      char part[48];
      std::snprintf(part, sizeof part, "%u,", f.u16(p + 1));
      line += part;
      if (flags & 0x10) line += "nn";
      else line += std::to_string(f.u8(p + 3));
      if (!(flags & 0x08)) {
        std::snprintf(part, sizeof part, "(page %u)", flags & 7);
        line += part;
      }
      line += "; ";
    }
    text_entry(line);
  }
  text_entry("-");
}

}  // namespace

bool load_tap_from(const uint8_t *data, uint32_t size) {
  start_staging();
  const Bytes f{data, size};
  uint64_t pos = 0;
  while (pos < size) {
    if (size - pos < 2) return refuse("TAP", "a record length is cut short", pos);
    const uint32_t n = f.u16(pos);
    if (n == 0) {
      // An empty record is accepted only as the last two bytes of the file.
      if (pos + 2 != size) return refuse("TAP", "a record of length 0 is followed by more data", pos);
      pos += 2;
      break;
    }
    // At least 2 bytes are left after the check above, so the subtraction cannot wrap.
    if (n > size - pos - 2) return refuse("TAP", "a record runs past the end of the file", pos);
    const uint8_t *rec = data + pos + 2;
    standard_entry(rec, n);
    // n is at least 1 here, so the flag byte can be read; a flag below 4 gets the longer pilot.
    // The record carries no timing, hence the fixed durations and the pause of 1000 ms.
    staging.add_data_block(rec, n, 2168, 667, 735, 855, 1710, rec[0] < 4 ? 8064 : 3220, 1000, 8);
    pos += 2 + n;
  }
  staging.sum_block_times();
  commit_staging();
  return true;
}

// Each block goes through two switches: the first only works out the body length, the second adds
// entries and pulses. The bounds check between them lets the second trust that the body is
// complete.
bool load_tzx_from(const uint8_t *data, uint32_t size) {
  start_staging();
  const Bytes f{data, size};
  uint64_t pos = 0;
  uint32_t loop_count = 0;
  size_t loop_start = 0;
  size_t loop_codes = 0;  // added by repeating so far
  while (pos < size) {
    const unsigned id = data[pos];
    const uint64_t b = pos + 1;  // the block body
    uint64_t len;                // body length
    // These reads may go behind the end and then give zero. The fixed part is always counted in,
    // so a cut length field still fails the check below: a 0x10 block with 2 body bytes left gets
    // a len of at least 4.
    switch (id) {
      case 0x10: len = 4 + uint64_t(f.u16(b + 2)); break;
      case 0x11: len = 18 + uint64_t(f.u24(b + 15)); break;
      case 0x12: len = 4; break;
      case 0x13: len = 1 + 2 * uint64_t(f.u8(b)); break;
      case 0x14: len = 10 + uint64_t(f.u24(b + 7)); break;
      case 0x15: len = 8 + uint64_t(f.u24(b + 5)); break;
      case 0x20:
      case 0x23:
      case 0x24: len = 2; break;
      case 0x21:
      case 0x30: len = 1 + uint64_t(f.u8(b)); break;
      case 0x22:
      case 0x25:
      case 0x27: len = 0; break;
      case 0x26: len = 2 + 2 * uint64_t(f.u16(b)); break;
      case 0x28:
      case 0x32: len = 2 + uint64_t(f.u16(b)); break;
      case 0x2A: len = 4 + uint64_t(f.u32(b)); break;
      case 0x31: len = 2 + uint64_t(f.u8(b + 1)); break;
      case 0x33: len = 1 + 3 * uint64_t(f.u8(b)); break;
      case 0x34: len = 8; break;
      case 0x35: len = 20 + uint64_t(f.u32(b + 16)); break;
      case 0x40: len = 4 + uint64_t(f.u24(b + 1)); break;
      case 0x5A: len = 9; break;
      default: {
        char why[64];
        std::snprintf(why, sizeof why, "block id 0x%02X is not supported", id);
        return refuse("TZX", why, pos);
      }
    }
    if (b + len > size) {
      char why[64];
      std::snprintf(why, sizeof why, "block 0x%02X runs past the end of the file", id);
      return refuse("TZX", why, pos);
    }
    const uint8_t *body = data + b;
    switch (id) {
      case 0x10: {
        const uint32_t n = f.u16(b + 2);
        standard_entry(body + 4, n);
        // With n = 0 there is no flag byte to read at body[4], so n is tested first.
        staging.add_data_block(body + 4, n, 2168, 667, 735, 855, 1710, n && body[4] < 4 ? 8064 : 3220, f.u16(b), 8);
        break;
      }
      case 0x11: {
        const uint32_t n = f.u24(b + 15);
        standard_entry(body + 18, n);
        staging.add_data_block(body + 18, n, f.u16(b), f.u16(b + 2), f.u16(b + 4), f.u16(b + 6), f.u16(b + 8),
                               int32_t(f.u16(b + 10)), f.u16(b + 13), body[12]);
        break;
      }
      case 0x12: {
        staging.add_pulse_set_entry();
        const uint8_t code = staging.find_pulse_code(f.u16(b));
        // One table lookup serves the whole tone of up to 65,535 pulses.
        staging.stream.insert(staging.stream.end(), f.u16(b + 2), code);
        break;
      }
      case 0x13:
        staging.add_pulse_set_entry();
        for (unsigned i = 0; i < body[0]; ++i) staging.add_pulse(f.u16(b + 1 + 2 * i));
        break;
      case 0x14:
        staging.add_pulse_set_entry();
        // With a pilot count of -1 the pilot and sync arguments are ignored, so their zeros do not
        // enter the pulse table.
        staging.add_data_block(body + 10, f.u24(b + 7), 0, 0, 0, f.u16(b), f.u16(b + 2), -1, f.u16(b + 5), body[4]);
        break;
      case 0x15:
        text_entry("direct recording");
        add_direct_recording(body + 8, f.u24(b + 5), f.u16(b), body[4], f.u16(b + 2));
        break;
      case 0x20: {
        const uint32_t pause = f.u16(b);
        if (pause) {
          text_entry("pause " + std::to_string(pause) + " ms");
          staging.add_pulse(pause * TAPE_MS);
        } else {
          text_entry("stop the tape");
          staging.add_pulse(TAPE_MS);
          staging.add_pulse(TAPE_STOP_MARKER);
        }
        break;
      }
      case 0x21:
      case 0x30:
        text_entry(f.text(b + 1, body[0]));
        // Set after text_entry(), which clears it. Tone and pulse blocks that follow then belong
        // to this text instead of opening an entry of their own.
        staging.pulse_set = 1;
        break;
      case 0x23: text_entry("* jump"); break;
      case 0x24:
        loop_count = f.u16(b);
        // Kept as an index because the vector may move its storage as it grows. Another loop start
        // replaces this one, so loops do not nest.
        loop_start = staging.stream.size();
        break;
      case 0x25:
        // The body is already in the stream once: 10 codes looped 5 times add 40 more, and counts
        // of 0 and 1 add none. The copies get no list entries of their own.
        if (loop_count > 1) {
          const size_t run = staging.stream.size() - loop_start;
          // The size is checked against the limit after each block, so the subtraction on the
          // right cannot wrap.
          if (run * (loop_count - 1) > MAX_STREAM_CODES - staging.stream.size())
            return refuse("TZX", "a loop repeats more pulses than a tape can hold", pos);
          loop_codes += run * (loop_count - 1);
          if (loop_codes > MAX_LOOP_CODES) return refuse("TZX", "the loops repeat more than 4M pulses", pos);
          // A vector must not insert a range of itself, so the body is copied first.
          const std::vector<uint8_t> body_codes(staging.stream.begin() + long(loop_start), staging.stream.end());
          for (uint32_t i = 1; i < loop_count; ++i)
            staging.stream.insert(staging.stream.end(), body_codes.begin(), body_codes.end());
        }
        loop_count = 0;
        break;
      case 0x26: text_entry("* call"); break;
      case 0x27: text_entry("* return"); break;
      case 0x28: {
        std::string s = "* choice: ";
        const uint64_t end = b + len;
        uint64_t p = b + 3;
        for (unsigned i = 0, n_items = f.u8(b + 2); i < n_items && p < end; ++i) {
          const unsigned n = f.u8(p + 2);
          if (i) s += " / ";
          s += f.text_before(p + 3, n, end);
          p += 3 + n;
        }
        text_entry(s);
        break;
      }
      case 0x2A: text_entry("* stop if 48K"); break;
      case 0x31: {
        text_entry("- MESSAGE BLOCK ");
        const std::string msg = f.text(b + 2, body[1]);
        size_t start = 0;
        // Each carriage return starts a new entry, even for an empty line: "A\r\rB" gives three.
        for (;;) {
          const size_t cr = msg.find('\r', start);
          text_entry(msg.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
          if (cr == std::string::npos) break;
          start = cr + 1;
        }
        text_entry("-");
        break;
      }
      case 0x32: {
        static const char *const names[] = {"Title", "Publisher", "Author",     "Year",  "Language",
                                            "Type",  "Price",     "Protection", "Origin"};
        text_entry("- ARCHIVE INFO ");
        const uint64_t end = b + len;
        uint64_t p = b + 3;
        for (unsigned i = 0, n_items = f.u8(b + 2); i < n_items && p < end; ++i) {
          const unsigned sid = f.u8(p), n = f.u8(p + 1);
          const char *name = sid < 9 ? names[sid] : sid == 0xFF ? "Comment" : "info";
          text_entry(std::string(name) + ": " + f.text_before(p + 2, n, end));
          p += 2 + n;
        }
        text_entry("-");
        break;
      }
      case 0x33: staging.add_hardware_info_entries(body); break;
      case 0x34: text_entry("* emulation info"); break;
      case 0x35: {
        const std::string ident = f.text(b, 16);
        if (ident == "POKEs           ") add_poke_entries(f, b + 20, b + len);
        else text_entry("* custom info: " + ident);
        break;
      }
      case 0x40: text_entry("* snapshot"); break;
      default: break;  // 0x22, 0x5A
    }
    if (staging.stream.size() > MAX_STREAM_CODES)
      return refuse("TZX", "the tape holds more pulses than a tape can hold", pos);
    pos = b + len;
  }
  finish_descriptions();
  // 350,000 t-states are 100 ms. The stop marker is a larger value, so nothing is put behind a
  // final stop.
  if (!staging.stream.empty() && staging.pulses[staging.stream.back()] < 350000) staging.add_pulse(350000);
  // Comes after the closing pulse, so that this counts towards the last block.
  staging.sum_block_times();
  commit_staging();
  return true;
}

bool load_csw_from(const uint8_t *data, uint32_t size) {
  start_staging();
  const Bytes f{data, size};
  if (size < 0x20) return refuse("CSW", "the header is cut short", size);
  staging.add_text_entry("CSW tape image");
  if (f.u8(0x1B) != 1) return refuse("CSW", "the samples are not run-length compressed", 0x1B);
  const uint32_t rate = f.u16(0x19);
  if (rate == 0) return refuse("CSW", "the sample rate is 0", 0x19);
  const uint32_t t = 3500000 / rate;  // rate <= 65,535, so t >= 53
  if (!(f.u8(0x1C) & 1)) staging.add_pulse(1);
  uint64_t pos = 0x20;
  while (pos < size) {
    uint64_t count = f.u8(pos++);
    if (count == 0) {
      // pos has already passed the zero byte that announces the long form, hence pos - 1 in the
      // message.
      if (size - pos < 4) return refuse("CSW", "a long sample count is cut short", pos - 1);
      count = f.u32(pos);
      pos += 4;
    }
    // The 64-bit product cannot overflow: a 32-bit count times at most 3,500,000.
    uint64_t d = count * t;
    if (d >= TAPE_STOP_MARKER) d = TAPE_STOP_MARKER - 1;  // a run is never read as the stop marker
    staging.add_pulse(uint32_t(d));
  }
  staging.add_pulse(350000);
  staging.sum_block_times();
  commit_staging();
  return true;
}

bool load_tap() { return load_tap_from(snbuf, snapsize); }
bool load_tzx() { return load_tzx_from(snbuf, snapsize); }
bool load_csw() { return load_csw_from(snbuf, snapsize); }
