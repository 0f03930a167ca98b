// The monitor's block commands: a range of the shown CPU's memory saved to a
// binary file, a TR-DOS file, TR-DOS sectors or disassembly text, loaded back
// from a file or sectors, filled with a byte pattern; and the memory ripper,
// which traces the addresses a program reads or writes and then saves just
// those bytes. Their prompt values live for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/z80_cpu.h"
#include "storage/wd93trk.h"

extern uint32_t block_start;
extern uint32_t block_end;  // inclusive
extern char block_file[17];
extern char fill_pattern[9];
extern char trdos_drive;       // 'A'-'D'
extern uint32_t trdos_track;   // cylinder x 2 + side
extern uint32_t trdos_sector;  // 0-15: sector numbers 1-16
extern char trdos_name[9];
extern char trdos_type[2];
extern uint8_t rip_unref_byte;

// The longest TR-DOS file: its catalogue entry counts bytes in 16 bits and
// sectors in 8.
inline constexpr uint32_t TRDOS_MAX_FILE = 255 * 256;

// The value of two hex characters of either case.
uint8_t parse_hex_pair(const char *text);
// The fill pattern's text made whole in place (empty: "00"; an odd last
// digit d: d0) and its bytes; the number of bytes, 1-4.
unsigned normalise_fill_pattern(char *text, uint8_t *bytes);
// Every address of [start, end] gets pattern byte (address - start) mod n;
// nothing when end is below start.
void fill_memory(Z80Cpu &cpu, uint32_t start, uint32_t end, const uint8_t *pattern, unsigned n);
// One line of the disassembly panel's layout per instruction from start on
// while the address is not above end.
std::string disassembly_text(Z80Cpu &cpu, uint32_t start, uint32_t end);

// Moves `length` bytes between `buffer` and the 256-byte sectors of the
// drive from (track, sector) on, sector by sector; a write changes only the
// block's bytes of a sector (a partial last sector keeps its tail) and
// makes its data CRC good. `done` bytes moved; `error` says why it stopped
// early, empty when it did not.
struct SectorTransfer {
  uint32_t done = 0;
  std::string error;
};
SectorTransfer transfer_sectors(FloppyDrive &drive, uint32_t track, uint32_t sector, uint8_t *buffer, uint32_t length,
                                bool write);

// The ripper's dump: the memory byte where access_map shares a bit with
// flags, `unref` elsewhere.
std::vector<uint8_t> ripped_bytes(Z80Cpu &cpu, uint32_t flags, uint8_t unref);

// "mon.saveblock", "mon.loadblock", "mon.fillblock", "mon.rip".
void monitor_save_block();
void monitor_load_block();
void monitor_fill_block();
void monitor_rip();
