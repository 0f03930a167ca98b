// SD cards on SPI: the Z-Controller's card (data port 0x57) and the NGS
// card of General Sound (its ports 0x13/0x14). Each is a byte-wide SPI slave
// that understands the few SD commands the cards' drivers use, behaves as a
// first-generation standard-capacity card (a block command's argument is a
// byte offset) and reads and writes 512-byte blocks straight in an image
// file, one pread/pwrite per block. Chip select, CRCs and busy signalling
// are not modelled. The protocol state lives for the whole run: neither a
// machine reset nor a change of image resets it.
#pragma once

#include <cstdint>
#include <string>

struct SdCard {
  uint32_t state = 0;         // protocol state, numbered as in sdcard.cpp
  uint32_t arg = 0;           // command argument, most significant byte first
  uint32_t arg_count = 0;     // argument bytes received so far
  uint32_t ocr = 0x80200000;  // powered up, 3.3-3.4 V, standard capacity
  uint32_t ocr_index = 0;
  uint8_t cid[16] = {0x00, 'V', 'P', 'V', 'P', '3', '7', '3', 0x37, 0, 0, 0, 0, 0x00, 0x04, 0x01};
  uint8_t csd[16] = {0x00, 0x40, 0x00, 0x32, 0x5B, 0x59, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
  uint32_t cid_index = 0;
  uint32_t csd_index = 0;
  uint8_t acmd = 0;          // 1 after CMD55 until ACMD41
  int32_t cmd = -1;          // current command, -1 none
  uint32_t block_len = 512;  // CMD16 is accepted but changes nothing
  uint32_t buf_index = 0;
  uint8_t buf[512] = {};
  int image = -1;           // the image's file descriptor, -1 none
  uint32_t write_addr = 0;  // CMD25: offset of the next block

  uint64_t read_addr = 0;         // CMD18: offset of the next block to fetch
  uint8_t r1_pending = 0;         // CMD24/CMD25: their R1 0x00 not read yet
  uint8_t data_response = 0x05;   // for the block just received
  uint8_t write_run_ended = 0;    // CMD25 reached the end of the 32-bit offsets
  uint8_t write_error_shown = 0;  // the image's write error was printed
  std::string path;               // the image, for messages
};

extern SdCard sd_zc;
extern SdCard sd_ngs;

// The host sends one byte; the host receives one byte.
void sd_spi_write(SdCard &card, uint8_t value);
uint8_t sd_spi_read(SdCard &card);

// Opens `path` for reading and writing; a path that does not open prints
// "can't find SD card image `%s'" and leaves the card without image, an
// empty path leaves it without image silently. An image still open is
// closed first.
void open_sdcard_image(SdCard &card, const char *path);
void close_sdcard_image(SdCard &card);
