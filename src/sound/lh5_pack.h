// LH5 packing, the method of LHA archives that VTX files use for their
// register streams: LZSS over an 8 KB window (matches of 3 to 256 bytes)
// coded in blocks of static Huffman tables, each block carrying its own
// tables. Also the level-1 LHA archive around one packed file, for tests
// and the lzh-pack tool. Unpacking is not built: nothing in the emulator
// reads these files back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The packed stream of `size` bytes (empty for none). Throws std::bad_alloc
// when memory runs out.
std::vector<uint8_t> lh5_pack(const uint8_t* data, size_t size);

// CRC-16 of the archive headers (polynomial 0xA001, reflected, start 0).
uint16_t lha_crc16(const uint8_t* data, size_t size);

// A level-1 archive of one entry `name` (at most 230 bytes) whose LH5
// stream is `packed`, the packing of the `size` bytes at `data` (their
// length and CRC go into the header), with an MS-DOS time stamp, followed
// by the archive's end mark.
std::vector<uint8_t> lha_level1_archive(const std::string& name, const std::vector<uint8_t>& packed,
                                        const uint8_t* data, size_t size, uint32_t dos_time);
