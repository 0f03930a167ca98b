// Machine reset per model and ROM mode, and ROM-mode changes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "screen/status.h"
#include "sound/ay_chip.h"

namespace {

// ROM windows by the ROM they show, RAM and cache by page.
std::string window_name(const uint8_t* p) {
  // The four named ROMs are tested first, since they are ROM pages too and would otherwise come
  // out as a bare "O" number.
  if (p == rom_128) return "128";
  if (p == rom_sos) return "sos";
  if (p == rom_sys) return "sys";
  if (p == rom_dos) return "dos";
  if (page_is_ram(p)) return "R" + std::to_string((p - ram) / PAGE_SIZE);
  // Relies on the memory layout: an address that is not RAM and not below rom counts as ROM, and
  // whatever is left is numbered as a cache page.
  if (p >= rom) return "O" + std::to_string((p - rom) / PAGE_SIZE);
  return "C" + std::to_string((p - cache_pages) / PAGE_SIZE);
}

std::string read_windows() {
  std::ostringstream s;
  for (int w = 0; w < 4; ++w) s << (w ? " " : "") << window_name(bank_read[w]);
  return s.str();
}

// Rebuilds settings, masks, ROM pointers and machine state, but does not reset the machine. Tests
// call it first, then plant their own leftover values, and only then call the function under test;
// planting them earlier would lose them.
void prepare(uint32_t model, uint32_t ram_kb, uint8_t beta128 = 1, uint8_t cache = 0) {
  config = ConfigRecord{};
  config.model = model;
  config.ram_size = ram_kb;
  config.beta128 = beta128;
  config.cache = cache;
  ula_frame_setting = 71680;
  // The mask is the number of 16 KB pages minus one: 128 KB gives 7 and 4096 KB gives 255, the
  // most that fits in the byte.
  temp.ram_mask = uint8_t(ram_kb / 16 - 1);
  temp.rom_mask = 3;
  temp.paint_page = nullptr;
  // The ATM models keep their ROMs in another page order, so the named pointers must be set per
  // model for window_name() to give the right names.
  if (model == MODEL_ATM710 || model == MODEL_ATM3) {
    rom_sos = rom_page(0), rom_dos = rom_page(1), rom_128 = rom_page(2), rom_sys = rom_page(3);
  } else {
    rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
  }
  comp = MachineState{};
}

// The flags are compared for equality, so a row must list every flag that remains set after the
// reset, not just the interesting ones.
struct ResetCase {
  const char* what;
  uint32_t model;
  uint32_t ram_kb;
  int mode;
  uint8_t beta128;
  uint8_t cache;
  const char* reads;
  uint8_t latch_7ffd;
  uint8_t flags;
};

constexpr uint8_t DP = MF_DOS_PORTS, DR = MF_DOS_ROM, E3D = MF_ENTER_DOS_3D, LRAM = MF_LEAVE_DOS_IN_RAM,
                  LROM = MF_LEAVE_DOS_ABOVE_ROM, CA = MF_CACHE;

// Several rows test fallbacks: TR-DOS without beta128 and cache mode with no cache both end in
// Basic 48. The +3 row expects 0x30, the ROM bit 0x10 plus the paging lock 0x20.
const ResetCase reset_cases[] = {
    {"pentagon basic 48", MODEL_PENTAGON, 128, ROM_MODE_SOS, 1, 0, "sos R5 R2 R0", 0x10, E3D},
    {"pentagon TR-DOS", MODEL_PENTAGON, 128, ROM_MODE_DOS, 1, 0, "dos R5 R2 R0", 0x10, DR | DP | LROM},
    {"pentagon TR-DOS without beta128 is basic 48", MODEL_PENTAGON, 128, ROM_MODE_DOS, 0, 0, "sos R5 R2 R0", 0x10, 0},
    {"pentagon service", MODEL_PENTAGON, 128, ROM_MODE_SYS, 1, 0, "sys R5 R2 R0", 0x00, DR | DP | LROM},
    {"pentagon basic 128", MODEL_PENTAGON, 128, ROM_MODE_128, 1, 0, "128 R5 R2 R0", 0x00, 0},
    {"pentagon cache", MODEL_PENTAGON, 128, ROM_MODE_CACHE, 1, 16, "C0 R5 R2 R0", 0x00, CA},
    {"pentagon cache without a cache is basic 48", MODEL_PENTAGON, 128, ROM_MODE_CACHE, 1, 0, "sos R5 R2 R0", 0x10,
     E3D},
    {"plus3 basic 48 locks the paging", MODEL_PLUS3, 128, ROM_MODE_SOS, 1, 0, "sos R5 R2 R0", 0x30, E3D},
    {"scorpion TR-DOS", MODEL_SCORPION, 256, ROM_MODE_DOS, 1, 0, "dos R5 R2 R0", 0x10, DR | DP | LRAM},
    {"profi basic 128", MODEL_PROFI, 1024, ROM_MODE_128, 1, 0, "128 R5 R2 R0", 0x00, 0},
    {"atm710 TR-DOS table", MODEL_ATM710, 1024, ROM_MODE_DOS, 1, 0, "dos R5 R2 R0", 0x00, DR | DP | LRAM},
    {"atm710 basic 48: registers off", MODEL_ATM710, 1024, ROM_MODE_SOS, 1, 0, "sys sys sys sys", 0x10, DR | DP | LRAM},
    {"atm3 TR-DOS table", MODEL_ATM3, 4096, ROM_MODE_DOS, 1, 0, "dos R5 R2 R0", 0x00, DR | DP | LRAM},
    {"atm450 TR-DOS", MODEL_ATM450, 512, ROM_MODE_DOS, 1, 0, "dos R5 R2 R0", 0x10, DR | DP | LRAM},
    {"atm450 basic 48 starts in the service ROM", MODEL_ATM450, 512, ROM_MODE_SOS, 1, 0, "sys R5 R2 R0", 0x10, E3D},
    {"quorum basic 48 (port 00 cleared: service ROM)", MODEL_QUORUM, 1024, ROM_MODE_SOS, 1, 0, "sys R5 R2 R0", 0x10,
     DP | E3D},
    {"igrosoft", MODEL_IGROSOFT, 128, ROM_MODE_128, 1, 0, "128 sos sys R2", 0x00, 0},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.what; }

class ResetTable : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetTable, PagingAfterReset) {
  const ResetCase& c = GetParam();
  prepare(c.model, c.ram_kb, c.beta128, c.cache);
  comp.latch_7ffd = 0xFF;  // leftovers a reset must clear
  comp.latch_1ffd = 0xFF;
  comp.latch_dffd = 0xFF;
  comp.machine_flags = 0xFF;
  reset_machine(c.mode);
  EXPECT_EQ(read_windows(), c.reads) << c.what;
  EXPECT_EQ(comp.latch_7ffd, c.latch_7ffd) << c.what;
  EXPECT_EQ(comp.machine_flags, c.flags) << c.what;
  EXPECT_EQ(comp.latch_1ffd, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(ModelsAndModes, ResetTable, ::testing::ValuesIn(reset_cases),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                           // No index is added here, so the row texts must still differ once
                           // everything but letters and digits has become an underscore; duplicate
                           // names are rejected by GoogleTest.
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(Reset, KeepsProtectedEff7BitsAndSetsBit4) {
  prepare(MODEL_PENTAGON, 128);
  config.eff7_mask = 0x0C;
  // Only the protected bits survive, and bit 4 is added: (0xEF & 0x0C) | 0x10 = 0x1C.
  comp.latch_eff7 = 0xEF;
  reset_machine(ROM_MODE_SOS);
  EXPECT_EQ(comp.latch_eff7, 0x1C);
}

TEST(Reset, CpuStateAndFrameClock) {
  prepare(MODEL_PENTAGON, 128);
  // Every field checked below starts with a value the reset must change, except SP, AF and the
  // clock, which must come through untouched. The ATM interrupt enable is the odd one out: it
  // starts at 0 and must become 1.
  cpu.pc.w = 0x1234, cpu.ir.w = 0x3F7F, cpu.r_hi = 0x80, cpu.iff1 = cpu.iff2 = 1, cpu.im = 2;
  cpu.halted = 1, cpu.int_pending = 1, cpu.atm_int_enable = 0, cpu.last_jump_pc = 0x4000;
  cpu.sp.w = 0xFF00, cpu.af.w = 0x1234;
  cpu.t = 500;
  comp.frame_start_t = 123456, comp.frames = 99;
  reset_machine(ROM_MODE_128);
  EXPECT_EQ(cpu.pc.w, 0);
  EXPECT_EQ(cpu.ir.w, 0);
  EXPECT_EQ(cpu.r_hi, 0);
  EXPECT_EQ(cpu.iff1 | cpu.iff2 | cpu.halted | cpu.im | cpu.int_pending, 0);
  EXPECT_EQ(cpu.atm_int_enable, 1);
  EXPECT_EQ(cpu.last_jump_pc, 0);
  EXPECT_EQ(cpu.sp.w, 0xFF00);  // SP and the other registers keep their values
  EXPECT_EQ(cpu.af.w, 0x1234);
  EXPECT_EQ(cpu.t, 500u);  // the current frame goes on
  EXPECT_EQ(comp.frame_start_t, 0u);
  EXPECT_EQ(comp.frames, 0u);
  // Both frame lengths come from ula_frame_setting, which prepare() sets to 71680.
  EXPECT_EQ(cpu.frame_t, 71680u);
  EXPECT_EQ(config.frame, 71680u);
}

TEST(Reset, ModeZeroLeavesThePagingToTheCaller) {
  prepare(MODEL_PENTAGON, 128);
  // 0x13 selects the Basic 48 ROM and page 3. After the reset the latch is 0 but the windows still
  // show the old choice, so a caller using this mode must set the paging itself.
  comp.latch_7ffd = 0x13;
  set_banks();
  reset_machine(ROM_MODE_KEEP);
  EXPECT_EQ(comp.latch_7ffd, 0);
  EXPECT_EQ(read_windows(), "sos R5 R2 R3");  // the tables as they were
}

TEST(Reset, IgrosoftBankAndPaletteMap) {
  prepare(MODEL_PROFI, 1024);
  comp.igro_latch[0] = 7, comp.igro_latch[1] = 9;
  // 0x55 marks entries that nobody has rewritten. The Profi must replace them and flag the palette
  // as changed; the Pentagon run below must leave the marker in place.
  for (auto& entry : comp.palette_map) entry = 0x55;
  temp.palette_dirty = 0;
  reset_machine(ROM_MODE_128);
  EXPECT_EQ(comp.igro_latch[0], 0);
  EXPECT_EQ(comp.igro_latch[1], 2);
  EXPECT_EQ(comp.palette_map[1], 0x02);
  EXPECT_EQ(comp.palette_map[15], 0xDB);
  EXPECT_EQ(temp.palette_dirty, 1);

  prepare(MODEL_PENTAGON, 128);  // the Pentagon keeps its palette map
  for (auto& entry : comp.palette_map) entry = 0x55;
  reset_machine(ROM_MODE_128);
  EXPECT_EQ(comp.palette_map[1], 0x55);
}

TEST(Reset, AyRegistersClearedButIoPortsKept) {
  prepare(MODEL_PENTAGON, 128);
  for (SoundChip& chip : ay_chips) {
    // Each register gets its own value, so the two survivors can be recognised: 14 holds 0x1E and
    // 15 holds 0x1F, while 0 to 13 must read zero.
    for (unsigned r = 0; r < 16; ++r) chip.regs[r] = uint8_t(0x10 + r);
    chip.selected = 7;
  }
  reset_machine(ROM_MODE_SOS);
  for (SoundChip& chip : ay_chips) {
    for (unsigned r = 0; r < 14; ++r) EXPECT_EQ(chip.regs[r], 0) << r;
    EXPECT_EQ(chip.regs[14], 0x1E);
    EXPECT_EQ(chip.regs[15], 0x1F);
    EXPECT_EQ(chip.selected, 0);
  }
}

TEST(Reset, ToDefaultNamesTheModeAskedFor) {
  prepare(MODEL_PENTAGON, 128, /*beta128=*/0);
  // With beta128 off, the requested TR-DOS falls back to Basic 48. The status line names the
  // request and the windows show the result, so the two are checked separately.
  config.reset_rom = ROM_MODE_DOS;
  magic_nmi_pending = 5;
  cpu.nmi_active = 1;
  reset_to_default();
  EXPECT_STREQ(status_text, "Reset to TR-DOS");  // though Basic 48 starts
  EXPECT_EQ(status_frames, 50u);
  EXPECT_EQ(read_windows(), "sos R5 R2 R0");
  EXPECT_EQ(magic_nmi_pending, 0);
  EXPECT_EQ(cpu.nmi_active, 0);
}

TEST(RomMode, ChangesOnlyTheRomLatches) {
  prepare(MODEL_SCORPION, 256);
  // Of 0x0F only bit 3 remains after the switch, and DFFD loses just bit 4, going from FF to EF.
  // The page bits in 7FFD are not touched, so window 3 stays on page 7.
  comp.latch_1ffd = 0x0F;  // bit 3 means nothing to the Scorpion's paging
  comp.latch_dffd = 0xFF;
  comp.latch_7ffd = 0x07;
  comp.machine_flags = MF_CACHE;
  set_rom_mode(ROM_MODE_SYS);
  EXPECT_EQ(comp.latch_1ffd, 0x08);
  EXPECT_EQ(comp.latch_dffd, 0xEF);
  EXPECT_EQ(comp.latch_7ffd, 0x07);
  EXPECT_EQ(read_windows(), "sys R5 R2 R7");
  set_rom_mode(ROM_MODE_CACHE);  // the cache only adds its flag
  EXPECT_TRUE(comp.machine_flags & MF_CACHE);
  // The DOS flag is left over from the service ROM mode, which shows that cache mode does not
  // clear it. Switching to Basic 128 next must remove both flags.
  EXPECT_TRUE(comp.machine_flags & MF_DOS_ROM);
  set_rom_mode(ROM_MODE_128);
  EXPECT_EQ(comp.machine_flags & (MF_CACHE | MF_DOS_ROM), 0);
  EXPECT_EQ(read_windows(), "128 R5 R2 R7");
}

TEST(RomMode, Names) {
  const char* names[] = {"???", "Basic 48", "TR-DOS", "Service ROM", "Basic 128", "Cache", "???"};
  // The table index is the mode number. Modes 0 and 6 and the negative one must yield the
  // placeholder text, so the lookup has to check both ends of its range.
  for (int mode = 0; mode <= 6; ++mode) EXPECT_STREQ(rom_mode_name(mode), names[mode]);
  EXPECT_STREQ(rom_mode_name(-1), "???");
}

}  // namespace
