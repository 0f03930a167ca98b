// A Z80 on 64 KB of flat RAM with no devices: the CPU that tests, the CP/M
// runner and the benchmarks drive. Ports read 0xFF and ignore writes unless a
// subclass overrides read_port / write_port. There is one flat RAM per
// process (MemAccess carries no context); every FlatRamCpu uses it.
#pragma once

#include "machine/z80_cpu.h"

extern uint8_t flat_ram[0x10000];
extern MemAccess flat_ram_access;  // {flat_ram_read, flat_ram_write}

uint8_t flat_ram_read(uint32_t address);
void flat_ram_write(uint32_t address, uint8_t value);

class FlatRamCpu : public Z80Cpu {
 public:
  // Builds the flag tables if needed; mem, mem_fast and mem_debug all point
  // at flat_ram_access; registers, t and the interrupt state are zero.
  FlatRamCpu();

  uint8_t *get_mem_ptr(uint32_t address) override;
  uint8_t read_port(uint32_t port) override;
  void write_port(uint32_t port, uint8_t value) override;
  uint8_t fetch_opcode() override;
  uint8_t get_int_vector() override;
  void check_frame_end() override;
  void on_retn() override;
};
