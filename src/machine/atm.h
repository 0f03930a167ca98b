// The ATM-Turbo models' own hardware: the port-77 control port of ATM 7.10
// and ATM 3 (video and turbo mode, page registers, frame interrupt), the
// ATM-TURBO v4.50 control latch, the 16-entry palette and the optional RAM
// line swap (address lines A5-A7 exchanged with A8-A10). The port decoders
// decide when these are reached; set_banks turns the latches into paging;
// a mid-frame video-mode change edits the screen's per-line table atm_lines.
#pragma once

#include <cstdint>

// The raw byte last written to each palette entry (the ATM 3 status port
// reads it back).
extern uint8_t atm_palette[16];

// Port 77 of ATM 7.10 and ATM 3 (also the reset's way to set the mode).
void write_atm_port77(uint32_t address, uint8_t value);
// A video-mode change at the current beam position; called by
// write_atm_port77 while comp.latch_77 still holds the old mode.
void switch_atm_video_mode(uint8_t value);
// The ATM-TURBO v4.50 control latch (the low byte of every port-FE address).
void write_atm450_control(uint8_t value);

// Palette entry comp.border_attr := value; read it back.
void write_atm_palette(uint8_t value);
uint8_t read_atm_palette();
// comp.palette_map := the default map.
void load_atm_palette();

// Exchanges address bits 5-7 and 8-10 within every 2 KB block of RAM
// ([MISC] RamSize); doing it twice restores the order.
void swap_ram_lines();
