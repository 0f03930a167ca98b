// TR-DOS ROM traps at fixed addresses, recognised by the ROM bytes there.
#include "storage/trdos_traps.h"

#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "storage/wd1793.h"

namespace {

// Before an instruction, trdos_traps matches PC against fixed ROM addresses and the bytes found
// there. A match either pops the return address and zeroes two registers, sets loop counters to 1,
// or moves sector bytes between memory and the track buffer. The transfers share rw_offset,
// rw_count and DRQ with the controller's state machine, which finishes the command from where they
// stop.
uint8_t rom_byte(uint16_t a) { return bank_read[0][a & 0x3FFF]; }

// Memory goes through the debug pair so the debugger sees the traffic.
void poke(uint16_t a, uint8_t v) { main_debug_access.write(a, v); }
uint8_t peek(uint16_t a) { return main_debug_access.read(a); }

void ret() {
  const uint8_t lo = peek(cpu.sp.w);
  const uint8_t hi = peek(uint16_t(cpu.sp.w + 1));
  cpu.sp.w = uint16_t(cpu.sp.w + 2);
  cpu.pc.w = uint16_t(lo | hi << 8);
}

// Between bytes the controller sits in FDC_WAIT with its real step in next_state, so both are
// checked.
bool controller_in(uint32_t s) { return fdc.state == s || (fdc.state == FDC_WAIT && fdc.next_state == s); }

void fast_read() {
  fdc_led_read = 16;
  // A pending byte has already left the track and been counted, so it is stored first. With
  // 256-byte sectors rw_count is then 255, and B wraps back to its starting value.
  if (fdc.rqs & FDC_DRQ) {
    poke(cpu.hl.w, fdc.data);
    cpu.hl.w++;
    cpu.bc.h--;
    fdc.rqs &= uint8_t(~FDC_DRQ);
    fdc.status &= uint8_t(~WDS_DRQ);
  }
  TrackView& v = fdc.drive->view;
  if (v.data) {
    while (fdc.rw_count > 0) {
      poke(cpu.hl.w, v.data[fdc.rw_offset % v.length]);
      fdc.rw_offset = (fdc.rw_offset + 1) % v.length;
      fdc.rw_count--;
      cpu.hl.w++;
      cpu.bc.h--;
    }
  }
  // Steps over the two-byte INI, whose effects on HL and B were applied above.
  cpu.pc.w = uint16_t(cpu.pc.w + 2);
}

void fast_write() {
  fdc_led_write = 16;
  TrackView& v = fdc.drive->view;
  // The last byte is left to the program and write_byte, which then also writes the CRC.
  while (fdc.rw_count > 1) {
    const uint8_t b = peek(cpu.hl.w);
    if (v.data) {
      const uint32_t p = fdc.rw_offset % v.length;
      v.data[p] = b;
      set_mark(v.marks, p, false);
      v.parsed = 0;
      fdc.rw_offset = (p + 1) % v.length;
    } else {
      fdc.rw_offset++;
    }
    fdc.rw_count--;
    cpu.hl.w++;
    cpu.bc.h--;
  }
  cpu.pc.w = uint16_t(cpu.pc.w + 2);
}

}  // namespace

void trdos_traps() {
  const uint16_t pc = cpu.pc.w;
  if (pc < 0x3DFD || pc >= 0x4000 || !(comp.machine_flags & MF_DOS_ROM)) return;
  switch (pc) {
    case 0x3DFD:
      if (rom_byte(0x3DFD) == 0x3E && rom_byte(0x3DFF) == 0x0E) {
        ret();
        cpu.af.h = 0;
        cpu.bc.l = 0;
      }
      return;
    case 0x3EA0:
      if (rom_byte(0x3EA0) == 0x06 && rom_byte(0x3EA2) == 0x3E) {
        ret();
        cpu.af.h = 0;
        cpu.bc.h = 0;
      }
      return;
    case 0x3E01:
      // 0x0D is DEC C, so C = 1 makes it reach zero at once; PC stays here.
      if (rom_byte(0x3E01) == 0x0D) {
        cpu.af.h = 1;
        cpu.bc.l = 1;
      }
      return;
    case 0x3FEC:
      if (rom_byte(0x3FED) == 0xA2 && controller_in(FDC_READ_BYTE)) fast_read();
      return;
    case 0x3FD1:
      if (rom_byte(0x3FD2) == 0xA3 && (fdc.rqs & FDC_DRQ) && fdc.rw_count > 1 && controller_in(FDC_WRITE_BYTE))
        fast_write();
      return;
    default: return;
  }
}
