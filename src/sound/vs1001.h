// The VS1001 MP3 decoder of the NGS card, as the card's ports 0x11-0x15 reach
// it. The decoder is not emulated yet: it takes and drops every byte, its
// serial control reads 0xFF and its data FIFO always has room.
#pragma once

#include <cstdint>

// Card port 0x11 with bit 2 clear, and the card reset.
void vs_reset();
// Card port 0x11 bit 1: 1 deselects the serial control (back to idle).
void vs_set_select(uint8_t deselect);
// Card port 0x15: serial-control byte written and read.
void vs_sci_write(uint8_t value);
uint8_t vs_read_sci();
// Card port 0x14 OUT: one MP3 data byte into the FIFO.
void vs_write_data(uint8_t value);
// 1 while the data FIFO has room for more bytes (card port 0x12 bit 0).
uint8_t vs_fifo_room();
