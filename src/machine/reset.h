// Machine reset into one of the ROM modes, and ROM-mode changes of a running
// machine (the NMI actions and the magic NMIs use those).
#pragma once

enum RomMode : int {
  ROM_MODE_KEEP = 0,   // reset_machine only: paging left to the caller
  ROM_MODE_SOS = 1,    // "Basic 48"
  ROM_MODE_DOS = 2,    // "TR-DOS"
  ROM_MODE_SYS = 3,    // "Service ROM"
  ROM_MODE_128 = 4,    // "Basic 128"
  ROM_MODE_CACHE = 5,  // "Cache"
};

// Text of a ROM mode for status messages; "???" for anything else.
const char* rom_mode_name(int mode);

// Change the ROM mode of the running machine and re-apply the paging.
void set_rom_mode(int mode);

// Full power-on reset, then set_rom_mode(mode) unless mode is 0.
void reset_machine(int mode);
