// The SD card's SPI protocol on an image file in a scratch folder: the
// commands the drivers use, a table of the edge cases, and the faults of a
// block that does not reach the file (a short or failed write, a read past
// the image's end, a multiple-block write past 4 GB).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/sdcard.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The second term tells blocks apart. 512 * 7 is a multiple of 256, so without it every block
// would be the same; with it, block n starts with the value n (modulo 256).
uint8_t pattern(uint64_t offset) { return uint8_t(offset * 7 + (offset >> 9)); }

Bytes pattern_image(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = pattern(i);
  return b;
}

// The range must lie inside b; nothing is checked here.
Bytes slice(const Bytes &b, size_t from, size_t n) { return Bytes(b.begin() + long(from), b.begin() + long(from + n)); }

Bytes frame(unsigned cmd, uint32_t arg) {
  // The argument goes out high byte first: frame(17, 512) is 51 00 00 02 00 95. The last byte is
  // the right CRC for CMD0 with argument 0 and is sent with every command, so these tests rely on
  // the card not checking it.
  return {uint8_t(0x40 | cmd), uint8_t(arg >> 24), uint8_t(arg >> 16), uint8_t(arg >> 8), uint8_t(arg), 0x95};
}

void send(SdCard &card, const Bytes &bytes) {
  for (uint8_t b : bytes) sd_spi_write(card, b);
}

Bytes receive(SdCard &card, size_t n) {
  Bytes b;
  // Every read takes one byte from the card and moves its protocol on, so the number of bytes
  // asked for matters as much as their values.
  for (size_t i = 0; i < n; ++i) b.push_back(sd_spi_read(card));
  return b;
}

// A data block as the host sends it: token, 512 bytes, two CRC bytes.
Bytes data_block(uint8_t token, const Bytes &data) {
  Bytes b{token};
  b.insert(b.end(), data.begin(), data.end());
  // Fixed filler in place of a computed CRC; the card accepts the block all the same. The whole
  // block is 515 bytes.
  b.push_back(0xFF), b.push_back(0xFF);
  return b;
}

Bytes filled(uint8_t value) { return Bytes(512, value); }

class SdCardTest : public ::testing::Test {
 protected:
  fs::path folder;
  std::string image;
  SdCard card;  // as constructed: idle, no image

  void SetUp() override {
    std::string pattern_path = (fs::temp_directory_path() / "vantor-sd-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer, and the path is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern_path.data()), nullptr);
    folder = pattern_path;
    image = (folder / "card.img").string();
    write_image(pattern_image(8 * 512));
    open_sdcard_image(card, image.c_str());
    ASSERT_GE(card.image, 0);
  }
  void TearDown() override {
    close_sdcard_image(card);
    // These two cards are globals that outlive the fixture; an image left open here would carry
    // over into the next test.
    close_sdcard_image(sd_ngs);
    close_sdcard_image(sd_zc);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void write_image(const Bytes &data) const {
    // Truncates the file in place and does not replace it, so a card that already has it open sees
    // the new contents.
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
  }
  Bytes image_bytes() const {
    // The file is opened afresh on each call, so the result shows what the card has really written
    // to it.
    std::ifstream in(image, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // n bytes of the image from `from` (the image may be a sparse 4 GB file).
  Bytes image_at(uint64_t from, size_t n) const {
    std::ifstream in(image, std::ios::binary);
    in.seekg(std::streamoff(from));
    Bytes b(n);
    in.read(reinterpret_cast<char *>(b.data()), std::streamsize(n));
    // Cut to what was read, so a file that is too short compares unequal and is not padded with
    // zeros.
    b.resize(size_t(in.gcount()));
    return b;
  }
};

TEST_F(SdCardTest, InitialisationIdentifiesAFirstGenerationStandardCapacityCard) {
  send(card, frame(0, 0));
  EXPECT_EQ(receive(card, 1), Bytes{0x01}) << "CMD0: idle";
  // The answer 0x05 is the idle bit 0x01 plus the illegal command bit 0x04, by which a host
  // recognises a card of the first generation.
  send(card, frame(8, 0x1AA));
  EXPECT_EQ(receive(card, 1), Bytes{0x05}) << "CMD8: illegal command";
  send(card, frame(55, 0));
  EXPECT_EQ(receive(card, 1), Bytes{0x00}) << "CMD55";
  send(card, frame(41, 0x40000000));
  EXPECT_EQ(receive(card, 1), Bytes{0x00}) << "ACMD41: ready";
  send(card, frame(58, 0));
  // After R1 come the four OCR bytes. In 0x80 the top bit says power-up is done and the next one,
  // clear, says standard capacity, so the block commands take byte offsets: 512 means block 1.
  EXPECT_EQ(receive(card, 6), (Bytes{0x00, 0x80, 0x20, 0x00, 0x00, 0xFF})) << "CMD58: the OCR";

  send(card, frame(10, 0));
  // 18 bytes: the token, the 16 bytes of the register and one more to see that the answer has
  // ended. The name starts at the register's second byte, hence index 2.
  Bytes cid = receive(card, 18);
  EXPECT_EQ(cid[0], 0xFE);
  EXPECT_EQ(std::string(cid.begin() + 2, cid.begin() + 9), "VPVP373");
  EXPECT_EQ(cid[17], 0xFF) << "no CRC after the 16 bytes";
  send(card, frame(9, 0));
  EXPECT_EQ(receive(card, 18),
            (Bytes{0xFE, 0x00, 0x40, 0x00, 0x32, 0x5B, 0x59, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFF}));
}

TEST_F(SdCardTest, SingleAndMultipleBlockReads) {
  const Bytes img = image_bytes();
  send(card, frame(17, 512));
  // The data token is the first byte read after the frame; no R1 comes before it on a block read.
  EXPECT_EQ(receive(card, 1), Bytes{0xFE});
  EXPECT_EQ(receive(card, 512), slice(img, 512, 512));
  EXPECT_EQ(receive(card, 1), Bytes{0xFF}) << "the read is over";

  send(card, frame(18, 0));
  // In a multiple read each block takes 515 bytes: token, 512 data bytes and two filler bytes. A
  // host that skips the filler would take it for the next token.
  for (unsigned block = 0; block < 3; ++block) {
    SCOPED_TRACE(block);
    EXPECT_EQ(receive(card, 1), Bytes{0xFE});
    EXPECT_EQ(receive(card, 512), slice(img, block * 512, 512));
    EXPECT_EQ(receive(card, 2), (Bytes{0xFF, 0xFF}));
  }
  send(card, frame(12, 0));
  EXPECT_EQ(receive(card, 3), (Bytes{0x00, 0xFF, 0xFF}));
}

TEST_F(SdCardTest, SingleBlockWriteWithOrWithoutReadingR1) {
  for (bool read_r1 : {true, false}) {
    SCOPED_TRACE(read_r1 ? "R1 read" : "token straight after the frame");
    // Each round writes another value, so the second cannot pass on what the first left in the
    // file.
    const Bytes data = filled(read_r1 ? 0xA5 : 0x5A);
    send(card, frame(24, 1024));
    if (read_r1) {
      EXPECT_EQ(receive(card, 2), (Bytes{0x00, 0xFF})) << "R1 once, then nothing until the block";
    }
    send(card, data_block(0xFE, data));
    EXPECT_EQ(receive(card, 2), (Bytes{0x05, 0xFF}));
    EXPECT_EQ(slice(image_bytes(), 1024, 512), data) << "answered 0x05: the block is in the file";
  }
  EXPECT_EQ(slice(image_bytes(), 512, 512), slice(pattern_image(4096), 512, 512)) << "nothing else changed";
}

TEST_F(SdCardTest, MultipleBlockWriteGoesToConsecutiveOffsets) {
  send(card, frame(25, 1536));
  EXPECT_EQ(receive(card, 2), (Bytes{0x00, 0xFF}));
  // Every block has its own token 0xFC and gets its own response. From 1536 the offsets go to 2048
  // and 2560, and the block at 3072 must stay as it was.
  for (uint8_t v : {uint8_t(0x11), uint8_t(0x22), uint8_t(0x33)}) {
    send(card, data_block(0xFC, filled(v)));
    EXPECT_EQ(receive(card, 2), (Bytes{0x05, 0xFF}));
  }
  send(card, {0xFD});
  const Bytes img = image_bytes();
  EXPECT_EQ(slice(img, 1536, 512), filled(0x11));
  EXPECT_EQ(slice(img, 2048, 512), filled(0x22));
  EXPECT_EQ(slice(img, 2560, 512), filled(0x33));
  EXPECT_EQ(slice(img, 3072, 512), slice(pattern_image(4096), 3072, 512));
  // CMD0 is answered only if the card is back to taking commands and no longer waiting for a
  // block.
  send(card, frame(0, 0));
  EXPECT_EQ(receive(card, 1), Bytes{0x01}) << "the stop token ended the write";
}

// Each case runs its steps on a fresh card: bytes sent, then the bytes the
// card must answer.
struct Step {
  Bytes send;
  // An empty list reads nothing, which leaves the response waiting in the card for the next step.
  Bytes expect;
};
struct EdgeCase {
  const char *name;
  std::vector<Step> steps;
};

TEST_F(SdCardTest, EdgeCases) {
  const Bytes img = pattern_image(4096);
  // What CMD17 with argument 1024 must return: the token, then the third block.
  Bytes block2{0xFE};
  block2.insert(block2.end(), img.begin() + 1024, img.begin() + 1536);
  const EdgeCase cases[] = {
      {"a command sent while a response waits is lost", {{frame(0, 0), {}}, {frame(17, 1024), {0x01, 0xFF}}}},
      {"reading the response first, the next command works", {{frame(0, 0), {0x01}}, {frame(17, 1024), block2}}},
      {"CMD13 gives no response", {{frame(13, 0), {0xFF, 0xFF}}}},
      {"between CMD55 and ACMD41 other commands are ignored",
       {{frame(55, 0), {0x00}}, {frame(0, 0), {0xFF}}, {frame(41, 0), {0x00}}}},
      {"CMD16 is answered and changes nothing", {{frame(16, 256), {0x00}}, {frame(17, 1024), block2}}},
      {"CMD12 outside a read", {{frame(12, 0), {0x00, 0xFF, 0xFF}}}},
      {"a byte that is no command is ignored", {{{0xFF, 0x00, 0x95}, {0xFF}}, {frame(0, 0), {0x01}}}},
  };
  for (const EdgeCase &c : cases) {
    SCOPED_TRACE(c.name);
    SdCard fresh;
    // The fresh card borrows the fixture's descriptor and must not be closed here, since the later
    // cases and TearDown still use it.
    fresh.image = card.image;
    for (const Step &s : c.steps) {
      send(fresh, s.send);
      EXPECT_EQ(receive(fresh, s.expect.size()), s.expect);
    }
  }
}

TEST_F(SdCardTest, WithoutImageEveryReadIsFFAndWritesAreIgnored) {
  SdCard none;
  send(none, frame(0, 0));
  EXPECT_EQ(receive(none, 3), (Bytes{0xFF, 0xFF, 0xFF}));
  // Without an image the command bytes do not even move the protocol state.
  EXPECT_EQ(none.state, 0u);
  open_sdcard_image(none, "");  // an empty path: no image, no message
  testing::internal::CaptureStdout();
  open_sdcard_image(none, (folder / "missing.img").c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't find SD card image `" + (folder / "missing.img").string() + "'"), std::string::npos) << out;
  EXPECT_LT(none.image, 0);
  EXPECT_EQ(sd_spi_read(none), 0xFF);
}

TEST_F(SdCardTest, TheTwoCardsAreIndependent) {
  const std::string second = (folder / "second.img").string();
  fs::copy_file(image, second);
  open_sdcard_image(sd_zc, image.c_str());
  open_sdcard_image(sd_ngs, second.c_str());
  // Both commands are sent before either answer is read, and the answers differ (0x01 and 0x00),
  // so state shared between the cards would show.
  send(sd_zc, frame(0, 0));
  send(sd_ngs, frame(58, 0));
  EXPECT_EQ(sd_spi_read(sd_ngs), 0x00);
  EXPECT_EQ(sd_spi_read(sd_zc), 0x01);
  EXPECT_EQ(receive(sd_ngs, 4), (Bytes{0x80, 0x20, 0x00, 0x00}));
  send(sd_ngs, frame(24, 0));
  send(sd_ngs, data_block(0xFE, filled(0x77)));
  EXPECT_EQ(sd_spi_read(sd_ngs), 0x05);
  EXPECT_EQ(slice(image_bytes(), 0, 512), slice(pattern_image(4096), 0, 512)) << "the ZC image is untouched";
}

TEST_F(SdCardTest, ReadsPastTheImageEndGiveZerosNotThePreviousBlock) {
  write_image(pattern_image(768));  // one and a half blocks
  const Bytes img = pattern_image(768);
  Bytes tail = slice(img, 512, 256);
  // The expected block is the 256 bytes that exist, followed by 256 zeros.
  tail.resize(512, 0);
  send(card, frame(17, 0));
  // A full block is read first so that the card has handled 512 bytes of real data; leftovers of
  // it would show in the short block that follows. 513 bytes are the token and the data, and the
  // slice drops the token.
  EXPECT_EQ(slice(receive(card, 513), 1, 512), slice(img, 0, 512));
  send(card, frame(17, 512));
  EXPECT_EQ(slice(receive(card, 513), 1, 512), tail);
  send(card, frame(17, 4096));
  EXPECT_EQ(slice(receive(card, 513), 1, 512), Bytes(512, 0)) << "wholly past the end";

  send(card, frame(18, 0));
  // Passes over the first block with its token and filler, so the next 515 bytes begin at the
  // partial one.
  receive(card, 515);
  EXPECT_EQ(slice(receive(card, 515), 1, 512), tail) << "CMD18 runs past the end into zeros";
  EXPECT_EQ(slice(receive(card, 515), 1, 512), Bytes(512, 0));
}

TEST_F(SdCardTest, WritesBeyondTheEndExtendTheImage) {
  // Offset 4096 is exactly the old end of the image, so the file grows by one block to 4608 bytes.
  send(card, frame(24, 8 * 512));
  send(card, data_block(0xFE, filled(0x42)));
  EXPECT_EQ(sd_spi_read(card), 0x05);
  EXPECT_EQ(image_bytes().size(), 9u * 512);
}

TEST_F(SdCardTest, MultipleBlockWritePastFourGigabytesEndsInsteadOfWrapping) {
  // This is 4 GB less 512 bytes, the last block a 32-bit offset can address. The next offset would
  // wrap to 0 and hit the start of the image.
  send(card, frame(25, 0xFFFFFE00));
  EXPECT_EQ(sd_spi_read(card), 0x00);
  send(card, data_block(0xFC, filled(0x99)));
  ASSERT_EQ(sd_spi_read(card), 0x05) << "the last block below 4 GB";
  EXPECT_EQ(fs::file_size(image), 0x100000000ull);
  send(card, data_block(0xFC, filled(0x98)));
  EXPECT_EQ(sd_spi_read(card), 0x0D) << "no offset past 4 GB";
  // Sent a second time to show that the refusal lasts and that the card does not resume from
  // offset 0.
  send(card, data_block(0xFC, filled(0x97)));
  EXPECT_EQ(sd_spi_read(card), 0x0D);
  send(card, {0xFD});
  // Read in pieces with image_at, because image_bytes would load all 4 GB into memory.
  EXPECT_EQ(image_at(0, 4096), pattern_image(4096)) << "the first blocks are not overwritten";
  EXPECT_EQ(image_at(0xFFFFFE00, 512), filled(0x99));
  EXPECT_EQ(fs::file_size(image), 0x100000000ull);
}

// RLIMIT_FSIZE makes block writes past the limit short or failing; it is set
// in a child process, which reports the data responses in its exit status
// and prints into a file.
TEST_F(SdCardTest, AFailedOrShortBlockWriteIsAWriteError) {
  const std::string log = (folder / "out.txt").string();
  close_sdcard_image(card);
  // Text still in the buffer would be copied by fork and printed a second time by the child, into
  // the log.
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    // By default this signal ends the process; ignored, the write past the limit returns an error
    // that the card can report.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is 4196 bytes. Block 3 ends at 2048 and fits, block 8 starts at 4096 and has room
    // for 100 bytes, and block 9 starts at 4608, beyond the limit.
    const rlimit limit{8 * 512 + 100, 8 * 512 + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    SdCard c;
    open_sdcard_image(c, image.c_str());
    int status = 0;
    // Block 3 is inside the limit; block 8 is cut short; block 9 fails.
    const uint32_t offsets[] = {3 * 512, 8 * 512, 9 * 512};
    for (unsigned i = 0; i < 3; ++i) {
      send(c, frame(24, offsets[i]));
      send(c, data_block(0xFE, filled(uint8_t(0xC0 + i))));
      const uint8_t r = sd_spi_read(c);
      // Two bits per block: 1 for accepted, 2 for a write error, 3 for anything else. The expected
      // result is 1 + (2 << 2) + (2 << 4) = 41, which fits the eight bits of an exit status.
      status |= (r == 0x05 ? 1 : r == 0x0D ? 2 : 3) << (2 * i);
    }
    // _exit skips the flushing of stdio, so the message would be lost without this. It also keeps
    // the child from running the parent's test clean-up.
    std::fflush(stdout);
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 3, 1) << "block 3: 0x05";
  EXPECT_EQ((WEXITSTATUS(status) >> 2) & 3, 2) << "short write: 0x0D";
  EXPECT_EQ((WEXITSTATUS(status) >> 4) & 3, 2) << "failed write: 0x0D";
  std::ifstream in(log);
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  const std::string message = "can't write SD card image `" + image + "'";
  const size_t first = out.find(message);
  EXPECT_NE(first, std::string::npos) << out;
  // Two writes failed, yet a second search after the first match must find nothing.
  EXPECT_EQ(out.find(message, first + 1), std::string::npos) << "printed once per image:\n" << out;
  EXPECT_EQ(slice(image_bytes(), 3 * 512, 512), filled(0xC0));
}

}  // namespace
