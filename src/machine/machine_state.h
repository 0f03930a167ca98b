// The emulated machine's state record `comp`: every port latch, the paging
// registers of the eleven models, the frame clock and the small device
// latches that the port decoders keep. Paging meaning of the latches lives in
// memory.cpp (set_banks); the port decoders only store values and call it.
#pragma once

#include <cstdint>

#include "storage/tape_player.h"

// machine_flags bits. set_banks keeps MF_DOS_ROM, MF_CACHE and MF_PROF_ROM
// and recomputes the rest from the latches after every paging change.
enum : uint8_t {
  MF_DOS_PORTS = 0x01,            // TR-DOS (and other DOS-only) ports answer
  MF_DOS_ROM = 0x02,              // DOS mode: the DOS ROM pair is mapped
  MF_ENTER_DOS_3D = 0x04,         // executing at 0x3Dxx enters DOS mode
  MF_LEAVE_DOS_IN_RAM = 0x08,     // executing from a RAM window leaves DOS
  MF_LEAVE_DOS_ABOVE_ROM = 0x10,  // executing at 0x4000 or above leaves DOS
  MF_CACHE = 0x20,                // cache pages mapped at 0x0000
  MF_FLOATING_BUS = 0x40,         // unattached ports / IM 2 vector float
  MF_PROF_ROM = 0x80,             // ProfROM bank switching is active
};

struct MachineState {
  // Paging and system port latches.
  uint8_t latch_fe;
  uint8_t latch_7ffd;
  uint8_t latch_1ffd;
  uint8_t latch_dffd;
  uint8_t latch_fdfd;
  uint8_t latch_eff7;
  uint8_t latch_77;    // ATM 7.10 / ATM 3 port 77 data
  uint8_t latch_7efd;  // ZS Scorpion + ProfROM
  uint8_t latch_quorum_00;
  uint8_t latch_quorum_80;

  // Frame clock: t-states of all finished frames, and their count.
  uint64_t frame_start_t;
  uint32_t frames;

  // ATM-Turbo paging.
  uint8_t atm450_ctrl[2];    // [0] control latch, [1] ROM-select flag byte (bit 7 = service ROM)
  uint32_t atm_pages[2][4];  // per 7FFD bit 4, per window: bits 0-7 page, bits 8-9 kind
  uint32_t atm_77_addr;  // address of the last port-77 write: bit 8 pages on, bit 9 DOS off, bit 14 palette port off
  uint8_t atm3_bf;
  uint8_t atm3_be_count;  // instructions left until the ATM 3 NMI state ends
  uint8_t atm3_regs[4];   // ATM 3 DOS ports 2F, 4F, 6F, 8F

  uint8_t igro_latch[2];  // Igrosoft: [0] port F1, [1] the bank (2 after reset)
  uint8_t profrom_bank;   // 0-3
  uint8_t machine_flags;  // MF_* bits

  uint8_t border_attr;  // below 16 on every model
  uint8_t cmos_index;
  uint8_t smuc_sys;
  uint8_t smuc_port;  // SMUC 7FBA
  uint8_t soundrive[4];
  uint32_t ay_select;  // which AY chip the AY ports address, 0 or 1

  uint8_t palette_map[16];  // live palette codes, ZX colour 0-15

  // IDE byte latches shared by the port writer and reader.
  uint8_t ide_write_hi;
  uint8_t ide_write_toggle;
  uint8_t ide_hi_direct;
  uint8_t ide_read_hi;
  uint8_t ide_read_toggle;

  TapePlayer tape;
};

extern MachineState comp;

// The palette map loaded at start-up and by resets of the palette models:
// ZX colours 0-15 as machine palette codes.
extern const uint8_t default_palette_map[16];
