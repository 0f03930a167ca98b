// The tape image model: the pulse table, the code stream and the block list,
// and the pieces every tape format is built from.
#include "storage/tape_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/console.h"

// The player points straight into this stream, so whoever replaces or clears it must reset the
// player too.
TapeImage tape_image;

// The pulse table itself is not wiped; entries from pulse_count on are stale and must not be read.
void TapeImage::clear() {
  pulse_count = 0;
  table_full_shown = 0;
  stream.clear();
  stream.shrink_to_fit();
  blocks.clear();
  blocks.shrink_to_fit();
  pulse_set = 0;
}

// Returns the code of an exact match, else adds the duration as a new entry. Once all 256 codes
// are taken, the nearest existing duration stands in, so pulses are approximated but the tape
// still loads.
uint8_t TapeImage::find_pulse_code(uint32_t d) {
  for (uint32_t i = 0; i < pulse_count; ++i)
    if (pulses[i] == d) return uint8_t(i);
  if (pulse_count < 256) {
    pulses[pulse_count] = d;
    return uint8_t(pulse_count++);
  }
  // Reported once per image; clear() arms the message again.
  if (!table_full_shown) {
    print_error("pulse table full");
    table_full_shown = 1;
  }
  uint32_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (uint32_t i = 0; i < 256; ++i) {
    // The wrapped unsigned difference is read as signed, so either order works: 700 against 735
    // gives -35, distance 35. On a tie the lower code wins.
    const int64_t distance = std::llabs(int64_t(int32_t(pulses[i] - d)));
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return uint8_t(best);
}

void TapeImage::add_data_block(const uint8_t *data, uint32_t n, uint32_t pilot, uint32_t sync1, uint32_t sync2,
                               uint32_t zero, uint32_t one, int32_t pilot_count, uint32_t pause_ms,
                               unsigned last_bits) {
  if (pilot_count != -1) {
    const uint8_t code = find_pulse_code(pilot);
    // The pilot is one code repeated, so it needs a single table lookup however long it is.
    stream.insert(stream.end(), uint32_t(pilot_count), code);
    add_pulse(sync1);
    add_pulse(sync2);
  }
  if (n) {
    const uint8_t zero_code = find_pulse_code(zero), one_code = find_pulse_code(one);
    if (last_bits > 8) last_bits = 8;
    for (uint32_t i = 0; i < n; ++i) {
      // Only the last byte may be partial. Each bit becomes two equal pulses, highest bit first: a
      // full byte 0x80 gives two one-codes and fourteen zero-codes.
      const unsigned bits = i + 1 < n ? 8 : last_bits;
      for (unsigned b = 0; b < bits; ++b) {
        const uint8_t code = data[i] & (0x80 >> b) ? one_code : zero_code;
        stream.push_back(code);
        stream.push_back(code);
      }
    }
  }
  if (pause_ms) add_pulse(pause_ms * TAPE_MS);
}

// Must run before the pulses of the block are added, since the current stream size becomes its
// offset. Offsets therefore never decrease along the list, which the search and the time sums rely
// on.
void TapeImage::append_block() {
  TapeBlock block{};
  block.stream_offset = uint32_t(stream.size());
  blocks.push_back(block);
  pulse_set = 0;
}

void TapeImage::add_text_entry(const char *text, uint32_t n) {
  append_block();
  // A length of 0 means that the text ends with a zero byte and is measured here.
  if (!n) n = uint32_t(std::strlen(text));
  if (n > TAPE_DESCRIPTION_SIZE - 1) n = TAPE_DESCRIPTION_SIZE - 1;
  std::memcpy(blocks.back().description, text, n);
  blocks.back().description[n] = 0;
}

void TapeImage::add_pulse_set_entry() {
  if (!blocks.empty() && !pulse_set) add_text_entry("set of pulses");
  // Set last because add_text_entry() clears it through append_block(). Several pulse blocks in a
  // row thus share one entry.
  pulse_set = 1;
}

void TapeImage::add_hardware_info_entries(const uint8_t *data) {
  static const char *const relations[] = {"compatible with", "uses", "compatible, but doesn't use",
                                          "incompatible with"};
  const unsigned count = data[0];
  if (!count) return;
  add_text_entry("- HARDWARE TYPE ");
  for (unsigned i = 0; i < count; ++i) {
    // Records of three bytes follow the count: type, id and relation.
    const uint8_t *r = data + 1 + 3 * i;
    char text[TAPE_DESCRIPTION_SIZE];
    std::snprintf(text, sizeof text, "%s %s: %s", r[2] < 4 ? relations[r[2]] : "??", tzx_hardware_type_name(r[0]),
                  tzx_hardware_id_name(r[0], r[1]));
    add_text_entry(text);
  }
  add_text_entry("-");
}

void TapeImage::sum_block_times() {
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A block ends where the next begins, so entries without pulses get 0: with offsets 0, 0 and
    // 100, the first lasts 0 and the second sums codes 0 to 99.
    const uint32_t end = i + 1 < blocks.size() ? blocks[i + 1].stream_offset : uint32_t(stream.size());
    uint32_t sum = 0;
    for (uint32_t j = blocks[i].stream_offset; j < end; ++j) sum += pulses[stream[j]];
    blocks[i].duration = sum;
  }
}

void describe_tape_block(const uint8_t *data, uint32_t n, char *text) {
  uint8_t check = 0;
  // The checksum byte is the XOR of all bytes before it, so a good block comes to 0: FF 01 FE
  // gives FF ^ 01 ^ FE = 0.
  for (uint32_t i = 0; i < n; ++i) check ^= data[i];
  const uint8_t flag = n ? data[0] : 0;
  // The flag and the checksum are not counted as data.
  const int bytes = int(n) - 2;
  if (flag == 0xFF) {
    std::snprintf(text, TAPE_DESCRIPTION_SIZE, "data block, %d bytes", bytes);
  } else if (flag == 0 && n == 19 && (data[1] == 0 || data[1] == 3)) {
    char name[11];
    for (int i = 0; i < 10; ++i) {
      const uint8_t c = data[2 + i];
      // Bytes outside 0x20 to 0x7F become '?', so a name cannot put control codes into the list.
      name[i] = c < 0x20 || c > 0x7F ? '?' : char(c);
    }
    int len = 10;
    while (len > 1 && name[len - 1] == ' ') --len;
    name[len] = 0;
    std::snprintf(text, TAPE_DESCRIPTION_SIZE, "%s: \"%s\" %d,%d", data[1] == 0 ? "Program" : "Bytes", name,
                  data[14] | data[15] << 8, data[12] | data[13] << 8);
  } else {
    std::snprintf(text, TAPE_DESCRIPTION_SIZE, "#%02X block, %d bytes", flag, bytes);
  }
  const size_t used = std::strlen(text);
  std::snprintf(text + used, TAPE_DESCRIPTION_SIZE - used, ", crc %s", check ? "bad" : "ok");
}

std::string format_tape_image(const TapeImage &image) {
  std::string out;
  // The extra 64 bytes hold the numbers and fixed words around a full-length description.
  char line[TAPE_DESCRIPTION_SIZE + 64];
  for (uint32_t i = 0; i < image.pulse_count; ++i) {
    std::snprintf(line, sizeof line, "pulse %02X %u\n", i, image.pulses[i]);
    out += line;
  }
  for (size_t i = 0; i < image.blocks.size(); ++i) {
    const TapeBlock &b = image.blocks[i];
    std::snprintf(line, sizeof line, "block %zu @%u %u %s\n", i, b.stream_offset, b.duration, b.description);
    out += line;
  }
  return out;
}
