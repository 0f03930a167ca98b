// The machine's Z80 (`cpu`): its memory accessors (fast and debug pairs),
// ports through the port decoders, interrupt acceptance, the magic NMIs of the
// Scorpion and ATM-TURBO 3 models, the ROM trap points and the two frame loops.
#pragma once

#include <cstdint>

#include "machine/z80_cpu.h"

class MainCpu : public Z80Cpu {
 public:
  MainCpu();
  ~MainCpu() override;

  uint8_t* get_mem_ptr(uint32_t address) override;
  uint8_t read_port(uint32_t port) override;
  void write_port(uint32_t port, uint8_t value) override;
  uint8_t fetch_opcode() override;
  uint8_t get_int_vector() override;
  void check_frame_end() override;
  void on_retn() override;
};

extern MainCpu cpu;

// The two CPU objects by cpu_index (0 `cpu`, 1 the General Sound card's
// `gscpu`).
extern Z80Cpu* cpu_by_index[2];

extern MemAccess main_fast_access;   // {read_main_memory, main_fast_write}
extern MemAccess main_debug_access;  // {read_main_memory_debug, main_debug_write}

uint8_t read_main_memory(uint32_t address);
uint8_t read_main_memory_debug(uint32_t address);
void main_fast_write(uint32_t address, uint8_t value);
void main_debug_write(uint32_t address, uint8_t value);

// Run `cpu` from its current t to the frame length; emulate_frame selects
// cpu.mem first.
void run_cpu_frame();
void run_cpu_frame_debug();
// One instruction with the debug fetch (the debug loop and the monitor's step).
void step_main_cpu();
// Accepts the pending frame interrupt when the CPU can take it now; true
// when it did.
bool accept_interrupt();
// The NMI sequence shared by the NMI actions and the magic NMIs: push PC,
// jump to 0x0066.
void perform_nmi();

// Pentagon EFF7 instruction counters: A, A latched, B, B latched.
extern uint8_t eff7_counters[4];
// The pending magic NMI (Scorpion models: instructions left to wait for
// PC >= 0x4000; ATM-TURBO 3: taken at the next interrupt window).
extern int32_t magic_nmi_pending;
// The last ports written and read (-1 before each debug-loop instruction)
// and the last value seen on a port.
extern int32_t last_out_port;
extern int32_t last_in_port;
extern uint8_t last_port_value;
// Every port cycle of the machine's CPU is counted (the idle fast-forward
// refuses a pass that has one).
extern uint32_t port_cycles;

// The fast loop's idle fast-forward: on by default; tests turn it off to
// compare. `idle_skips` counts the fast-forwards taken.
extern bool idle_skip_enabled;
extern uint32_t idle_skips;
