// Z80Cpu construction and the flat-RAM CPU used by tests and tools.
#include "machine/z80_cpu.h"

#include "machine/z80_flat_cpu.h"

// Runs a Z80 on 64 KB of plain RAM with no devices behind its ports; every FlatRamCpu shares the
// one flat_ram, so instances see each other's writes.
Z80Cpu::Z80Cpu() = default;
Z80Cpu::~Z80Cpu() = default;

uint8_t flat_ram[0x10000];

uint8_t flat_ram_read(uint32_t address) { return flat_ram[address & 0xFFFF]; }
void flat_ram_write(uint32_t address, uint8_t value) { flat_ram[address & 0xFFFF] = value; }
MemAccess flat_ram_access = {flat_ram_read, flat_ram_write};

namespace {
bool flag_tables_built = false;
}

FlatRamCpu::FlatRamCpu() {
  if (!flag_tables_built) {
    make_z80_flag_tables();
    flag_tables_built = true;
  }
  mem = mem_fast = mem_debug = &flat_ram_access;
}

uint8_t *FlatRamCpu::get_mem_ptr(uint32_t address) { return &flat_ram[address & 0xFFFF]; }
uint8_t FlatRamCpu::read_port(uint32_t) { return 0xFF; }
void FlatRamCpu::write_port(uint32_t, uint8_t) {}
uint8_t FlatRamCpu::fetch_opcode() { return z80_m1(*this); }
uint8_t FlatRamCpu::get_int_vector() { return 0xFF; }
void FlatRamCpu::check_frame_end() {
  // With frame_t at 0, t is never wrapped and no interrupt is raised.
  if (frame_t && t >= frame_t) {
    t -= frame_t;
    // Shifted along with t so that t == ei_t, the mark of a just-executed EI, survives the wrap:
    // with frame_t 70000, both go from 70004 to 4.
    ei_t -= frame_t;
    int_pending = 1;
  }
}
void FlatRamCpu::on_retn() { nmi_active = 0; }
