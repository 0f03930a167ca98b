// TD0 disk images: the reader (plain "TD" and LZHUF-compressed "td"
// bodies), the writer (plain), the TD0 CRC-16 and the LZHUF decoder.
#pragma once

#include <cstdint>
#include <cstdio>

#include "storage/wd93trk.h"

// Builds the disk of `drive` from the TD0 image in snbuf (snapsize bytes)
// into `drive` as it is (the caller passes a scratch drive). Non-zero on
// success; on failure `*error` (when given) names the reason.
uint8_t load_td0(FloppyDrive& drive, const char** error = nullptr);
// Writes the disk of `drive` as a plain TD0 image. False on a short write.
bool save_td0(FloppyDrive& drive, FILE* file);
// LZHUF-decodes `length` bytes at `src` into `dst` (at most `dst_size`
// bytes). Returns the bytes produced; more than dst_size means the output
// did not fit (nothing is written beyond dst_size).
uint32_t td0_unpack(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t dst_size);
// CRC-16, polynomial 0xA097, preset 0, MSB first.
uint16_t td0_crc16(const uint8_t* data, uint32_t length);
