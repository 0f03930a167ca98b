// Paging of the eleven models: turns the port latches in `comp` into the four
// read and write windows of the main Z80, the DOS-mode flags and the screen
// page. Everything is recomputed as a whole after each change, so a memory
// access is one table lookup and one add.
#include "machine/memory.h"

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/models.h"

// Aligned to 64 bytes and laid out as 611 pages of 16 KB. Page kinds are told apart by pointer
// comparison alone, so the order of the regions inside the block must not change.
alignas(64) uint8_t memory_block[MEMORY_PAGES * PAGE_SIZE];

uint8_t* bank_read[4];
uint8_t* bank_write[4];

uint8_t* rom_128 = rom_page(0);
uint8_t* rom_sos = rom_page(1);
uint8_t* rom_sys = rom_page(2);
uint8_t* rom_dos = rom_page(3);

uint8_t bank_trace[MEMORY_PAGES];

namespace {

// +3 "special" all-RAM configurations, by (1FFD >> 1) & 3.
constexpr uint8_t plus3_special[4][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {4, 5, 6, 3}, {4, 7, 6, 3}};

// The mask wraps a page number to the configured RAM size, so a latch bit beyond the fitted memory
// selects a mirror and not a page outside it.
inline uint8_t* ram_masked(unsigned n) { return ram_page(n & temp.ram_mask); }
inline uint8_t* rom_masked(unsigned n) { return rom_page(n & temp.rom_mask); }

inline unsigned bit(unsigned value, unsigned n) { return (value >> n) & 1; }

// Marks the pages mapped when paging changes, not each access. It needs a trace switched on, the
// LEDs enabled and the top bit of the LED_OSW position set.
void mark_bank_trace() {
  if (!(trace_ram_banks || trace_rom_banks)) return;
  if (!config.leds || !(config.led_positions[LED_OSW] & 0x80000000u)) return;
  for (uint8_t* p : bank_read) {
    unsigned index = page_index(p);
    if (index < MEMORY_PAGES) bank_trace[index] = 1;
  }
}

// ATM-TURBO 2+ v7.10 and ATM-TURBO 3: four page registers per 7FFD bit 4.
void atm_windows(uint8_t p7ffd, bool& dos) {
  if (config.model == MODEL_ATM3 && (comp.atm3_bf & 1)) comp.machine_flags |= MF_DOS_PORTS;
  // `dos` is a reference because set_banks tests it again after this call to choose the DOS port
  // and leave-DOS flags.
  if (!(comp.atm_77_addr & 0x200)) {
    comp.machine_flags |= MF_DOS_ROM;
    dos = true;
  }
  if (!(comp.atm_77_addr & 0x100)) {
    // Page registers off: the boot ROM page everywhere, writes lost.
    for (uint8_t*& w : bank_read) w = rom_page(temp.rom_mask);
    return;
  }
  // Bits 8 and 9 of a register choose the page kind: 0 and 2 map RAM, 1 and 3 map ROM. Kinds 0 and
  // 1 take low page bits from elsewhere: register 0x018 with 7FFD = 3 gives RAM page 0x1B, and
  // register 0x102 gives ROM page 2, or 3 in DOS mode, when the masks let those bits through.
  const uint32_t* regs = comp.atm_pages[bit(p7ffd, 4)];
  for (unsigned w = 0; w < 4; ++w) {
    uint32_t r = regs[w];
    switch ((r >> 8) & 3) {
      case 0: bank_read[w] = ram_page(((r & 0xF8) & temp.ram_mask) | (p7ffd & 7)); break;
      case 1: bank_read[w] = rom_page(((r & 0xFE) & temp.rom_mask) + (dos ? 1 : 0)); break;
      case 2: bank_read[w] = ram_masked(r & 0xFF); break;
      default: bank_read[w] = rom_masked(r & 0xFF); break;
    }
  }
  // Comes after the loop so that the NMI page replaces whatever the register chose for window 0.
  // Being RAM, it also becomes writable.
  if (config.model == MODEL_ATM3 && cpu.nmi_active) bank_read[0] = ram_masked(255);
}

}  // namespace

uint32_t bank_switches;

void set_banks() {
  ++bank_switches;
  const uint8_t p7ffd = comp.latch_7ffd;
  const uint8_t p1ffd = comp.latch_1ffd;
  const uint8_t pdffd = comp.latch_dffd;
  const uint32_t model = config.model;

  // These are the defaults of a 128K machine. The model cases below change only the windows that
  // differ, so a case that leaves early still has a complete map.
  bank_read[1] = ram_page(5);
  bank_read[2] = ram_page(2);
  temp.screen_page = ram_page((p7ffd & 8) ? 7 : 5);
  if (temp.paint_page) temp.paint_page = temp.screen_page;

  // Only these three flags survive from one call to the next. The others are derived again below,
  // so a flag set elsewhere is lost at the next paging change.
  comp.machine_flags &= MF_DOS_ROM | MF_CACHE | MF_PROF_ROM;
  bool dos = (comp.machine_flags & MF_DOS_ROM) != 0;

  if (dos) bank_read[0] = (p7ffd & 0x10) ? rom_dos : rom_sys;
  else bank_read[0] = (p7ffd & 0x10) ? rom_sos : rom_128;
  bank_read[3] = ram_masked(p7ffd & 7);

  switch (model) {
    case MODEL_PENTAGON:
      if (comp.latch_eff7 & 8) bank_read[0] = ram_masked(0);
      // With EFF7 bit 2 clear, 7FFD bits 5 to 7 become page bits 3 to 5: 7FFD = 0xC3 gives 0x30 |
      // 3 = page 51 before the RAM mask.
      if (comp.latch_eff7 & 4) bank_read[3] = ram_masked(p7ffd & 7);
      else bank_read[3] = ram_masked((p7ffd & 7) | ((p7ffd & 0xE0) >> 2));
      break;

    case MODEL_SCORPION:
    case MODEL_PROFSCORP:
      if (model == MODEL_PROFSCORP && cpu.access_map) {
        for (unsigned a : {0x0100u, 0x0104u, 0x0108u, 0x010Cu}) cpu.access_map[a] &= uint8_t(~0x01);
      }
      // The order matters: when 1FFD bits 0 and 1 are both set, RAM page 0 wins over the service
      // ROM.
      if (p1ffd & 2) bank_read[0] = rom_sys;
      if (p1ffd & 1) bank_read[0] = ram_masked(0);
      bank_read[3] = ram_masked((p7ffd & 7) + 8 * bit(p1ffd, 4) + 16 * bit(p1ffd, 6) + 32 * bit(p1ffd, 7));
      if (p1ffd & 4) {
        comp.machine_flags |= MF_DOS_ROM;
        dos = true;
      }
      break;

    case MODEL_PROFI: {
      if (pdffd & 0x10) bank_read[0] = ram_masked(0);
      // DFFD bits 0 to 2 extend the page number to six bits: 7FFD = 5 with DFFD = 3 gives page 29.
      // With DFFD bit 3 set this page moves to window 1 and window 3 shows page 7.
      uint8_t* high = ram_masked((p7ffd & 7) + 8 * (pdffd & 7));
      bank_read[3] = high;
      if (pdffd & 8) {
        bank_read[1] = high;
        bank_read[3] = ram_masked(7);
      }
      if (pdffd & 0x40) bank_read[2] = ram_masked(6);
      if (pdffd & 0x20) comp.machine_flags |= MF_DOS_PORTS;
      break;
    }

    case MODEL_ATM450: {
      uint8_t ctrl = comp.atm450_ctrl[0];
      if (!(ctrl & 0x80)) {
        bank_read[0] = ram_masked(0);
        bank_read[1] = ram_masked(4);
      } else {
        // Paging itself edits the ROM-select byte here: 7FFD bit 5 clears its top bit, then DOS
        // mode with FDFD bit 3 sets it again, so the second condition wins.
        if (p7ffd & 0x20) comp.atm450_ctrl[1] &= 0x7F;
        if (dos && (comp.latch_fdfd & 8)) comp.atm450_ctrl[1] |= 0x80;
        if (comp.atm450_ctrl[1] & 0x80) bank_read[0] = rom_sys;
        else if (dos) bank_read[0] = rom_dos;
      }
      bank_read[3] = ram_masked((p7ffd & 7) + 8 * (comp.latch_fdfd & 7));
      break;
    }

    case MODEL_ATM710:
    case MODEL_ATM3: atm_windows(p7ffd, dos); break;

    case MODEL_KAY: {
      uint8_t* const roms[4] = {rom_128, rom_sos, rom_sys, rom_dos};
      // 1FFD bit 3 and DOS mode cancel each other: either one alone selects the service/TR-DOS
      // pair, both together select the Basic pair.
      unsigned i = bit(p7ffd, 4) + 2 * (bit(p1ffd, 3) ^ (dos ? 1 : 0));
      bank_read[0] = roms[i];
      if (p1ffd & 1) bank_read[0] = ram_masked(0);
      bank_read[3] = ram_masked((p7ffd & 7) + 8 * bit(p1ffd, 4) + 16 * bit(p1ffd, 7) + 32 * bit(p7ffd, 7));
      break;
    }

    case MODEL_PLUS3:
      if (p7ffd & 0x20) break;  // paging locked: the defaults stand
      if (p1ffd & 1) {
        const uint8_t* row = plus3_special[(p1ffd >> 1) & 3];
        for (unsigned w = 0; w < 4; ++w) bank_read[w] = ram_masked(row[w]);
      } else {
        // This ROM order differs from the KAY's: 1FFD bit 2 is the high index bit and 7FFD bit 4
        // the low one, so both set give index 3, Basic 48.
        uint8_t* const roms[4] = {rom_128, rom_sys, rom_dos, rom_sos};
        bank_read[0] = roms[bit(p1ffd, 2) * 2 + bit(p7ffd, 4)];
      }
      break;

    case MODEL_QUORUM: {
      uint8_t q = comp.latch_quorum_00;
      if (!(q & 0x20)) bank_read[0] = rom_sys;
      else if (dos) bank_read[0] = rom_dos;
      else bank_read[0] = (p7ffd & 0x10) ? rom_sos : rom_128;
      // Bit 3 is used in place as the page number, so the RAM page is 0 or 8.
      if (q & 1) bank_read[0] = ram_masked(q & 8);
      bank_read[3] = ram_masked((p7ffd & 7) | ((p7ffd & 0xC0) >> 3) | (p7ffd & 0x20));
      if (!(q & 0x80)) comp.machine_flags |= MF_DOS_PORTS;
      break;
    }

    case MODEL_IGROSOFT: bank_read[3] = ram_page(0); break;

    default: break;
  }

  // ROM windows write to the trash page, which lets the write path store without testing for ROM.
  // It must follow the model cases, since it copies their final read map.
  for (unsigned w = 0; w < 4; ++w) bank_write[w] = page_is_rom(bank_read[w]) ? trash_page : bank_read[w];

  const bool pentagon_like = model == MODEL_PENTAGON || model == MODEL_PROFI;
  if (dos) {
    comp.machine_flags |= MF_DOS_PORTS | (pentagon_like ? MF_LEAVE_DOS_ABOVE_ROM : MF_LEAVE_DOS_IN_RAM);
  } else if ((p7ffd & 0x10) && config.beta128) {
    // Outside DOS, the Pentagon and Profi may enter it whatever window 0 holds; the other models
    // may not while RAM is mapped there.
    if (pentagon_like || !page_is_ram(bank_read[0])) comp.machine_flags |= MF_ENTER_DOS_3D;
  }

  // The cache replaces window 0 after the ROM and RAM choice and is mapped for both reading and
  // writing. A 32 KB cache uses its second page while 7FFD bit 4 is clear.
  if (comp.machine_flags & MF_CACHE) {
    uint8_t* page = cache_pages;
    if (config.cache == 32 && !(p7ffd & 0x10)) page += PAGE_SIZE;
    bank_read[0] = bank_write[0] = page;
  }

  if (comp.machine_flags & MF_DOS_PORTS ? config.float_dos : config.float_bus) comp.machine_flags |= MF_FLOATING_BUS;

  if (model == MODEL_PROFSCORP) {
    // Tested after the cache step, so the flag follows what window 0 finally shows.
    if (bank_read[0] == rom_sys) comp.machine_flags |= MF_PROF_ROM;
    else comp.machine_flags &= uint8_t(~MF_PROF_ROM);
  }

  mark_bank_trace();
}

// Sets all eight window pointers itself and leaves machine_flags and the screen page alone. Window
// 3 takes only the low four bits of the bank byte, while window 2 takes the whole byte.
void set_banks_igrosoft() {
  ++bank_switches;
  const uint8_t bank = comp.igro_latch[1];
  bank_read[0] = rom_page(0);
  bank_write[0] = ram + 0x2A000;  // RAM page 10 plus 8 KB
  bank_read[1] = rom_page(1);
  // The full bank byte: values of 64 and above reach into the GS ROM and RAM
  // that follow `rom` in the block, all inside it.
  bank_read[2] = rom + size_t(bank) * PAGE_SIZE;
  bank_write[1] = bank_write[2] = trash_page;
  bank_read[3] = bank_write[3] = ram_page(bank & 0x0F);
}

void apply_banks() {
  if (config.model == MODEL_IGROSOFT) set_banks_igrosoft();
  else set_banks();
}
