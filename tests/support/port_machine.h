// Test support for the port decoder tests: a machine of a given model in a
// known state (all latches 0, nothing enabled), and a dump of the latches a
// port access may change, for compact expectations ("7ffd=10 border=5").
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/zx_input.h"
#include "sound/ay_chip.h"

inline void reset_port_machine(uint32_t model) {
  comp = MachineState{};
  config = ConfigRecord{};
  config.model = model;
  config.ram_size = model_info(model).default_ram;
  config.frame = 71680;
  temp.sound_off = 0;
  temp.ram_mask = uint8_t(config.ram_size / 16 - 1);
  temp.rom_mask = 63;
  rom_128 = rom_page(0);
  rom_sos = rom_page(1);
  rom_sys = rom_page(2);
  rom_dos = rom_page(3);
  cpu.t = 0;
  cpu.frame_t = 71680;
  cpu.pc.w = 0x8000;
  ay_chips[0] = SoundChip{};
  ay_chips[1] = SoundChip{};
  fm_mute = 4;
  fm_status_switch = 0;
  init_input();
  magic_nmi_pending = 0;
  set_banks();
}

// "name=hex" for every latch, space separated.
inline std::string latch_dump() {
  char text[512];
  std::snprintf(text, sizeof text,
                "fe=%02x border=%x 7ffd=%02x 1ffd=%02x dffd=%02x fdfd=%02x eff7=%02x 7efd=%02x "
                "q00=%02x q80=%02x 77=%02x a77=%x cmos_index=%02x smuc_sys=%02x smuc_port=%02x "
                "ay_select=%x ide_hi=%02x ide_toggle=%x ide_direct=%x ide_read_hi=%02x "
                "ide_read_toggle=%x atm3_bf=%02x atm3_be=%x igro0=%02x igro1=%02x "
                "atm450=%02x atm450_rom=%02x flags=%02x sel0=%02x sel1=%02x nmi=%d",
                comp.latch_fe, comp.border_attr, comp.latch_7ffd, comp.latch_1ffd, comp.latch_dffd, comp.latch_fdfd,
                comp.latch_eff7, comp.latch_7efd, comp.latch_quorum_00, comp.latch_quorum_80, comp.latch_77,
                comp.atm_77_addr, comp.cmos_index, comp.smuc_sys, comp.smuc_port, comp.ay_select, comp.ide_write_hi,
                comp.ide_write_toggle, comp.ide_hi_direct, comp.ide_read_hi, comp.ide_read_toggle, comp.atm3_bf,
                comp.atm3_be_count, comp.igro_latch[0], comp.igro_latch[1], comp.atm450_ctrl[0], comp.atm450_ctrl[1],
                comp.machine_flags, ay_chips[0].selected, ay_chips[1].selected, magic_nmi_pending);
  return text;
}

// Every "name=value" token of `expected` appears in the dump; returns the
// tokens that do not, empty when all match.
inline std::string latch_mismatches(const std::string &expected) {
  const std::string dump = " " + latch_dump() + " ";
  std::istringstream tokens(expected);
  std::string token, missing;
  while (tokens >> token)
    if (dump.find(" " + token + " ") == std::string::npos) missing += token + " ";
  return missing.empty() ? missing : missing + "| have: " + dump;
}
