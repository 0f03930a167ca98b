// The emulated memory block (RAM, cache, trash page, ROM, General Sound ROM
// and RAM, in that order), the four 16 KB windows of the main Z80 and the
// paging that fills them from the port latches of each model.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t PAGE_SIZE = 0x4000;
inline constexpr unsigned RAM_PAGES = 256;  // 4 MB
inline constexpr unsigned CACHE_PAGES = 2;
inline constexpr unsigned ROM_PAGES = 64;      // 1 MB
inline constexpr unsigned GS_ROM_PAGES = 32;   // 512 KB
inline constexpr unsigned GS_RAM_PAGES = 256;  // 4 MB reserved, DMA uses 2 MB

// Page numbers counted from the start of `ram`.
inline constexpr unsigned CACHE_FIRST_PAGE = RAM_PAGES;
inline constexpr unsigned TRASH_PAGE_INDEX = CACHE_FIRST_PAGE + CACHE_PAGES;
inline constexpr unsigned ROM_FIRST_PAGE = TRASH_PAGE_INDEX + 1;
inline constexpr unsigned GS_ROM_FIRST_PAGE = ROM_FIRST_PAGE + ROM_PAGES;
inline constexpr unsigned GS_RAM_FIRST_PAGE = GS_ROM_FIRST_PAGE + GS_ROM_PAGES;
inline constexpr unsigned MEMORY_PAGES = GS_RAM_FIRST_PAGE + GS_RAM_PAGES;  // 611

// The one contiguous block; the Igrosoft bank register relies on ROM, GS ROM
// and GS RAM following each other.
extern uint8_t memory_block[MEMORY_PAGES * PAGE_SIZE];

inline uint8_t* const ram = memory_block;
inline uint8_t* const cache_pages = memory_block + CACHE_FIRST_PAGE * PAGE_SIZE;
inline uint8_t* const trash_page = memory_block + TRASH_PAGE_INDEX * PAGE_SIZE;
inline uint8_t* const rom = memory_block + ROM_FIRST_PAGE * PAGE_SIZE;
inline uint8_t* const gs_rom = memory_block + GS_ROM_FIRST_PAGE * PAGE_SIZE;
inline uint8_t* const gs_ram = memory_block + GS_RAM_FIRST_PAGE * PAGE_SIZE;

inline uint8_t* ram_page(unsigned n) { return ram + n * PAGE_SIZE; }
inline uint8_t* rom_page(unsigned n) { return rom + n * PAGE_SIZE; }

// Where each window is read from and written to. Byte a reads at
// bank_read[a >> 14] + (a & 0x3FFF). Only set_banks/set_banks_igrosoft edit them.
extern uint8_t* bank_read[4];
extern uint8_t* bank_write[4];

// Pages of the ROM set in force: Basic 128, Basic 48, service, TR-DOS.
extern uint8_t* rom_128;
extern uint8_t* rom_sos;
extern uint8_t* rom_sys;
extern uint8_t* rom_dos;

// One mark per page of the block, set for pages mapped for reading while the
// debugger's page trace is on.
extern uint8_t bank_trace[MEMORY_PAGES];

// A page pointer lies in RAM when it points into `ram`.
inline bool page_is_ram(const uint8_t* p) { return p >= ram && p < ram + RAM_PAGES * PAGE_SIZE; }
// ...and shows ROM when it points into `rom` or beyond.
inline bool page_is_rom(const uint8_t* p) { return p >= rom; }
// Page index of a pointer into the block (counted from the start of `ram`).
inline unsigned page_index(const uint8_t* p) { return unsigned((p - memory_block) / PAGE_SIZE); }

// Recompute bank_read, bank_write, machine_flags and temp.screen_page from
// comp and the model. On the Igrosoft model it leaves window 3 at RAM 0; use
// apply_banks where that model may be running.
void set_banks();
void set_banks_igrosoft();
// Counts set_banks / set_banks_igrosoft calls: the idle fast-forward's sign
// that the paging may have moved.
extern uint32_t bank_switches;
void apply_banks();
