// The memory band ([LEDS] MemBand): the 64 KB address space of the CPU the
// debugger shows as one to eight rows of 128 pixels, [LEDS] BandBpp
// addresses a pixel, with stripes where those addresses were read, written
// and executed since the last displayed frame. The marks come from the
// CPU's debug memory path; the band clears them after showing them, except
// those the memory ripper collects.
#pragma once

#include <cstdint>

#include "screen/picture_cells.h"

void draw_memband();
// One band row for the 128 x BandBpp addresses from `address`, with its left
// edge (the "%02X" label) at `at`; 20 cells by 8 rows.
void draw_memband_row(CellPlace at, uint32_t address);
