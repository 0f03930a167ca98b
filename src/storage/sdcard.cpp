// SD card SPI protocol on an image file.
//
// States (as stored in SdCard::state):
//   0  idle, waiting for a command byte; also the data phase of CMD18
//   1  receiving the four argument bytes
//   2  waiting for the CRC byte (its value is ignored)
//   3  a response is ready
//   4  CMD12: one more byte 0xFF to send
//   6  sending the four OCR bytes
//   7  CMD8: response 0x05 ready
//   8  CMD18: the next block's start token is ready; also takes a command
//   9  sending CID, CSD or the block of CMD17
//   10, 11  CMD18: the two CRC bytes (0xFF) after a block
//   12 CMD24: waiting for the data token
//   13 CMD24: receiving the block
//   14 CMD25: receiving a block
//   17 a written block is waiting for its data response
//   18 CMD25: waiting for the next token
#include "storage/sdcard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/console.h"

SdCard sd_zc;
SdCard sd_ngs;

namespace {

constexpr uint8_t DATA_ACCEPTED = 0x05;
constexpr uint8_t DATA_WRITE_ERROR = 0x0D;

// A block of the image into buf; what lies past the image's end (or does
// not read) is zeros, never the previous block.
void read_block(SdCard &card, uint64_t offset) {
  ssize_t got = pread(card.image, card.buf, sizeof card.buf, off_t(offset));
  if (got < 0) got = 0;
  std::memset(card.buf + got, 0, sizeof card.buf - size_t(got));
}

// The responses that only move the protocol on: command, state, the state
// after the byte, the byte.
struct FixedAnswer {
  int32_t cmd;
  uint32_t state, next;
  uint8_t value;
};
const FixedAnswer fixed_answers[] = {
    {0, 3, 0, 0x01},  // idle
    {1, 3, 0, 0x00},
    {16, 3, 0, 0x00},
    {41, 3, 0, 0x00},
    {55, 3, 0, 0x00},
    {59, 3, 0, 0x00},
    {8, 7, 0, 0x05},  // illegal command: a card of the first generation
    {12, 3, 4, 0x00},
    {12, 4, 0, 0xFF},
    {58, 3, 6, 0x00},  // then the OCR
    // The start token of a register or block; no R1 comes before it.
    {9, 3, 9, 0xFE},
    {9, 8, 9, 0xFE},
    {10, 3, 9, 0xFE},
    {10, 8, 9, 0xFE},
    {17, 3, 9, 0xFE},
    {17, 8, 9, 0xFE},
    // CMD18: the token, then the data phase (state 0); two CRC bytes after
    // each block lead to the next token.
    {18, 3, 0, 0xFE},
    {18, 8, 0, 0xFE},
    {18, 10, 11, 0xFF},
    {18, 11, 8, 0xFF},
};

// buf into the image in one call. Only a whole block that reached the file
// is accepted: the host must never be told 0x05 for data that is not there.
uint8_t write_block(SdCard &card, uint64_t offset) {
  ssize_t put = pwrite(card.image, card.buf, sizeof card.buf, off_t(offset));
  if (put == ssize_t(sizeof card.buf)) return DATA_ACCEPTED;
  const int error = errno;
  if (!card.write_error_shown) {
    card.write_error_shown = 1;
    print_errorf("can't write SD card image `%s'", card.path.c_str());
    if (put < 0) print_system_error(error);
  }
  return DATA_WRITE_ERROR;
}

// After the fourth argument byte: the block commands fetch or aim first.
void end_of_argument(SdCard &card) {
  if (card.acmd) return;
  if (card.cmd == 17 || card.cmd == 18) {
    read_block(card, card.arg);
    card.buf_index = 0;
    card.read_addr = uint64_t(card.arg) + sizeof card.buf;
  } else if (card.cmd == 25) {
    card.write_addr = card.arg;
    card.write_run_ended = 0;
  }
}

// The CRC byte ends the frame; the command decides what follows.
uint32_t end_of_frame(SdCard &card) {
  if (card.acmd) {
    if (card.cmd == 41) {
      card.acmd = 0;
      return 3;
    }
    return card.cmd == 55 ? 3 : 0;
  }
  switch (card.cmd) {
    case 0:
    case 1:
    case 9:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
    case 58:
    case 59: return 3;
    case 8: return 7;
    case 24: card.r1_pending = 1; return 12;
    case 25: card.r1_pending = 1; return 18;
    default: return 0;  // not supported: no response
  }
}

void start_command(SdCard &card, uint8_t value) {
  if ((value & 0xC0) != 0x40) {
    card.state = 0;
    return;
  }
  const int32_t cmd = value & 0x3F;
  // Between CMD55 and its application command nothing else is taken.
  if (card.acmd && cmd != 41) {
    card.state = 0;
    return;
  }
  card.cmd = cmd;
  if (!card.acmd) {
    if (cmd == 9) card.csd_index = 0;
    if (cmd == 10) card.cid_index = 0;
    if (cmd == 58) card.ocr_index = 0;
    if (cmd == 55) card.acmd = 1;
  }
  card.arg_count = 0;
  card.state = 1;
}

// A byte of a block being written; the whole block goes to the image.
void receive_data(SdCard &card, uint8_t value) {
  card.buf[card.buf_index++] = value;
  if (card.buf_index < card.block_len) return;
  card.buf_index = 0;
  if (card.state == 13) {
    card.data_response = write_block(card, card.arg);
  } else if (card.write_run_ended) {
    // Past 4 GB the offset would wrap to the image's first blocks.
    card.data_response = DATA_WRITE_ERROR;
  } else {
    card.data_response = write_block(card, card.write_addr);
    const uint64_t next = uint64_t(card.write_addr) + sizeof card.buf;
    if (next > UINT32_MAX) card.write_run_ended = 1;
    card.write_addr = uint32_t(next);
  }
  card.state = 17;
}

// The next byte of the block, CID or CSD being sent after a start token.
uint8_t send_register_byte(SdCard &card) {
  uint8_t value;
  bool last;
  if (card.cmd == 9) {
    value = card.csd[card.csd_index];
    last = ++card.csd_index == sizeof card.csd;
    if (last) card.csd_index = 0;
  } else if (card.cmd == 10) {
    value = card.cid[card.cid_index];
    last = ++card.cid_index == sizeof card.cid;
    if (last) card.cid_index = 0;
  } else {
    value = card.buf[card.buf_index];
    last = ++card.buf_index == sizeof card.buf;
    if (last) card.buf_index = 0;
  }
  if (last) {
    card.state = 0;
    card.cmd = -1;
  }
  return value;
}

// CMD18's data phase: a block, then two CRC bytes, then the next token.
uint8_t send_stream_byte(SdCard &card) {
  const uint8_t value = card.buf[card.buf_index];
  if (++card.buf_index == sizeof card.buf) {
    card.buf_index = 0;
    read_block(card, card.read_addr);
    card.read_addr += sizeof card.buf;
    card.state = 10;
  }
  return value;
}

}  // namespace

void sd_spi_write(SdCard &card, uint8_t value) {
  if (card.image < 0) return;
  switch (card.state) {
    case 0:
    case 8: start_command(card, value); break;
    case 1:
      card.arg = card.arg << 8 | value;
      if (++card.arg_count == 4) {
        end_of_argument(card);
        card.arg_count = 0;
        card.state = 2;
      }
      break;
    case 2: card.state = end_of_frame(card); break;
    case 12:
      // Any byte starts the block (0xFE is expected), read R1 or not.
      card.r1_pending = 0;
      card.buf_index = 0;
      card.state = 13;
      break;
    case 13:
    case 14: receive_data(card, value); break;
    case 18:
      card.r1_pending = 0;
      if (value == 0xFC) {
        card.buf_index = 0;
        card.state = 14;
      } else if (value == 0xFD) {
        card.state = 0;
      }
      break;
    default: break;  // a response is pending: the byte is lost
  }
}

uint8_t sd_spi_read(SdCard &card) {
  if (card.image < 0) return 0xFF;
  const uint32_t state = card.state;
  for (const FixedAnswer &a : fixed_answers) {
    if (a.cmd == card.cmd && a.state == state) {
      card.state = a.next;
      return a.value;
    }
  }
  const int32_t cmd = card.cmd;
  if ((cmd == 9 || cmd == 10 || cmd == 17) && state == 9) return send_register_byte(card);
  if (cmd == 18 && state == 0) return send_stream_byte(card);
  if (cmd == 24 || cmd == 25) {
    if ((state == 12 || state == 18) && card.r1_pending) {
      card.r1_pending = 0;
      return 0x00;
    }
    if (state == 17) {
      card.state = cmd == 24 ? 0 : 18;
      return card.data_response;
    }
  }
  if (state == 6) {
    const uint8_t value = uint8_t(card.ocr >> (24 - 8 * card.ocr_index));
    if (++card.ocr_index == 4) {
      card.ocr_index = 0;
      card.state = 0;
    }
    return value;
  }
  return 0xFF;
}

void open_sdcard_image(SdCard &card, const char *path) {
  close_sdcard_image(card);
  if (!path || !*path) return;
  card.image = open(path, O_RDWR | O_CLOEXEC);
  if (card.image < 0) {
    print_errorf("can't find SD card image `%s'", path);
    return;
  }
  card.path = path;
  card.write_error_shown = 0;
}

void close_sdcard_image(SdCard &card) {
  if (card.image < 0) return;
  close(card.image);
  card.image = -1;
}
