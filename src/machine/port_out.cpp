// The port write decoder. Tests run in a fixed order: the Igrosoft board,
// General Sound, the Z-Controller, TARN-DIVIDE IDE, the ATM 3 NMI ports,
// then the DOS-only ports (TR-DOS, SMUC, ATM, Profi, QUORUM) or the ports
// that answer outside DOS (DivIDE, ZIB, TARN IDE), then the common ports.
// A step that takes the write ends it unless it says it goes on.
#include "machine/ports.h"

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/atm.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/port_devices.h"
#include "machine/zx_input.h"
#include "sound/ay_chip.h"
#include "sound/sound_sources.h"
#include "storage/ide.h"
#include "storage/sdcard.h"

namespace {

// Devices get time 0 while sound is off, so their writes carry no position in the frame.
uint32_t sound_time() { return temp.sound_off ? 0 : cpu.t; }

// Call it before changing a dac_ level, so that the update still sees the old one. It does nothing
// while sound is off.
void dac_changing() {
  if (!temp.sound_off) port_devices.update_dac_levels();
}

// REG n: register n of master then slave.
void ide_reg(unsigned reg, uint8_t value) {
  // Both devices receive every register write; nothing here picks one of them.
  port_devices.ata_write_reg(ide[0], reg, value);
  port_devices.ata_write_reg(ide[1], reg, value);
}

void ide_data(uint16_t word) {
  port_devices.ata_write_data(ide[0], word);
  port_devices.ata_write_data(ide[1], word);
}

// REG n where register 0 is the data register, written as a word with the
// high byte latched earlier.
void ide_reg_or_data(unsigned reg, uint8_t value) {
  // The high byte must have been latched before the data write: 0x12 latched, then 0x34 written,
  // sends 0x1234.
  if (reg == 0) ide_data(uint16_t(comp.ide_write_hi << 8 | value));
  else ide_reg(reg, value);
}

// Data port of the interfaces that send a word as two byte writes, low byte
// first.
void ide_data_pair(uint8_t value) {
  // The latch holds the low byte here in spite of its name: from toggle 0, writing 0x34 stores it
  // and writing 0x12 then sends 0x1234.
  comp.ide_write_toggle ^= 1;
  if (comp.ide_write_toggle) comp.ide_write_hi = value;
  else ide_data(uint16_t(value << 8 | comp.ide_write_hi));
}

bool is_atm(uint32_t model) { return model == MODEL_ATM450 || model == MODEL_ATM710 || model == MODEL_ATM3; }
bool is_scorpion(uint32_t model) { return model == MODEL_SCORPION || model == MODEL_PROFSCORP; }

// The ATM page register of window (A15 A14) in the set chosen by 7FFD bit 4.
uint32_t &atm_page_register(uint32_t port) { return comp.atm_pages[(comp.latch_7ffd >> 4) & 1][(port >> 14) & 3]; }

SoundChip &addressed_ay(uint32_t port) {
  // Quadro takes the chip from A12, so select and data writes must agree on that line; the other
  // schemes use the latched choice.
  const uint32_t chip = config.ay_scheme == AY_SCHEME_QUADRO ? (port >> 12) & 1 : comp.ay_select & 1;
  return ay_chips[chip];
}

enum class Handled { yes, no };

// Step 6 for the Profi: its floppy, CMOS and IDE ports. `no` sends the
// write on to the generic floppy test.
Handled profi_dos_write(uint32_t port, uint8_t lo, uint8_t value) {
  const bool dffd5 = comp.latch_dffd & 0x20;
  // The same latch condition as on the read side. Both decoders must agree on it, or a program
  // would write one device and read another.
  if ((comp.latch_7ffd & 0x10) && dffd5) {
    if ((lo & 0x9F) == 0x83) {
      // Bits 5 and 6 pick the controller register: 0x83 goes to 0x1F and 0xE3 to 0x7F.
      port_devices.fdc_port_write(uint8_t((lo & 0x60) | 0x1F), value);
      return Handled::yes;
    }
    if ((lo & 0xE3) == 0x23) {
      port_devices.fdc_port_write(0xFF, value);
      return Handled::yes;
    }
    if ((port & 0x9F) == 0x9F && config.cmos != CMOS_NONE) {
      // A5 set writes the CMOS index, A5 clear writes the data at that index, so the index has to
      // be written first.
      if (port & 0x20) comp.cmos_index = value;
      else port_devices.write_cmos(value);
      return Handled::yes;
    }
    if ((lo & 0x9F) == 0x8B && config.hdd_scheme == HDD_PROFI) {
      // With A6 set, A5 chooses a register write or the high-byte latch. With A6 clear and A5 set,
      // only the value 6 on A8 to A10 reaches register 8; other values are swallowed.
      if (port & 0x40) {
        if (port & 0x20) ide_reg_or_data((port >> 8) & 7, value);
        else comp.ide_write_hi = value;
        return Handled::yes;
      }
      if (port & 0x20) {
        if ((port & 0x700) == 0x600) ide_reg(8, value);
        return Handled::yes;
      }
    }
    return Handled::no;
  }
  if ((lo & 0x83) == 0x03) {
    port_devices.fdc_port_write(uint8_t((lo & 0x60) | 0x1F), value);
    return Handled::yes;
  }
  if ((lo & 0xE3) == (dffd5 ? 0xA3 : 0xE3)) {
    port_devices.fdc_port_write(0xFF, value);
    return Handled::yes;
  }
  return Handled::no;
}

// Step 6: ports that answer only while MF_DOS_PORTS is set.
Handled dos_port_write(uint32_t port, uint8_t lo, uint8_t value) {
  const uint32_t model = config.model;
  const bool atm_paged = model == MODEL_ATM710 || model == MODEL_ATM3;

  // Does not return, because 0x2F to 0x8F also match the ATM IDE ports tested next, and one write
  // may serve both.
  if (model == MODEL_ATM3 && (lo & 0x1F) == 0x0F && (lo >> 5) >= 1 && (lo >> 5) <= 4)
    comp.atm3_regs[(lo >> 5) - 1] = value;  // goes on

  if (config.hdd_scheme == HDD_ATM && (port & 0x1F) == 0x0F) {
    if (port & 0x100) comp.ide_write_hi = value;
    else ide_reg_or_data((port >> 5) & 7, value);
    return Handled::yes;
  }

  if (config.smuc && (port & 0x18A3) == 0x18A2) {
    switch (port & 0xA044) {
      case 0x8000:
        // Bit 7 of the system byte decides whether this port takes CMOS data or the index, so the
        // program sets that byte through the A000 case first.
        if (comp.smuc_sys & 0x80) port_devices.write_cmos(value);
        else comp.cmos_index = value;
        return Handled::yes;
      case 0xA000:
        // The IDE reset needs bit 0 and the SMUC scheme, while the NVRAM and the system byte take
        // the value in either case.
        if ((value & 1) && config.hdd_scheme == HDD_SMUC) port_devices.ide_reset_channel();
        port_devices.write_nvram_port(value);
        comp.smuc_sys = value;
        return Handled::yes;
      case 0x2000: comp.smuc_port = value; return Handled::yes;
      default: break;
    }
  }

  if (config.hdd_scheme == HDD_SMUC && (port & 0x8044) == 0x8004) {
    // The system byte's top bit turns the whole IDE range into register 8, and then only addresses
    // with A8 low are written.
    if (comp.smuc_sys & 0x80) {
      if (!(port & 0x100)) ide_reg(8, value);
    } else if (port & 0x2000) {
      ide_reg_or_data((port >> 8) & 7, value);
    } else {
      comp.ide_write_hi = value;
    }
    return Handled::yes;
  }

  if (model == MODEL_ATM3 && (port & 0x3FFF) == 0x37F7) {
    uint32_t &reg = atm_page_register(port);
    // Keeps bit 9, clears bit 8 and stores the page number inverted. With bit 8 clear the window
    // shows RAM, and bit 9 still decides whether 7FFD supplies the low three page bits. Writing
    // 0x05 stores 0xFA plus the old bit 9.
    reg = (reg & 0x200) | (~value & 0xFFu);
    set_banks();
    return Handled::yes;
  }

  if (atm_paged && lo == 0x77) {
    write_atm_port77(port, value);
    return Handled::yes;
  }

  if ((model == MODEL_ATM710 && lo == 0xF7) || (model == MODEL_ATM3 && (port & 0x3FFF) == 0x3FF7)) {
    // Bits 6 and 7 of the value move up to bits 8 and 9 and choose the page kind; everything is
    // stored inverted. Value 0x7F becomes 0x13F ^ 0x33F = 0x200, RAM page 0 without the 7FFD bits.
    atm_page_register(port) = (uint32_t((value & 0xC0) << 2) | (value & 0x3F)) ^ 0x33F;
    set_banks();
    return Handled::yes;
  }

  bool floppy_test_only = false;
  // The palette shares its address with the floppy ports, so the write goes on to the floppy test
  // below, which it also matches.
  if (atm_paged && (port & 0x9F) == 0x9F && !(comp.atm_77_addr & 0x4000)) {
    write_atm_palette(value);
    floppy_test_only = true;
  }

  if (!floppy_test_only) {
    if (model == MODEL_PROFI) {
      if (profi_dos_write(port, lo, value) == Handled::yes) return Handled::yes;
    } else if (model == MODEL_QUORUM) {
      if ((lo & 0xFC) == 0x80) {
        port_devices.fdc_port_write(uint8_t(((lo & 3) << 5) | 0x1F), value);
        return Handled::yes;
      }
      if (lo == 0x85) {
        static constexpr uint8_t drive_bits[4] = {3, 0, 1, 3};
        // Translates the Quorum's control byte for the controller: bit 4 is inverted and the low
        // two bits are looked up as a drive number. Value 0x01 becomes 0x10, drive 0, and 0x12
        // becomes 0x01, drive 1.
        port_devices.fdc_port_write(0xFF, uint8_t(((value & 0xFC) ^ 0x10) | drive_bits[value & 3]));
        return Handled::yes;
      }
    }
  }

  if ((port & 0x1F) == 0x1F) {
    port_devices.fdc_port_write(lo, value);
    return Handled::yes;
  }
  return Handled::no;
}

// Step 7: IDE schemes and the ZIB chip select that answer outside DOS.
Handled non_dos_port_write(uint32_t port, uint8_t lo, uint8_t value) {
  const uint32_t hdd = config.hdd_scheme;
  if (hdd == HDD_DIVIDE && (port & 0xA3) == 0xA3) {
    if (lo == 0xA3) {
      ide_data_pair(value);
    } else {
      // Drops a half-written word, so the next write to A3 is taken as a low byte again.
      comp.ide_write_toggle = 0;
      ide_reg_or_data((port >> 2) & 7, value);
    }
    return Handled::yes;
  }
  // Answers only outside DOS, where 0x1F is not claimed by the floppy controller.
  if (lo == 0x1F && config.ay_scheme == AY_SCHEME_ZIB) {
    comp.ay_select = value & 1;
    return Handled::yes;
  }
  if ((hdd == HDD_TARN || hdd == HDD_TARN_A8) && (port & 6) == 0) {
    // The variants differ in the high-byte line, A0 or A8. Once the address group matches, the
    // write is consumed even if it selects no register.
    const bool high_byte = hdd == HDD_TARN ? (port & 1) : (port & 0x100);
    if (high_byte) {
      comp.ide_write_hi = value;
    } else if ((port & 0x18) == 0x08) {
      if ((port & 0xE0) == 0xC0) ide_reg(8, value);
    } else if ((port & 0x18) == 0x10) {
      ide_reg_or_data((port >> 5) & 7, value);
    }
    return Handled::yes;
  }
  return Handled::no;
}

// Must stay in step with the test of the same name in the read decoder, so that border and
// keyboard answer at the same addresses.
bool is_port_fe(uint32_t port) {
  const uint32_t model = config.model;
  if (is_scorpion(model) && !(comp.machine_flags & MF_DOS_PORTS)) return (port & 0x23) == 0x22;
  if (model == MODEL_QUORUM) return (port & 0x99) == 0x98;
  return !(port & 1);
}

void write_port_fe(uint32_t port, uint8_t lo, uint8_t value) {
  const uint32_t model = config.model;
  // Bits 3 and 4 are the tape output and the beeper. The update runs only when one of them
  // changes, and before the new levels are stored.
  if (((value ^ comp.latch_fe) & 0x18) && !temp.sound_off) port_devices.update_dac_levels();
  dac_beeper = (value & 0x10) ? config.beeper_vol : 0;
  dac_mic = (value & 0x08) ? config.mic_out_vol : 0;

  uint8_t border = value & 7;
  // On the ATM models address line A3 supplies the fourth colour bit, inverted: value 2 gives
  // border 2 through port FE and 10 through port F6.
  if (is_atm(model) && !(port & 8)) border += 8;
  if (border != comp.border_attr) {
    port_devices.paint_ray();  // the old border up to now
    // Stored only after painting, or the part of the frame already passed would be drawn in the
    // new colour.
    comp.border_attr = border;
  }

  if (model == MODEL_ATM450) write_atm450_control(lo);

  if (model == MODEL_PROFI && !(port & 0x80) && (comp.latch_dffd & 0x80)) {
    // The palette index is the inverted low four bits of the previous FE value and the colour is
    // the inverted high address byte. After an FE value of 5 this sets entry 10, so latch_fe must
    // not be updated before this point.
    comp.palette_map[~comp.latch_fe & 0x0F] = uint8_t(~(port >> 8));
    temp.palette_dirty = 1;
  }
  comp.latch_fe = value;
}

bool paging_locked() {
  // Once bit 5 is latched, later 7FFD writes are dropped by write_7ffd, so the program cannot
  // clear it through that port unless one of the exceptions below holds.
  if (!(comp.latch_7ffd & 0x20)) return false;
  const uint32_t model = config.model;
  // Bit 5 is a page bit on the 1 MB Pentagon while EFF7 leaves it so.
  if (model == MODEL_PENTAGON && config.ram_size == 1024 && !(comp.latch_eff7 & 4)) return false;
  // DFFD bit 4 on the Profi opens the lock; it also puts RAM page 0 in window 0.
  if (model == MODEL_PROFI && (comp.latch_dffd & 0x10)) return false;
  return true;
}

void write_7ffd(uint8_t value) {
  if (paging_locked()) return;
  // Painted before the latch changes, so that the lines already passed come from the old screen
  // page.
  if ((comp.latch_7ffd ^ value) & 0x08) port_devices.paint_ray();  // screen page flips
  comp.latch_7ffd = value;
  apply_banks();
}

// A1 = 0, A15 = 0: 1FFD, 7EFD, the ATM450 palette, 7FFD.
void write_low_paging_port(uint32_t port, uint8_t value) {
  const uint32_t model = config.model;
  // The three models decode 1FFD with different address lines. These tests precede the 7FFD ones,
  // since some models accept almost any address left over as 7FFD. set_banks can be called
  // directly because the Igrosoft board has left the decoder long before.
  if ((model == MODEL_PLUS3 && (port & 0xF002) == 0x1000) || (model == MODEL_KAY && (port & 0xC003) == 0x0001) ||
      (is_scorpion(model) && (port & 0xC023) == 0x0021)) {
    comp.latch_1ffd = value;
    set_banks();
    return;
  }
  if (model == MODEL_PROFSCORP && port == 0x7EFD) {
    comp.latch_7efd = value;
    set_banks();
    return;
  }
  if (model == MODEL_ATM450 && !(port & 0x200)) {
    write_atm_palette(value);
    return;
  }
  // The Scorpion and the Quorum decode 7FFD more strictly, so other addresses are ignored for
  // paging. The remaining models latch the write whatever the other lines say.
  if (is_scorpion(model) && (port & 0xC023) != 0x4021) return;
  if (model == MODEL_QUORUM && (port & 0x801A) != 0x0018) return;
  write_7ffd(value);
}

void write_high_paging_port(uint32_t port, uint8_t value) {
  const uint32_t model = config.model;
  // A15 is already known to be high from the caller, so this test adds only A13 and A1 low.
  if (model == MODEL_PROFI && (port & 0x2002) == 0) {
    comp.latch_dffd = value;
    set_banks();
  } else if (model == MODEL_ATM450 && (port & 0x8202) == 0x8000) {
    comp.latch_fdfd = value;
    set_banks();
  } else if (model == MODEL_QUORUM && (port & 0xA01A) == 0x8018) {
    comp.latch_quorum_80 = value;
    set_banks();
  }
}

void write_ay_select(uint32_t port, uint8_t value) {
  // Values F8 to FF are control codes: bit 0 picks the chip, and with a YM2203 bits 1 and 2 set
  // the status switch and the mute. The write still goes on to the register select below, already
  // addressed to the newly picked chip.
  if (config.ay_scheme == AY_SCHEME_DWEP && (value & 0xF8) == 0xF8) {
    comp.ay_select = value & 1;
    if (config.ay_chip == CHIP_YM2203) {
      fm_mute = value & 4;
      fm_status_switch = value & 2;
    }
  }
  ay_select_register(addressed_ay(port), value);
}

void write_ay_data(uint32_t port, uint8_t value) {
  SoundChip &chip = addressed_ay(port);
  port_devices.ay_write(chip, sound_time(), value);
  // The chip receives the write first; the strobe then lets the emulated mouse react to the same
  // value.
  if (config.mouse == MOUSE_AY && chip.selected == 14) strobe_ay_mouse(value);
}

void write_a1_low(uint32_t port, uint8_t lo, uint8_t value) {
  if (config.covox_dd && lo == 0xDD) {
    dac_changing();
    dac_covox_dd = value * config.covox_dd_vol / 256;
  }
  // Paging and AY tests are independent, so one write can do both: on the Profi, DFFD latches a
  // page and also matches the AY select mask.
  if (!(port & 0x8000)) write_low_paging_port(port, value);
  else write_high_paging_port(port, value);

  if ((port & 0xC0FF) == 0xC0FD) write_ay_select(port, value);
  else if ((port & 0xC000) == 0x8000 && config.ay_scheme != AY_SCHEME_NONE) write_ay_data(port, value);
}

void write_cmos_ports(uint32_t port, uint8_t value) {
  uint32_t index_port = 0, data_port = 0;
  // The Pentagon exposes its CMOS ports only while EFF7 bit 7 is set. The ATM 3 has them in both
  // modes, at different addresses.
  if (config.model == MODEL_PENTAGON && (comp.latch_eff7 & 0x80)) {
    index_port = 0xDFF7;
    data_port = 0xBFF7;
  } else if (config.model == MODEL_ATM3) {
    const bool dos = comp.machine_flags & MF_DOS_PORTS;
    index_port = dos ? 0xDFF7 : 0xDEF7;
    data_port = dos ? 0xBFF7 : 0xBEF7;
  } else {
    return;
  }
  if (port == index_port) comp.cmos_index = value;
  else if (port == data_port) port_devices.write_cmos(value);
}

void write_eff7(uint8_t value) {
  const uint8_t old = comp.latch_eff7;
  const uint8_t mask = config.eff7_mask;
  // Bits set in the configured mask keep their old value and bit 4 is forced to 1. With mask 0,
  // writing 0x08 over 0x10 gives 0x18.
  comp.latch_eff7 = uint8_t((old & mask) | (value & ~mask) | 0x10);
  // Clearing bit 0 resets all four counters, so counting starts from zero when the bit is set
  // again.
  if (!(comp.latch_eff7 & 1)) {
    for (uint8_t &c : eff7_counters) c = 0;
  }
  // Only bits 2 and 3 take part in paging, so the other bits do not cost a bank rebuild.
  if ((old ^ comp.latch_eff7) & 0x0C) set_banks();
}

// The tests do not exclude each other: a single write can reach the sound outputs, the CMOS and
// the modem in turn.
void write_a1_high(uint32_t port, uint8_t lo, uint8_t value) {
  if (config.sd && (port & 0xAF) == 0x0F) {
    // Address bits 4 and 6 form the channel number: 0x0F, 0x1F, 0x4F and 0x5F give 0 to 3.
    // Channels 0 and 1 are summed for the left side, 2 and 3 for the right.
    comp.soundrive[((lo >> 4) & 1) | ((lo >> 5) & 2)] = value;
    dac_changing();
    dac_sd_left = (comp.soundrive[0] + comp.soundrive[1]) * config.sd_vol >> 8;
    dac_sd_right = (comp.soundrive[2] + comp.soundrive[3]) * config.sd_vol >> 8;
  }
  if (config.covox_fb && !(port & 4)) {
    dac_changing();
    dac_covox_fb = value * config.covox_fb_vol / 256;
  }
  if (config.saa1099 && lo == 0xFF) {
    // A8 separates the address write from the data write; only the data write carries a time.
    if (port & 0x100) port_devices.saa_write_address(value);
    else port_devices.saa_write_data(sound_time(), value);
  }
  if (config.model == MODEL_PENTAGON && port == 0xEFF7) write_eff7(value);
  if (config.cmos != CMOS_NONE) write_cmos_ports(port, value);
  if (config.modem && (port & 0xF8FF) == 0xF8EF) port_devices.uart_write_reg((port >> 8) & 7, value);
}

}  // namespace

void port_out_igrosoft(uint32_t port, uint8_t value) {
  const uint8_t lo = port & 0xFF;
  if (lo == 0xF1) {
    comp.igro_latch[0] = value;
    apply_banks();
  } else if (lo >= 0xF8 && lo <= 0xFD) {
    // Ports F8 to FD all set the same bank byte, which set_banks_igrosoft uses for windows 0, 2
    // and 3 as far as they depend on it.
    comp.igro_latch[1] = value;
    apply_banks();
  } else if (lo == 0x38) {
    ay_select_register(ay_chips[0], value);
  } else if (lo == 0x39) {
    port_devices.ay_write(ay_chips[0], sound_time(), value);
  }
}

void port_out(uint32_t port, uint8_t value) {
  port &= 0xFFFF;
  // Recorded before decoding, so even a write that no device takes is visible in these variables.
  last_out_port = int32_t(port);
  last_port_value = value;
  const uint8_t lo = port & 0xFF;
  const uint32_t model = config.model;

  // The Igrosoft board replaces the whole decoder. Its early return is why the paging writes below
  // may call set_banks instead of apply_banks.
  if (model == MODEL_IGROSOFT) {
    port_out_igrosoft(port, value);
    return;
  }

  if (config.gs_type != GS_NONE && (lo == 0x33 || (lo & 0xF7) == 0xB3)) {
    // The emulated card gets only the low byte of the address, while the high-level version gets
    // the full port.
    if (config.gs_type == GS_Z80) port_devices.gs_write_port(lo, value);
    else port_devices.gs_hle_command(port, value);
    return;
  }

  if (config.zc && lo == 0x57) {
    port_devices.sd_spi_write(sd_zc, value);
    return;
  }

  if (config.hdd_scheme == HDD_TARN_DIVIDE) {
    if ((port & 0x1E) == 0x10) {
      if (lo == 0x11) {
        // Writing port 11 announces a high byte sent first: 0x12 here and then 0x34 to port 10
        // sends 0x1234 at once. Clearing the toggle also drops a half-written word.
        comp.ide_write_hi = value;
        comp.ide_write_toggle = 0;
        comp.ide_hi_direct = 1;
      } else if (lo == 0x10) {
        comp.ide_write_toggle ^= 1;
        if (comp.ide_hi_direct) {
          comp.ide_hi_direct = 0;
          ide_data(uint16_t(comp.ide_write_hi << 8 | value));
        } else if (comp.ide_write_toggle) {
          // Without a preceding port 11 write the pair comes low byte first: from toggle 0, 0x34
          // is kept here and 0x12 then completes 0x1234.
          comp.ide_write_hi = value;
        } else {
          ide_data(uint16_t(value << 8 | comp.ide_write_hi));
          comp.ide_write_hi = value;
        }
      } else {
        comp.ide_write_toggle = 0;
        ide_reg_or_data((port >> 5) & 7, value);
      }
      return;
    }
    if (lo == 0xC8) {
      ide_reg(8, value);
      return;
    }
  }

  if (model == MODEL_ATM3) {
    if (lo == 0xBF) {
      // A falling edge of bit 3 requests the NMI, so the old value has to be compared before it is
      // overwritten. Writing 0 twice requests it once.
      if ((comp.atm3_bf & 8) && !(value & 8)) magic_nmi_pending = 1;
      comp.atm3_bf = value;
      set_banks();
      return;
    }
    if (lo == 0xBE) {
      comp.atm3_be_count = 2;  // the NMI state ends two instructions later
      return;
    }
  }

  // Decided by the flag as it stands before this write; a paging change made by the write affects
  // only the next port access.
  if (comp.machine_flags & MF_DOS_PORTS) {
    if (dos_port_write(port, lo, value) == Handled::yes) return;
  } else {
    if (non_dos_port_write(port, lo, value) == Handled::yes) return;
  }

  // Common ports.
  if (model == MODEL_QUORUM && lo == 0x00) {
    comp.latch_quorum_00 = value;
    set_banks();
    return;
  }
  if (is_port_fe(port)) write_port_fe(port, lo, value);  // goes on
  // A1 splits the remaining ports in two. A port with both A0 and A1 low can therefore set the
  // border and reach the paging tests with one write.
  if (!(port & 2)) write_a1_low(port, lo, value);
  else write_a1_high(port, lo, value);
}
