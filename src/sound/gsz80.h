// The General Sound card's Z80 (`gscpu`, cpu_index 1): 24 MHz, a 640-tick
// card period that ends with the card interrupt, memory through the card's
// read and write maps (gs.h). The card never runs on its own: gs_catch_up
// runs it up to the machine CPU's present moment, at every machine access
// to a card port or to the DMA window and at the end of every frame. Also
// the monitor's hooks for the card CPU (page names, single step, cycle
// marks). The instruction set is the machine core's shared Z80.
#pragma once

#include <cstdint>

#include "machine/z80_cpu.h"

class GsCpu : public Z80Cpu {
 public:
  GsCpu();
  ~GsCpu() override;

  uint8_t* get_mem_ptr(uint32_t address) override;
  uint8_t read_port(uint32_t port) override;
  void write_port(uint32_t port, uint8_t value) override;
  uint8_t fetch_opcode() override;
  uint8_t get_int_vector() override;
  // Wraps `t` into the next card period (the period's interrupt is left
  // pending, not taken).
  void check_frame_end() override;
  void on_retn() override;
};

extern GsCpu gscpu;

extern MemAccess gs_fast_access;   // {gs_read_mem, gs_write_mem}
extern MemAccess gs_debug_access;  // {gs_read_mem_debug, gs_write_mem_debug}

uint8_t gs_read_mem(uint32_t address);
void gs_write_mem(uint32_t address, uint8_t value);
uint8_t gs_read_mem_debug(uint32_t address);
void gs_write_mem_debug(uint32_t address, uint8_t value);

// Present card time: gs.time_base + gscpu.t.
uint64_t gs_card_now();
// Card ticks that `machine_ticks` t-states of the current frame stand for
// (single-precision, rounded).
uint64_t gs_card_ticks(uint32_t machine_ticks);
// Machine t-states since the current frame's sound started (never negative).
uint32_t gs_machine_elapsed();

// The card's frame start: frame_base := card now, sound_gs's frame begins.
void gs_frame_start();

// Monitor hooks of gscpu.
void gs_page_name(unsigned window, char* text);  // "RAM%2X" / "ROM%2X"
void gs_step();
void gs_mark_cycles();
uint64_t gs_cycles_since_mark();
