// The port write decoder, case by case: (model, settings, DOS state, port,
// value) -> the device calls it makes, in order, and the latches it leaves.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "../support/port_machine.h"
#include "../support/port_recorder.h"
#include "machine/atm.h"
#include "machine/ports.h"
#include "screen/palette.h"
#include "sound/sound_sources.h"

namespace {

// ATM 7.10 and ATM 3 come out of reset in DOS mode (port-77 bit 9 clear).
void leave_atm_dos() {
  // 0x200 is bit 9 alone, the bit that reads as DOS mode while it is clear. The flags are zeroed
  // as well, and set_banks() has to come last because it works out the memory windows from the
  // values stored just before it.
  comp.atm_77_addr = 0x200;
  comp.machine_flags = 0;
  set_banks();
}

// Adds the DOS flag with OR, so flags set earlier survive. It takes no arguments and captures
// nothing, so a table row can name it directly as its setup, and longer setups can call it after
// choosing their devices.
void enter_dos() {
  comp.machine_flags |= MF_DOS_ROM;
  set_banks();
}

// One row is one run from a freshly reset machine. The call list is compared whole, so an empty
// list asserts that no device was touched, while the latch text checks just the latches it names.
// A row that cares about an untouched latch must therefore list it, as the 1FFD and 7FFD rows do.
struct OutCase {
  const char *what;
  uint32_t model;
  void (*setup)();  // settings and earlier writes; their calls are not checked
  uint32_t port;
  uint8_t value;
  std::vector<std::string> calls;
  const char *latches;  // "name=hex" tokens that must hold afterwards
};

using V = std::vector<std::string>;

// The position of a row becomes the number at the front of its test name, so a row inserted in the
// middle renumbers the ones after it. Adding to the end keeps existing test filters valid.
const OutCase out_cases[] = {
    // Port FE: border, beeper, the models' decodings.
    {"border change paints with the old border first",
     MODEL_PENTAGON,
     nullptr,
     0x00FE,
     0x05,
     {"paint border=0"},
     "border=5 fe=05"},
    {"unchanged border does not paint", MODEL_PENTAGON, [] { comp.border_attr = 5; }, 0xFFFE, 0x05, {}, "border=5"},
    {"beeper bit change updates the DAC before the border",
     MODEL_PENTAGON,
     nullptr,
     0x00FE,
     0x11,
     {"dac", "paint border=0"},
     "border=1 fe=11"},
    {"beeper change with sound off leaves the DAC alone",
     MODEL_PENTAGON,
     [] { temp.sound_off = 1; },
     0x00FE,
     0x10,
     {},
     "fe=10"},
    {"any even port is FE on the Pentagon", MODEL_PENTAGON, nullptr, 0x12FC, 0x02, {"paint border=0"}, "border=2"},
    {"Scorpion outside DOS: FE is (port & 0x23) = 0x22",
     MODEL_SCORPION,
     nullptr,
     0x00FE,
     0x03,
     {"paint border=0"},
     "border=3"},
    {"Scorpion outside DOS: FC (A1 = 0) is not FE", MODEL_SCORPION, nullptr, 0x00FC, 0x03, {}, "border=0 fe=00"},
    {"Scorpion in DOS mode: any even port is FE",
     MODEL_SCORPION,
     enter_dos,
     0x00FC,
     0x03,
     {"paint border=0"},
     "border=3"},
    {"QUORUM: FE is (port & 0x99) = 0x98", MODEL_QUORUM, nullptr, 0x00FE, 0x04, {"paint border=0"}, "border=4"},
    {"QUORUM: F6 is not FE", MODEL_QUORUM, nullptr, 0x00F6, 0x04, {}, "border=0"},
    {"ATM models: A3 = 0 adds 8 to the border", MODEL_ATM710, nullptr, 0x00F6, 0x01, {"paint border=0"}, "border=9"},
    {"ATM models: A3 = 1 keeps the border below 8",
     MODEL_ATM710,
     nullptr,
     0x00FE,
     0x01,
     {"paint border=0"},
     "border=1"},
    {"ATM450: FE writes the control latch with the port's low byte",
     MODEL_ATM450,
     [] { comp.atm450_ctrl[0] = 0x80; },
     0x00F6,
     0x00,
     {"paint border=0"},
     "atm450=f6 border=8"},
    {"Covox FB on port FA: border and Covox level",
     MODEL_PENTAGON,
     [] { config.covox_fb = 1; },
     0x00FA,
     0x07,
     {"paint border=0", "dac"},
     "border=7"},

    // 7FFD and the paging lock.
    {"7FFD write", MODEL_PENTAGON, nullptr, 0x7FFD, 0x07, {}, "7ffd=07"},
    {"7FFD screen page flip paints first", MODEL_PENTAGON, nullptr, 0x7FFD, 0x08, {"paint border=0"}, "7ffd=08"},
    {"Pentagon 128: bit 5 locks 7FFD", MODEL_PENTAGON, [] { port_out(0x7FFD, 0x20); }, 0x7FFD, 0x07, {}, "7ffd=20"},
    {"Pentagon 1024, EFF7 bit 2 clear: bit 5 is a page bit",
     MODEL_PENTAGON,
     [] {
       config.ram_size = 1024;
       // 1024 KB is 64 pages of 16 KB, so the page mask is 63. The earlier write of 0x20 would
       // lock a 128 KB Pentagon; here the tested 0x07 must replace it.
       temp.ram_mask = 63;
       port_out(0x7FFD, 0x20);
     },
     0x7FFD,
     0x07,
     {},
     "7ffd=07"},
    {"Pentagon 1024, EFF7 bit 2 set: bit 5 locks",
     MODEL_PENTAGON,
     [] {
       config.ram_size = 1024;
       // 0x14 is bit 4 plus bit 2, and bit 2 is what turns the lock back on. The setup write of
       // 0x20 then closes the port, so the tested 0x07 is dropped and the latch still reads 20.
       comp.latch_eff7 = 0x14;
       port_out(0x7FFD, 0x20);
     },
     0x7FFD,
     0x07,
     {},
     "7ffd=20"},
    {"Profi with DFFD bit 4: no lock",
     MODEL_PROFI,
     [] {
       // The latch is stored directly, so the lock bit is already in place when the tested write
       // arrives. DFFD bit 4 (0x10) lifts the lock and 0x01 gets through; the next row leaves that
       // bit out and keeps 20.
       comp.latch_7ffd = 0x20;
       comp.latch_dffd = 0x10;
     },
     0x7FFD,
     0x01,
     {},
     "7ffd=01"},
    {"Profi without DFFD bit 4: locked", MODEL_PROFI, [] { comp.latch_7ffd = 0x20; }, 0x7FFD, 0x01, {}, "7ffd=20"},

    // The extended paging ports.
    {"Scorpion 1FFD", MODEL_SCORPION, nullptr, 0x1FFD, 0x10, {}, "1ffd=10 7ffd=00"},
    {"Scorpion 7FFD is (port & 0xC023) = 0x4021", MODEL_SCORPION, nullptr, 0x7FFD, 0x03, {}, "7ffd=03"},
    {"Scorpion ignores other A15 = 0 ports", MODEL_SCORPION, nullptr, 0x0FDD, 0x03, {}, "7ffd=00 1ffd=00"},
    {"+3 1FFD is (port & 0xF002) = 0x1000", MODEL_PLUS3, nullptr, 0x1FFD, 0x04, {}, "1ffd=04"},
    {"+3 2FFD is 7FFD", MODEL_PLUS3, nullptr, 0x2FFD, 0x04, {}, "7ffd=04 1ffd=00"},
    {"KAY 1FFD is (port & 0xC003) = 0x0001", MODEL_KAY, nullptr, 0x1FFD, 0x01, {}, "1ffd=01"},
    {"ZS Scorpion + PROF ROM: 7EFD exactly", MODEL_PROFSCORP, nullptr, 0x7EFD, 0x5A, {}, "7efd=5a 7ffd=00"},
    {"Profi DFFD is A15 = 1, A13 = 0, A1 = 0", MODEL_PROFI, nullptr, 0xDFFD, 0x07, {}, "dffd=07"},
    {"ATM450 FDFD", MODEL_ATM450, nullptr, 0xFDFD, 0x03, {}, "fdfd=03"},
    {"QUORUM 7FFD only when (port & 0x801A) = 0x0018", MODEL_QUORUM, nullptr, 0x7FFD, 0x05, {}, "7ffd=05"},
    {"QUORUM ignores 7FF5", MODEL_QUORUM, nullptr, 0x7FF5, 0x05, {}, "7ffd=00"},
    {"QUORUM port 80", MODEL_QUORUM, nullptr, 0x80FD, 0x21, {}, "q80=21"},
    {"QUORUM port 00", MODEL_QUORUM, nullptr, 0x0000, 0x81, {}, "q00=81"},
    {"Pentagon EFF7: masked bits kept, bit 4 forced",
     MODEL_PENTAGON,
     [] {
       // Bit 0 is protected by the mask and was set before, so it stays; the other bits come from
       // the value and bit 4 is forced on: 0x80 | 0x01 | 0x10 = 0x91.
       config.eff7_mask = 0x01;
       comp.latch_eff7 = 0x01;
     },
     0xEFF7,
     0x80,
     {},
     "eff7=91"},
    {"EFF7 is the Pentagon's only", MODEL_SCORPION, nullptr, 0xEFF7, 0x80, {}, "eff7=00"},

    // AY chips.
    {"AY register select", MODEL_PENTAGON, [] { config.ay_scheme = AY_SCHEME_DEFAULT; }, 0xFFFD, 0x1E, {}, "sel0=0e"},
    {"AY data at the CPU time",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       // A clock value other than zero shows that the chip gets the CPU time of the write. The
       // next row uses the same clock with sound off and expects time 0 instead.
       cpu.t = 1234;
     },
     0xBFFD,
     0x55,
     {"ay_write 0 t=1234 55"},
     ""},
    {"AY data at time 0 while sound is off",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       cpu.t = 1234;
       temp.sound_off = 1;
     },
     0xBFFD,
     0x55,
     {"ay_write 0 t=0 55"},
     ""},
    {"no AY scheme: data port is dead", MODEL_PENTAGON, nullptr, 0xBFFD, 0x55, {}, ""},
    {"second chip selected by ay_select",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_PSEUDO;
       // The data port carries no chip number in this scheme, so ay_select alone sends the byte to
       // chip 1.
       comp.ay_select = 1;
     },
     0xBFFD,
     0x01,
     {"ay_write 1 t=0 01"},
     ""},
    {"QUADRO: FFFD selects on chip 1 (A12)",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_QUADRO; },
     0xFFFD,
     0x07,
     {},
     "sel0=00 sel1=07"},
    {"QUADRO: EFFD selects on chip 0",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_QUADRO; },
     0xEFFD,
     0x07,
     {},
     "sel0=07 sel1=00"},
    {"QUADRO: BFFD writes chip 1",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_QUADRO; },
     0xBFFD,
     0x01,
     {"ay_write 1 t=0 01"},
     ""},
    {"QUADRO: AFFD writes chip 0",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_QUADRO; },
     0xAFFD,
     0x01,
     {"ay_write 0 t=0 01"},
     ""},
    {"DWEP: F9 selects chip 1 and then register 9 of it",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_DWEP; },
     0xFFFD,
     0xF9,
     {},
     "ay_select=1 sel1=09"},
    {"DWEP: other values select a register of the current chip",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DWEP;
       // Starting on chip 1 shows that 0x0B changes the register and leaves the chip alone. From
       // chip 0 the row could not tell a kept selection from one reset to zero.
       comp.ay_select = 1;
     },
     0xFFFD,
     0x0B,
     {},
     "ay_select=1 sel1=0b"},
    {"ZIB: port 1F selects the chip outside DOS",
     MODEL_PENTAGON,
     [] { config.ay_scheme = AY_SCHEME_ZIB; },
     0x001F,
     0x01,
     {},
     "ay_select=1"},
    {"AY mouse: falling bit 6 on register 14 strobes",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       config.mouse = MOUSE_AY;
       ay_chips[0].selected = 14;
       // The remembered level has bit 6 high, so writing 0x00 is a falling edge. The recorder sees
       // just the chip write; the coordinates that the strobe produces are checked in
       // AyMouseStrobeOnFallingBit6.
       input.ay_strobe = 0x40;
       cpu.t = 500;
     },
     0xBFFD,
     0x00,
     {"ay_write 0 t=500 00"},
     ""},

    // Converters and the other sound devices.
    {"Covox DD", MODEL_PENTAGON, [] { config.covox_dd = 1; }, 0x00DD, 0x80, {"dac"}, ""},
    {"Soundrive channel 4F", MODEL_PENTAGON, [] { config.sd = 1; }, 0x004F, 0x40, {"dac"}, ""},
    {"SAA1099 address (A8 = 1)", MODEL_PENTAGON, [] { config.saa1099 = 1; }, 0x01FF, 0x1C, {"saa_address 1c"}, ""},
    {"SAA1099 data (A8 = 0)",
     MODEL_PENTAGON,
     [] {
       config.saa1099 = 1;
       // The data write carries the CPU time, which the expected call shows as t=77. The address
       // write in the row above has no time in its call.
       cpu.t = 77;
     },
     0x00FF,
     0x02,
     {"saa_data t=77 02"},
     ""},
    {"General Sound Z80 card: port B3 by its low byte",
     MODEL_PENTAGON,
     [] { config.gs_type = GS_Z80; },
     0x12B3,
     0x01,
     {"gs_write b3 01"},
     ""},
    {"General Sound: BB", MODEL_PENTAGON, [] { config.gs_type = GS_Z80; }, 0x00BB, 0x02, {"gs_write bb 02"}, ""},
    {"General Sound: 33", MODEL_PENTAGON, [] { config.gs_type = GS_Z80; }, 0x0033, 0x03, {"gs_write 33 03"}, ""},
    {"General Sound BASS model: whole port",
     MODEL_PENTAGON,
     [] { config.gs_type = GS_BASS; },
     0x12BB,
     0x04,
     {"gs_hle 12bb 04"},
     ""},
    {"Z-Controller SD card", MODEL_PENTAGON, [] { config.zc = 1; }, 0x0057, 0xFF, {"sd_write ff"}, ""},

    // TR-DOS floppy ports.
    {"floppy command register in DOS mode", MODEL_PENTAGON, enter_dos, 0x001F, 0x08, {"fdc_write 1f 08"}, ""},
    {"floppy system register in DOS mode", MODEL_PENTAGON, enter_dos, 0x00FF, 0x3C, {"fdc_write ff 3c"}, ""},
    {"floppy ports are dead outside DOS", MODEL_PENTAGON, nullptr, 0x007F, 0x3C, {}, ""},
    {"QUORUM floppy registers 80-83", MODEL_QUORUM, enter_dos, 0x0082, 0x11, {"fdc_write 5f 11"}, ""},
    {"QUORUM system port 85 reorders the drive bits", MODEL_QUORUM, enter_dos, 0x0085, 0x01, {"fdc_write ff 10"}, ""},
    {"Profi, 7FFD bit 4 and DFFD bit 5: register port 83",
     MODEL_PROFI,
     [] {
       // Both latch bits are needed for this decoding, and set_banks() follows because they are
       // stored without going through a port. The recorded port agrees with bits 5 and 6 of the
       // address placed over 1F: 0xA3 & 0x60 = 0x20, giving 3F.
       comp.latch_7ffd = 0x10;
       comp.latch_dffd = 0x20;
       set_banks();
     },
     0x00A3,
     0x09,
     {"fdc_write 3f 09"},
     ""},
    {"Profi, both bits: system port 23 takes the value",
     MODEL_PROFI,
     [] {
       // The latches are the same as in the row above, but port 23 has A7 clear, which makes it
       // the system port here. The value 3C must arrive unchanged, unlike on QUORUM port 85, where
       // 01 arrives as 10.
       comp.latch_7ffd = 0x10;
       comp.latch_dffd = 0x20;
       set_banks();
     },
     0x0023,
     0x3C,
     {"fdc_write ff 3c"},
     ""},
    {"Profi in DOS: register port 63", MODEL_PROFI, enter_dos, 0x0063, 0x09, {"fdc_write 7f 09"}, ""},
    {"Profi in DOS, DFFD bit 5 clear: system port E3", MODEL_PROFI, enter_dos, 0x00E3, 0x3C, {"fdc_write ff 3c"}, ""},

    // IDE schemes.
    {"DivIDE: low byte first, the word goes out with the second write",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_DIVIDE;
       // This first write stores the low byte 0x34 and sets the toggle. The tested write supplies
       // the high byte, so the word is (0x12 << 8) | 0x34 = 0x1234, sent once for each of the two
       // drive numbers, and the toggle returns to 0.
       port_out(0x00A3, 0x34);
     },
     0x00A3,
     0x12,
     {"ata_data 0 1234", "ata_data 1 1234"},
     "ide_toggle=0"},
    {"DivIDE: first write only latches",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_DIVIDE; },
     0x00A3,
     0x34,
     {},
     "ide_hi=34 ide_toggle=1"},
    {"DivIDE: register 1 resets the toggle",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_DIVIDE;
       // Leaves half a word waiting. The register write must drop it, or the next data byte would
       // be taken as the second half of an old word.
       port_out(0x00A3, 0x34);
     },
     0x00A7,
     0x05,
     {"ata_reg 0 1 05", "ata_reg 1 1 05"},
     "ide_toggle=0"},
    {"TARN-DIVIDE: 11 sets the high byte, 10 sends the word",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_TARN_DIVIDE;
       // Port 11 supplies the high byte ahead of time, so a single write to port 10 completes the
       // word: (0xAB << 8) | 0xCD = 0xABCD. The ide_direct check shows that this applies to one
       // word and is then used up.
       port_out(0x0011, 0xAB);
     },
     0x0010,
     0xCD,
     {"ata_data 0 abcd", "ata_data 1 abcd"},
     "ide_direct=0"},
    {"TARN-DIVIDE: two writes of 10 send (second << 8) | first",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_TARN_DIVIDE;
       // Without a write to port 11 first, port 10 pairs its own writes, low byte first. The setup
       // write is the 0x34 half and sends nothing by itself.
       port_out(0x0010, 0x34);
     },
     0x0010,
     0x12,
     {"ata_data 0 1234", "ata_data 1 1234"},
     ""},
    {"TARN-DIVIDE: port 30 is register 1",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_TARN_DIVIDE; },
     0x0030,
     0x01,
     {"ata_reg 0 1 01", "ata_reg 1 1 01"},
     ""},
    {"TARN-DIVIDE: C8 is device control",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_TARN_DIVIDE; },
     0x00C8,
     0x04,
     {"ata_reg 0 8 04", "ata_reg 1 8 04"},
     ""},
    {"TARN: selector A0 = 1 latches the high byte",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_TARN; },
     0x0051,
     0x77,
     {},
     "ide_hi=77"},
    {"TARN: port 50 is register 2",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_TARN; },
     0x0050,
     0x02,
     {"ata_reg 0 2 02", "ata_reg 1 2 02"},
     ""},
    {"TARN-A8: selector A8", MODEL_PENTAGON, [] { config.hdd_scheme = HDD_TARN_A8; }, 0x0150, 0x66, {}, "ide_hi=66"},
    {"ATM IDE in DOS: register 1 at 2F",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_ATM;
       // DOS mode is switched on because these rows test the ATM IDE ports as they answer there.
       // Register 0 is at 0F, 1 at 2F and 2 at 4F, so the registers lie 0x20 apart.
       enter_dos();
     },
     0x002F,
     0x09,
     {"ata_reg 0 1 09", "ata_reg 1 1 09"},
     ""},
    {"ATM IDE in DOS: data word at 0F with the latched high byte",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_ATM;
       enter_dos();
       // 010F differs from 000F in A8 alone, and that selects the high byte latch. The write must
       // follow enter_dos(), since the port is being tested in DOS mode; the tested 0xA5 then
       // completes 0x5AA5.
       port_out(0x010F, 0x5A);
     },
     0x000F,
     0xA5,
     {"ata_data 0 5aa5", "ata_data 1 5aa5"},
     ""},

    // SMUC.
    {"SMUC: DFBA is the CMOS index while smuc_sys bit 7 is clear",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
     },
     0xDFBA,
     0x0B,
     {},
     "cmos_index=0b"},
    {"SMUC: DFBA is CMOS data with smuc_sys bit 7",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
       // Bit 7 turns the same port DFBA from index into data. The value is 0B in both rows, so the
       // difference in outcome comes from this bit alone.
       comp.smuc_sys = 0x80;
     },
     0xDFBA,
     0x0B,
     {"cmos_write 0b"},
     ""},
    {"SMUC: FFBA resets IDE (bit 0) and clocks the NVRAM",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       // 0x51 has bit 0 set, so the write resets the IDE drives and then passes the whole byte to
       // the NVRAM. The call list fixes that order, and the byte is also kept in smuc_sys.
       config.hdd_scheme = HDD_SMUC;
       enter_dos();
     },
     0xFFBA,
     0x51,
     {"ide_reset", "nvram_write 51"},
     "smuc_sys=51"},
    {"SMUC: 7FBA",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
     },
     0x7FBA,
     0x42,
     {},
     "smuc_port=42"},
    {"SMUC IDE: A13 = 1 is register (port >> 8) & 7",
     MODEL_PENTAGON,
     [] {
       // Only the IDE scheme is chosen here, without config.smuc. The high byte of FFBE is FF, and
       // FF & 7 gives register 7.
       config.hdd_scheme = HDD_SMUC;
       enter_dos();
     },
     0xFFBE,
     0x20,
     {"ata_reg 0 7 20", "ata_reg 1 7 20"},
     ""},

    // ATM-TURBO 2+ v7.10 and ATM-TURBO 3 DOS ports (page registers off after reset = DOS).
    {"ATM 7.10 port 77", MODEL_ATM710, nullptr, 0x4177, 0x23, {}, "77=23 a77=4177"},
    {"ATM 7.10 palette port also reaches the floppy test",
     MODEL_ATM710,
     [] { comp.atm_77_addr = 0x100; },
     0x00FF,
     0x40,
     {"fdc_write ff 40"},
     ""},
    {"ATM 7.10 palette port off (atm_77_addr bit 14)",
     MODEL_ATM710,
     [] { comp.atm_77_addr = 0x4100; },
     0x00FF,
     0x40,
     {"fdc_write ff 40"},
     ""},
    {"ATM 3: BF with bit 3 falling requests the NMI",
     MODEL_ATM3,
     [] { comp.atm3_bf = 0x08; },
     0x00BF,
     0x00,
     {},
     "atm3_bf=00 nmi=1"},
    {"ATM 3: BF with bit 3 staying set", MODEL_ATM3, [] { comp.atm3_bf = 0x08; }, 0x00BF, 0x09, {}, "atm3_bf=09 nmi=0"},
    {"ATM 3: BE ends the NMI state two instructions later", MODEL_ATM3, nullptr, 0x00BE, 0x00, {}, "atm3_be=2"},

    // CMOS and UART.
    {"Pentagon CMOS index at DFF7 with EFF7 bit 7",
     MODEL_PENTAGON,
     [] {
       config.cmos = CMOS_DALLAS;
       // 0x80 is EFF7 bit 7, which opens the CMOS ports on the Pentagon. The third row of this
       // group leaves it clear and expects the data write to reach nothing.
       comp.latch_eff7 = 0x80;
     },
     0xDFF7,
     0x0E,
     {},
     "cmos_index=0e"},
    {"Pentagon CMOS data at BFF7",
     MODEL_PENTAGON,
     [] {
       config.cmos = CMOS_DALLAS;
       comp.latch_eff7 = 0x80;
     },
     0xBFF7,
     0x33,
     {"cmos_write 33"},
     ""},
    {"Pentagon CMOS ports closed without EFF7 bit 7",
     MODEL_PENTAGON,
     [] { config.cmos = CMOS_DALLAS; },
     0xBFF7,
     0x33,
     {},
     ""},
    {"ATM 3 CMOS data outside DOS at BEF7",
     MODEL_ATM3,
     [] {
       config.cmos = CMOS_DALLAS;
       // ATM 3 starts in DOS mode, so it has to be taken out of it before this decoding can be
       // tested. The data port here is BEF7, not the Pentagon's BFF7.
       leave_atm_dos();
     },
     0xBEF7,
     0x33,
     {"cmos_write 33"},
     ""},
    {"modem UART register 3 at FBEF", MODEL_PENTAGON, [] { config.modem = 2; }, 0xFBEF, 0x80, {"uart_write 3 80"}, ""},

    // Igrosoft.
    {"Igrosoft F1", MODEL_IGROSOFT, nullptr, 0x00F1, 0x12, {}, "igro0=12"},
    {"Igrosoft bank at F8-FD", MODEL_IGROSOFT, nullptr, 0x00FB, 0x45, {}, "igro1=45"},
    {"Igrosoft AY select at 38", MODEL_IGROSOFT, nullptr, 0x0038, 0x1D, {}, "sel0=0d"},
    {"Igrosoft AY data at 39", MODEL_IGROSOFT, nullptr, 0x0039, 0x1D, {"ay_write 0 t=0 1d"}, ""},
    {"Igrosoft has no port FE", MODEL_IGROSOFT, nullptr, 0x00FE, 0x07, {}, "border=0"},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const OutCase &c, std::ostream *os) { *os << c.what; }

class PortOutCase : public testing::TestWithParam<OutCase> {};

// Runs one row in a fixed order: reset, record, set up, forget the setup's calls, write once, then
// compare. The reset comes first because the settings and latches are globals, and what one row's
// setup stores would otherwise reach the next.
TEST_P(PortOutCase, CallsAndLatches) {
  const OutCase &c = GetParam();
  reset_port_machine(c.model);
  PortRecorder recorder;
  if (c.setup) c.setup();
  // Setups may write ports themselves, as the DivIDE rows do, and those writes can cause device
  // calls too. Clearing right before the tested write leaves just the calls of that write;
  // clearing earlier would mix them.
  PortRecorder::calls.clear();
  port_out(c.port, c.value);
  // Comparing whole vectors catches missing, extra and reordered calls. The order matters in rows
  // such as the beeper one, where the DAC must be brought up to date before the border is painted.
  EXPECT_EQ(PortRecorder::calls, c.calls);
  EXPECT_EQ(latch_mismatches(c.latches), "");
  // Checked for every row, so the last port and value must be recorded even when no device
  // answers, as with 7F outside DOS.
  EXPECT_EQ(last_out_port, int32_t(c.port));
  EXPECT_EQ(last_port_value, c.value);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique. Other characters become underscores and the index keeps similar texts apart: the first
// row becomes 0_border_change_paints_with_the_old_border_first.
std::string case_name(const testing::TestParamInfo<OutCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char *p = info.param.what; *p; p++) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Decoder, PortOutCase, testing::ValuesIn(out_cases), case_name);

// Effects that the latch dump does not show.

TEST(PortOut, AtmPageRegistersFromF7AndThe37F7Port) {
  reset_port_machine(MODEL_ATM710);
  port_out(0x3FF7, 0x85);  // window 0: page NOT 0x05 = 0x3A, kind 3 - 2 = 1
  // The kind sits above the page byte: (1 << 8) | 0x3A = 0x13A.
  EXPECT_EQ(comp.atm_pages[0][0], 0x13Au);
  // 7FFD bit 4 selects which of the two register sets a write goes to, so the next result appears
  // under index 1. The top two address bits give the window: 3FF7 is window 0, FFF7 window 3.
  comp.latch_7ffd = 0x10;
  port_out(0xFFF7, 0x00);  // window 3 of the second set: page 0x3F, kind 3
  EXPECT_EQ(comp.atm_pages[1][3], 0x33Fu);

  reset_port_machine(MODEL_ATM3);
  // Starting with all ten bits set makes both the cleared and the kept bits visible: NOT 0x0F
  // gives F0, bit 8 drops and bit 9 stays, so 0x2F0. Address 77F7 has 01 in its top two bits,
  // hence window 1.
  comp.atm_pages[0][1] = 0x3FF;
  port_out(0x77F7, 0x0F);  // 37F7 form: bits 0-7 := NOT value, bit 8 := 0, bit 9 kept
  EXPECT_EQ(comp.atm_pages[0][1], 0x2F0u);
}

TEST(PortOut, AtmDosPortsOfAtm3KeepGoing) {
  reset_port_machine(MODEL_ATM3);
  PortRecorder recorder;
  // No enter_dos() is needed, as ATM 3 is already in DOS mode after reset. With this scheme port
  // 4F belongs to two devices, and the decoder must serve both instead of stopping at the first
  // match.
  config.hdd_scheme = HDD_ATM;
  port_out(0x004F, 0x99);  // ATM 3 register 2 and IDE register 2 both
  EXPECT_EQ(comp.atm3_regs[1], 0x99);
  // The extra parentheses around the list stop the macro from splitting it at its commas.
  EXPECT_EQ(PortRecorder::calls, (V{"ata_reg 0 2 99", "ata_reg 1 2 99"}));
}

TEST(PortOut, ProfiPaletteThroughPortFE) {
  reset_port_machine(MODEL_PROFI);
  PortRecorder recorder;
  comp.latch_dffd = 0x80;
  // The entry number comes from the FE value stored before the write. Were the new value 0x00
  // used, the entry would be 15, not 5.
  comp.latch_fe = 0x0A;    // entry (NOT 0x0A) & 15 = 5
  port_out(0x5A7E, 0x00);  // A7 = 0: entry := NOT high byte
  EXPECT_EQ(comp.palette_map[5], 0xA5);
  EXPECT_EQ(temp.palette_dirty, 1);
  // Cleared by hand so that the second write's effect can be seen on its own.
  temp.palette_dirty = 0;
  port_out(0x5AFE, 0x00);  // A7 = 1: no palette write
  EXPECT_EQ(temp.palette_dirty, 0);
}

TEST(PortOut, AtmPaletteEntryIsTheBorderIndex) {
  reset_port_machine(MODEL_ATM710);
  PortRecorder recorder;
  // 0x100 leaves bit 9 clear, so the machine stays in DOS mode, and bit 14 clear, so the palette
  // port is open.
  comp.atm_77_addr = 0x100;
  // The mapped value is wider than a byte on purpose: palette_map must receive its low byte D5,
  // while atm_palette keeps the byte that was written, and read_atm_palette() returns that one.
  atm_palette_map[0x3C] = 0x1D5;
  port_out(0x00F6, 0x03);  // border 8 + 3 = 11
  port_out(0x00FF, 0x3C);
  EXPECT_EQ(atm_palette[11], 0x3C);
  EXPECT_EQ(comp.palette_map[11], 0xD5);
  EXPECT_EQ(read_atm_palette(), 0x3C);
  comp.atm_77_addr = 0x4100;  // bit 14: the palette port is off
  port_out(0x00FF, 0x11);
  EXPECT_EQ(atm_palette[11], 0x3C);
}

TEST(PortOut, BeeperAndConverterLevels) {
  reset_port_machine(MODEL_PENTAGON);
  PortRecorder recorder;
  config.beeper_vol = 4000;
  config.mic_out_vol = 1000;
  config.covox_fb = config.covox_dd = config.sd = 1;
  // Covox levels are value * volume / 256, so 512 doubles the byte: 0x40 gives 0x80 and 0x41 gives
  // 0x82. The Soundrive volume of 256 leaves bytes unscaled.
  config.covox_fb_vol = config.covox_dd_vol = 512;
  config.sd_vol = 256;
  port_out(0x00FE, 0x18);
  EXPECT_EQ(dac_beeper, 4000u);
  EXPECT_EQ(dac_mic, 1000u);
  port_out(0x00FE, 0x00);
  EXPECT_EQ(dac_beeper, 0u);
  EXPECT_EQ(dac_mic, 0u);
  port_out(0x00FB, 0x40);
  EXPECT_EQ(dac_covox_fb, 0x80u);
  port_out(0x00DD, 0x41);
  EXPECT_EQ(dac_covox_dd, 0x82u);
  // Each side is the sum of two channels: 0F and 1F make the left, 0x10 + 0x20 = 0x30, and 4F and
  // 5F the right, 1 + 2 = 3. Four different values would expose a channel sent to the wrong side.
  port_out(0x000F, 0x10);
  port_out(0x001F, 0x20);
  port_out(0x004F, 0x01);
  port_out(0x005F, 0x02);
  EXPECT_EQ(dac_sd_left, 0x30u);
  EXPECT_EQ(dac_sd_right, 0x03u);
}

TEST(PortOut, Eff7ClearsTheCountersAndRepagesOnBits2And3) {
  reset_port_machine(MODEL_PENTAGON);
  PortRecorder recorder;
  // Filled with a nonzero byte so that a clear can be told from counters that were zero all along.
  std::memset(eff7_counters, 7, sizeof eff7_counters);
  port_out(0xEFF7, 0x01);
  EXPECT_EQ(eff7_counters[0], 7);  // bit 0 set: counters run on
  port_out(0xEFF7, 0x08);          // RAM 0 at 0x0000
  EXPECT_EQ(eff7_counters[0], 0);
  // No set_banks() call is made here, so the port write itself must have rebuilt window 0.
  EXPECT_EQ(bank_read[0], ram_page(0));
}

TEST(PortOut, DwepYm2203StoresTheFmFlags) {
  reset_port_machine(MODEL_PENTAGON);
  config.ay_scheme = AY_SCHEME_DWEP;
  config.ay_chip = CHIP_YM2203;
  // The chips' own kind is set along with the configured one, because the width of the register
  // number depends on the chip: the plain DWEP row stores F9 as 09, whereas here FA is kept whole.
  ay_chips[0].kind = ay_chips[1].kind = CHIP_YM2203;
  port_out(0xFFFD, 0xFA);  // bit 2 clear: FM on; bit 1 set: status reads on
  EXPECT_EQ(fm_mute, 0u);
  EXPECT_EQ(fm_status_switch, 2u);
  EXPECT_EQ(comp.ay_select, 0u);
  EXPECT_EQ(ay_chips[0].selected, 0xFA);  // a chip with an FM part takes the full value
}

TEST(PortOut, AyMouseStrobeOnFallingBit6) {
  reset_port_machine(MODEL_PENTAGON);
  PortRecorder recorder;
  config.ay_scheme = AY_SCHEME_DEFAULT;
  config.mouse = MOUSE_AY;
  port_out(0xFFFD, 14);
  cpu.t = 100;
  // Raises bit 6 first, so that the next write is a real falling edge. The different clock values
  // then prove which write strobed: strobe_t must be 900, not 100.
  port_out(0xBFFD, 0x40);
  EXPECT_EQ(input.ay_mouse_x, 31);  // rising edge: no strobe
  cpu.t = 900;
  port_out(0xBFFD, 0x00);
  EXPECT_EQ(input.ay_mouse_x, 8);
  EXPECT_EQ(input.ay_mouse_y, 8);
  EXPECT_EQ(input.strobe_t, 900u);
  EXPECT_EQ(input.ay_strobe, 0x00);
}

}  // namespace
