// The main CPU's side of the General Sound card: its command, data and
// status ports (0x33, 0xB3, 0xBB). The card (Z80 level or the high-level
// model) is not emulated yet; writes are dropped and reads float at 0xFF.
#pragma once

#include <cstdint>

// Z80-level card: a write to port 0x33, 0xB3 or 0xBB (low byte).
void gs_write_port(uint8_t port, uint8_t value);
// High-level model: the same ports, with the whole port address.
void gs_hle_command(uint32_t port, uint8_t value);
// Either card type: a read of port 0xB3 or 0xBB.
uint8_t gs_read_port(uint32_t port);
