// The IDE channel register by register: a hard-disk image as master and a
// CD image as slave, the task file, the data phases, the address checks,
// the ATAPI packets a CD image answers, and the console messages.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ide_fixture.h"

namespace {

using namespace ide_test;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Drives the emulated ATA channel through its registers and checks the status, error and address
// registers, the bytes moved and the image file afterwards. Most tests use a fixture that opens
// both devices first; a test that changes config opens them again before going on. A typical test
// fills the task file with lba_task or chs_task, writes a command to R_STATUS, then moves sectors
// with read_bytes or write_bytes. The devices are the global ide array, so a test can also look at
// a device that is not selected. Order matters in the checks, because reading R_STATUS clears a
// pending interrupt.
Bytes slice(const Bytes &b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

// The devices are opened with the default config, so a test that alters config has to call
// open_both() again before its change counts.
class IdeChannel : public IdeTest {
 protected:
  void SetUp() override {
    IdeTest::SetUp();
    open_both();
  }
};

TEST(IdeAbsent, BothDevicesAbsentAnswerAllOnes) {
  // The device array is global and this test has no fixture, so devices left open by an earlier
  // test in the same process are closed first.
  close_both();
  // Register 8 is the alternate status; register 0 is the 16-bit data port, read separately
  // through data_in().
  for (unsigned reg = 1; reg <= 8; ++reg) EXPECT_EQ(reg_in(reg), 0xFF) << reg;
  EXPECT_EQ(data_in(), 0xFFFF);
  reg_out(R_DRIVE, 0xE0);
  reg_out(R_STATUS, 0xEC);
  EXPECT_EQ(reg_in(R_STATUS), 0xFF);
  EXPECT_EQ(data_in(), 0xFFFF);
  // The AND is 0xFF only when both devices return all ones, so one comparison covers the two.
  EXPECT_EQ(ata_read_intrq(ide[0]) & ata_read_intrq(ide[1]), 0xFF);
}

TEST_F(IdeChannel, ResetsLeaveTheSignatures) {
  // After the channel reset: the hard disk ready, the CD at status 0 with
  // the ATAPI signature.
  select_device(0, false);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(reg_in(R_ERROR), 0x01);
  EXPECT_EQ(cylinder_regs(), 0x0000);
  select_device(1, false);
  EXPECT_EQ(reg_in(R_STATUS), 0x00);
  EXPECT_EQ(reg_in(R_COUNT), 0x01);
  EXPECT_EQ(reg_in(R_SECTOR), 0x01);
  // 0xEB14 is cylinder high 0xEB and cylinder low 0x14, by which a driver tells a packet device
  // from a hard disk, whose registers hold 0 here.
  EXPECT_EQ(cylinder_regs(), 0xEB14);

  // DEVICE RESET keeps the CD selected and ready.
  reg_out(R_STATUS, 0x08);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(cylinder_regs(), 0xEB14);

  // SRST resets both and selects the master.
  reg_out(R_CONTROL, 0x04);
  // Read from the device itself: after SRST the master is selected, so reg_in would no longer
  // answer for the CD.
  EXPECT_EQ(ide[1].regs[R_STATUS], 0x00);
  EXPECT_EQ(ide[0].regs[R_STATUS], 0x50);
  EXPECT_EQ(reg_in(R_DRIVE), 0x00);
  // The 4 just written does not stay in the register, so no second write is needed to leave the
  // reset.
  EXPECT_EQ(ide[0].device_control, 0);
}

TEST_F(IdeChannel, DiagnosticWrittenWithTheSlaveSelectedRunsOnBoth) {
  select_device(1, false);
  // EXECUTE DEVICE DIAGNOSTIC is addressed to both devices whatever the drive bit says. The
  // results are read from each device directly, since the port shows only the selected one.
  reg_out(R_STATUS, 0x90);
  for (unsigned n = 0; n < 2; ++n) {
    EXPECT_EQ(ide[n].regs[R_ERROR], 0x01) << n;
    EXPECT_EQ(ide[n].regs[R_STATUS], 0x50) << n;
  }
  EXPECT_EQ(ata_read_reg(ide[0], R_CYL_HIGH), 0x00);
  EXPECT_EQ(ide[0].regs[R_DRIVE], 0x00);
  EXPECT_EQ(ata_read_reg(ide[1], R_CYL_HIGH), 0xEB);
  EXPECT_EQ(ata_read_reg(ide[1], R_CYL_LOW), 0x14);
}

TEST_F(IdeChannel, IdentifyTheImageAndAbortOnTheCd) {
  select_device(0);
  reg_out(R_STATUS, 0xEC);
  // 0x58 is DRDY, DSC and DRQ: a block is waiting. Without DRQ it becomes 0x50, and with ERR in
  // place of DRQ 0x51.
  EXPECT_EQ(reg_in(R_STATUS), 0x58);
  const Bytes id = read_bytes(512);
  EXPECT_EQ(reg_in(R_STATUS), 0x50) << "the phase ends with the last word";
  EXPECT_EQ(data_in(), 0xFFFF);
  EXPECT_EQ(word_at(id, 0), 0x045A);
  EXPECT_EQ(word_at(id, 1), 20);
  EXPECT_EQ(word_at(id, 3), 4);
  EXPECT_EQ(word_at(id, 6), 16);
  EXPECT_EQ(ata_string(id, 10, 10), "0000                ");
  EXPECT_EQ(ata_string(id, 23, 4), "0.37.6  ");
  EXPECT_EQ(ata_string(id, 27, 20), "VANTOR PLIMBY HARD DRIVE IMAGE          ");
  EXPECT_EQ(word_at(id, 49), 0x0200);
  // Word 60 is the low half of the sector count and word 61 the high half; 20 cylinders x 4 heads
  // x 16 sectors = 1280.
  EXPECT_EQ(word_at(id, 60) | word_at(id, 61) << 16, 1280);
  EXPECT_EQ(word_at(id, 80), 0x003E);
  EXPECT_EQ(word_at(id, 81), 0x0013);
  EXPECT_EQ(word_at(id, 82), 0x0060);
  EXPECT_EQ(id[510], 0xA5);
  // Byte 510 holds the 0xA5 mark and byte 511 makes the sum of all 512 bytes a multiple of 256, so
  // any change to the block has to be balanced there.
  unsigned sum = 0;
  for (uint8_t b : id) sum += b;
  EXPECT_EQ(sum % 256, 0u);

  select_device(1);
  reg_out(R_STATUS, 0xEC);
  // A packet device refuses IDENTIFY DEVICE with ABRT and puts its signature back in the task
  // file, which is how a driver learns to try 0xA1 instead.
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  EXPECT_EQ(reg_in(R_ERROR), 0x04);
  EXPECT_EQ(cylinder_regs(), 0xEB14);
  EXPECT_EQ(reg_in(R_COUNT), 1);
  EXPECT_EQ(reg_in(R_SECTOR), 1);

  // IDENTIFY PACKET DEVICE: a CD image answers with the hard-disk block.
  reg_out(R_STATUS, 0xA1);
  EXPECT_EQ(reg_in(R_STATUS), 0x58);
  const Bytes packet_id = read_bytes(512);
  EXPECT_EQ(ata_string(packet_id, 27, 20), "VANTOR PLIMBY HARD DRIVE IMAGE          ");
  EXPECT_EQ(word_at(packet_id, 0), 0x045A);
}

TEST_F(IdeChannel, ReadSectorsInLbaAndChs) {
  lba_task(0, 5, 2);
  reg_out(R_STATUS, 0x20);
  EXPECT_EQ(reg_in(R_STATUS), 0x58);
  EXPECT_EQ(read_bytes(512), pattern_sector(5));
  EXPECT_EQ(reg_in(R_STATUS), 0x58) << "the next sector is there at once";
  EXPECT_EQ(read_bytes(512), pattern_sector(6));
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(reg_in(R_SECTOR), 6) << "the task file holds the last sector read";

  // CHS across a head and a cylinder: (0,3,16) then (1,0,1).
  chs_task(0, 0, 3, 16, 2);
  reg_out(R_STATUS, 0x20);
  // With 4 heads of 16 sectors, (0,3,16) is sector 3 * 16 + 15 = 63. The next one carries sector
  // to head and head to cylinder, giving (1,0,1) = 64.
  EXPECT_EQ(read_bytes(512), pattern_sector(3 * 16 + 15));
  EXPECT_EQ(read_bytes(512), pattern_sector(64));
  EXPECT_EQ(cylinder_regs(), 1);
  EXPECT_EQ(reg_in(R_DRIVE) & 0x0F, 0);
  EXPECT_EQ(reg_in(R_SECTOR), 1);
}

// The count register has eight bits, so 0 stands for 256: sectors 100 to 355 are read and no 257th
// follows.
TEST_F(IdeChannel, CountZeroReadsTwoHundredFiftySixSectors) {
  lba_task(0, 100, 0);
  reg_out(R_STATUS, 0x20);
  for (uint32_t n = 100; n < 356; ++n) {
    // Each sector must start at the beginning of the buffer, so a position not reset between
    // sectors fails here and not as a puzzling data mismatch.
    ASSERT_EQ(ide[0].position, 0u) << n;
    ASSERT_EQ(read_bytes(512), pattern_sector(n)) << n;
  }
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(data_in(), 0xFFFF);
}

TEST_F(IdeChannel, AddressBounds) {
  // The configured size decides which addresses are valid, not the file's length. LBA 1999 is
  // therefore accepted although the file ends at sector 1279, and reads as zeros.
  config.hdd[0].lba = 2000;  // beyond the 1,280 sectors in the file
  open_both();
  struct Case {
    const char *name;
    bool lba;
    uint32_t a, head, sector;
    bool ok;
  } cases[] = {
      {"last LBA", true, 1999, 0, 0, true},          {"LBA count", true, 2000, 0, 0, false},
      {"28-bit LBA", true, 0x0FFFFFFF, 0, 0, false}, {"sector 0", false, 0, 0, 0, false},
      {"last sector", false, 0, 0, 16, true},        {"sector past the track", false, 0, 0, 17, false},
      {"last head", false, 0, 3, 1, true},           {"head count", false, 0, 4, 1, false},
      {"last cylinder", false, 19, 0, 1, true},      {"cylinder count", false, 20, 0, 1, false},
  };
  for (const Case &c : cases) {
    if (c.lba) lba_task(0, c.a, 1);
    else chs_task(0, c.a, c.head, c.sector, 1);
    reg_out(R_STATUS, 0x20);
    // Checked before the status read on the next line, which would clear the interrupt. Refused
    // commands raise it as well.
    EXPECT_EQ(ata_read_intrq(ide[0]), 0xFF) << c.name;
    // 0x61 is DRDY, device fault and ERR; the 0x14 in the error register is IDNF with ABRT.
    EXPECT_EQ(reg_in(R_STATUS), c.ok ? 0x58 : 0x61) << c.name;
    EXPECT_EQ(reg_in(R_ERROR), c.ok ? 0x00 : 0x14) << c.name;
    // Read in every case: an accepted command gets its data phase finished before the next case,
    // and a refused one must give all ones, having no data.
    const Bytes data = read_bytes(512);
    if (!c.ok) {
      EXPECT_EQ(data, Bytes(512, 0xFF)) << c.name;
    } else if (c.lba) {
      EXPECT_EQ(data, Bytes(512, 0)) << c.name << ": past the end of the file";
    }
  }
}

TEST_F(IdeChannel, WriteSectorsChangeOnlyTheirSectors) {
  const Bytes before = disk_bytes();
  Bytes a(512), b(512);
  // The two sectors get different contents, so writing them in the wrong order or writing one
  // twice shows up in the comparison.
  for (unsigned i = 0; i < 512; ++i) a[i] = uint8_t(i ^ 0x5A), b[i] = uint8_t(255 - i);
  chs_task(0, 0, 0, 16, 2);  // sectors 15 and 16
  reg_out(R_STATUS, 0x30);
  // While the device waits for data the status is DSC and DRQ without DRDY, unlike the 0x58 of a
  // read.
  EXPECT_EQ(reg_in(R_STATUS), 0x18);
  write_bytes(a);
  EXPECT_EQ(reg_in(R_STATUS), 0x18);
  write_bytes(b);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  Bytes expected = before;
  std::copy(a.begin(), a.end(), expected.begin() + 15 * 512);
  std::copy(b.begin(), b.end(), expected.begin() + 16 * 512);
  // Comparing the whole image also catches a write that strays outside sectors 15 and 16.
  EXPECT_EQ(disk_bytes(), expected);
}

TEST_F(IdeChannel, ReadOnlyImageAbortsWritesWithoutAWordOnTheConsole) {
  config.hdd[0].read_only = 1;
  open_both();
  EXPECT_EQ(fcntl(ide[0].disk.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(fcntl(ide[1].scsi.fd, F_GETFL) & O_ACCMODE, O_RDONLY) << "a CD image is never written";
  const Bytes before = disk_bytes();
  CaptureStdout();
  lba_task(0, 3, 1);
  reg_out(R_STATUS, 0x30);
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  EXPECT_EQ(reg_in(R_ERROR), 0x04);
  // The command was aborted, so there is no data phase and these words must be dropped.
  write_bytes(Bytes(512, 0xEE));
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(disk_bytes(), before);
}

TEST_F(IdeChannel, FormatTrackTakesATrackAndWritesNothing) {
  const Bytes before = disk_bytes();
  // The start sector 9 is given on purpose off the track's beginning: the command sets the
  // register back to 1. The count of 16 does not multiply the data, since a single 512-byte block
  // ends the phase.
  chs_task(0, 2, 1, 9, 16);
  reg_out(R_STATUS, 0x50);
  EXPECT_EQ(reg_in(R_SECTOR), 1);
  EXPECT_EQ(reg_in(R_STATUS), 0x18);
  write_bytes(Bytes(510, 0xE5));
  EXPECT_EQ(reg_in(R_STATUS), 0x18) << "one word to go";
  data_out(0xE5E5);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(disk_bytes(), before);
}

TEST_F(IdeChannel, VerifySeekRecalibrateAndGeometry) {
  lba_task(0, 1270, 10);
  reg_out(R_STATUS, 0x40);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(reg_in(R_COUNT), 0);
  // The last sector verified is 1270 + 10 - 1 = 1279, of which the register holds the low byte,
  // 255.
  EXPECT_EQ(reg_in(R_SECTOR), uint8_t(1279));

  lba_task(0, 1275, 10);
  reg_out(R_STATUS, 0x41);
  EXPECT_EQ(reg_in(R_STATUS), 0x61) << "the sixth sector lies past the disk";
  EXPECT_EQ(reg_in(R_ERROR), 0x14);
  // Sectors 1275 to 1279 pass and 1280 fails. The count drops before each address is checked, so
  // six steps leave 10 - 6 = 4.
  EXPECT_EQ(reg_in(R_COUNT), 4) << "counted down before the failed address";

  lba_task(0, 3, 1);
  reg_out(R_STATUS, 0x70);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  // 5000 lies beyond the 1280 sectors, so a seek checks its address although it moves no data.
  lba_task(0, 5000, 1);
  reg_out(R_STATUS, 0x70);
  EXPECT_EQ(reg_in(R_STATUS), 0x61);

  chs_task(0, 7, 2, 5, 1);
  reg_out(R_STATUS, 0x10);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(cylinder_regs(), 0);
  EXPECT_EQ(reg_in(R_DRIVE) & 0x0F, 0);
  EXPECT_EQ(reg_in(R_SECTOR), 1);

  // INITIALIZE DEVICE PARAMETERS: 32 sectors, 8 heads; 1280 / 256 = 5 cylinders.
  chs_task(0, 0, 7, 1, 32);
  reg_out(R_STATUS, 0x91);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(ide[0].cylinders, 5u);
  // Under the new geometry (4,7,32) is (4 * 8 + 7) * 32 + 31 = 1279, the last sector of the disk.
  chs_task(0, 4, 7, 32, 1);
  reg_out(R_STATUS, 0x20);
  EXPECT_EQ(read_bytes(512), pattern_sector(1279));
  // Zero sectors per track is no usable geometry, and the command fails.
  chs_task(0, 0, 0, 1, 0);
  reg_out(R_STATUS, 0x91);
  EXPECT_EQ(reg_in(R_STATUS), 0x71);

  reg_out(R_STATUS, 0xE7);  // FLUSH CACHE
  // Read through the alternate status, so that the interrupt is still pending for the next check.
  EXPECT_EQ(ata_read_reg(ide[0], 8), 0x50);
  EXPECT_EQ(ata_read_intrq(ide[0]), 0xFF);
}

TEST_F(IdeChannel, InterruptLine) {
  lba_task(0, 1, 1);
  reg_out(R_STATUS, 0x20);
  EXPECT_EQ(ata_read_intrq(ide[0]), 0xFF);
  EXPECT_EQ(reg_in(8), 0x58) << "the alternate status";
  EXPECT_EQ(ata_read_intrq(ide[0]), 0xFF) << "the alternate status leaves it pending";
  reg_in(R_STATUS);
  EXPECT_EQ(ata_read_intrq(ide[0]), 0x00);
  // With nIEN set, or the device not selected, the line reads 0xFF. That value alone therefore
  // does not prove an interrupt; only 0x00 shows an enabled, selected device with nothing pending.
  reg_out(R_CONTROL, 0x02);  // nIEN
  reg_out(R_STATUS, 0xEC);
  EXPECT_EQ(ata_read_intrq(ide[0]), 0xFF);
  EXPECT_EQ(ata_read_intrq(ide[1]), 0xFF) << "not selected";
}

TEST_F(IdeChannel, ReadFailureIsAnUncorrectableError) {
  // A folder opens for reading but cannot be read.
  set_device(config.hdd[0], folder.path(), 20, 4, 16, 1280, false, true);
  open_both();
  // An absent device would answer all ones, so this makes sure that the failure below comes from
  // the read and not from the open.
  ASSERT_FALSE(ata_device_absent(ide[0]));
  lba_task(0, 0, 1);
  reg_out(R_STATUS, 0x20);
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  // 0x50 is UNC with IDNF, unlike the 0x04 of an aborted command.
  EXPECT_EQ(reg_in(R_ERROR), 0x50);
  EXPECT_EQ(data_in(), 0xFFFF);
}

// A write that the file system refuses after part of the sector (the file
// size limit) fails as a whole; one inside the limit goes through. The
// limit would end the test program, so a child process runs it.
TEST_F(IdeChannel, WriteFailsUnlessTheWholeSectorIsWritten) {
  // The larger size lets sector 1280 pass the address check, so that the write reaches the file
  // and fails there.
  config.hdd[0].lba = 2000;
  open_both();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process; ignored, it leaves the write to return a short count
    // or an error, which the device must report.
    signal(SIGXFSZ, SIG_IGN);
    // The file already has 1280 * 512 = 655,360 bytes. The limit allows 100 more, so a write of
    // sector 1280 can store only part of its 512 bytes.
    const rlimit limit{1280 * 512 + 100, 1280 * 512 + 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    lba_task(0, 5, 1);
    reg_out(R_STATUS, 0x30);
    write_bytes(Bytes(512, 0x11));
    if (reg_in(R_STATUS) != 0x50) _exit(11);
    lba_task(0, 1280, 1);  // the first 100 bytes fit under the limit
    reg_out(R_STATUS, 0x30);
    write_bytes(Bytes(512, 0x22));
    if (reg_in(R_STATUS) != 0x51) _exit(12);
    if (reg_in(R_ERROR) != 0x40) _exit(13);
    // The child reports through its exit code, as gtest failures recorded in it would not reach
    // the parent. _exit also skips the exit handlers and the buffered output copied by fork.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 the write inside, 12-13 the write past the limit";
}

TEST_F(IdeChannel, CdImageReadsAtMostThirtyOneBlocks) {
  const Bytes image = pattern_cd(40);
  select_device(1);
  // READ (10) holds the block in bytes 2 to 5 and the block count in bytes 7 and 8, both high byte
  // first: 31 blocks from block 2.
  const uint8_t read31[12] = {0x28, 0, 0, 0, 0, 2, 0, 0, 31, 0, 0, 0};
  reg_out(R_STATUS, 0xA0);
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  EXPECT_EQ(reg_in(R_COUNT), 1) << "interrupt reason: command";
  send_packet(read31);
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  EXPECT_EQ(reg_in(R_COUNT), 2) << "interrupt reason: data to the host";
  EXPECT_EQ(cylinder_regs(), 31 * 2048);
  EXPECT_EQ(read_bytes(31 * 2048), slice(image, 2 * 2048, 31 * 2048));
  EXPECT_EQ(reg_in(R_STATUS), 0x50);

  // 32 * 2048 = 65,536 no longer fits the 16-bit byte count in the cylinder registers, while 31 *
  // 2048 = 63,488 does.
  const uint8_t read32[12] = {0x28, 0, 0, 0, 0, 2, 0, 0, 32, 0, 0, 0};
  send_packet(read32);
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  // The high half of the ATAPI error register is the sense key; 5 is ILLEGAL REQUEST.
  EXPECT_EQ(reg_in(R_ERROR), 0x50);

  // Past the end of the image: zeros.
  const uint8_t beyond[12] = {0x28, 0, 0, 0, 0, 39, 0, 0, 2, 0, 0, 0};
  send_packet(beyond);
  const Bytes data = read_bytes(4096);
  EXPECT_EQ(slice(data, 0, 2048), slice(image, 39 * 2048, 2048));
  EXPECT_EQ(slice(data, 2048, 2048), Bytes(2048, 0));
}

TEST_F(IdeChannel, CdImageAnswersTheFixedPackets) {
  select_device(1);
  const uint8_t toc_bytes[20] = {0x00, 0x12, 0x01, 0xAA, 0x00, 0x04, 0x01, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x04, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes toc(toc_bytes, toc_bytes + 20);
  // The packet allows 0x0324 = 804 bytes, but the byte count reports the 20 that the answer has.
  // Its first two bytes say 0x0012 = 18, the length after themselves.
  const uint8_t read_toc[12] = {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0, 0, 0};
  send_packet(read_toc);
  EXPECT_EQ(cylinder_regs(), 20);
  EXPECT_EQ(read_bytes(20), toc);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);

  // The same whatever the image holds.
  folder.write("other.iso", std::string(8192, 'x'));
  set_device(config.hdd[1], folder.file("other.iso"), 0, 0, 0, 0, true);
  open_both();
  select_device(1);
  send_packet(read_toc);
  EXPECT_EQ(read_bytes(20), toc);

  // TEST UNIT READY, START STOP UNIT and SET CD SPEED succeed with no data phase.
  for (uint8_t opcode : {0x00, 0x1B, 0xBB}) {
    const uint8_t packet[12] = {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    send_packet(packet);
    EXPECT_EQ(reg_in(R_STATUS), 0x50) << int(opcode);
    EXPECT_EQ(data_in(), 0xFFFF) << int(opcode);
  }

  // A block count of 0 means no blocks here, unlike the ATA sector count, where 0 means 256.
  const uint8_t none[12] = {0x28, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  send_packet(none);
  EXPECT_EQ(reg_in(R_STATUS), 0x50) << "READ (10) of no blocks ends at once";
}

TEST_F(IdeChannel, ConsoleMessages) {
  const uint8_t inquiry[12] = {0x12, 0, 0, 0, 96, 0, 0, 0, 0, 0, 0, 0};
  // Each case leaves the device it used selected, so the status and error are then read from that
  // one. The lambdas capture nothing, which lets them convert to plain function pointers; the
  // packet comes in as an argument.
  struct Case {
    const char *name;
    void (*run)(const uint8_t (&)[12]);
    const char *line;
    uint8_t status, error;
  } cases[] = {
      {"ata", [](const uint8_t(&)[12]) { select_device(0), reg_out(R_STATUS, 0xC8); }, "*** unknown ata cmd C8 ***\n",
       0x51, 0x04},
      {"atapi", [](const uint8_t(&)[12]) { select_device(1), reg_out(R_STATUS, 0x20); },
       "*** unknown atapi cmd 20 ***\n", 0x51, 0x04},
      {"scsi", [](const uint8_t(&p)[12]) { select_device(1), send_packet(p); }, "*** unknown scsi cmd 12 ***\n", 0x51,
       0x00},
      {"not ready",
       [](const uint8_t(&)[12]) {
         lba_task(0, 1, 1), reg_out(R_STATUS, 0x30);  // waiting for data: no DRDY
         reg_out(R_STATUS, 0xEC);
       },
       "warning: hdd not ready cmd = EC (ignored)\n", 0x18, 0x00},
  };
  for (const Case &c : cases) {
    // A fresh open takes each case out of the state the last one left, and comes before the
    // capture so that only the command's own output is compared.
    open_both();
    CaptureStdout();
    c.run(inquiry);
    EXPECT_EQ(GetCapturedStdout(), c.line) << c.name;
    // In the last case 0x18 shows that the ignored command left the write still waiting for its
    // data.
    EXPECT_EQ(reg_in(R_STATUS), c.status) << c.name;
    EXPECT_EQ(reg_in(R_ERROR), c.error) << c.name;
  }

  // An unknown ATAPI command leaves the signature, as IDENTIFY DEVICE does.
  select_device(1);
  // Other values are put in first, so the signature found afterwards must come from the failed
  // command and not from the reset.
  reg_out(R_CYL_LOW, 0x34);
  reg_out(R_CYL_HIGH, 0x12);
  CaptureStdout();
  reg_out(R_STATUS, 0x20);
  GetCapturedStdout();
  EXPECT_EQ(cylinder_regs(), 0xEB14);
}

}  // namespace
