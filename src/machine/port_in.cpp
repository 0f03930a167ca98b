// The port read decoder, in the same order as the writer: General Sound,
// the Z-Controller, the ATM 3 status ports, TARN-DIVIDE IDE, QUORUM's extra
// key rows, the DOS-only or the non-DOS ports, then the common ports.
// Several reads have side effects: paging (ATM450 ROM select, cache), the
// tape catching up or starting, the IDE two-read toggles, input LED marks.
#include "machine/ports.h"

#include "config/settings.h"
#include "machine/atm.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/port_devices.h"
#include "machine/zx_input.h"
#include "sound/ay_chip.h"
#include "storage/ide.h"
#include "storage/sdcard.h"
#include "storage/wd1793.h"

namespace {

// REG n: the AND of both devices' register n.
uint8_t ide_reg(unsigned reg) {
  // Both reads take place even when the first gives 0, because & does not short-circuit, so each
  // device sees any side effect of the read.
  return port_devices.ata_read_reg(ide[0], reg) & port_devices.ata_read_reg(ide[1], reg);
}

// DATA: one word from both devices, ANDed; the high byte is kept for the
// next read of the high-byte port, the low byte is returned.
uint8_t ide_data() {
  // Each call consumes a word from both devices, so it must run once per word. A word 0x1234
  // returns 0x34 and leaves 0x12 in ide_read_hi.
  const uint16_t w = port_devices.ata_read_data(ide[0]) & port_devices.ata_read_data(ide[1]);
  comp.ide_read_hi = uint8_t(w >> 8);
  return uint8_t(w);
}

uint8_t ide_reg_or_data(unsigned reg) { return reg == 0 ? ide_data() : ide_reg(reg); }

// Data port of the interfaces that read a word as two bytes, low first.
uint8_t ide_data_pair() {
  // The toggle flips before the test: from 0, the first read fetches a word and returns its low
  // byte, and the second returns the kept high byte without touching the devices. Register
  // accesses reset the toggle so that a new transfer starts on a low byte.
  comp.ide_read_toggle ^= 1;
  return comp.ide_read_toggle ? ide_data() : comp.ide_read_hi;
}

// Only bits 6 and 7 carry the request lines; the other six read as 1.
uint8_t fdc_status_lines() { return port_devices.fdc_request_lines() | 0x3F; }

bool is_scorpion(uint32_t model) { return model == MODEL_SCORPION || model == MODEL_PROFSCORP; }

constexpr int NOT_DECODED = -1;

// ATM 3 port BE: status bytes chosen by the high byte.
int atm3_status(uint8_t h) {
  // Numbers the eight page registers in a row: 0 to 3 are the windows of the first set, 4 to 7
  // those of the second.
  auto reg = [](unsigned i) { return comp.atm_pages[(i >> 2) & 1][i & 3]; };
  // The registers hold page bits inverted, so this inverts them back: 0x05 written through 37F7 is
  // stored as 0xFA and reads as 0x05.
  if (h < 8) return uint8_t(~reg(h));
  if (h == 8 || h == 9) {
    const unsigned bit = h;  // bit 8 or bit 9 of each register
    uint8_t v = 0;
    // Gathers one bit from each register, register i into bit i, then returns the byte inverted
    // like the page numbers.
    for (unsigned i = 0; i < 8; i++) v |= uint8_t(((reg(i) >> bit) & 1) << i);
    return uint8_t(~v);
  }
  if (h == 10) return comp.latch_7ffd;
  if (h == 12) {
    const uint32_t a = comp.atm_77_addr;
    return ((a & 0x4400) ? 0x80 : 0) | ((a & 0x200) ? 0x40 : 0) | ((a & 0x100) ? 0x20 : 0) | (comp.latch_77 & 0x0F);
  }
  if (h == 13) return read_atm_palette();
  return NOT_DECODED;
}

int profi_dos_read(uint32_t port, uint8_t lo) {
  const bool dffd5 = comp.latch_dffd & 0x20;
  // With both latch bits set the floppy moves to other addresses, making room for the CMOS and IDE
  // ports. Either bit clear leaves only the floppy tests at the end.
  if ((comp.latch_7ffd & 0x10) && dffd5) {
    // Rebuilds the usual controller address from bits 5 and 6: 0x83 becomes 0x1F, 0xA3 becomes
    // 0x3F, 0xC3 becomes 0x5F and 0xE3 becomes 0x7F.
    if ((lo & 0x9F) == 0x83) return port_devices.fdc_port_read(uint8_t((lo & 0x60) | 0x1F));
    if ((lo & 0xE3) == 0x23) return fdc_status_lines();
    if ((port & 0x9F) == 0x9F && config.cmos != CMOS_NONE && !(port & 0x20)) return port_devices.read_cmos();
    if ((lo & 0x9F) == 0x8B && config.hdd_scheme == HDD_PROFI && (port & 0x40))
      return (port & 0x20) ? comp.ide_read_hi : ide_reg_or_data((port >> 8) & 7);
    return NOT_DECODED;
  }
  if ((lo & 0x83) == 0x03) return port_devices.fdc_port_read(uint8_t((lo & 0x60) | 0x1F));
  if ((lo & 0xE3) == (dffd5 ? 0xA3 : 0xE3)) return fdc_status_lines();
  return NOT_DECODED;
}

int dos_port_read(uint32_t port, uint8_t lo) {
  const uint32_t model = config.model;
  // Low bytes 0x2F, 0x4F, 0x6F and 0x8F read registers 0 to 3. This is tested before the ATM IDE
  // ports, which share the low five bits.
  if (model == MODEL_ATM3 && (lo & 0x1F) == 0x0F && (lo >> 5) >= 1 && (lo >> 5) <= 4)
    return comp.atm3_regs[(lo >> 5) - 1];

  if (config.hdd_scheme == HDD_ATM && (port & 0x1F) == 0x0F)
    return (port & 0x100) ? comp.ide_read_hi : ide_reg_or_data((port >> 5) & 7);

  if (config.smuc && (port & 0x18A3) == 0x18A2) {
    switch (port & 0xA044) {
      case 0x8000: return port_devices.read_cmos();
      case 0xA000: return port_devices.nvram_data_out();
      case 0x2000: return comp.smuc_port | 0x3F;
      case 0x0000: return 0x3F;
      case 0x0004:
      case 0x2004: return 0x57;
      default: break;
    }
  }

  // With bit 7 of the SMUC system byte set, these addresses reach IDE register 8. Otherwise A13
  // chooses between a register, numbered by A8 to A10, and the kept high byte.
  if (config.hdd_scheme == HDD_SMUC && (port & 0x8044) == 0x8004) {
    if (comp.smuc_sys & 0x80) return (port & 0x100) ? 0xFF : ide_reg(8);
    return (port & 0x2000) ? ide_reg_or_data((port >> 8) & 7) : comp.ide_read_hi;
  }

  if (model == MODEL_PROFI) {
    const int v = profi_dos_read(port, lo);
    if (v != NOT_DECODED) return v;
  }

  // Ports 0x80 to 0x83 become the controller's 0x1F, 0x3F, 0x5F and 0x7F.
  if (model == MODEL_QUORUM && (lo & 0xFC) == 0x80) return port_devices.fdc_port_read(uint8_t(((lo & 3) << 5) | 0x1F));

  if ((lo & 0x9F) == 0x1F || lo == 0xFF) return port_devices.fdc_port_read(lo);
  return NOT_DECODED;
}

int non_dos_port_read(uint32_t port, uint8_t lo) {
  const uint32_t hdd = config.hdd_scheme;
  if (hdd == HDD_DIVIDE && (port & 0xA3) == 0xA3) {
    if (lo == 0xA3) return ide_data_pair();
    // A register access ends any half-read word, so the next read of A3 fetches a fresh one.
    comp.ide_read_toggle = 0;
    return ide_reg_or_data((port >> 2) & 7);
  }
  if ((hdd == HDD_TARN || hdd == HDD_TARN_A8) && (port & 6) == 0) {
    // The two TARN variants differ only in the line that selects the high byte: A0 or A8.
    const bool high_byte = hdd == HDD_TARN ? (port & 1) : (port & 0x100);
    if (high_byte) return comp.ide_read_hi;
    // Preset to FF so that a high byte read after a non-data register gives FF; a data read just
    // below overwrites it.
    comp.ide_read_hi = 0xFF;
    if ((port & 0x18) == 0x08) return (port & 0xE0) == 0xC0 ? ide_reg(8) : 0xFF;
    if ((port & 0x18) == 0x10) return ide_reg_or_data((port >> 5) & 7);
    return 0xFF;
  }
  return NOT_DECODED;
}

bool is_port_fe(uint32_t port) {
  const uint32_t model = config.model;
  // Outside DOS the Scorpion also checks A5 and A1, so an even port such as 0xFC is not taken as
  // FE.
  if (is_scorpion(model) && !(comp.machine_flags & MF_DOS_PORTS)) return (port & 0x23) == 0x22;
  if (model == MODEL_QUORUM) return (port & 0x99) == 0x98;
  return !(port & 1);
}

uint8_t read_kempston(uint32_t port) {
  if (config.mouse == MOUSE_KEMPSTON) {
    // Setting these bits leaves only A8 and A10 of the high byte significant, so mirrors of the
    // mouse ports answer too. An address with A10 high and A8 low matches none and reads the
    // joystick.
    const uint32_t p = port | 0xFA00;
    if (p == 0xFADF || p == 0xFBDF || p == 0xFFDF) {
      input.led_flags |= INPUT_LED_MOUSE;
      if (p == 0xFBDF) return read_kempston_x();
      if (p == 0xFFDF) return read_kempston_y();
      return input.mouse_buttons;
    }
  }
  input.led_flags |= INPUT_LED_JOYSTICK;
  uint8_t v = config.kjoystick ? input.kjoy : 0xFF;
  // On the Scorpion the top bits come from the floppy controller's lines: bits 6 and 7 are live
  // and bit 5 reads 1.
  if (is_scorpion(config.model)) v = uint8_t((v & 0x1F) | (fdc_status_lines() & 0xE0));
  return v;
}

uint8_t read_port_fe(uint32_t port) {
  const uint8_t h = uint8_t(port >> 8);
  // Checks the byte in window 0 as well as PC, so another ROM or RAM page mapped there does not
  // start the tape by chance. Starting comes before the level is sampled, so this same read
  // already sees the running tape.
  if (cpu.pc.w == 0x0564 && bank_read[0][0x0564] == 0x1F && config.tape_autostart && port_devices.tape_can_start())
    port_devices.play_tape();

  // ORing with 0xBF keeps only bit 6 of the tape level and presets the key bits to 1, the released
  // state.
  uint8_t v = uint8_t(port_devices.sample_tape_level()) | 0xBF;
  input.led_rows &= h;
  if (config.atm_kbd) {
    v = read_atm_keyboard(h, v);
  } else {
    // Rows are selected by a 0 in the high byte and pressed keys read as 0, so several selected
    // rows combine by AND: h = 0xFE reads row 0 alone, h = 0 reads all eight.
    for (unsigned row = 0; row < 8; row++)
      if (!(h & (1u << row))) v &= input.matrix[row];
  }
  if (config.model == MODEL_ATM450) v = uint8_t((v & 0x7F) | read_atm450_fe_bit7(cpu.t));
  return v;
}

uint8_t read_ay(uint32_t port) {
  if ((port & 0xC0FF) != 0xC0FD) return 0xFF;
  // On this scheme with a YM2203, register reads are blocked until the status switch is set
  // through a select write.
  if (config.ay_scheme == AY_SCHEME_DWEP && config.ay_chip == CHIP_YM2203 && !fm_status_switch) return 0x7F;
  // The Quadro scheme picks the chip by A12 of each access; the others use the chip latched by the
  // last select.
  const uint32_t c = config.ay_scheme == AY_SCHEME_QUADRO ? (port >> 12) & 1 : comp.ay_select & 1;
  const SoundChip &chip = ay_chips[c];
  // The mouse takes the place of register 14, so the chip's own value there is not returned while
  // the AY mouse is configured.
  if (config.mouse == MOUSE_AY && chip.selected == 14) {
    input.led_flags |= INPUT_LED_MOUSE;
    return read_ay_mouse();
  }
  return ay_read(chip);
}

// The port that reads CMOS data, or 0 when none does.
uint32_t cmos_data_port() {
  if (config.cmos == CMOS_NONE) return 0;
  if (config.model == MODEL_ATM3) return (comp.machine_flags & MF_DOS_PORTS) ? 0xBFF7 : 0xBEF7;
  return (comp.latch_eff7 & 0x80) ? 0xBFF7 : 0;
}

uint8_t decode(uint32_t port) {
  const uint8_t lo = port & 0xFF;
  const uint32_t model = config.model;

  if (config.gs_type != GS_NONE && (lo & 0xF7) == 0xB3) return port_devices.gs_read_port(port);
  if (config.zc && lo == 0x57) return port_devices.sd_spi_read(sd_zc);

  if (model == MODEL_ATM3) {
    if (lo == 0xBF) return comp.atm3_bf;
    if (lo == 0xBE) {
      const int v = atm3_status(uint8_t(port >> 8));
      // A status number that is not decoded falls through to the later tests instead of returning
      // FF here.
      if (v != NOT_DECODED) return uint8_t(v);
    }
  }

  if (config.hdd_scheme == HDD_TARN_DIVIDE) {
    if ((port & 0x1E) == 0x10) {
      if (lo == 0x11) {
        comp.ide_read_toggle = 0;
        return comp.ide_read_hi;
      }
      if (lo == 0x10) return ide_data_pair();
      comp.ide_read_toggle = 0;
      return ide_reg_or_data((port >> 5) & 7);
    }
    if (lo == 0xC8) return ide_reg(8);
  }

  if (model == MODEL_QUORUM && lo == 0x7E) return read_key_rows(uint8_t(port >> 8));

  // Exactly one of the two groups is tried. The flag comes from set_banks, so the same address can
  // reach different devices before and after a paging change.
  const int v = (comp.machine_flags & MF_DOS_PORTS) ? dos_port_read(port, lo) : non_dos_port_read(port, lo);
  if (v != NOT_DECODED) return uint8_t(v);

  // Common ports.
  if (!(port & 0x20)) return read_kempston(port);
  if (is_port_fe(port)) return read_port_fe(port);

  if ((port & 0x8202) == 0x0200) {
    if (config.hdd_scheme == HDD_ATM)
      return uint8_t(0x3F + (port_devices.ata_read_intrq(ide[0]) & port_devices.ata_read_intrq(ide[1]) & 0x40));
    if (model == MODEL_ATM710) return 0x7F;
    // Other models do not decode this port here: the later tests decide.
  }

  if (lo == 0xFD && config.ay_scheme != AY_SCHEME_NONE) return read_ay(port);

  if (!(port & 4)) {
    if (model == MODEL_ATM450) {
      // Reading is what changes the paging here: the low address byte itself is stored, and its
      // top bit can put the service ROM in window 0.
      comp.atm450_ctrl[1] = lo;  // the ROM-select flag byte
      set_banks();
    } else if (config.cache) {
      // Address bit 7 switches the cache on or off. Only the flag changes here; apply_banks then
      // maps the page, so it must follow.
      comp.machine_flags = uint8_t((comp.machine_flags & ~MF_CACHE) | ((port & 0x80) ? MF_CACHE : 0));
      apply_banks();
    }
    return 0xFF;
  }

  // A result of 0 means no port and must be tested before the comparison, since 0 is also a valid
  // address.
  if (const uint32_t cmos_port = cmos_data_port(); cmos_port && port == cmos_port) return port_devices.read_cmos();
  if (config.modem && (port & 0xF8FF) == 0xF8EF) return port_devices.uart_read_reg((port >> 8) & 7);
  if ((config.port_ff & 1) && lo == 0xFF) return port_devices.floating_bus();
  return 0xFF;
}

}  // namespace

uint8_t read_atm450_fe_bit7(uint32_t t) {
  struct Window {
    uint32_t from, to;
  };
  static constexpr Window short_frame[3] = {{7200, 7240}, {7284, 7324}, {7326, 7366}};
  static constexpr Window long_frame[3] = {{21514, 21554}, {21703, 21783}, {21808, 21848}};
  // The frame length chooses the set of intervals. Each is half open: with the short frame, t =
  // 7200 reads 0 and t = 7240 reads 0x80 again.
  const Window *w = cpu.frame_t < 80000 ? short_frame : long_frame;
  for (int i = 0; i < 3; i++)
    if (t >= w[i].from && t < w[i].to) return 0;
  return 0x80;
}

uint8_t port_in(uint32_t port) {
  // Only sixteen address bits are decoded. Exact comparisons further down, such as those for the
  // CMOS ports, rely on this mask.
  port &= 0xFFFF;
  last_in_port = int32_t(port);
  return decode(port);
}
