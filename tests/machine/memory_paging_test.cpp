// Paging of all eleven models: latches in, the four read windows, the write
// targets and machine_flags out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"

namespace {

// A page pointer as a short token: Rn RAM page n, On ROM page n (counted on
// past the ROM into the General Sound pages), Cn cache page n.
std::string page_name(const uint8_t* p) {
  // The order of the tests relies on the memory layout: cache and trash must lie below rom, or the
  // second test would claim them as O pages. Division drops an offset inside a page, so ram +
  // 0x2A000 also gives R10.
  if (page_is_ram(p)) return "R" + std::to_string((p - ram) / PAGE_SIZE);
  if (p >= rom) return "O" + std::to_string((p - rom) / PAGE_SIZE);
  if (p >= cache_pages && p < trash_page) return "C" + std::to_string((p - cache_pages) / PAGE_SIZE);
  if (p == trash_page) return "T";
  return "?";
}

std::string read_windows() {
  std::ostringstream s;
  for (int w = 0; w < 4; ++w) s << (w ? " " : "") << page_name(bank_read[w]);
  return s.str();
}

std::string write_windows() {
  std::ostringstream s;
  for (int w = 0; w < 4; ++w) s << (w ? " " : "") << page_name(bank_write[w]);
  return s.str();
}

// The defaults keep ATM paging on and DOS mode off, so a row names only what it changes.
// atm450_ctrl = 0 switches the v4.50 paging off; atm77_addr = 0 maps the last ROM page everywhere,
// and 0x100 means DOS mode.
struct Latches {
  uint8_t p7ffd = 0, p1ffd = 0, pdffd = 0, pfdfd = 0, peff7 = 0, quorum00 = 0;
  uint8_t atm450_ctrl = 0x80, atm450_flag = 0;
  uint32_t atm77_addr = 0x300;
  uint8_t atm3_bf = 0;
  // Bits 8-9 choose the kind and the low byte the page, masked by the memory size. Kinds 2 and 3
  // are RAM and ROM pages as given: 0x205 is R5, 0x300 is O0. Kind 0 is RAM with the low three
  // bits taken from 7FFD: 0x017 with 7FFD = 3 gives 0x13, R19. Kind 1 is ROM with bit 0 following
  // DOS mode: 0x101 is O1 in DOS mode and O0 outside it.
  uint32_t atm_pages[4] = {0, 0, 0, 0};  // both register sets
  uint8_t flags = 0;                     // machine_flags before set_banks
  uint8_t nmi_active = 0;
};

struct Setup {
  uint8_t beta128 = 1, cache = 0, float_bus = 0, float_dos = 0;
};

// The reads string lists windows 0 to 3 from the bottom of the address space, and flags is the
// complete machine_flags byte afterwards. Write targets need no column, since WindowsAndFlags
// derives them from the reads.
struct PagingCase {
  const char* what;
  uint32_t model;
  uint32_t ram_kb;
  Latches in;
  Setup setup;
  const char* reads;
  uint8_t flags;
};

// In the table DR and CA go in as state and must survive, while the other flags are worked out
// anew: PR goes in on one profscorp row and comes out as 0.
constexpr uint8_t DP = MF_DOS_PORTS, DR = MF_DOS_ROM, E3D = MF_ENTER_DOS_3D, LRAM = MF_LEAVE_DOS_IN_RAM,
                  LROM = MF_LEAVE_DOS_ABOVE_ROM, CA = MF_CACHE, FB = MF_FLOATING_BUS, PR = MF_PROF_ROM;

// Builds the machine from the row and pages it once. config and comp are replaced, so nothing set
// there before the call survives; a test that needs more, such as igro_latch, sets it afterwards
// and pages again.
void apply_case(const PagingCase& c) {
  config = ConfigRecord{};
  config.model = c.model;
  config.ram_size = c.ram_kb;
  config.beta128 = c.setup.beta128;
  config.cache = c.setup.cache;
  config.float_bus = c.setup.float_bus;
  config.float_dos = c.setup.float_dos;
  // 128 KB gives mask 7, 1024 KB gives 63 and 4096 KB gives 255, the largest that fits the byte.
  temp.ram_mask = uint8_t(c.ram_kb / 16 - 1);
  temp.rom_mask = 3;  // a 64 KB ROM
  temp.paint_page = nullptr;
  // This order gives the table its ROM numbers: O0 for 128, O1 for Basic 48, O2 for service and O3
  // for DOS.
  rom_128 = rom_page(0);
  rom_sos = rom_page(1);
  rom_sys = rom_page(2);
  rom_dos = rom_page(3);
  comp = MachineState{};
  comp.latch_7ffd = c.in.p7ffd;
  comp.latch_1ffd = c.in.p1ffd;
  comp.latch_dffd = c.in.pdffd;
  comp.latch_fdfd = c.in.pfdfd;
  comp.latch_eff7 = c.in.peff7;
  comp.latch_quorum_00 = c.in.quorum00;
  comp.atm450_ctrl[0] = c.in.atm450_ctrl;
  comp.atm450_ctrl[1] = c.in.atm450_flag;
  comp.atm_77_addr = c.in.atm77_addr;
  comp.atm3_bf = c.in.atm3_bf;
  // Both sets are alike, so 7FFD bit 4 makes no difference to the ATM windows until a test changes
  // one set.
  for (auto& set : comp.atm_pages)
    for (int w = 0; w < 4; ++w) set[w] = c.in.atm_pages[w];
  // Must be in place before apply_banks, which takes the DOS and cache bits from it and leaves the
  // new flags there.
  comp.machine_flags = c.in.flags;
  cpu.nmi_active = c.in.nmi_active;
  apply_banks();
}

// The RAM size limits the page: on the Pentagon 7FFD = 0xE7 is page 63 with 1024 KB but page 7
// with 128 KB, and 0x63 with 512 KB is 3 from bits 0-2 plus 24 from bits 5 and 6, page 27. On the
// Scorpion 1FFD bit 4 adds 8, so 7FFD = 3 gives page 11. Rows that set two competing latches
// settle which one wins, such as Scorpion RAM at 0 over the service ROM.
const PagingCase paging_cases[] = {
    // Pentagon
    {"pentagon 128 menu", MODEL_PENTAGON, 128, {}, {}, "O0 R5 R2 R0", 0},
    {"pentagon basic 48 arms the 3Dxx entry", MODEL_PENTAGON, 128, {.p7ffd = 0x10}, {}, "O1 R5 R2 R0", E3D},
    {"pentagon without beta128 never enters DOS",
     MODEL_PENTAGON,
     128,
     {.p7ffd = 0x10},
     {.beta128 = 0},
     "O1 R5 R2 R0",
     0},
    {"pentagon DOS mode", MODEL_PENTAGON, 128, {.p7ffd = 0x10, .flags = DR}, {}, "O3 R5 R2 R0", DR | DP | LROM},
    {"pentagon service ROM", MODEL_PENTAGON, 128, {.flags = DR}, {}, "O2 R5 R2 R0", DR | DP | LROM},
    {"pentagon 128K masks bits 5-7", MODEL_PENTAGON, 128, {.p7ffd = 0xE7}, {}, "O0 R5 R2 R7", 0},
    {"pentagon 1024K page 63", MODEL_PENTAGON, 1024, {.p7ffd = 0xE7}, {}, "O0 R5 R2 R63", 0},
    {"pentagon 1024K with EFF7 bit 2", MODEL_PENTAGON, 1024, {.p7ffd = 0xE7, .peff7 = 0x04}, {}, "O0 R5 R2 R7", 0},
    {"pentagon 512K page 27", MODEL_PENTAGON, 512, {.p7ffd = 0x63}, {}, "O0 R5 R2 R27", 0},
    {"pentagon EFF7 bit 3 RAM at 0", MODEL_PENTAGON, 128, {.p7ffd = 0x10, .peff7 = 0x08}, {}, "R0 R5 R2 R0", E3D},
    {"pentagon 16K cache", MODEL_PENTAGON, 128, {.p7ffd = 0x10, .flags = CA}, {.cache = 16}, "C0 R5 R2 R0", CA | E3D},
    {"pentagon 32K cache, 7FFD bit 4 clear", MODEL_PENTAGON, 128, {.flags = CA}, {.cache = 32}, "C1 R5 R2 R0", CA},
    {"pentagon 32K cache, 7FFD bit 4 set",
     MODEL_PENTAGON,
     128,
     {.p7ffd = 0x10, .flags = CA},
     {.cache = 32},
     "C0 R5 R2 R0",
     CA | E3D},
    {"pentagon floating bus", MODEL_PENTAGON, 128, {}, {.float_bus = 1}, "O0 R5 R2 R0", FB},
    {"pentagon DOS uses FloatDOS", MODEL_PENTAGON, 128, {.flags = DR}, {.float_bus = 1}, "O2 R5 R2 R0", DR | DP | LROM},
    {"pentagon DOS with FloatDOS",
     MODEL_PENTAGON,
     128,
     {.flags = DR},
     {.float_dos = 1},
     "O2 R5 R2 R0",
     DR | DP | LROM | FB},
    // Scorpion
    {"scorpion RAM 0 at 0", MODEL_SCORPION, 256, {.p7ffd = 0x10, .p1ffd = 0x01}, {}, "R0 R5 R2 R0", 0},
    {"scorpion RAM 0 in DOS leaves by the RAM rule",
     MODEL_SCORPION,
     256,
     {.p1ffd = 0x01, .flags = DR},
     {},
     "R0 R5 R2 R0",
     DR | DP | LRAM},
    {"scorpion service ROM", MODEL_SCORPION, 256, {.p1ffd = 0x02}, {}, "O2 R5 R2 R0", 0},
    {"scorpion RAM wins over service ROM", MODEL_SCORPION, 256, {.p1ffd = 0x03}, {}, "R0 R5 R2 R0", 0},
    {"scorpion 1FFD bit 4", MODEL_SCORPION, 256, {.p7ffd = 0x03, .p1ffd = 0x10}, {}, "O0 R5 R2 R11", 0},
    {"scorpion 1024K bits 4, 6, 7", MODEL_SCORPION, 1024, {.p7ffd = 0x07, .p1ffd = 0xD0}, {}, "O0 R5 R2 R63", 0},
    {"scorpion 256K masks bits 6, 7", MODEL_SCORPION, 256, {.p7ffd = 0x07, .p1ffd = 0xD0}, {}, "O0 R5 R2 R15", 0},
    {"scorpion 1FFD bit 2 is DOS with the old ROM",
     MODEL_SCORPION,
     256,
     {.p1ffd = 0x04},
     {},
     "O0 R5 R2 R0",
     DR | DP | LRAM},
    {"scorpion DOS ROM", MODEL_SCORPION, 256, {.p7ffd = 0x10, .flags = DR}, {}, "O3 R5 R2 R0", DR | DP | LRAM},
    {"scorpion basic 48", MODEL_SCORPION, 256, {.p7ffd = 0x10}, {}, "O1 R5 R2 R0", E3D},
    {"profscorp service ROM turns ProfROM on", MODEL_PROFSCORP, 256, {.p1ffd = 0x02}, {}, "O2 R5 R2 R0", PR},
    {"profscorp leaves ProfROM off elsewhere", MODEL_PROFSCORP, 256, {.flags = PR}, {}, "O0 R5 R2 R0", 0},
    // Profi
    {"profi RAM 0 at 0", MODEL_PROFI, 1024, {.pdffd = 0x10}, {}, "R0 R5 R2 R0", 0},
    {"profi DFFD page bits", MODEL_PROFI, 1024, {.p7ffd = 0x05, .pdffd = 0x03}, {}, "O0 R5 R2 R29", 0},
    {"profi DFFD bit 3 moves the page to window 1",
     MODEL_PROFI,
     1024,
     {.p7ffd = 0x01, .pdffd = 0x0A},
     {},
     "O0 R17 R2 R7",
     0},
    {"profi DFFD bit 6", MODEL_PROFI, 1024, {.pdffd = 0x40}, {}, "O0 R5 R6 R0", 0},
    {"profi DFFD bit 5 DOS ports", MODEL_PROFI, 1024, {.pdffd = 0x20}, {.float_bus = 1}, "O0 R5 R2 R0", DP},
    {"profi DOS leaves above the ROM",
     MODEL_PROFI,
     1024,
     {.p7ffd = 0x10, .flags = DR},
     {},
     "O3 R5 R2 R0",
     DR | DP | LROM},
    {"profi RAM at 0 still arms 3Dxx", MODEL_PROFI, 1024, {.p7ffd = 0x10, .pdffd = 0x10}, {}, "R0 R5 R2 R0", E3D},
    // ATM-TURBO v4.50
    {"atm450 paging off", MODEL_ATM450, 512, {.atm450_ctrl = 0}, {}, "R0 R4 R2 R0", 0},
    {"atm450 service ROM flag", MODEL_ATM450, 512, {.atm450_flag = 0x80}, {}, "O2 R5 R2 R0", 0},
    {"atm450 basic 48", MODEL_ATM450, 512, {.p7ffd = 0x10}, {}, "O1 R5 R2 R0", E3D},
    {"atm450 DOS ROM", MODEL_ATM450, 512, {.p7ffd = 0x10, .flags = DR}, {}, "O3 R5 R2 R0", DR | DP | LRAM},
    {"atm450 7FFD bit 5 clears the service flag",
     MODEL_ATM450,
     512,
     {.p7ffd = 0x20, .atm450_flag = 0x80},
     {},
     "O0 R5 R2 R0",
     0},
    {"atm450 DOS with FDFD bit 3 sets it",
     MODEL_ATM450,
     512,
     {.p7ffd = 0x10, .pfdfd = 0x08, .flags = DR},
     {},
     "O2 R5 R2 R0",
     DR | DP | LRAM},
    {"atm450 FDFD page bits", MODEL_ATM450, 512, {.p7ffd = 0x01, .pfdfd = 0x02}, {}, "O0 R5 R2 R17", 0},
    // ATM-TURBO 2+ v7.10 and ATM-TURBO 3
    {"atm710 after reset: the last ROM page everywhere",
     MODEL_ATM710,
     1024,
     {.atm77_addr = 0},
     {},
     "O3 O3 O3 O3",
     DR | DP | LRAM},
    {"atm710 TR-DOS table",
     MODEL_ATM710,
     1024,
     {.atm77_addr = 0x4300, .atm_pages = {0x101, 0x205, 0x202, 0x200}, .flags = DR},
     {},
     "O1 R5 R2 R0",
     DR | DP | LRAM},
    {"atm710 ROM pair outside DOS",
     MODEL_ATM710,
     1024,
     {.atm77_addr = 0x300, .atm_pages = {0x101, 0x205, 0x202, 0x200}},
     {},
     "O0 R5 R2 R0",
     0},
    {"atm710 port 77 bit 9 clear is DOS",
     MODEL_ATM710,
     1024,
     {.atm77_addr = 0x100, .atm_pages = {0x103, 0x205, 0x202, 0x200}},
     {},
     "O3 R5 R2 R0",
     DR | DP | LRAM},
    {"atm710 kind 0 adds 7FFD bits 0-2",
     MODEL_ATM710,
     1024,
     {.p7ffd = 0x03, .atm_pages = {0x300, 0x205, 0x202, 0x017}},
     {},
     "O0 R5 R2 R19",
     0},
    {"atm710 kinds masked by the sizes",
     MODEL_ATM710,
     128,
     {.atm_pages = {0x3FE, 0x2FF, 0x0FF, 0x1FF}},
     {},
     "O2 R7 R0 O2",
     0},
    {"atm3 NMI maps RAM 255 at 0",
     MODEL_ATM3,
     4096,
     {.atm_pages = {0x300, 0x205, 0x202, 0x2F0}, .nmi_active = 1},
     {},
     "R255 R5 R2 R240",
     0},
    {"atm3 port BF bit 0 DOS ports",
     MODEL_ATM3,
     4096,
     {.atm3_bf = 0x01, .atm_pages = {0x300, 0x205, 0x202, 0x200}},
     {},
     "O0 R5 R2 R0",
     DP},
    // Tarn's KAY
    {"kay 128", MODEL_KAY, 256, {}, {}, "O0 R5 R2 R0", 0},
    {"kay sos", MODEL_KAY, 256, {.p7ffd = 0x10}, {}, "O1 R5 R2 R0", E3D},
    {"kay sys by 1FFD bit 3", MODEL_KAY, 256, {.p1ffd = 0x08}, {}, "O2 R5 R2 R0", 0},
    {"kay dos by 1FFD bit 3", MODEL_KAY, 256, {.p7ffd = 0x10, .p1ffd = 0x08}, {}, "O3 R5 R2 R0", E3D},
    {"kay DOS mode flips bit 3", MODEL_KAY, 256, {.p7ffd = 0x10, .flags = DR}, {}, "O3 R5 R2 R0", DR | DP | LRAM},
    {"kay DOS mode with bit 3",
     MODEL_KAY,
     256,
     {.p7ffd = 0x10, .p1ffd = 0x08, .flags = DR},
     {},
     "O1 R5 R2 R0",
     DR | DP | LRAM},
    {"kay RAM at 0 blocks the 3Dxx entry", MODEL_KAY, 256, {.p7ffd = 0x10, .p1ffd = 0x01}, {}, "R0 R5 R2 R0", 0},
    {"kay 1024K page bits", MODEL_KAY, 1024, {.p7ffd = 0x87, .p1ffd = 0x90}, {}, "O0 R5 R2 R63", 0},
    // ZX-Spectrum +3
    {"plus3 locked: defaults", MODEL_PLUS3, 128, {.p7ffd = 0x20, .p1ffd = 0x01}, {}, "O0 R5 R2 R0", 0},
    {"plus3 special 0", MODEL_PLUS3, 128, {.p1ffd = 0x01}, {}, "R0 R1 R2 R3", 0},
    {"plus3 special 1", MODEL_PLUS3, 128, {.p1ffd = 0x03}, {}, "R4 R5 R6 R7", 0},
    {"plus3 special 2", MODEL_PLUS3, 128, {.p1ffd = 0x05}, {}, "R4 R5 R6 R3", 0},
    {"plus3 special 3", MODEL_PLUS3, 128, {.p1ffd = 0x07}, {}, "R4 R7 R6 R3", 0},
    {"plus3 ROM 1", MODEL_PLUS3, 128, {.p7ffd = 0x10}, {}, "O2 R5 R2 R0", E3D},
    {"plus3 ROM 2", MODEL_PLUS3, 128, {.p1ffd = 0x04}, {}, "O3 R5 R2 R0", 0},
    {"plus3 ROM 3", MODEL_PLUS3, 128, {.p7ffd = 0x10, .p1ffd = 0x04}, {}, "O1 R5 R2 R0", E3D},
    // Quorum
    {"quorum port 00 = 0: service ROM, DOS ports", MODEL_QUORUM, 1024, {}, {}, "O2 R5 R2 R0", DP},
    {"quorum sos", MODEL_QUORUM, 1024, {.p7ffd = 0x10, .quorum00 = 0xA0}, {}, "O1 R5 R2 R0", E3D},
    {"quorum 128", MODEL_QUORUM, 1024, {.quorum00 = 0xA0}, {}, "O0 R5 R2 R0", 0},
    {"quorum DOS",
     MODEL_QUORUM,
     1024,
     {.p7ffd = 0x10, .quorum00 = 0xA0, .flags = DR},
     {},
     "O3 R5 R2 R0",
     DR | DP | LRAM},
    {"quorum RAM 8 at 0", MODEL_QUORUM, 1024, {.quorum00 = 0x89}, {}, "R8 R5 R2 R0", 0},
    {"quorum RAM 0 at 0", MODEL_QUORUM, 1024, {.quorum00 = 0x81}, {}, "R0 R5 R2 R0", 0},
    {"quorum page bits", MODEL_QUORUM, 1024, {.p7ffd = 0xE7, .quorum00 = 0x80}, {}, "O2 R5 R2 R63", 0},
    // Igrosoft (its own window routine)
    {"igrosoft after reset", MODEL_IGROSOFT, 128, {}, {}, "O0 O1 O2 R2", 0},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.what; }

class PagingTable : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTable, WindowsAndFlags) {
  const PagingCase& c = GetParam();
  if (c.model == MODEL_IGROSOFT) comp.igro_latch[1] = 2;
  apply_case(c);
  // apply_case has just replaced comp, so this model's latch has to be set after it and the paging
  // applied again. The value 2 then shows as O2 in window 2 and R2 in window 3.
  if (c.model == MODEL_IGROSOFT) {
    comp.igro_latch[1] = 2;
    apply_banks();
  }
  EXPECT_EQ(read_windows(), c.reads) << c.what;
  EXPECT_EQ(comp.machine_flags, c.flags) << c.what;
  // Igrosoft does not follow the rule below: its window 0 reads ROM but writes RAM, as
  // IgrosoftBankReachesPastTheRom checks.
  if (c.model != MODEL_IGROSOFT) {
    // ROM windows write into the trash page, RAM and cache where they read.
    for (int w = 0; w < 4; ++w) {
      const uint8_t* expected = page_is_rom(bank_read[w]) ? trash_page : bank_read[w];
      EXPECT_EQ(bank_write[w], expected) << c.what << ", window " << w;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllModels, PagingTable, ::testing::ValuesIn(paging_cases),
                         [](const ::testing::TestParamInfo<PagingCase>& info) {
                           // Test names may hold only letters, digits and underscores. The index
                           // keeps names apart that become equal once their punctuation is
                           // replaced.
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST(Paging, IgrosoftBankReachesPastTheRom) {
  apply_case({"", MODEL_IGROSOFT, 128, {}, {}, "", 0});
  comp.igro_latch[1] = 0x46;  // the full byte: ROM page 70 lies in the GS ROM
  apply_banks();
  // One byte selects both pages: all eight bits give ROM page 70 and the low three bits give RAM
  // page 6.
  EXPECT_EQ(read_windows(), "O0 O1 O70 R6");
  EXPECT_EQ(write_windows(), "R10 T T R6");
  // page_name rounds down to R10, so the offset needs its own check: 10 * 0x4000 + 0x2000 =
  // 0x2A000.
  EXPECT_EQ(bank_write[0], ram + 0x2A000);  // RAM page 10 plus 8 KB
  comp.igro_latch[1] = 0xFF;
  apply_banks();
  EXPECT_LE(bank_read[2] + PAGE_SIZE, memory_block + sizeof memory_block);  // bank 255 stays inside
}

// On the other models DR brings further bits such as DP with it; here the input byte must come
// back as it was.
TEST(Paging, IgrosoftFlagsUntouched) {
  apply_case({"", MODEL_IGROSOFT, 128, {.flags = DR | CA}, {}, "", 0});
  EXPECT_EQ(comp.machine_flags, DR | CA);
}

TEST(Paging, ScreenPageFollows7ffdBit3) {
  apply_case({"", MODEL_PENTAGON, 128, {}, {}, "", 0});
  EXPECT_EQ(temp.screen_page, ram_page(5));
  // A non-null pointer says that painting is on. The local byte only serves as that signal, and
  // set_banks replaces it with the new screen page.
  uint8_t painting = 0;
  temp.paint_page = &painting;  // painting on: the painted page follows
  comp.latch_7ffd = 0x08;
  set_banks();
  EXPECT_EQ(temp.screen_page, ram_page(7));
  EXPECT_EQ(temp.paint_page, ram_page(7));
  temp.paint_page = nullptr;  // painting off stays off
  comp.latch_7ffd = 0;
  set_banks();
  EXPECT_EQ(temp.paint_page, nullptr);
}

// ProfROM switching works from read marks at these four addresses, so a mark left behind could
// count as another read. Bit 0 must go while bit 4 stays, 0x11 to 0x10, and the neighbour 0x0101
// keeps both.
TEST(Paging, ProfScorpClearsItsSwitchReadMarks) {
  apply_case({"", MODEL_PROFSCORP, 256, {}, {}, "", 0});
  for (unsigned a : {0x0100u, 0x0104u, 0x0108u, 0x010Cu, 0x0101u}) cpu.access_map[a] = 0x11;
  set_banks();
  for (unsigned a : {0x0100u, 0x0104u, 0x0108u, 0x010Cu}) EXPECT_EQ(cpu.access_map[a], 0x10) << a;
  EXPECT_EQ(cpu.access_map[0x0101], 0x11);
  // apply_case does not touch the access map, so the marks are removed by hand for the tests that
  // follow.
  for (unsigned a = 0; a < 0x200; ++a) cpu.access_map[a] = 0;
}

TEST(Paging, AtmSecondRegisterSetBy7ffdBit4) {
  apply_case({"", MODEL_ATM710, 1024, {.atm_pages = {0x300, 0x205, 0x202, 0x200}}, {}, "", 0});
  // The sets were equal until here. Only window 3 of the second one now differs, 0x209 being RAM
  // page 9, so R9 in the result shows which set is in use.
  comp.atm_pages[1][3] = 0x209;
  comp.latch_7ffd = 0x10;
  set_banks();
  EXPECT_EQ(read_windows(), "O0 R5 R2 R9");
}

TEST(Paging, BankTraceMarksPagesMappedForReading) {
  // 0x13 selects Basic 48 by bit 4 and RAM page 3 by the low bits, so the windows to find in the
  // marks are O1 R5 R2 R3.
  apply_case({"", MODEL_PENTAGON, 128, {.p7ffd = 0x13}, {}, "", 0});
  for (uint8_t& mark : bank_trace) mark = 0;
  set_banks();  // the watch indicator is off: nothing is marked
  for (uint8_t mark : bank_trace) ASSERT_EQ(mark, 0);
  // The indicator and the tracing are switched on before set_banks, because the marks are made
  // during that call.
  config.leds = 1;
  config.led_positions[LED_OSW] = 0x80000000u;
  trace_ram_banks = 1;
  set_banks();
  EXPECT_EQ(bank_trace[3], 1);  // RAM 3 at 0xC000
  EXPECT_EQ(bank_trace[5], 1);
  EXPECT_EQ(bank_trace[2], 1);
  EXPECT_EQ(bank_trace[ROM_FIRST_PAGE + 1], 1);  // Basic 48 at 0x0000
  // RAM page 0 is in no window with 7FFD = 0x13, so it must stay unmarked.
  EXPECT_EQ(bank_trace[0], 0);
  // apply_case resets neither trace_ram_banks nor bank_trace, so both are cleared here.
  trace_ram_banks = 0;
  config.leds = 0;
  for (uint8_t& mark : bank_trace) mark = 0;
}

}  // namespace
