// CMOS clock registers over a fixed host time, the SMUC EEPROM driven as an
// I2C master would drive it, and the files written at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/settings.h"
#include "machine/clock_source.h"
#include "machine/cmos.h"
#include "machine/machine_state.h"

namespace {

// The clock code reaches this through read_fixed_time, so a test changes a field and the next
// register read shows it, with no waiting for real seconds.
std::tm fixed_time;
std::tm read_fixed_time() { return fixed_time; }

class Cmos : public ::testing::Test {
 protected:
  void SetUp() override {
    // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 must come out as 12 and 26 in
    // registers 8 and 9.
    fixed_time = std::tm{};
    fixed_time.tm_hour = 23, fixed_time.tm_min = 59, fixed_time.tm_sec = 58;
    fixed_time.tm_mday = 31, fixed_time.tm_mon = 11, fixed_time.tm_year = 126;  // 31.12.2026
    fixed_time.tm_wday = 0;                                                     // a Sunday
    set_cmos_time_source(read_fixed_time);
    std::memset(cmos_ram, 0, sizeof cmos_ram);
    config.cmos = CMOS_DALLAS;
  }
  void TearDown() override { set_cmos_time_source(nullptr); }

  // Selects first and reads second. The index stays selected afterwards, and reading register 12
  // also clears its flag.
  static uint8_t reg(uint8_t index) {
    comp.cmos_index = index;
    return read_cmos();
  }
};

TEST_F(Cmos, ClockRegistersInBcdAndPlainNumbers) {
  struct {
    uint8_t index, bcd, plain;
  } cases[] = {{0, 0x58, 58}, {2, 0x59, 59}, {4, 0x23, 23}, {7, 0x31, 31}, {8, 0x12, 12}, {9, 0x26, 26}};
  for (auto& c : cases) EXPECT_EQ(reg(c.index), c.bcd) << int(c.index);
  // Bit 2 of register 11 switches the clock from BCD to plain numbers: 58 seconds read 0x58 before
  // and 58 (0x3A) after.
  cmos_ram[11] = 0x04;
  for (auto& c : cases) EXPECT_EQ(reg(c.index), c.plain) << int(c.index);
}

// The Dallas kind counts from Sunday = 1, so wday 6 gives 7. The 512BU1 counts from Monday = 1, so
// wday passes through except that 0 becomes 7.
TEST_F(Cmos, DayOfWeekByKind) {
  struct {
    int wday;
    uint8_t kind, expected;
  } cases[] = {{0, CMOS_DALLAS, 1}, {1, CMOS_DALLAS, 2}, {6, CMOS_DALLAS, 7},
               {0, CMOS_512BU1, 7}, {1, CMOS_512BU1, 1}, {6, CMOS_512BU1, 6}};
  for (auto& c : cases) {
    fixed_time.tm_wday = c.wday;
    config.cmos = c.kind;
    EXPECT_EQ(reg(6), c.expected) << c.wday << " kind " << int(c.kind);
  }
}

TEST_F(Cmos, StatusRegistersAndMemory) {
  cmos_ram[10] = 0xFF;
  cmos_ram[11] = 0xFF;
  cmos_ram[13] = 0x00;
  cmos_ram[14] = 0x42;
  EXPECT_EQ(reg(10), 0x2F);
  EXPECT_EQ(reg(11), 0x06);
  EXPECT_EQ(reg(13), 0x80);
  EXPECT_EQ(reg(14), 0x42);
  // Writes land in the memory; the clock still shows the host time.
  cmos_ram[11] = 0;
  comp.cmos_index = 0;
  write_cmos(0x11);
  EXPECT_EQ(cmos_ram[0], 0x11);
  // BCD again, because register 11 was cleared above; the 0xFF it held before had bit 2 set.
  EXPECT_EQ(reg(0), 0x58);
}

TEST_F(Cmos, UpdateEndedOncePerSecond) {
  fixed_time.tm_sec = 10;
  // Reading another register in the new second must not use up the flag that register 12 reports
  // next.
  reg(0);
  EXPECT_EQ(reg(12), 0x10);
  EXPECT_EQ(reg(12), 0x00);  // same second: at most once
  fixed_time.tm_sec = 11;
  EXPECT_EQ(reg(12), 0x10);  // register 12 reads the time itself
  EXPECT_EQ(reg(12), 0x00);
}

TEST_F(Cmos, Kind512Bu1MasksTheIndex) {
  config.cmos = CMOS_512BU1;
  // Bits 6 and 7 of the index drop out: 0x4E becomes 0x0E here and 0xC4 becomes 4 below.
  comp.cmos_index = 0x4E;
  write_cmos(0x99);
  EXPECT_EQ(comp.cmos_index, 0x0E);
  EXPECT_EQ(cmos_ram[0x0E], 0x99);
  EXPECT_EQ(cmos_ram[0x4E], 0x00);
  comp.cmos_index = 0xC4;
  EXPECT_EQ(read_cmos(), 0x23);  // hours
}

// An I2C master on the SMUC port: bit 6 clock, bit 4 data; the EEPROM's data
// line comes back in bit 6 of nvram_state.data_out.
class I2cMaster {
 public:
  I2cMaster() {
    // Replaces the whole device state, so no half-finished transfer from another test is left; the
    // nvram contents stay.
    nvram_state = NvramState{0, 0, 0, NVRAM_IDLE, 1, 0, 0, 0, 0xFF};
    put(1, 1);
  }
  // A start is data falling while the clock is high. Data is raised with the clock low first,
  // since raising it with the clock high would be a stop.
  void start() { put(0, 1), put(1, 1), put(1, 0), put(0, 0); }
  void stop() { put(0, 0), put(1, 0), put(1, 1); }
  // True when the device acknowledged.
  bool write(uint8_t byte) {
    // Most significant bit first, then a ninth clock with data released at 1, where the device
    // answers 0 to acknowledge.
    for (int i = 7; i >= 0; --i) clock_bit((byte >> i) & 1);
    return clock_bit(1) == 0;
  }
  uint8_t read(bool acknowledge) {
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = uint8_t(byte << 1 | clock_bit(1));
    // A 0 here asks for another byte; a 1 ends the stream.
    clock_bit(acknowledge ? 0 : 1);
    return byte;
  }

 private:
  int clk_ = 1, d_ = 1;
  void put(int clk, int d) {
    clk_ = clk, d_ = d;
    write_nvram_port(uint8_t((clk << 6) | (d << 4)));
  }
  int clock_bit(int d) {
    // Data changes only while the clock is low, because a change during the high phase would count
    // as a start or stop.
    put(0, d);
    put(1, d);
    int line = (nvram_state.data_out >> 6) & 1;
    put(0, d);
    return line;
  }
};

TEST(Nvram, WritePageWrapsWithinSixteenBytes) {
  std::memset(nvram, 0xEE, sizeof nvram);
  I2cMaster m;
  m.start();
  EXPECT_TRUE(m.write(0xA2));  // write, address bits 8-10 = 1
  EXPECT_TRUE(m.write(0xF5));
  // From 0x1F5, bytes 0-10 fill offsets 5-15, bytes 11-15 wrap to 0-4, and 16-19 overwrite offsets
  // 5-8.
  for (uint8_t b = 0; b < 20; ++b) EXPECT_TRUE(m.write(b)) << int(b);
  m.stop();
  uint8_t expected[16];
  std::memset(expected, 0xEE, sizeof expected);
  for (unsigned b = 0, a = 5; b < 20; ++b, a = (a + 1) & 0x0F) expected[a] = uint8_t(b);
  EXPECT_EQ(std::memcmp(nvram + 0x1F0, expected, 16), 0);
  EXPECT_EQ(nvram[0x200], 0xEE);  // nothing spilled into the next page
  EXPECT_EQ(nvram[0x1EF], 0xEE);
}

TEST(Nvram, SequentialReadStreamsUntilNoAcknowledge) {
  // Multiplying by 7 makes neighbouring bytes differ, so a stuck address shows: 0x7FE holds 0xF2
  // and 0x7FF holds 0xF9.
  for (unsigned i = 0; i < sizeof nvram; ++i) nvram[i] = uint8_t(i * 7);
  I2cMaster m;
  m.start();  // set the address with a write that sends no data
  EXPECT_TRUE(m.write(0xAE));
  EXPECT_TRUE(m.write(0xFE));
  m.start();
  EXPECT_TRUE(m.write(0xA1));  // read from the current address
  EXPECT_EQ(m.read(true), nvram[0x7FE]);
  EXPECT_EQ(m.read(true), nvram[0x7FF]);
  EXPECT_EQ(m.read(false), nvram[0x000]);  // the address wraps at 2 KB
  m.stop();
  EXPECT_EQ(nvram_state.phase, NVRAM_IDLE);

  m.start();  // a second read goes on from there
  EXPECT_TRUE(m.write(0xA1));
  EXPECT_EQ(m.read(false), nvram[0x001]);
  m.stop();
}

TEST(Nvram, OtherDeviceCodesAreIgnored) {
  std::memset(nvram, 0, sizeof nvram);
  I2cMaster m;
  m.start();
  // The upper four bits are 1011 instead of 1010. Were the device listening, the next two bytes
  // would put 0x55 at address 0.
  EXPECT_FALSE(m.write(0xB0));
  EXPECT_FALSE(m.write(0x00));
  EXPECT_FALSE(m.write(0x55));
  m.stop();
  for (uint8_t b : nvram) ASSERT_EQ(b, 0);
}

class CmosFiles : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  std::string saved_program;
  void SetUp() override {
    saved_program = program_path();
    // The process id keeps test runs at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vantor_cmos_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    set_program_path((folder / "vantor").c_str());
  }
  void TearDown() override {
    set_program_path(saved_program.c_str());
    std::filesystem::remove_all(folder);
    cmos_file_ok = nvram_file_ok = 0;
  }
};

TEST_F(CmosFiles, WritesOnlyTheImagesItMay) {
  cmos_ram[17] = 0xAA;
  cmos_file_ok = 1;
  nvram_file_ok = 0;
  save_cmos_nvram();
  ASSERT_TRUE(std::filesystem::exists(folder / "CMOS"));
  EXPECT_EQ(std::filesystem::file_size(folder / "CMOS"), 256u);
  EXPECT_FALSE(std::filesystem::exists(folder / "NVRAM"));
  nvram_file_ok = 1;
  save_cmos_nvram();
  EXPECT_EQ(std::filesystem::file_size(folder / "NVRAM"), 2048u);
  std::FILE* f = std::fopen((folder / "CMOS").c_str(), "rb");
  ASSERT_TRUE(f);
  uint8_t image[256];
  ASSERT_EQ(std::fread(image, 1, 256, f), 256u);
  std::fclose(f);
  EXPECT_EQ(image[17], 0xAA);
}

TEST_F(CmosFiles, TooLongFolderIsRefusedNotCut) {
  // 240 characters stay below the usual 255-byte limit for one name, so the folder can be created,
  // while the full path is too long for the save.
  std::string deep = folder.string() + "/" + std::string(240, 'd');
  std::filesystem::create_directories(deep);
  set_program_path((deep + "/vantor").c_str());
  cmos_file_ok = nvram_file_ok = 1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  save_cmos_nvram();
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("too long"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(deep + "/CMOS"));
  // Nothing landed under a shortened name either.
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
    EXPECT_TRUE(entry.is_directory()) << entry.path();
}

}  // namespace
