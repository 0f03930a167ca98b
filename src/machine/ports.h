// The main CPU's port decoders: every OUT and IN of the emulated program
// (and the reset's and the debugger's port accesses) is decoded here by
// model, enabled peripherals and DOS state, and handed to the paging
// latches in `comp` or to a device through `port_devices`.
//
// Decoding is as incomplete as the hardware's: one write may reach several
// devices (a port-FE write with A1 = 1 also reaches the A1 = 1 decoders).
#pragma once

#include <cstdint>

// A write of `value` to the 16-bit port `port` (higher bits are ignored).
void port_out(uint32_t port, uint8_t value);
// The Igrosoft board's ports (port_out calls it on that model).
void port_out_igrosoft(uint32_t port, uint8_t value);

// A read of the 16-bit port `port`; undecoded ports read 0xFF.
uint8_t port_in(uint32_t port);

// Bit 7 of port FE on the ATM-TURBO v4.50 at frame time t: 0 inside three
// short windows of the frame, 0x80 elsewhere.
uint8_t read_atm450_fe_bit7(uint32_t t);
