// Test support: a Z80 program of the test's own as the ROM set. The four
// pages of the set (Basic 128, Basic 48, service, TR-DOS at ROM pages 0-3)
// each start with the program and are 0xFF behind it, so it runs whichever
// ROM the paging selects.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/temp_state.h"
#include "machine/memory.h"

// The set's page pointers at ROM pages 0-3, and the paging masks for them
// and for RAM pages 0..ram_mask.
inline void use_four_rom_pages(uint8_t ram_mask) {
  temp.ram_mask = ram_mask;
  temp.rom_mask = 3;
  rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
}

// The program in every page of the set, and all RAM cleared.
inline void install_rom_program(const std::vector<uint8_t> &image, uint8_t ram_mask) {
  use_four_rom_pages(ram_mask);
  for (unsigned p = 0; p < 4; ++p) {
    std::memset(rom_page(p), 0xFF, PAGE_SIZE);
    std::memcpy(rom_page(p), image.data(), image.size());
  }
  std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
}
