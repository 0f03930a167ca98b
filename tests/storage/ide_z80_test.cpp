// The IDE driver program (fixtures/ide_driver.asm) on the emulated machine,
// once per interface scheme, where the scheme's ports decode: ATM, SMUC and
// PROFI in DOS, the TARN ones and DIVIDE outside. A hard-disk image is the
// master and an ISO made by genisoimage the slave; the sectors and the file
// the program reads must equal the images' bytes (the file's blocks found
// by isoinfo -l), and its write must change its own sector only. Last, the
// tape form of the program run by the built vantor after LOAD "" prints the
// ISO's volume name.
#include <fstream>
#include <iterator>
#include <regex>

#include "host/temp_state.h"
#include "ide_fixture.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "machine/z80_cpu.h"
#include "typed_load.h"

namespace {

using namespace ide_test;

// Runs a ready-assembled Z80 driver against a hard-disk image and an ISO, once in-process for each
// interface scheme and once as a tape in the vantor program. The fixture builds the ISO, patches
// sector addresses into the driver, places it in ROM and steps the CPU until the driver sets a
// done byte. The driver leaves its register readings and buffers in memory, where the test
// compares them with the image files. The ISO must exist before the patching, which needs the
// file's first block. Where a tool, ROM or fixture is missing the tests skip.
constexpr const char *VOLUME = "VANTOR_IDE_TEST";
// These go into the driver by patch() and into the expected data, so both sides change together.
// The CHS address is sector (3 * 4 + 2) * 16 + 5 - 1 = 228, well away from the other two.
constexpr uint32_t READ_LBA = 77, CHS_C = 3, CHS_H = 2, CHS_S = 5, WRITE_LBA = 500;
// These addresses must agree with the assembled driver. The CD buffer takes three blocks, 0x9000
// to 0xA7FF, and stays below the stack, which starts at 0xBFF0.
constexpr uint16_t RESULT = 0x8000, DONE = 0x801F, ID_BUF = 0x8200, LBA_BUF = 0x8400, CHS_BUF = 0x8600, CD_BUF = 0x9000;

bool have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty result, which the callers take as a fixture that was
// not built.
Bytes read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

// A text file of a little more than two blocks, in an ISO of its own.
struct TestCd {
  Bytes file;
  uint32_t extent = 0;  // its first block, as isoinfo lists it
  std::string iso;

  // On false, why holds the reason and the caller skips its test. On true, file, extent and iso
  // are all set.
  bool make(const TestFolder &folder, std::string &why) {
    if (!have("genisoimage") || !have("isoinfo")) {
      why = "genisoimage or isoinfo missing";
      return false;
    }
    std::string text;
    for (int line = 0; text.size() < 5000; ++line) text += "line " + std::to_string(line) + " of the test file\n";
    // 5000 bytes are two blocks of 2048 and 904 bytes more, so the file takes three blocks, the
    // count patch() writes into the driver.
    text.resize(5000);
    file.assign(text.begin(), text.end());
    folder.write("cd/HELLO.TXT", text);
    folder.write("cd/OTHER.BIN", std::string(3000, 'o'));
    iso = folder.file("cd.iso");
    const RunResult made =
        run_command("genisoimage -quiet -V " + std::string(VOLUME) + " -o '" + iso + "' '" + folder.file("cd") + "'");
    if (made.exit_code != 0) {
      why = "genisoimage failed: " + made.output;
      return false;
    }
    const RunResult listing = run_command("isoinfo -l -i '" + iso + "'");
    std::smatch m;
    // isoinfo puts two numbers in brackets before each name, the first being the starting block.
    // The search is not anchored after the name, so a version suffix such as ;1 does not matter.
    if (!std::regex_search(listing.output, m, std::regex(R"(\[\s*(\d+)\s+\d+\]\s+HELLO\.TXT)"))) {
      why = "no HELLO.TXT in the listing: " + listing.output;
      return false;
    }
    extent = uint32_t(std::stoul(m[1]));
    return true;
  }
};

// The dos flag chooses both the Beta 128 setting and the ROM mode after the reset, and so whether
// the scheme's ports decode.
struct Scheme {
  const char *name;
  uint32_t scheme;
  uint32_t model;
  bool dos;
};

class IdeProgram : public IdeTest, public ::testing::WithParamInterface<Scheme> {
 protected:
  TestCd cd_image;
  Bytes disk_before;

  // The checks that may skip come before any machine state is touched. The globals are then
  // rebuilt from zero, as the schemes run one after another in the same process and must not
  // inherit latches or memory.
  void SetUp() override {
    IdeTest::SetUp();
    const Scheme &s = GetParam();
    Bytes program = read_file(std::string(VANTOR_IDE_FIXTURE_DIR) + "/ide_driver_" + std::to_string(s.scheme) + ".bin");
    if (program.empty()) GTEST_SKIP() << "the IDE driver was not assembled (pasmo missing)";
    std::string why;
    if (!cd_image.make(folder, why)) GTEST_SKIP() << why;
    patch(program);

    make_z80_flag_tables();
    config = ConfigRecord{};
    config.model = s.model;
    config.ram_size = model_info(s.model).default_ram;
    config.hdd_scheme = s.scheme;
    config.beta128 = s.dos;  // DOS mode is the Beta 128's
    temp = TempState{};
    // The size counts kilobytes and a page is 16 of them, so 128 gives a mask of 7.
    temp.ram_mask = uint8_t(config.ram_size / 16 - 1);
    temp.rom_mask = 3;
    rom_128 = rom_page(0), rom_sos = rom_page(1), rom_sys = rom_page(2), rom_dos = rom_page(3);
    // The driver is copied into all four ROM pages, so it is found at 0x0100 whichever page the
    // ROM mode puts at address 0.
    for (unsigned p = 0; p < 4; ++p) {
      std::memset(rom_page(p), 0xFF, PAGE_SIZE);
      std::memcpy(rom_page(p) + 0x0100, program.data(), program.size());
    }
    // Clearing the RAM also clears the done byte, which run_to_the_end() relies on.
    std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
    comp = MachineState{};
    cpu.t = 0;
    cpu.debug_path = 0;

    set_device(config.hdd[0], disk, 20, 4, 16, 1280);
    set_device(config.hdd[1], cd_image.iso, 0, 0, 0, 0, true);
    open_ata_device(ide[0], config.hdd[0]);
    open_ata_device(ide[1], config.hdd[1]);
    reset_machine(s.dos ? ROM_MODE_DOS : ROM_MODE_SOS);
    if (s.model == MODEL_PROFI) {  // the Profi's IDE ports need both bits
      comp.latch_7ffd |= 0x10;
      comp.latch_dffd |= 0x20;
      // The latches were changed directly and not through a port, so the memory map has to be
      // brought in line with them here.
      set_banks();
    }
    cpu.pc.w = 0x0100;
    cpu.sp.w = 0xBFF0;
    // Taken before the first instruction, as the base for what the driver's write may change.
    disk_before = disk_bytes();
  }

  // The parameter block starts at byte 3 of the driver, and these offsets must follow its layout.
  // The ATA addresses are stored low byte first. The CD block and block count are stored high byte
  // first, as in a READ (10) packet: block 24 becomes 0, 0, 0, 24.
  void patch(Bytes &program) const {
    auto put32 = [&](size_t at, uint32_t v) {
      for (unsigned i = 0; i < 4; ++i) program[at + i] = uint8_t(v >> (8 * i));
    };
    put32(3, READ_LBA);
    program[7] = CHS_C, program[8] = 0, program[9] = CHS_H, program[10] = CHS_S;
    put32(11, WRITE_LBA);
    for (unsigned i = 0; i < 4; ++i) program[15 + i] = uint8_t(cd_image.extent >> (24 - 8 * i));
    program[19] = 0, program[20] = 3;  // the file's three blocks
  }

  // Goes through the CPU's memory map, so it sees the pages banked in at the moment of the call.
  uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }
  Bytes memory(uint16_t at, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(peek(uint16_t(at + i)));
    return b;
  }
  // The step limit turns a driver stuck waiting on a status bit into a false result, so the test
  // can fail with a dump and not hang.
  bool run_to_the_end() {
    for (unsigned i = 0; i < 2000000; ++i) {
      if (peek(DONE) == 1) return true;
      step_main_cpu();
    }
    return false;
  }
};

TEST_P(IdeProgram, DriverReadsAndWritesBothDevices) {
  const bool ended = run_to_the_end();
  // Collected before the assertion, so that a driver which stopped halfway shows how far its
  // results got.
  std::string dump;
  for (unsigned i = 0; i < 24; ++i) dump += std::to_string(peek(uint16_t(RESULT + i))) + " ";
  ASSERT_TRUE(ended) << "pc " << std::hex << cpu.pc.w << " flags " << int(comp.machine_flags) << " results " << dump;
  const struct {
    uint16_t offset;
    uint8_t value;
    const char *what;
  } results[] = {
      {0, 0x01, "master diagnostic"},
      {1, 0x50, "master status after the diagnostic"},
      {2, 0x01, "slave diagnostic"},
      {3, 0x14, "slave signature low"},
      {4, 0xEB, "slave signature high"},
      {5, 0x58, "master IDENTIFY: data"},
      {6, 0x50, "master IDENTIFY: done"},
      {7, 0x51, "CD IDENTIFY: aborted"},
      {8, 0x04, "CD IDENTIFY: ABRT"},
      {9, 0x14, "CD IDENTIFY: signature low"},
      {10, 0xEB, "CD IDENTIFY: signature high"},
      {11, 0x58, "READ LBA: data"},
      {12, 0x50, "READ LBA: done"},
      {13, 0x58, "READ CHS: data"},
      {14, 0x50, "READ CHS: done"},
      {15, 0x18, "WRITE: data wanted"},
      {16, 0x50, "WRITE: done"},
      {17, 0x08, "PACKET: packet wanted"},
      {18, 0x08, "PACKET: data"},
      {19, 0x00, "byte count low"},
      {20, 0x18, "byte count high: 3 x 2048"},
      {21, 0x50, "PACKET: done"},
  };
  for (const auto &r : results) EXPECT_EQ(peek(uint16_t(RESULT + r.offset)), r.value) << r.what;

  const Bytes id = memory(ID_BUF, 512);
  EXPECT_EQ(ata_string(id, 27, 20), "VANTOR PLIMBY HARD DRIVE IMAGE          ");
  EXPECT_EQ(ata_string(id, 23, 4), "0.37.6  ");
  unsigned sum = 0;
  for (uint8_t b : id) sum += b;
  EXPECT_EQ(sum % 256, 0u) << "checksum";

  EXPECT_EQ(memory(LBA_BUF, 512), pattern_sector(READ_LBA));
  // The factors 4 and 16 are the heads and sectors given to set_device() in SetUp().
  EXPECT_EQ(memory(CHS_BUF, 512), pattern_sector((CHS_C * 4 + CHS_H) * 16 + CHS_S - 1));
  // Only the file's 5000 bytes are compared; the rest of the third block is padding.
  EXPECT_EQ(memory(CD_BUF, cd_image.file.size()), cd_image.file);

  Bytes expected = disk_before;
  // The high byte of n is mixed in so that the halves of the sector differ: byte 0 is 0x5A and
  // byte 256 is 0x5B. A driver that sent the same 256 bytes twice would fail.
  for (unsigned n = 0; n < 512; ++n) expected[WRITE_LBA * 512 + n] = uint8_t((n & 0xFF) ^ (n >> 8) ^ 0x5A);
  EXPECT_EQ(disk_bytes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Schemes, IdeProgram,
                         ::testing::Values(Scheme{"ATM", HDD_ATM, MODEL_PENTAGON, true},
                                           Scheme{"SMUC", HDD_SMUC, MODEL_PENTAGON, true},
                                           Scheme{"PROFI", HDD_PROFI, MODEL_PROFI, true},
                                           Scheme{"TARN", HDD_TARN, MODEL_PENTAGON, false},
                                           Scheme{"TARN_A8", HDD_TARN_A8, MODEL_PENTAGON, false},
                                           Scheme{"TARN_DIVIDE", HDD_TARN_DIVIDE, MODEL_PENTAGON, false},
                                           Scheme{"DIVIDE", HDD_DIVIDE, MODEL_PENTAGON, false}),
                         [](const ::testing::TestParamInfo<Scheme> &i) { return std::string(i.param.name); });

// `vantor ide_volume_name.tap` with the DIVIDE scheme, an image as master
// and the ISO as slave in its INI: LOAD "" typed, the program prints the
// volume name at the top of the screen, a screenshot shows it.
TEST(IdeVolumeName, PrintedAfterLoad) {
  const std::string tap = std::string(VANTOR_IDE_FIXTURE_DIR) + "/ide_volume_name.tap";
  if (read_file(tap).empty()) GTEST_SKIP() << "the IDE driver tape was not assembled (pasmo missing)";
  const Bytes rom = read_file("/usr/share/spectrum-roms/opense.rom");
  // The expected letters are taken from this ROM. Its character set runs from 0x3D00 to 0x3FFF, so
  // a file shorter than 0x4000 bytes could not supply them.
  if (rom.size() < 0x4000) GTEST_SKIP() << "opense-basic missing";
  TestFolder f;
  TestCd cd;
  std::string why;
  if (!cd.make(f, why)) GTEST_SKIP() << why;
  f.write("disk.img", as_text(pattern_disk(1280)));
  // The program, tape, images and INI are gathered in one folder, and the INI names the images
  // without a path.
  std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", f.file("vantor"));
  std::filesystem::copy_file(tap, f.file("prog.tap"));

  std::string ini = as_text(read_file(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini"));
  // Replaces the value of the first line that starts with the key. The newline in the search keeps
  // a key from matching the end of a longer one. A failed assertion leaves only the lambda, so the
  // test goes on with the text unchanged.
  auto set = [&](const std::string &key, const std::string &value) {
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    ini.replace(at + 1, ini.find('\n', at + 1) - at - 1, key + "=" + value);
  };
  set("Enabled", "0");
  set("ScrShot", "scr");
  set("SCHEME", "DIVIDE");
  set("Image0", "disk.img");
  set("CHS0", "20/4/16");
  set("Image1", "cd.iso");
  set("CD1", "1");
  f.write("vantor.ini", ini);

  // LOAD "", then the screenshot key and the close box.
  unsigned poll;
  std::string script = typed_load_keys(poll);
  // The script counts in polls from the value typed_load_keys() returns. The 200 polls give the
  // program time to load and print; the key is held for two, and the window closes 18 polls after
  // its release.
  script += std::to_string(poll + 200) + " PrintScreen down\n";
  script += std::to_string(poll + 202) + " PrintScreen up\n";
  script += std::to_string(poll + 220) + " close\n";
  const RunResult r = run_with_tape(f, "prog.tap", script);
  ASSERT_NE(r.exit_code, -1) << "the program did not end:\n" << r.output;
  EXPECT_EQ(r.output.find("failed to open"), std::string::npos) << r.output;
  const std::string scr = f.read("sshot000000.scr");
  // A screen dump is 6144 bytes of pixels and 768 of attributes.
  ASSERT_EQ(scr.size(), 6912u) << "no screenshot:\n" << r.output;
  const std::string volume = VOLUME;
  // On the top text line, pixel row r of column c is at r * 256 + c in the screen layout. The
  // ROM's letters start at the space, 8 bytes each: V is 0x56, so its shape is at 0x3D00 + 54 * 8
  // = 0x3EB0.
  for (size_t c = 0; c < volume.size(); ++c)
    for (unsigned row = 0; row < 8; ++row)
      ASSERT_EQ(uint8_t(scr[row * 256 + c]), rom[0x3D00 + (volume[c] - 0x20) * 8 + row])
          << "character " << c << " ('" << volume[c] << "'), pixel row " << row << "\n"
          << r.output;
}

}  // namespace
