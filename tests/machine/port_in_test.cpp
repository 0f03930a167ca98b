// The port read decoder, case by case: (model, settings, DOS state, port)
// -> the byte read, the device calls made, and the latches left behind.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "../support/port_machine.h"
#include "../support/port_recorder.h"
#include "machine/atm.h"
#include "machine/ports.h"
#include "screen/frame.h"
#include "screen/ray.h"
#include "screen/screen_tables.h"
#include "screen/video_buffer.h"
#include "storage/wd1793.h"

namespace {

using V = std::vector<std::string>;

// Usable directly as a case's setup or as the first step of a longer one. The flag is followed by
// set_banks() so that the memory map agrees with it.
void enter_dos() {
  comp.machine_flags |= MF_DOS_ROM;
  set_banks();
}

// One row of the decoder table, filled by position. The setup member is a plain function pointer,
// so a lambda used there can't capture; it works on the globals instead. It may be null when the
// reset machine already suits the case.
struct InCase {
  const char *what;
  uint32_t model;
  void (*setup)();
  // The full 16-bit address, since the high byte often decides the result: 7FFE and FEFE share the
  // low byte FE but read different keyboard rows.
  uint32_t port;
  uint8_t expected;
  // Compared whole and in order with what the recorder logged, so an empty list also asserts that
  // no recorded device was touched.
  std::vector<std::string> calls;
  // Expected latches as space-separated name=hex pairs. An empty string names none, so a case
  // lists just the latches it cares about.
  const char *latches;
};

// Keyboard rows for the port-FE cases: one key down in each of rows 0 and 7.
void keys_in_rows_0_and_7() {
  // Rows are active low: a pressed key is a 0 bit. FE clears bit 0 and EF clears bit 4, so reading
  // both rows together gives FE & EF = EE.
  input.matrix[0] = 0xFE;  // Caps Shift
  input.matrix[7] = 0xEF;  // B
}

// A row's position becomes the number at the front of its test name, so inserting a case in the
// middle renames the ones after it.
const InCase in_cases[] = {
    // Port FE: keyboard half-rows and the tape bit.
    {"A = 7F reads row 7 only", MODEL_PENTAGON, keys_in_rows_0_and_7, 0x7FFE, 0xEF, {}, ""},
    {"A = FE reads row 0 only", MODEL_PENTAGON, keys_in_rows_0_and_7, 0xFEFE, 0xFE, {}, ""},
    {"A = 00 ANDs all rows", MODEL_PENTAGON, keys_in_rows_0_and_7, 0x00FE, 0xEE, {}, ""},
    {"A = FF reads no row", MODEL_PENTAGON, keys_in_rows_0_and_7, 0xFFFE, 0xFF, {}, ""},
    {"tape level low clears bit 6", MODEL_PENTAGON, [] { PortRecorder::answers.tape_level = 0; }, 0xFFFE, 0xBF, {}, ""},
    {"Scorpion outside DOS: FC is not FE", MODEL_SCORPION, keys_in_rows_0_and_7, 0x00FC, 0xFF, {}, ""},
    {"QUORUM FE", MODEL_QUORUM, keys_in_rows_0_and_7, 0x7FFE, 0xEF, {}, ""},
    {"tape auto-start at the ROM's port read",
     MODEL_PENTAGON,
     [] {
       // The auto-start case supplies the setting, a tape that can start, the PC at 0564 and the
       // byte 1F at that address in ROM page 0. The value read stays FF, so the recorded play_tape
       // call is the evidence.
       config.tape_autostart = 1;
       PortRecorder::answers.tape_can_start = true;
       cpu.pc.w = 0x0564;
       rom_page(0)[0x0564] = 0x1F;
     },
     0xFFFE,
     0xFF,
     {"play_tape"},
     ""},
    {"no auto-start when the ROM byte differs",
     MODEL_PENTAGON,
     [] {
       // Identical to the case before except for the ROM byte, so the empty call list pins the
       // check on that byte.
       config.tape_autostart = 1;
       PortRecorder::answers.tape_can_start = true;
       cpu.pc.w = 0x0564;
       rom_page(0)[0x0564] = 0x00;
     },
     0xFFFE,
     0xFF,
     {},
     ""},
    {"ATM PS/2 controller answers 55 with AA", MODEL_ATM710, [] { config.atm_kbd = 1; }, 0x55FE, 0xAA, {}, ""},

    // Kempston joystick and mouse (A5 = 0).
    {"Kempston joystick",
     MODEL_PENTAGON,
     [] {
       config.kjoystick = 1;
       input.kjoy = 0x11;
     },
     0x001F,
     0x11,
     {},
     ""},
    {"Kempston joystick off reads FF", MODEL_PENTAGON, [] { input.kjoy = 0x11; }, 0x001F, 0xFF, {}, ""},
    {"Scorpion port 1F: joystick in bits 0-4, INTRQ/DRQ in 6-7, bit 5 set",
     MODEL_SCORPION,
     [] {
       // The expected A8 is put together from 08 (joystick), 80 (controller lines) and 20 (bit 5,
       // set).
       config.kjoystick = 1;
       input.kjoy = 0x08;
       PortRecorder::answers.fdc_lines = 0x80;
     },
     0x001F,
     0xA8,
     {"fdc_lines"},
     ""},
    {"Kempston mouse X at FBDF",
     MODEL_PENTAGON,
     [] {
       config.mouse = MOUSE_KEMPSTON;
       // Previous and current positions are made equal so that interpolation over the frame gives
       // 40 whatever cpu.t is.
       input.kempston_x = input.prev_kempston_x = 0x40;
     },
     0xFBDF,
     0x40,
     {},
     ""},
    {"Kempston mouse buttons at FADF",
     MODEL_PENTAGON,
     [] {
       config.mouse = MOUSE_KEMPSTON;
       input.mouse_buttons = 0xFE;
     },
     0xFADF,
     0xFE,
     {},
     ""},
    {"FEDF is the joystick, not the mouse",
     MODEL_PENTAGON,
     [] {
       // Both devices are enabled so that the value tells which one answered: 02 can come from the
       // joystick byte planted here.
       config.mouse = MOUSE_KEMPSTON;
       config.kjoystick = 1;
       input.kjoy = 0x02;
     },
     0xFEDF,
     0x02,
     {},
     ""},

    // AY registers.
    {"AY register read",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       ay_chips[0].selected = 7;
       ay_chips[0].regs[7] = 0x38;
     },
     0xFFFD,
     0x38,
     {},
     ""},
    {"AY select of 16 or more reads FF",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       // The low four bits of 20 are 0, so a decoder that merely masked the selector would return
       // register 0 instead of FF.
       ay_chips[0].selected = 0x20;
     },
     0xFFFD,
     0xFF,
     {},
     ""},
    {"AY: BFFD reads FF",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       // A value other than FF in register 0 makes a mistaken register read at BFFD show up.
       ay_chips[0].regs[0] = 0x12;
     },
     0xBFFD,
     0xFF,
     {},
     ""},
    {"QUADRO: EFFD reads chip 0",
     MODEL_PENTAGON,
     [] {
       // The two chips hold different bytes, so the result identifies the chip. EFFD and FFFD
       // differ in A12 alone: low reads chip 0 here, high reads chip 1 in the next case.
       config.ay_scheme = AY_SCHEME_QUADRO;
       ay_chips[0].regs[0] = 0x12;
       ay_chips[1].regs[0] = 0x34;
     },
     0xEFFD,
     0x12,
     {},
     ""},
    {"QUADRO: FFFD reads chip 1",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_QUADRO;
       ay_chips[0].regs[0] = 0x12;
       ay_chips[1].regs[0] = 0x34;
     },
     0xFFFD,
     0x34,
     {},
     ""},
    {"DWEP with a YM2203 and the status switch off reads 7F",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DWEP;
       config.ay_chip = CHIP_YM2203;
     },
     0xFFFD,
     0x7F,
     {},
     ""},
    {"AY mouse on register 14",
     MODEL_PENTAGON,
     [] {
       config.ay_scheme = AY_SCHEME_DEFAULT;
       config.mouse = MOUSE_AY;
       ay_chips[0].selected = 14;
       input.mouse_buttons = 0x0F;
     },
     0xFFFD,
     0xFF,
     {},
     ""},  // base 31 & 15 = 15, | 0xC0 | 0xF0

    // Floppy, in and out of DOS.
    {"floppy status in DOS mode",
     MODEL_PENTAGON,
     [] {
       // DOS mode is what turns port 1F into the floppy status; outside it the same port is the
       // Kempston joystick in the cases above.
       enter_dos();
       PortRecorder::answers.fdc = 0x42;
     },
     0x001F,
     0x42,
     {"fdc_read 1f"},
     ""},
    {"floppy system port FF in DOS mode", MODEL_PENTAGON, enter_dos, 0x00FF, 0xFF, {"fdc_read ff"}, ""},
    {"floppy data 7F", MODEL_PENTAGON, enter_dos, 0x007F, 0xFF, {"fdc_read 7f"}, ""},
    {"QUORUM floppy 81", MODEL_QUORUM, enter_dos, 0x0081, 0xFF, {"fdc_read 3f"}, ""},
    {"Profi in DOS: register 43", MODEL_PROFI, enter_dos, 0x0043, 0xFF, {"fdc_read 5f"}, ""},
    {"Profi in DOS: status lines at E3",
     MODEL_PROFI,
     [] {
       enter_dos();
       // The lines occupy bits 6-7 and the rest read as ones: 40 | 3F = 7F.
       PortRecorder::answers.fdc_lines = 0x40;
     },
     0x00E3,
     0x7F,
     {"fdc_lines"},
     ""},
    {"Profi with both bits: status lines at 23",
     MODEL_PROFI,
     [] {
       // DOS mode is not entered here; the two latch bits open the port, and set_banks() follows
       // the direct latch edits. The expected FF equals an idle read, so the fdc_lines call is
       // what proves the decoding.
       comp.latch_7ffd = 0x10;
       comp.latch_dffd = 0x20;
       set_banks();
       PortRecorder::answers.fdc_lines = 0xC0;
     },
     0x0023,
     0xFF,
     {"fdc_lines"},
     ""},

    // IDE.
    {"DivIDE data: first read of a pair reads the word, returns the low byte",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_DIVIDE;
       // With FFFF from device 1, the word 1234 from device 0 comes through intact: 34 is
       // returned, 12 is kept in ide_read_hi and the toggle goes to 1.
       PortRecorder::answers.ata_data[0] = 0x1234;
       PortRecorder::answers.ata_data[1] = 0xFFFF;
     },
     0x00A3,
     0x34,
     {"ata_read_data 0", "ata_read_data 1"},
     "ide_read_hi=12 ide_read_toggle=1"},
    {"DivIDE data: second read returns the high byte",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_DIVIDE;
       PortRecorder::answers.ata_data[0] = 0x1234;
       // The first read of the pair happens here, in setup. Its ATA calls are cleared before the
       // checked read, so the empty call list shows that the second read is served from the kept
       // byte.
       port_in(0x00A3);
     },
     0x00A3,
     0x12,
     {},
     "ide_read_toggle=0"},
    {"DivIDE register: AND of both devices",
     MODEL_PENTAGON,
     [] {
       // 5F & F5 = 55, a value neither device gives alone. The register number is in bits 2-4 of
       // the port: BF gives 7, while A3 above gives 0, the data register.
       config.hdd_scheme = HDD_DIVIDE;
       PortRecorder::answers.ata_reg[0] = 0x5F;
       PortRecorder::answers.ata_reg[1] = 0xF5;
     },
     0x00BF,
     0x55,
     {"ata_read_reg 0 7", "ata_read_reg 1 7"},
     ""},
    {"TARN-DIVIDE 11 returns the kept high byte",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_TARN_DIVIDE;
       // The toggle starts at 1 so that its return to 0 is visible after the read.
       comp.ide_read_hi = 0x77;
       comp.ide_read_toggle = 1;
     },
     0x0011,
     0x77,
     {},
     "ide_read_toggle=0"},
    {"TARN: selector 0 clears the high byte, C8 is alternate status",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_TARN;
       // Starts away from FF so that the reset of the high byte shows; "cleared" here means FF,
       // not 00.
       comp.ide_read_hi = 0x12;
       PortRecorder::answers.ata_reg[0] = PortRecorder::answers.ata_reg[1] = 0x50;
     },
     0x00C8,
     0x50,
     {"ata_read_reg 0 8", "ata_read_reg 1 8"},
     "ide_read_hi=ff"},
    {"TARN: undecoded selector-0 port reads FF",
     MODEL_PENTAGON,
     [] { config.hdd_scheme = HDD_TARN; },
     0x0098,
     0xFF,
     {},
     "ide_read_hi=ff"},
    {"ATM IDE in DOS: high byte at A8 = 1",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_ATM;
       enter_dos();
       comp.ide_read_hi = 0x9A;
     },
     0x010F,
     0x9A,
     {},
     ""},
    {"ATM IDE interrupt line at (port & 0x8202) = 0x0200",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_ATM;
       // Both devices count: FF & 40 leaves bit 6 set, and 40 | 3F = 7F. In the next case device 1
       // gives 00, so the result falls to 3F.
       PortRecorder::answers.ata_intrq[0] = 0xFF;
       PortRecorder::answers.ata_intrq[1] = 0x40;
     },
     0x02F9,
     0x7F,
     {},
     ""},
    {"ATM IDE interrupt line low",
     MODEL_PENTAGON,
     [] {
       config.hdd_scheme = HDD_ATM;
       PortRecorder::answers.ata_intrq[1] = 0x00;
     },
     0x7FFD,
     0x3F,
     {},
     ""},
    {"ATM 7.10 without ATM IDE: 7F at (port & 0x8202) = 0x0200",
     MODEL_ATM710,
     [] {
       // The cache is configured and its flag cleared on purpose. Port 02F9 also has A2 low and A7
       // high, which maps the cache on the Pentagon in the next case; flags=00 shows that this
       // model returns before reaching that switch.
       config.cache = 16;
       comp.atm_77_addr = 0x200;
       comp.machine_flags = 0;
       set_banks();
     },
     0x02F9,
     0x7F,
     {},
     "flags=00"},
    {"other models go on past (port & 0x8202) = 0x0200 (here to the cache switch)",
     MODEL_PENTAGON,
     [] { config.cache = 16; },
     0x02F9,
     0xFF,
     {},
     "flags=20"},

    // SMUC.
    {"SMUC CMOS data at DFBA",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
       PortRecorder::answers.cmos = 0x21;
     },
     0xDFBA,
     0x21,
     {"cmos_read"},
     ""},
    {"SMUC NVRAM data-out at FFBA",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
       PortRecorder::answers.nvram = 0xBF;
     },
     0xFFBA,
     0xBF,
     {"nvram_read"},
     ""},
    {"SMUC 7FBA",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
       comp.smuc_port = 0x80;
     },
     0x7FBA,
     0xBF,
     {},
     ""},
    {"SMUC 5FBA",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
     },
     0x5FBA,
     0x3F,
     {},
     ""},
    {"SMUC 5FBE",
     MODEL_PENTAGON,
     [] {
       config.smuc = 1;
       enter_dos();
     },
     0x5FBE,
     0x57,
     {},
     ""},

    // ATM 3 status ports.
    {"ATM 3 BF", MODEL_ATM3, [] { comp.atm3_bf = 0x5A; }, 0x00BF, 0x5A, {}, ""},
    {"ATM 3 BE h=5: NOT window 1 of set 1", MODEL_ATM3, [] { comp.atm_pages[1][1] = 0x2C3; }, 0x05BE, 0x3C, {}, ""},
    {"ATM 3 BE h=8: bit 8 of the eight registers, inverted",
     MODEL_ATM3,
     [] {
       // Registers are numbered set * 4 + window, so these two are numbers 0 and 7. Their bits
       // form 81, which inverts to 7E.
       comp.atm_pages[0][0] = 0x100;
       comp.atm_pages[1][3] = 0x100;
     },
     0x08BE,
     0x7E,
     {},
     ""},
    {"ATM 3 BE h=9: bit 9", MODEL_ATM3, [] { comp.atm_pages[0][2] = 0x200; }, 0x09BE, 0xFB, {}, ""},
    {"ATM 3 BE h=10: 7FFD", MODEL_ATM3, [] { comp.latch_7ffd = 0x17; }, 0x0ABE, 0x17, {}, ""},
    {"ATM 3 BE h=12: port-77 address bits and mode",
     MODEL_ATM3,
     [] {
       comp.atm_77_addr = 0x0500;
       comp.latch_77 = 0xA3;
     },
     0x0CBE,
     0xA3,
     {},
     ""},
    {"ATM 3 DOS register 6F", MODEL_ATM3, [] { comp.atm3_regs[2] = 0x66; }, 0x006F, 0x66, {}, ""},

    // A2 = 0: ATM450 ROM select, the cache switch.
    {"Pentagon cache: IN from FB maps the cache",
     MODEL_PENTAGON,
     [] { config.cache = 16; },
     0x00FB,
     0xFF,
     {},
     "flags=20"},
    {"Pentagon cache: IN from 7B unmaps it",
     MODEL_PENTAGON,
     [] {
       config.cache = 16;
       // Starts with the cache mapped so that the read has something to undo. 7B differs from FB
       // in A7 alone: high maps, low unmaps.
       comp.machine_flags = MF_CACHE;
     },
     0x007B,
     0xFF,
     {},
     "flags=00"},
    {"no cache configured: FB changes nothing", MODEL_PENTAGON, nullptr, 0x00FB, 0xFF, {}, "flags=00"},
    {"ATM450: A2 = 0 stores the ROM-select flag byte",
     MODEL_ATM450,
     [] { comp.atm450_ctrl[0] = 0x80; },
     0x00FB,
     0xFF,
     {},
     "atm450_rom=fb"},

    // A2 = 1: CMOS, UART, floating bus, General Sound, SD.
    {"Pentagon CMOS at BFF7 with EFF7 bit 7",
     MODEL_PENTAGON,
     [] {
       config.cmos = CMOS_DALLAS;
       comp.latch_eff7 = 0x80;
       PortRecorder::answers.cmos = 0x59;
     },
     0xBFF7,
     0x59,
     {"cmos_read"},
     ""},
    {"ATM 3 CMOS at BFF7 in DOS mode",
     MODEL_ATM3,
     [] {
       config.cmos = CMOS_DALLAS;
       PortRecorder::answers.cmos = 0x59;
     },
     0xBFF7,
     0x59,
     {"cmos_read"},
     ""},
    {"modem UART register 5 at FDEF",
     MODEL_PENTAGON,
     [] {
       // The UART register is the low three bits of the port's high byte: FD & 7 = 5.
       config.modem = 1;
       PortRecorder::answers.uart = 0x60;
     },
     0xFDEF,
     0x60,
     {"uart_read 5"},
     ""},
    {"floating bus with [ULA] PortFF",
     MODEL_PENTAGON,
     [] {
       config.port_ff = 1;
       PortRecorder::answers.floating_bus = 0x38;
     },
     0x00FF,
     0x38,
     {"floating_bus"},
     ""},
    {"without [ULA] PortFF port FF reads FF",
     MODEL_PENTAGON,
     [] { PortRecorder::answers.floating_bus = 0x38; },
     0x00FF,
     0xFF,
     {},
     ""},
    {"General Sound status",
     MODEL_PENTAGON,
     [] {
       config.gs_type = GS_Z80;
       PortRecorder::answers.gs = 0x7E;
     },
     0x00BB,
     0x7E,
     {"gs_read 00bb"},
     ""},
    {"Z-Controller SD",
     MODEL_PENTAGON,
     [] {
       config.zc = 1;
       PortRecorder::answers.sd = 0x01;
     },
     0x0057,
     0x01,
     {"sd_read"},
     ""},
    {"undecoded port", MODEL_PENTAGON, nullptr, 0x00F7, 0xFF, {}, ""},
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const InCase &c, std::ostream *os) { *os << c.what; }

// Carries no state of its own; the machine lives in globals, which the test body resets for each
// case.
class PortInCase : public testing::TestWithParam<InCase> {};

// The order matters: reset the machine, attach the recorder, then let setup change settings and
// canned answers, and finally read the port once.
TEST_P(PortInCase, ValueCallsAndLatches) {
  const InCase &c = GetParam();
  reset_port_machine(c.model);
  PortRecorder recorder;
  if (c.setup) c.setup();
  // Setup may itself touch ports, as the second DivIDE read does, so its calls are dropped before
  // the read under test.
  PortRecorder::calls.clear();
  EXPECT_EQ(port_in(c.port), c.expected);
  EXPECT_EQ(PortRecorder::calls, c.calls);
  EXPECT_EQ(latch_mismatches(c.latches), "");
  // Checked for every case, so even an undecoded port has to be remembered as the last one read.
  EXPECT_EQ(last_in_port, int32_t(c.port));
}

// GoogleTest needs unique names without spaces or punctuation. The index gives uniqueness and
// other characters become underscores: the first case is 0_A___7F_reads_row_7_only.
std::string case_name(const testing::TestParamInfo<InCase> &info) {
  std::string name = std::to_string(info.index) + "_";
  // The cast matters because isalnum is undefined for negative char values.
  for (const char *p = info.param.what; *p; p++) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Decoder, PortInCase, testing::ValuesIn(in_cases), case_name);

// The table checks just the cache flag; this follows it to the pointer that reads at address 0
// actually go through, in both directions.
TEST(PortIn, CacheSwitchMapsCachePageAtZero) {
  reset_port_machine(MODEL_PENTAGON);
  config.cache = 16;
  port_in(0x00FB);
  EXPECT_EQ(bank_read[0], cache_pages);
  port_in(0x007B);
  EXPECT_EQ(bank_read[0], rom_128);
}

// Row marks are cleared bits, one per row read: FF loses bit 2 (FB) and bit 5 (DF), leaving DB.
// Device marks are set bits that accumulate across reads.
TEST(PortIn, InputLedMarks) {
  reset_port_machine(MODEL_PENTAGON);
  PortRecorder recorder;
  config.mouse = MOUSE_KEMPSTON;
  input.led_rows = 0xFF;
  input.led_flags = 0;
  port_in(0xFBFE);
  port_in(0xDFFE);
  EXPECT_EQ(input.led_rows, 0xDB);
  port_in(0x001F);
  EXPECT_EQ(input.led_flags, INPUT_LED_JOYSTICK);
  port_in(0xFBDF);
  EXPECT_EQ(input.led_flags, INPUT_LED_JOYSTICK | INPUT_LED_MOUSE);
}

// Port 7E selects rows 8-15 with the same active-low high byte that FE uses for rows 0-7. With A =
// 00 the rows are ANDed: FE & DF = DE.
TEST(PortIn, QuorumExtraKeyRows) {
  reset_port_machine(MODEL_QUORUM);
  input.matrix[8] = 0xFE;
  input.matrix[15] = 0xDF;
  EXPECT_EQ(port_in(0xFE7E), 0xFE);
  EXPECT_EQ(port_in(0x7F7E), 0xDF);
  EXPECT_EQ(port_in(0x007E), 0xDE);
  EXPECT_EQ(port_in(0x7FFE), 0xFF);  // port FE still reads rows 0-7
}

TEST(PortIn, Atm450FeBit7Windows) {
  reset_port_machine(MODEL_ATM450);
  struct Probe {
    uint32_t frame, t;
    uint8_t bit7;
  };
  // Probes sit on both sides of the edges: with a 71680 frame, bit 7 is low at 7200 and 7239 but
  // high at 7199 and 7240. The windows depend on the frame length, since 7200 reads high when the
  // frame is 80000.
  const Probe probes[] = {
      {71680, 7199, 0x80},  {71680, 7200, 0x00},  {71680, 7239, 0x00},  {71680, 7240, 0x80},  {71680, 7284, 0x00},
      {71680, 7325, 0x80},  {71680, 7326, 0x00},  {71680, 7366, 0x80},  {80000, 7200, 0x80},  {80000, 21514, 0x00},
      {80000, 21554, 0x80}, {80000, 21782, 0x00}, {80000, 21808, 0x00}, {80000, 21848, 0x80},
  };
  for (const Probe &p : probes) {
    cpu.frame_t = p.frame;
    EXPECT_EQ(read_atm450_fe_bit7(p.t), p.bit7) << p.frame << " " << p.t;
  }
  // The same windows seen through the port, where the time comes from cpu.t: 7210 falls inside the
  // first low window and 100 lies before it.
  cpu.frame_t = 71680;
  cpu.t = 7210;
  EXPECT_EQ(port_in(0xFFFE) & 0x80, 0x00);
  cpu.t = 100;
  EXPECT_EQ(port_in(0xFFFE) & 0x80, 0x80);
}

// The position moves linearly from the previous value to the current one by cpu.t / frame_t:
// halfway, 10 + 100 * 500 / 1000 = 60.
TEST(PortIn, KempstonInterpolatesOverTheFrame) {
  reset_port_machine(MODEL_PENTAGON);
  config.mouse = MOUSE_KEMPSTON;
  input.prev_kempston_x = 10;
  input.kempston_x = 110;
  cpu.frame_t = 1000;
  cpu.t = 0;
  EXPECT_EQ(port_in(0xFBDF), 10);
  cpu.t = 500;
  EXPECT_EQ(port_in(0xFBDF), 60);
  cpu.t = 1000;
  EXPECT_EQ(port_in(0xFBDF), 110);
}

}  // namespace

// Through the real ray painter: port FF floats the attribute being fetched
// in the paper area and reads FF in the border; a border write paints the
// old colour up to the write.
namespace {

// A Pentagon with the default timings and the small border, painting this frame.
void painted_pentagon() {
  reset_port_machine(MODEL_PENTAGON);
  config.paper = 17989;
  config.line = 224;
  config.border = 1;
  temp.src_width = 320;
  temp.src_height = 240;
  temp.frame_skipped = 0;
  // The tables are built last, once the timings and picture size above are in place.
  init_video_tables();
  build_raster_table();
}

TEST(PortInWithThePainter, FloatingBusInPaperAndBorder) {
  painted_pentagon();
  config.port_ff = 1;
  uint8_t *page = ram_page(5);
  // Each cell gets its own attribute, so the byte read back tells which column was being fetched.
  // The bitmap takes the first 6144 bytes of the page.
  for (unsigned i = 0; i < 32; i++) page[6144 + i] = uint8_t(0x40 + i);  // first attribute row
  begin_video_frame();
  const uint32_t paper_row0 = config.paper;  // first pixel of the first paper row
  cpu.t = paper_row0 - 20;
  EXPECT_EQ(port_in(0x00FF), 0xFF);  // left border
  // A cell lasts 4 T-states, so 9 T into the row is cell 2, holding 42. The 32 cells span 128 T,
  // which puts the later probe at 140 in the right border.
  cpu.t = paper_row0 + 9;
  EXPECT_EQ(port_in(0x00FF), 0x42);  // third cell
  cpu.t = paper_row0 + 140;
  EXPECT_EQ(port_in(0x00FF), 0xFF);  // right border
  config.port_ff = 0;
  // Back at the beam position that gave 42, so the FF that follows is due to the setting alone.
  cpu.t = paper_row0 + 9;
  EXPECT_EQ(port_in(0x00FF), 0xFF);
  cpu.t = 0;
}

TEST(PortInWithThePainter, BorderWritePaintsTheOldColourFirst) {
  painted_pentagon();
  comp.border_attr = 1;
  begin_video_frame();
  // The beam at the first pixel of picture row 100 (the left border).
  cpu.t = config.paper + (100 - temp.border_top) * config.line - temp.border_left / 2;
  // The write has to paint up to the beam before border_attr changes; otherwise the rows already
  // passed would take the new colour.
  port_out(0x00FE, 0x03);
  EXPECT_EQ(comp.border_attr, 3);
  // Paints the remainder of the frame, without which row 100 would not yet hold the new colour.
  finish_video_frame();
  // A row takes src_width / 4 = 80 buffer elements; element 1 lies in the left border, clear of
  // the paper.
  auto colour_at_row = [](unsigned y) { return video_buffer[y * (temp.src_width / 4) + 1]; };
  EXPECT_EQ(colour_at_row(99), 0x11);  // painted before the write, in the old colour
  EXPECT_EQ(colour_at_row(100), 0x33);
  cpu.t = 0;
}

}  // namespace
