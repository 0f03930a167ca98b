// TAP, TZX and CSW into the tape model: block list texts, pulse counts and
// codes, loops, stops and the final pause, refused files that keep the old
// tape, and the block list against an outside tape reader.
#include "storage/tape_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support/tape_bytes.h"
#include "storage/tape_player.h"
#include "storage_fixture.h"

namespace {

using storage_test::Bytes;

// Builds a tape header record. The name must be exactly ten characters, space padded, to give the
// 17 bytes of 1 type + 10 name + 3 words; flag and checksum bring the record to 19.
Bytes header(uint8_t type, const std::string &name10, unsigned length, unsigned param) {
  Bytes d{type};
  for (char c : name10) d.push_back(uint8_t(c));
  append16(d, length);
  append16(d, param);
  append16(d, 0x8000);
  return tape_record(0, d);
}

// at() throws for a missing entry, so a short block list fails the test instead of reading past
// the end.
std::string description(size_t i) { return tape_image.blocks.at(i).description; }

// The stream holds one-byte codes, not durations. A code is an index into the pulses table, where
// the length in t-states is found.
uint32_t pulse(size_t code_index) { return tape_image.pulses[tape_image.stream.at(code_index)]; }

// Count of equal leading durations from code_index on.
size_t run_length(size_t from) {
  // Comparing codes is enough, because equal codes select the same table entry. The count ends at
  // the first different code or at the end of the stream, and the caller must pass an index inside
  // it.
  size_t n = 0;
  while (from + n < tape_image.stream.size() && tape_image.stream[from + n] == tape_image.stream[from]) ++n;
  return n;
}

TEST(Tap, HeaderAndDataBlockEntries) {
  const Bytes f = tap_file({header(0, "hello     ", 6912, 10), tape_record(0xFF, Bytes(6912, 0x55))});
  ASSERT_TRUE(load_tap_from(f.data(), uint32_t(f.size())));
  ASSERT_EQ(tape_image.blocks.size(), 2u);
  EXPECT_EQ(description(0), "Program: \"hello\" 10,6912, crc ok");
  EXPECT_EQ(description(1), "data block, 6912 bytes, crc ok");
  // Pilot 8064 x 2168, syncs, 19 bytes of bits, the 1000 ms pause.
  EXPECT_EQ(run_length(0), 8064u);
  EXPECT_EQ(pulse(8064), 667u);
  EXPECT_EQ(pulse(8065), 735u);
  // A byte has 8 bits of two pulses each, so the header's 19 bytes take 304 codes and the second
  // block starts at 8064 + 2 + 304 + 1 = 8371.
  EXPECT_EQ(tape_image.blocks[1].stream_offset, 8064u + 2 + 19 * 16 + 1);
  // The tape clock is 3500 t-states per millisecond. The pause is the last code of its block, just
  // before the next block's offset.
  EXPECT_EQ(pulse(tape_image.blocks[1].stream_offset - 1), 1000u * 3500);
  // A bit is two equal pulses of 1710 for a 1 and 855 for a 0, so the duration depends on the data
  // and is summed from the same record.
  uint32_t header_bits = 0;
  for (uint8_t b : header(0, "hello     ", 6912, 10))
    for (int k = 0; k < 8; ++k) header_bits += (b >> k & 1) ? 2 * 1710 : 2 * 855;
  EXPECT_EQ(tape_image.blocks[0].duration, 8064u * 2168 + 667 + 735 + header_bits + 3500000);
}

TEST(Tap, DescriptionsAndPilots) {
  struct Case {
    const char *label;
    Bytes rec;
    const char *want;
    size_t pilot;
  };
  // Headers print the parameter before the length, and byte counts leave out flag and checksum.
  // Flags 0 and 2 get the 8064-pulse pilot, 4 and 0xFF the 3220-pulse one. The name with the
  // control character is split into two literals because "\x01b" would be read as the single
  // escape 0x1B.
  const Case cases[] = {
      {"ten character name", header(3, "ABCDEFGHIJ", 100, 32768), "Bytes: \"ABCDEFGHIJ\" 32768,100, crc ok", 8064},
      {"control characters",
       header(0,
              "a\x01"
              "b       ",
              1, 0),
       "Program: \"a?b\" 0,1, crc ok", 8064},
      {"blank name keeps one character", header(0, "          ", 1, 0), "Program: \" \" 0,1, crc ok", 8064},
      {"bad checksum", tape_record(0xFF, {1, 2, 3}, false), "data block, 3 bytes, crc bad", 3220},
      {"flag 2 has the long pilot", tape_record(2, {1}), "#02 block, 1 bytes, crc ok", 8064},
      {"flag 4 has the short pilot", tape_record(4, {1}), "#04 block, 1 bytes, crc ok", 3220},
      {"header type 1 is not a header",
       [] {
         // Type 1 gets no header text, so the record is described by its flag and its 17 bytes
         // like an ordinary block.
         Bytes h = header(1, "x         ", 1, 0);
         return h;
       }(),
       "#00 block, 17 bytes, crc ok", 8064},
  };
  for (const Case &c : cases) {
    const Bytes f = tap_file({c.rec});
    ASSERT_TRUE(load_tap_from(f.data(), uint32_t(f.size()))) << c.label;
    EXPECT_EQ(description(0), c.want) << c.label;
    EXPECT_EQ(run_length(0), c.pilot) << c.label;
  }
}

TEST(Tap, EndingsAndRefusedFilesKeepTheOldTape) {
  const Bytes good = tap_file({tape_record(0xFF, {1, 2})});
  Bytes zero_end = good;
  // A record length of 0 ends the tape and adds no entry, so the count stays at 1.
  zero_end.push_back(0), zero_end.push_back(0);
  EXPECT_TRUE(load_tap_from(zero_end.data(), uint32_t(zero_end.size())));
  EXPECT_EQ(tape_image.blocks.size(), 1u);

  ASSERT_TRUE(load_tap_from(good.data(), uint32_t(good.size())));
  // The formatted text covers the pulse table and the block list, and serves as a fingerprint to
  // show that a refused load changed neither.
  const std::string before = format_tape_image(tape_image);
  Bytes cut = tap_file({tape_record(0xFF, {1, 2}), tape_record(0xFF, Bytes(50, 7))});
  // The first record is intact and the second lacks ten bytes. The loader must not replace the old
  // tape with the part it could read.
  cut.resize(cut.size() - 10);
  Bytes odd = good;
  odd.push_back(5);  // one byte of a length
  // A zero length is accepted as the end only when nothing follows it.
  Bytes zero_then_more = zero_end;
  zero_then_more.push_back(9);
  for (const Bytes *bad : {&cut, &odd, &zero_then_more}) {
    EXPECT_FALSE(load_tap_from(bad->data(), uint32_t(bad->size())));
    EXPECT_EQ(format_tape_image(tape_image), before);
  }
}

// TZX building blocks.
Bytes tzx(std::initializer_list<Bytes> blocks) {
  // The TZX signature, the 0x1A end-of-text byte and format version 1.20. The blocks follow
  // without any separator.
  Bytes f{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  for (const Bytes &b : blocks) f.insert(f.end(), b.begin(), b.end());
  return f;
}
Bytes standard(const Bytes &rec, unsigned pause = 1000) {
  // The record goes in with its flag and checksum, so the length field counts those too.
  Bytes b{0x10};
  append16(b, pause);
  append16(b, unsigned(rec.size()));
  b.insert(b.end(), rec.begin(), rec.end());
  return b;
}
Bytes tone(unsigned length, unsigned count) {
  Bytes b{0x12};
  append16(b, length);
  append16(b, count);
  return b;
}
Bytes pulses(std::initializer_list<unsigned> list) {
  // The count is a single byte, so a list longer than 255 pulses would be cut to a wrong number.
  Bytes b{0x13, uint8_t(list.size())};
  for (unsigned p : list) append16(b, p);
  return b;
}
Bytes pure_data(const Bytes &data, unsigned last_bits, unsigned pause) {
  Bytes b{0x14};
  // The two words are the pulse lengths of a 0 and a 1 bit. This block has no pilot or sync, so
  // tests supply them with tone and pulses when needed.
  append16(b, 855);
  append16(b, 1710);
  b.push_back(uint8_t(last_bits));
  append16(b, pause);
  append24(b, unsigned(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes text(uint8_t id, const std::string &s) {
  Bytes b{id, uint8_t(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
Bytes pause_block(unsigned ms) {
  // A length of 0 is not an empty pause but the order to stop the tape.
  Bytes b{0x20};
  append16(b, ms);
  return b;
}

bool load(const Bytes &f) { return load_tzx_from(f.data(), uint32_t(f.size())); }

TEST(Tzx, TitleOwnsThePulseBlocksThatFollow) {
  // The three pulse blocks make no entries of their own once a title is open. Their codes add up
  // to 10 + 2 + 8 bits * 2 = 28, plus one for the final pause.
  ASSERT_TRUE(load(tzx({text(0x30, "Title"), tone(2168, 10), pulses({667, 735}), pure_data({0xF0}, 8, 0)})));
  ASSERT_EQ(tape_image.blocks.size(), 1u);
  EXPECT_EQ(description(0), "Title");
  EXPECT_EQ(tape_image.stream.size(), 10u + 2 + 16 + 1);  // + the final 100 ms pause
  EXPECT_EQ(pulse(tape_image.stream.size() - 1), 350000u);
}

TEST(Tzx, PulseSetEntriesOnlyOnceTheListHasAnEntry) {
  // The leading tone finds an empty list and makes no entry, but its four codes stay in the stream
  // and push the data block to offset 4. The later tone and pulse list share a new entry, because
  // the data block before them does not take them in.
  ASSERT_TRUE(load(tzx({tone(2168, 4), standard(tape_record(0xFF, {1})), tone(2168, 4), pulses({500})})));
  ASSERT_EQ(tape_image.blocks.size(), 2u);
  EXPECT_EQ(tape_image.blocks[0].stream_offset, 4u);  // the leading tone belongs to no entry
  EXPECT_EQ(description(1), "set of pulses");         // one entry for both pulse blocks
}

TEST(Tzx, StopBlockAndFinalPause) {
  ASSERT_TRUE(load(tzx({standard(tape_record(0xFF, {1}), 0), pause_block(0), standard(tape_record(0xFF, {2}), 1000)})));
  ASSERT_EQ(tape_image.blocks.size(), 3u);
  EXPECT_EQ(description(1), "stop the tape");
  // A stop is played as one pulse of 1 ms, 3500 t-states, followed by the marker code.
  const uint32_t at = tape_image.blocks[1].stream_offset;
  EXPECT_EQ(pulse(at), 3500u);
  EXPECT_EQ(pulse(at + 1), TAPE_STOP_MARKER);
  // The last code is the 1000 ms pause: nothing is appended.
  EXPECT_EQ(pulse(tape_image.stream.size() - 1), 3500000u);
  EXPECT_EQ(tape_image.blocks[1].duration, 3500u + TAPE_STOP_MARKER);  // 32-bit sum

  ASSERT_TRUE(load(tzx({pure_data({0xAA}, 8, 0)})));
  EXPECT_EQ(pulse(tape_image.stream.size() - 1), 350000u);  // ended in data bits
  // Any shorter pause at the end still gets the 100 ms one added, which leaves two codes: the 50
  // ms pause and the final one.
  ASSERT_TRUE(load(tzx({pause_block(50)})));
  EXPECT_EQ(tape_image.stream.size(), 2u);  // 50 ms < 100 ms: the pause is added
}

TEST(Tzx, LoopRepeatsCodesListedOnce) {
  Bytes loop_start{0x24};
  append16(loop_start, 3);
  const Bytes block = standard(tape_record(0xFF, {1, 2}), 1000);
  ASSERT_TRUE(load(tzx({loop_start, block, Bytes{0x25}})));
  // 3220 pilot pulses, 2 syncs, four bytes (flag, two data, checksum) of 16 pulses and the pause
  // make 3287 codes. Three passes give 9861.
  const size_t once = 3220 + 2 + 4 * 16 + 1;
  EXPECT_EQ(tape_image.blocks.size(), 1u);
  EXPECT_EQ(tape_image.stream.size(), 3 * once);
  // The entry appears once but its duration covers all three passes. As the 1000 ms pause closes
  // the last pass, no final pause is added to it.
  EXPECT_EQ(tape_image.blocks[0].duration, 3 * (3220u * 2168 + 667 + 735 + 3500000 + [] {
                                             uint32_t s = 0;
                                             for (uint8_t b : tape_record(0xFF, {1, 2}))
                                               for (int k = 0; k < 8; ++k) s += (b >> k & 1) ? 3420 : 1710;
                                             return s;
                                           }()));
}

TEST(Tzx, TurboBlockUsesItsOwnTimings) {
  Bytes b{0x11};
  // The values differ from the standard ROM timings, so a loader falling back on those would fail.
  // The order of the fields is fixed by the block format.
  for (unsigned v : {1000u, 300u, 400u, 500u, 900u, 5u}) append16(b, v);  // pilot, syncs, 0, 1, pilot count
  b.push_back(3);                                                         // bits of the last byte
  append16(b, 7);                                                         // pause
  append24(b, 2);
  b.insert(b.end(), {0xFF, 0xA0});  // all ones, then 101 of the last byte
  ASSERT_TRUE(load(tzx({b})));
  std::vector<uint32_t> got;
  for (size_t i = 0; i < tape_image.stream.size(); ++i) got.push_back(pulse(i));
  std::vector<uint32_t> want(5, 1000);
  want.insert(want.end(), {300, 400});
  want.insert(want.end(), 16, 900);
  // 0xA0 is 10100000, and its top three bits 1, 0, 1 give the pairs 900, 500, 900. The 7 ms pause
  // is 24500 t-states, too short to end a tape, so 350000 follows.
  want.insert(want.end(), {900, 900, 500, 500, 900, 900, 7 * 3500, 350000});
  EXPECT_EQ(got, want);
  // Flag and checksum use up both bytes, leaving 0 of data. 0xFF xor 0xA0 is 0x5F, and a good
  // record would give 0.
  EXPECT_EQ(description(0), "data block, 0 bytes, crc bad");
}

TEST(Tzx, EntryTexts) {
  Bytes select{0x28};
  Bytes body{2};
  for (const char *choice : {"Side A", "Side B"}) {
    // The jump offset of a choice. It can be 0 because the choices are just listed, as the
    // [UNSUPPORTED] mark shows.
    append16(body, 0);
    body.push_back(uint8_t(std::strlen(choice)));
    body.insert(body.end(), choice, choice + std::strlen(choice));
  }
  append16(select, unsigned(body.size()));
  select.insert(select.end(), body.begin(), body.end());

  Bytes archive{0x32};
  // Two records of type, length and text. 0x00 is the title; 0x42 has no name of its own and is
  // shown as "info".
  Bytes info{2, 0x00, 4, 'G', 'a', 'm', 'e', 0x42, 2, 'x', 'y'};
  append16(archive, unsigned(info.size()));
  archive.insert(archive.end(), info.begin(), info.end());

  // A count of 2, then three bytes per record: hardware type, model and how the tape uses it. The
  // first record {0, 1, 1} names a known computer.
  const Bytes hardware{0x33, 2, 0, 1, 1, 16, 0, 0};
  Bytes message{0x31, 5};
  // The carriage return separates lines, and each line becomes an entry.
  const std::string lines = "one\rtwo";
  message.push_back(uint8_t(lines.size()));
  message.insert(message.end(), lines.begin(), lines.end());
  Bytes jump{0x23, 1, 0};

  ASSERT_TRUE(load(tzx({select, archive, hardware, message, jump})));
  std::vector<std::string> got;
  for (const TapeBlock &b : tape_image.blocks) {
    std::string d = b.description;
    // Shortens dash-filled lines to keep the expected list readable while still checking their
    // full width of 279. For a line of dashes alone, find_last_not_of returns npos and npos + 1
    // wraps to 0, so just the marker remains.
    if (d.size() == 279 && d.find_first_not_of('-', d.find_last_not_of('-') + 1) == std::string::npos) {
      d = d.substr(0, d.find_last_not_of('-') + 1) + "<dashes to 279>";
    }
    got.push_back(d);
  }
  const std::vector<std::string> want = {
      "* choice: Side A / Side B [UNSUPPORTED]",
      "- ARCHIVE INFO <dashes to 279>",
      "Title: Game",
      "info: xy",
      "<dashes to 279>",
      "- HARDWARE TYPE <dashes to 279>",
      "uses computer: ZX Spectrum 48k, Plus",
      "compatible with ??: ??",
      "<dashes to 279>",
      "- MESSAGE BLOCK <dashes to 279>",
      "one",
      "two",
      "<dashes to 279>",
      "* jump [UNSUPPORTED]",
  };
  // The hardware record {16, 0, 0}: a type beyond the table names both "??".
  EXPECT_EQ(got, want);
}

TEST(Tzx, PokesBlock) {
  // A description, one trainer with its own text, and its count of two pokes, each text preceded
  // by its length. The pokes follow as flags, address low byte first, value and original value.
  Bytes data{5, 'C', 'h', 'e', 'a', 't', 1, 4, 'L', 'i', 'v', 'e', 2};
  data.insert(data.end(), {0x08, 0x10, 0x80, 0xFF, 0x00});  // no page, value 255
  // In the flags 0x13 the low three bits are the page and 0x10 means the user supplies the value,
  // printed as nn. The address is 0x8011 = 32785.
  data.insert(data.end(), {0x13, 0x11, 0x80, 0x00, 0x00});  // page 3, value asked for
  Bytes block{0x35};
  // The block id must fill 16 characters, hence the padding.
  const std::string id = "POKEs           ";
  block.insert(block.end(), id.begin(), id.end());
  append16(block, unsigned(data.size()));
  // High word of the 32-bit length.
  append16(block, 0);
  block.insert(block.end(), data.begin(), data.end());
  ASSERT_TRUE(load(tzx({block})));
  // A heading, the description, the trainer's text, the line of pokes and a closing entry.
  ASSERT_EQ(tape_image.blocks.size(), 5u);
  EXPECT_EQ(std::string(description(0)).substr(0, 16), "- POKEs block --");
  EXPECT_EQ(description(1), "Cheat");
  EXPECT_EQ(description(2), "Live");
  EXPECT_EQ(description(3), "POKE 32784,255; 32785,nn(page 3); ");
}

TEST(Tzx, DirectRecordingRuns) {
  Bytes block{0x15};
  append16(block, 100);  // t-states per sample
  append16(block, 0);    // no pause
  block.push_back(4);    // 4 bits of the last byte
  append24(block, 2);
  // The first byte gives 8 samples and the last 4, so 12 * 100 = 1200 t-states are recorded, the
  // same as the four runs of 300.
  block.insert(block.end(), {0b00111000, 0b11110000});
  ASSERT_TRUE(load(tzx({block})));
  // Level starts 0; samples 00 111 000 1111. The sample that differs from
  // the level closes the run it ends, so every run here is three samples,
  // and the last run is appended after the last sample.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pulse(i), 300u) << i;
  EXPECT_EQ(pulse(4), 350000u);
  EXPECT_EQ(description(0), "direct recording");
}

TEST(Tzx, RefusedFilesKeepTheOldTape) {
  ASSERT_TRUE(load(tzx({standard(tape_record(0xFF, {1}))})));
  const std::string before = format_tape_image(tape_image);
  Bytes loop_start{0x24};
  // 65535 passes over 65535 pulses would be 4,294,836,225 codes. The loader has to give up on such
  // a loop instead of filling memory.
  append16(loop_start, 65535);
  Bytes truncated = tzx({standard(tape_record(0xFF, Bytes(20, 1)))});
  truncated.resize(truncated.size() - 3);
  // Two cases start with usable blocks before the fault, so a loader that changed the current tape
  // while parsing would be caught.
  const Bytes cases[] = {
      tzx({standard(tape_record(0xFF, {1})), Bytes{0x16, 0, 0, 0, 0}}),  // unsupported id
      truncated,
      tzx({loop_start, tone(1000, 65535), Bytes{0x25}}),  // 4 G codes
      tzx({Bytes{0x00}}),
  };
  for (const Bytes &bad : cases) {
    EXPECT_FALSE(load(bad));
    EXPECT_EQ(format_tape_image(tape_image), before);
  }
}

Bytes csw(unsigned rate, uint8_t compression, uint8_t flags, const Bytes &data) {
  Bytes f;
  const std::string sig = "Compressed Square Wave\x1A";
  f.insert(f.end(), sig.begin(), sig.end());
  // Version 1.1. Signature and fields take 29 bytes, and the resize pads them to 0x20, where the
  // run lengths start.
  f.push_back(1), f.push_back(1);
  append16(f, rate);
  f.push_back(compression);
  f.push_back(flags);
  f.resize(0x20, 0);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST(Csw, RunsInTapeTime) {
  // 3500000 / 44100 is cut to 79 t-states a sample. A zero byte announces a 32-bit count, low byte
  // first: 40 42 0F 00 is 1000000. The runs are therefore 10, 1000000 and 3 samples long.
  const Bytes f = csw(44100, 1, 0, {10, 0, 0x40, 0x42, 0x0F, 0x00, 3});
  ASSERT_TRUE(load_csw_from(f.data(), uint32_t(f.size())));
  ASSERT_EQ(tape_image.blocks.size(), 1u);
  EXPECT_EQ(description(0), "CSW tape image");
  EXPECT_EQ(pulse(0), 1u);    // starts low
  EXPECT_EQ(pulse(1), 790u);  // 79 t-states a sample
  EXPECT_EQ(pulse(2), 1000000u * 79);
  EXPECT_EQ(pulse(3), 237u);
  EXPECT_EQ(pulse(4), 350000u);

  // With flag bit 0 set the signal starts high, and the extra pulse of 1 t-state that shifts the
  // level is not needed.
  const Bytes high = csw(44100, 1, 1, {10});
  ASSERT_TRUE(load_csw_from(high.data(), uint32_t(high.size())));
  EXPECT_EQ(pulse(0), 790u);
}

TEST(Csw, RefusedFilesKeepTheOldTape) {
  const Bytes good = csw(22050, 1, 1, {5, 6});
  ASSERT_TRUE(load_csw_from(good.data(), uint32_t(good.size())));
  const std::string before = format_tape_image(tape_image);
  // In the last case the zero calls for four count bytes but one follows.
  const Bytes cases[] = {
      csw(0, 1, 0, {5}),         // a rate of 0 must not divide
      csw(44100, 2, 0, {5}),     // Z-RLE
      csw(44100, 1, 0, {0, 1}),  // long count cut short
  };
  for (const Bytes &bad : cases) {
    EXPECT_FALSE(load_csw_from(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(format_tape_image(tape_image), before);
  }
}

TEST(PulseTable, FullTableTakesTheNearestEntry) {
  Bytes seq;
  std::vector<Bytes> blocks;
  // 256 distinct durations 1000, 1010, ... then 1003 and 5000 that do not fit.
  Bytes all;
  // The pulse count of a block is one byte, so the 256 durations are spread over two blocks of
  // 128.
  for (unsigned i = 0; i < 256; i += 128) {
    Bytes b{0x13, 128};
    for (unsigned k = 0; k < 128; ++k) append16(b, 1000 + 10 * (i + k));
    all.insert(all.end(), b.begin(), b.end());
  }
  Bytes extra{0x13, 3};
  append16(extra, 1003);
  append16(extra, 1005);  // equal distance to 1000 and 1010: the lower index
  // Beyond the largest entry the nearest one is the last: 1000 + 10 * 255 = 3550.
  append16(extra, 60000);
  all.insert(all.end(), extra.begin(), extra.end());
  Bytes f = tzx({});
  f.insert(f.end(), all.begin(), all.end());
  // Both streams are captured, so the check does not depend on which one the message goes to.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(load(f));
  const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // A one-byte code can address 256 entries, which is why the table cannot grow further.
  EXPECT_EQ(tape_image.pulse_count, 256u);
  EXPECT_EQ(pulse(256), 1000u);
  EXPECT_EQ(pulse(257), 1000u);
  EXPECT_EQ(pulse(258), 1000u + 10 * 255);
  // Several durations fail to fit, but the warning may be printed just once per load.
  size_t count = 0;
  for (size_t at = printed.find("pulse table full"); at != std::string::npos;
       at = printed.find("pulse table full", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << printed;
}

// A fresh scratch folder holding p.bas, the two-line program the outside
// tools turn into a tape.
void scratch_with_basic_program(const char *prefix, std::string &dir) {
  // mkdtemp writes the unique name over the six X's, so it needs a writable buffer. The folder is
  // returned through dir because ASSERT macros work only in functions returning void.
  std::string pattern = std::string(prefix) + "XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir = pattern;
  std::FILE *bas = std::fopen((dir + "/p.bas").c_str(), "w");
  ASSERT_NE(bas, nullptr);
  std::fputs("10 PRINT \"HELLO\"\n20 POKE 32768,42\n", bas);
  std::fclose(bas);
}

// The block list of a tape made by Debian's zmakebas and tapeconv, against
// tzxlist's listing of the same file. Our texts differ on purpose: the name
// loses its padding and the autostart/length pair is printed as "10,39";
// tzxlist shows "hello     " LINE 10. Durations agree to tzxlist's 1/100 s.
TEST(OutsideReader, BlockListMatchesTzxlist) {
  using namespace storage_test;
  if (!have_tool("zmakebas") || !have_tool("tapeconv") || !have_tool("tzxlist"))
    GTEST_SKIP() << "zmakebas / fuse-emulator-utils not installed";
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(scratch_with_basic_program("/tmp/vantor-tzx-", dir));
  const std::string cmd =
      "cd '" + dir + "' && zmakebas -n hello -a 10 -o p.tap p.bas && tapeconv p.tap p.tzx && tzxlist p.tzx > list.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Bytes f = read_file(dir + "/p.tzx");
  ASSERT_TRUE(load(f));
  const Bytes listing = read_file(dir + "/list.txt");
  const std::string list(listing.begin(), listing.end());
  std::vector<double> seconds;
  // 16 is the length of "Block duration: ", which puts atof on the first digit.
  for (size_t at = list.find("Block duration: "); at != std::string::npos; at = list.find("Block duration: ", at + 1))
    seconds.push_back(std::atof(list.c_str() + at + 16));
  // Must hold before the loop below, which uses one index for both lists.
  ASSERT_EQ(seconds.size(), tape_image.blocks.size()) << list;
  // Rounding to 1/100 s can be off by 0.005, and the tolerance is slightly wider. 3500000 t-states
  // make one second.
  for (size_t i = 0; i < seconds.size(); ++i)
    EXPECT_NEAR(tape_image.blocks[i].duration / 3500000.0, seconds[i], 0.006) << "block " << i;
  EXPECT_NE(list.find("Program: \"hello     \" LINE 10"), std::string::npos);
  EXPECT_EQ(description(0), "Program: \"hello\" 10,39, crc ok");
  EXPECT_NE(list.find("Datablock length: 39"), std::string::npos);
  EXPECT_EQ(description(1), "data block, 39 bytes, crc ok");
  std::filesystem::remove_all(dir);
}

// The pulses of a TAP against tape2pulses' list of the same file. They agree
// pulse for pulse except in the pilot tones: we play 8,064 pilot pulses
// before a header and 3,220 before data, where that reader plays 8,063 and
// 3,223 (both are within what the ROM accepts).
TEST(OutsideReader, PulsesMatchTape2pulsesExceptPilotCounts) {
  using namespace storage_test;
  if (!have_tool("zmakebas") || !have_tool("tape2pulses"))
    GTEST_SKIP() << "zmakebas / fuse-emulator-utils not installed";
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(scratch_with_basic_program("/tmp/vantor-pulses-", dir));
  ASSERT_EQ(
      std::system(("cd '" + dir + "' && zmakebas -n hello -a 10 -o p.tap p.bas && tape2pulses p.tap p.txt").c_str()),
      0);
  const Bytes f = read_file(dir + "/p.tap");
  ASSERT_TRUE(load_tap_from(f.data(), uint32_t(f.size())));
  // Both as runs of equal durations.
  using Runs = std::vector<std::pair<uint32_t, uint32_t>>;  // duration, count
  // Merges equal neighbours into a run, so a pilot of 8064 pulses becomes one pair. A difference
  // in pilot length then changes a count and does not shift everything after it.
  auto add = [](Runs &runs, uint32_t d) {
    if (!runs.empty() && runs.back().first == d) ++runs.back().second;
    else runs.push_back({d, 1});
  };
  Runs ours, theirs;
  for (uint8_t code : tape_image.stream) add(ours, tape_image.pulses[code]);
  const Bytes listing = read_file(dir + "/p.txt");
  const std::string text(listing.begin(), listing.end());
  // One duration stands on each line. The search moves past the newline to the next number, and a
  // last line without one ends the loop after it was added.
  for (size_t at = 0; at < text.size();) {
    add(theirs, uint32_t(std::strtoul(text.c_str() + at, nullptr, 10)));
    at = text.find('\n', at);
    if (at == std::string::npos) break;
    ++at;
  }
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(ours[0], (std::pair<uint32_t, uint32_t>{2168, 8064}));
  EXPECT_EQ(theirs[0], (std::pair<uint32_t, uint32_t>{2168, 8063}));
  for (size_t i = 1; i < ours.size(); ++i) {
    // The data pilot is the one other run allowed to differ, and even there the reader's count is
    // fixed. Run 0, the header pilot, was checked above.
    if (ours[i].first == 2168 && ours[i].second == 3220) {
      EXPECT_EQ(theirs[i], (std::pair<uint32_t, uint32_t>{2168, 3223}));
      continue;
    }
    EXPECT_EQ(ours[i], theirs[i]) << "run " << i;
  }
  std::filesystem::remove_all(dir);
}

TEST(Format, ListsPulseTableThenBlocks) {
  const Bytes f = tzx({text(0x30, "T"), pulses({100, 200, 100})});
  ASSERT_TRUE(load(f));
  // Table entries are numbered by first appearance, and the second 100 reuses code 00. The block
  // line shows offset 0 and 100 + 200 + 100 + 350000 = 350400, so the final pause counts towards
  // the last entry.
  EXPECT_EQ(format_tape_image(tape_image), "pulse 00 100\npulse 01 200\npulse 02 350000\nblock 0 @0 350400 T\n");
}

}  // namespace
