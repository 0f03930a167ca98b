// Host drives on a fake host: a sys/, proc/, dev/ and run/udev/ tree in a
// scratch folder (VANTOR_HOST_ROOT) with image files as the drive nodes, and
// a fake SG_IO call in place of the kernel's. The start-up list with its
// colours (on a pseudo-terminal), names that select a drive, the refusal of
// a drive in use, and the ATAPI packets a host CD drive answers.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "host/console.h"
#include "ide_fixture.h"
#include "platform/scsi_pass_through.h"
#include "platform/terminal.h"

namespace {

using namespace ide_test;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// What `run` prints on standard output while it is a terminal.
std::string terminal_output(const std::function<void()> &run) {
  // Text still buffered belongs to the real standard output. Without this flush it would come out
  // on the pseudo-terminal and get into the result.
  std::fflush(stdout);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
  // Both ends are held open while `run` prints. Nothing reads the master until `run` has returned,
  // so its output has to fit in the terminal's own buffer.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  // Raw mode turns output processing off. Otherwise the terminal would send each "\n" as "\r\n"
  // and exact comparisons of the text would fail.
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  const int saved = dup(STDOUT_FILENO);
  dup2(slave, STDOUT_FILENO);
  run();
  // The order matters: what `run` left in the stdio buffer must be flushed while descriptor 1 is
  // still the terminal, and only then is the old output put back.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(slave);
  // With the slave closed and the master non-blocking, a read past the last byte fails instead of
  // waiting, which ends the loop below.
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(master, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  close(master);
  return out;
}

// No closing sequence is added: a colour holds until the next piece sets its own, so expected
// output is built by joining pieces.
std::string in(uint8_t color, const std::string &text) { return ansi_color_sequence(color) + text; }

// A drive's model and serial in their columns.
std::string columns(std::string model, std::string serial) {
  // resize pads a short text with spaces and would cut a long one, so the result is 62 characters
  // in every case: 40 + 1 + 20 + 1. An empty serial still takes up its 20 columns.
  model.resize(40, ' ');
  serial.resize(20, ' ');
  return model + " " + serial + " ";
}

// The fake host: an empty mount table and swap list to start with.
class FakeHost : public IdeTest {
 protected:
  TestFolder root;
  std::string saved_root;
  // Tells a variable that was unset from one set to an empty text, so that TearDown can restore
  // either state.
  bool had_root = false;

  // The base class fills config with two image files. Both settings are cleared after it has run,
  // so that a test opens just the host drives it names.
  void SetUp() override {
    IdeTest::SetUp();
    config.hdd[0] = HddDeviceConfig{};
    config.hdd[1] = HddDeviceConfig{};
    if (const char *r = std::getenv("VANTOR_HOST_ROOT")) saved_root = r, had_root = true;
    setenv("VANTOR_HOST_ROOT", root.path().c_str(), 1);
    // A readable table that mentions none of the fake drives. It has to exist, because a drive is
    // refused when the mount table cannot be read.
    root.write("proc/self/mountinfo", "22 1 0:21 / /proc rw,nosuid - proc proc rw\n");
    root.write("proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
    root.write("dev/.keep", "");
  }
  // The base class closes the devices first, while the fake host and the fake SG_IO call are still
  // in place. The drive list is global, so it is emptied to keep one test's drives out of the
  // next.
  void TearDown() override {
    IdeTest::TearDown();
    if (had_root) setenv("VANTOR_HOST_ROOT", saved_root.c_str(), 1);
    else unsetenv("VANTOR_HOST_ROOT");
    sg_io_call = saved_sg_io;
    for (DeviceDescriptor &d : phys_devices) d = DeviceDescriptor{};
    phys_device_count = 0;
  }

  // Writes the sysfs attributes of one drive. `sectors` counts 512-byte units whatever
  // `block_size` says, as sysfs does, and `type` is the SCSI device type: 0 for a disk, 5 for a CD
  // drive. `dev` is the major:minor pair that ties the drive to its udev record and to the mount
  // table. An empty model or serial leaves its file out, which is not the same as an empty file.
  void disk(const std::string &name, uint64_t sectors, const std::string &model, const std::string &serial = "",
            const std::string &dev = "8:0", const char *type = "0", const char *block_size = "512") {
    const std::string f = "sys/block/" + name + "/";
    root.write(f + "size", std::to_string(sectors) + "\n");
    root.write(f + "dev", dev + "\n");
    root.write(f + "queue/logical_block_size", std::string(block_size) + "\n");
    root.write(f + "device/type", std::string(type) + "\n");
    if (!model.empty()) root.write(f + "device/model", model + "\n");
    if (!serial.empty()) root.write(f + "device/serial", serial + "\n");
  }
  // A partition is a folder inside its disk's folder. Its own device number lets a mount of the
  // partition be traced back to the whole disk.
  void partition(const std::string &disk, const std::string &name, const std::string &dev) {
    root.write("sys/block/" + disk + "/" + name + "/partition", "1\n");
    root.write("sys/block/" + disk + "/" + name + "/dev", dev + "\n");
  }
  // An ordinary file stands in for the drive node, so sector reads and writes on the drive become
  // reads and writes of this file.
  void node(const std::string &name, const Bytes &content) { root.write("dev/" + name, as_text(content)); }
  void scan() {
    CaptureStdout();
    scan_physical_drives();
    scan_output = GetCapturedStdout();
  }
  std::string scan_output;

 private:
  // Taken when the fixture is constructed, before a test can install a fake, so TearDown has the
  // real call to put back.
  int (*saved_sg_io)(int, sg_io_hdr_t *) = sg_io_call;
};

TEST_F(FakeHost, StartUpListInColour) {
  disk("nvme0n1", 600000000, "", "", "259:0");
  root.write("sys/block/nvme0n1/device/model", "Samsung SSD 970 EVO Plus 1TB\n");
  root.write("sys/block/nvme0n1/device/serial", "S4EWNX0N123456A\n");
  disk("sda", 150000, "TINY", "", "8:0");
  // sysfs cuts SCSI models to 16 characters; udev keeps the whole text.
  disk("sdb", 100000000, "WDC WD5000AAKX-0", "", "8:16");
  // The record is found by block device number, hence b8:16. ID_MODEL has underscores for spaces,
  // while ID_MODEL_ENC keeps them as \x20 escapes. The expected name has real spaces and no
  // trailing ones, so the escapes must be decoded and the end trimmed.
  root.write(
      "run/udev/data/b8:16",
      "S:disk/by-id/ata-x\nE:ID_MODEL=WDC_WD5000AAKX-08U6AA0\nE:ID_MODEL_ENC=WDC\\x20WD5000AAKX-08U6AA0\\x20\\x20\n"
      "E:ID_SERIAL_SHORT=WD-WCC2E1234567\nE:ID_REVISION=19.01H19\n");
  // This drive and the next two fail in different ways: a sector size other than 512, no model to
  // identify it by, and a size file that is missing. Each still takes its hdN number in the
  // printed list.
  disk("sdc", 7814037168, "BIG 4K DISK", "", "8:32", "0", "4096");
  disk("sdd", 2000, "", "", "8:48");
  disk("sde", 2000, "GONE", "", "8:64");
  std::remove((root.path() + "/sys/block/sde/size").c_str());
  disk("sr0", 0, "DVDRAM GH24NSD1", "", "11:0", "5", "2048");
  root.write("sys/block/sr0/device/vendor", "HL-DT-ST\n");
  root.write("sys/block/sr0/device/rev", "LG00\n");
  for (const char *skipped : {"loop0", "ram0", "zram0", "dm-0", "md127"}) disk(skipped, 1000, "NOT LISTED");

  const std::string out = terminal_output(scan_physical_drives);
  char enoent[256];
  // The system's wording for the error is asked for here, not written out, so the test does not
  // depend on the C library's text.
  const std::string missing = system_error_text(ENOENT, enoent, sizeof enoent);
  // Sizes are printed in the unit that suits them, in a field of eight: 150,000 sectors / 2 =
  // 75000 Kb, 100,000,000 / 2048 = 48828 Mb, and 600,000,000 sectors come to 286 Gb. The last is
  // above 2^28 sectors, which brings the LBA48 warning.
  const std::string expected =
      in(CON_LABEL, "hd0: ") + in(CON_VALUE, columns("Samsung SSD 970 EVO Plus 1TB", "S4EWNX0N123456A")) +
      in(CON_LABEL, "     286 Gb\n") +
      in(CON_WARNING, "     drive 0 warning! LBA48 is not supported. only first 128GB visible\n") +
      in(CON_LABEL, "hd1: ") + in(CON_VALUE, columns("TINY", "")) + in(CON_LABEL, "   75000 Kb\n") +
      in(CON_LABEL, "hd2: ") + in(CON_VALUE, columns("WDC WD5000AAKX-08U6AA0", "WD-WCC2E1234567")) +
      in(CON_LABEL, "   48828 Mb\n") + in(CON_LABEL, "hd3: ") +
      in(CON_ERROR, "unsupported sector size (4096 bytes)\n") + in(CON_LABEL, "hd4: ") +
      in(CON_ERROR, "identification failed\n") + in(CON_LABEL, "hd5: ") + in(CON_ERROR, "access failed\n") +
      in(CON_NORMAL, "system error message: ") + in(CON_SYSERR, missing + "\n") + in(CON_NORMAL, "") +
      in(CON_LABEL, "cd0: ") + in(CON_VALUE, columns("HL-DT-ST DVDRAM GH24NSD1", "") + " ") +
      in(CON_LABEL, "rev.LG00\n") + in(CON_NORMAL, "");
  EXPECT_EQ(out, expected);

  // Seven drives were printed, but the three that failed get no entry. Numbers run separately for
  // disks and CD drives, so the CD drive is number 0 again.
  ASSERT_EQ(phys_device_count, 4);
  const struct {
    uint32_t kind, number, sectors;
    const char *name, *path;
  } rows[] = {
      {DEV_HOST_HDD, 0, 600000000, "<Samsung SSD 970 EVO Plus 1TB,S4EWNX0N123456A>", "/dev/nvme0n1"},
      {DEV_HOST_HDD, 1, 150000, "<TINY,>", "/dev/sda"},
      {DEV_HOST_HDD, 2, 100000000, "<WDC WD5000AAKX-08U6AA0,WD-WCC2E1234567>", "/dev/sdb"},
      {DEV_HOST_CD, 0, 0, "<HL-DT-ST DVDRAM GH24NSD1,>", "/dev/sr0"},
  };
  for (int i = 0; i < 4; ++i) {
    const DeviceDescriptor &d = phys_devices[i];
    EXPECT_EQ(d.kind, rows[i].kind) << i;
    EXPECT_EQ(d.drive_number, rows[i].number) << i;
    EXPECT_EQ(d.sector_count, rows[i].sectors) << i;
    EXPECT_STREQ(d.display_name, rows[i].name) << i;
    EXPECT_EQ(std::string(d.path), root.path() + rows[i].path) << i;
    EXPECT_EQ(d.use, 0u) << i;
  }
  // The identify data carry the 28-bit part of a big disk and the usual
  // translated geometry.
  const uint8_t *id = phys_devices[0].identify;
  // Words 60 and 61 hold the LBA sector count. 600,000,000 does not fit in 28 bits, so they hold
  // the limit, while sector_count above keeps the full figure.
  EXPECT_EQ(id[120] | id[121] << 8 | id[122] << 16 | id[123] << 24, 0x0FFFFFFF);
  EXPECT_EQ(id[2] | id[3] << 8, 16383);
  EXPECT_EQ(id[6] | id[7] << 8, 16);
  EXPECT_EQ(id[12] | id[13] << 8, 63);
  // Word 0 of a packet device: top bits 10 for ATAPI, device type 5 for a CD drive, bit 7 for
  // removable media, and low bits 00 for 12-byte packets.
  EXPECT_EQ(phys_devices[3].identify[0] | phys_devices[3].identify[1] << 8, 0x85C0);
}

TEST_F(FakeHost, SkipRealIsQuietAndHostNamesAreNotFound) {
  disk("sdb", 4000, "FAKE DISK", "ABC123", "8:16");
  node("sdb", pattern_disk(4000));
  // Must be set before the scan. The drive is there in the tree, but the list stays empty, and a
  // name is looked up in that list.
  config.hdd_skip_real = 1;
  scan();
  EXPECT_EQ(scan_output, "");
  EXPECT_EQ(phys_device_count, 0);
  set_device(config.hdd[0], "<FAKE DISK,ABC123>", 0, 0, 0, 0);
  CaptureStdout();
  open_ata_device(ide[0], config.hdd[0]);
  EXPECT_EQ(GetCapturedStdout(), "error: no physical device <FAKE DISK,ABC123>\n");
  EXPECT_EQ(config.hdd[0].image[0], 0) << "the setting is cleared";
  EXPECT_TRUE(ata_device_absent(ide[0]));
}

TEST_F(FakeHost, NoBlockFolderIsAWarning) {
  // No drive was described, so sys/block does not exist at all. This differs from a folder that is
  // there but empty.
  scan();
  EXPECT_NE(scan_output.find("warning: the host drives cannot be listed\n"), std::string::npos) << scan_output;
  EXPECT_NE(scan_output.find("error: HDD/CD emulator can't access physical drives\n"), std::string::npos)
      << scan_output;
  EXPECT_EQ(phys_device_count, 0);
}

TEST_F(FakeHost, AspiSettingUsesTheSamePathWithAWarning) {
  disk("sr0", 0, "CDROM", "", "11:0", "5", "2048");
  config.cdrom_aspi = 1;
  scan();
  EXPECT_EQ(scan_output.rfind("warning: there is no ASPI manager here, CD drives are reached through SG_IO\n", 0), 0u)
      << scan_output;
  ASSERT_EQ(phys_device_count, 1);
  EXPECT_EQ(phys_devices[0].kind, DEV_HOST_CD);
}

// A host disk named without spaces and in another case; with no answer to
// the pass-through IDENTIFY it keeps the identify block built at the scan.
TEST_F(FakeHost, NameSelectsTheHostDisk) {
  disk("sdb", 4032, "Fake Disk", "ABC 123", "8:16");
  node("sdb", pattern_disk(4032));
  scan();
  // The zero geometry leaves the figures to the identify block: 4032 sectors / (16 heads x 63
  // sectors) = 4 cylinders.
  set_device(config.hdd[0], "<fakedisk,abc123>", 0, 0, 0, 0);
  CaptureStdout();
  open_both();
  EXPECT_EQ(GetCapturedStdout(), "");
  ASSERT_FALSE(ata_device_absent(ide[0]));
  EXPECT_EQ(ide[0].host_device, 0);
  EXPECT_EQ(ide[0].atapi, 0);
  EXPECT_EQ(ide[0].cylinders, 4u);
  EXPECT_EQ(ide[0].heads, 16u);
  EXPECT_EQ(ide[0].sectors, 63u);
  EXPECT_EQ(ide[0].lba_count, 4032u);
  EXPECT_EQ(ide[0].disk.descriptor.use, 1u);
  EXPECT_EQ(phys_devices[0].use, 0u) << "the list stays as the scan left it";

  select_device(0);
  // Writing the status register gives a command: 0xEC is IDENTIFY DEVICE, and below 0x20 reads and
  // 0x30 writes sectors.
  reg_out(R_STATUS, 0xEC);
  const Bytes id = read_bytes(512);
  EXPECT_EQ(Bytes(id.begin(), id.end()), Bytes(phys_devices[0].identify, phys_devices[0].identify + 512));
  lba_task(0, 4031, 1);
  reg_out(R_STATUS, 0x20);
  EXPECT_EQ(read_bytes(512), pattern_sector(4031));
  // The same last sector, addressed by geometry: (3 x 16 + 15) x 63 + 63 - 1 = 4031. The read by
  // LBA and the write by CHS must therefore meet at one place in the file.
  chs_task(0, 3, 15, 63, 1);
  reg_out(R_STATUS, 0x30);
  write_bytes(Bytes(512, 0x77));
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(root.read("dev/sdb").substr(4031 * 512, 512), std::string(512, 0x77));
}

// The drive's own IDENTIFY through ATA PASS-THROUGH (16) replaces the built
// block, geometry and all.
int answering_sg_io(int, sg_io_hdr_t *r) {
  const uint8_t *c = r->cmdp;
  // Accepts exactly one request: ATA PASS-THROUGH (16), PIO data in, one 512-byte sector, command
  // 0xEC. Anything else fails as a call that could not be sent, so a wrongly built packet shows up
  // as a missing "REAL DRIVE".
  if (r->cmd_len != 16 || c[0] != 0x85 || c[1] != 0x08 || c[2] != 0x0E || c[6] != 1 || c[14] != 0xEC ||
      r->dxfer_direction != SG_DXFER_FROM_DEV || r->dxfer_len != 512)
    return EINVAL;
  fill_ata_identify(static_cast<uint8_t *>(r->dxferp), "REAL DRIVE", "R1", "1.0", 10, 2, 8, 0);
  r->status = 0;
  r->resid = 0;
  return 0;
}

TEST_F(FakeHost, PassThroughIdentifyReplacesTheBuiltBlock) {
  disk("sdb", 4032, "Fake Disk", "ABC123", "8:16");
  node("sdb", pattern_disk(4032));
  scan();
  // Installed after the scan, so the listed block still describes 4/16/63 and the drive's own
  // answer can come in only when the device is opened.
  sg_io_call = answering_sg_io;
  set_device(config.hdd[0], "<Fake Disk,ABC123>", 0, 0, 0, 0);
  open_both();
  ASSERT_FALSE(ata_device_absent(ide[0]));
  EXPECT_EQ(ide[0].cylinders, 10u);
  EXPECT_EQ(ide[0].heads, 2u);
  EXPECT_EQ(ide[0].sectors, 8u);
  EXPECT_EQ(ide[0].lba_count, 160u) << "no LBA count: the CHS product";
  select_device(0);
  reg_out(R_STATUS, 0xEC);
  const Bytes id = read_bytes(512);
  EXPECT_EQ(ata_string(id, 27, 5), "REAL DRIVE");
}

TEST_F(FakeHost, DriveInUseIsRefusedAndLeftAbsent) {
  // Each case makes the drive busy in one way; `why` is the reason expected after the node's path
  // in the message.
  struct Case {
    const char *name;
    std::function<void(TestFolder &)> set_up;
    bool by_path;  // Image0 is the node's path, not the drive's name
    const char *why;
  } cases[] = {
      {"mounted partition",
       [](TestFolder &r) { r.write("proc/self/mountinfo", "36 25 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n"); }, false,
       "sdb1 is mounted on /mnt/data"},
      {"the same by path",
       [](TestFolder &r) { r.write("proc/self/mountinfo", "36 25 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n"); }, true,
       "sdb1 is mounted on /mnt/data"},
      {"whole disk by source name",
       [](TestFolder &r) { r.write("proc/self/mountinfo", "40 25 0:45 / /srv rw shared:7 - btrfs /dev/sdb rw\n"); },
       false, "sdb is mounted on /srv"},
      {"swap",
       [](TestFolder &r) {
         r.write("proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n/dev/sdb2 partition 1024 0 -2\n");
       },
       false, "sdb2 is in use as swap"},
      {"holder", [](TestFolder &r) { r.write("sys/block/sdb/sdb1/holders/dm-0/.keep", ""); }, true,
       "sdb1 is held by dm-0"},
      {"no mount table", [](TestFolder &r) { std::remove((r.path() + "/proc/self/mountinfo").c_str()); }, false,
       "the mount table cannot be read"},
  };
  // The partitions' device numbers are what link "8:17" in a mount line to sdb. The btrfs case has
  // the number 0:45, which matches nothing here, so only its source name /dev/sdb can give the
  // drive away.
  disk("sdb", 4032, "Fake Disk", "ABC123", "8:16");
  partition("sdb", "sdb1", "8:17");
  partition("sdb", "sdb2", "8:18");
  node("sdb", pattern_disk(4032));
  // One scan serves all the cases. The tables change afterwards, so the check for use has to read
  // them afresh at each opening.
  scan();
  ASSERT_EQ(phys_device_count, 1);
  const std::string node_path = root.path() + "/dev/sdb";
  for (const Case &c : cases) {
    // Both tables go back to a free state first, so that only this case's reason can apply.
    root.write("proc/self/mountinfo", "22 1 0:21 / /proc rw,nosuid - proc proc rw\n");
    root.write("proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n");
    c.set_up(root);
    const std::string setting = c.by_path ? node_path : "<Fake Disk,ABC123>";
    // Set anew in each round because a refusal clears the setting.
    set_device(config.hdd[0], setting, 4, 16, 63, 4032);
    CaptureStdout();
    open_ata_device(ide[0], config.hdd[0]);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "drive in use: `" + node_path + "', " + c.why + "\nerror: failed to open " + setting +
                       "\nsystem error message: Device or resource busy\n")
        << c.name;
    EXPECT_TRUE(ata_device_absent(ide[0])) << c.name;
    EXPECT_EQ(config.hdd[0].image[0], 0) << c.name;
    std::error_code ignored;
    // Rewriting the two tables does not undo a holder, so its folder is removed separately; in the
    // other cases there is none, and the error is ignored.
    std::filesystem::remove_all(root.path() + "/sys/block/sdb/sdb1/holders", ignored);
  }

  // Free again: it opens, by name and by path.
  root.write("proc/self/mountinfo", "36 25 8:33 / /mnt/other rw - ext4 /dev/sdc1 rw\n");
  // The mount table now names only a partition of another disk, 8:33, which must not block this
  // one.
  for (const std::string &setting : {std::string("<Fake Disk,ABC123>"), node_path}) {
    set_device(config.hdd[0], setting, 4, 16, 63, 4032);
    CaptureStdout();
    open_ata_device(ide[0], config.hdd[0]);
    EXPECT_EQ(GetCapturedStdout(), "") << setting;
    EXPECT_FALSE(ata_device_absent(ide[0])) << setting;
  }
}

// --- a host CD drive answering through a fake SG_IO ---

struct FakeCdDrive {
  Bytes image;
  // Shows whether a packet reached the drive or was answered by the emulated device itself.
  unsigned calls = 0;
  int fail_with = 0;         // errno of a call that cannot be sent
  bool stray_sense = false;  // sense bytes without CHECK CONDITION
  // The header's pointers refer to the caller's buffers and may be stale once the call has
  // returned, so the packet bytes are copied separately into last_cdb.
  sg_io_hdr_t last{};
  uint8_t last_cdb[16]{};
};
// The SG_IO hook is a plain function pointer and cannot carry state, so the fake finds its drive
// here. It must be set before the hook is used.
FakeCdDrive *drive;

int fake_cd_sg_io(int, sg_io_hdr_t *r) {
  FakeCdDrive &d = *drive;
  ++d.calls;
  d.last = *r;
  std::memcpy(d.last_cdb, r->cmdp, r->cmd_len);
  // Counted and recorded above, but the result fields are left untouched, as for a call that never
  // reached the drive.
  if (d.fail_with) return d.fail_with;
  const uint8_t *c = r->cmdp;
  auto *data = static_cast<uint8_t *>(r->dxferp);
  auto *sense = r->sbp;
  // Fills in fixed-format sense data: the key in byte 2, the additional code in byte 12, and 10 in
  // byte 7 for the bytes after the first eight, 18 in all. The residue equals the whole request,
  // meaning no data came.
  auto check_condition = [&](uint8_t key, uint8_t asc) {
    std::memset(sense, 0, 18);
    sense[0] = 0x70;
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
    r->sb_len_wr = 18;
    r->status = 0x02;
    r->driver_status = 0x08;
    r->resid = int(r->dxfer_len);
  };
  // Starts as a success that moved nothing; a command that delivers data lowers the residue.
  r->status = 0;
  r->resid = int(r->dxfer_len);
  r->sb_len_wr = 0;
  switch (c[0]) {
    case 0x28: {
      const uint32_t block = uint32_t(c[2]) << 24 | c[3] << 16 | c[4] << 8 | c[5];
      const uint32_t blocks = uint32_t(c[7]) << 8 | c[8];
      // With the 40-block image, two blocks from 39 would end at 41 x 2048 = 83,968, past the
      // 81,920 bytes there are.
      if (uint64_t(block + blocks) * 2048 > d.image.size()) {
        check_condition(0x05, 0x21);  // ILLEGAL REQUEST, LBA out of range
        break;
      }
      std::memcpy(data, &d.image[size_t(block) * 2048], size_t(blocks) * 2048);
      // The caller learns the true length only from this: two blocks of a 65,535-byte request
      // leave 61,439, so 4,096 arrived.
      r->resid = int(r->dxfer_len - blocks * 2048);
      if (d.stray_sense) {
        sense[2] = 0x06;
        r->sb_len_wr = 18;
      }
      break;
    }
    case 0x03:  // REQUEST SENSE with nothing stored: "no sense"
      std::memset(data, 0, 18);
      data[0] = 0x70;
      r->resid = int(r->dxfer_len - 18);
      break;
    case 0x00: break;
    default:
      check_condition(0x05, 0x20);  // invalid command operation code
      break;
  }
  // Zero even after CHECK CONDITION: the call itself went through, and the drive's refusal is in
  // the status and the sense bytes.
  return 0;
}

class HostCd : public FakeHost {
 protected:
  FakeCdDrive fake;
  // The node is empty because every block comes from the fake call. The hook is in place before
  // the drive is opened, and the tests count calls from zero, so they also rely on opening to send
  // nothing.
  void SetUp() override {
    FakeHost::SetUp();
    fake.image = pattern_cd(40);
    drive = &fake;
    disk("sr0", 0, "CD DRIVE", "", "11:0", "5", "2048");
    node("sr0", {});
    scan();
    sg_io_call = fake_cd_sg_io;
    set_device(config.hdd[1], "<CD DRIVE,>", 0, 0, 0, 0);
    open_both();
    ASSERT_FALSE(ata_device_absent(ide[1]));
    ASSERT_EQ(ide[1].atapi, 1);
    ASSERT_EQ(ide[1].host_device, 0);
    select_device(1);
  }
};

TEST_F(HostCd, ReadTenComesFromTheDrive) {
  // READ (10) has its numbers high byte first: block 7 in bytes 2 to 5, two blocks in bytes 7 and
  // 8.
  const uint8_t read2[12] = {0x28, 0, 0, 0, 0, 7, 0, 0, 2, 0, 0, 0};
  send_packet(read2);
  EXPECT_EQ(fake.calls, 1u);
  EXPECT_EQ(fake.last.cmd_len, 12);
  EXPECT_EQ(fake.last.mx_sb_len, 64);
  EXPECT_EQ(fake.last.timeout, 10000u);
  EXPECT_EQ(fake.last.dxfer_len, 65535u);
  EXPECT_EQ(fake.last.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(Bytes(fake.last_cdb, fake.last_cdb + 12), Bytes(read2, read2 + 12));
  // 0x08 is DRQ, data waiting. The count register then holds the interrupt reason, 2 for data to
  // the host, and the cylinder registers hold the byte count.
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  EXPECT_EQ(reg_in(R_COUNT), 2);
  EXPECT_EQ(cylinder_regs(), 4096);
  EXPECT_EQ(read_bytes(4096), Bytes(fake.image.begin() + 7 * 2048, fake.image.begin() + 9 * 2048));
  EXPECT_EQ(reg_in(R_STATUS), 0x50);

  const uint8_t ready[12] = {};
  send_packet(ready);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
  EXPECT_EQ(data_in(), 0xFFFF) << "TEST UNIT READY has no data";

  // Sense bytes count only after CHECK CONDITION.
  fake.stray_sense = true;
  send_packet(read2);
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  EXPECT_EQ(cylinder_regs(), 4096);
}

TEST_F(HostCd, CheckConditionKeepsTheSenseForRequestSense) {
  const uint8_t beyond[12] = {0x28, 0, 0, 0, 0, 39, 0, 0, 2, 0, 0, 0};
  send_packet(beyond);
  // 0x51 is the ready status 0x50 with the error bit added. No data phase follows, so the data
  // register reads as all ones.
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  EXPECT_EQ(reg_in(R_ERROR), 0x50) << "sense key 5 x 16";
  EXPECT_EQ(data_in(), 0xFFFF);

  const uint8_t request_sense[12] = {0x03, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0};
  send_packet(request_sense);
  EXPECT_EQ(fake.calls, 1u) << "the stored sense answers, the drive is not asked";
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  // The packet allows 64 bytes, but the reply is as long as the stored sense.
  EXPECT_EQ(cylinder_regs(), 18);
  const Bytes sense = read_bytes(18);
  EXPECT_EQ(sense[0], 0x70);
  EXPECT_EQ(sense[2], 0x05);
  EXPECT_EQ(sense[12], 0x21);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);

  send_packet(request_sense);
  EXPECT_EQ(fake.calls, 2u) << "once taken, the next REQUEST SENSE goes to the drive";
  EXPECT_EQ(read_bytes(18)[2], 0x00);

  fake.fail_with = EIO;
  send_packet(beyond);
  EXPECT_EQ(reg_in(R_STATUS), 0x51);
  EXPECT_EQ(reg_in(R_ERROR), 0x00) << "a call that failed has no sense key";
}

TEST_F(HostCd, ModeSelectDataStaysInTheBuffer) {
  // MODE SELECT (10) with 8 in its parameter length, bytes 7 and 8.
  const uint8_t mode_select[12] = {0x55, 0x10, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0};
  send_packet(mode_select);
  EXPECT_EQ(fake.calls, 0u);
  EXPECT_EQ(reg_in(R_STATUS), 0x08);
  EXPECT_EQ(reg_in(R_COUNT), 0) << "interrupt reason: data from the host";
  EXPECT_EQ(ide[1].length, 8u) << "the parameter length taken as words";
  for (uint16_t w = 0; w < 8; ++w) data_out(uint16_t(0x1100 + w));
  EXPECT_EQ(fake.calls, 0u);
  // The eighth word, 0x1107, lands low byte first in bytes 14 and 15.
  EXPECT_EQ(ide[1].buffer[14], 0x07);
  EXPECT_EQ(ide[1].buffer[15], 0x11);
  EXPECT_EQ(reg_in(R_STATUS), 0x08) << "the phase ends only with the next command";
  const uint8_t ready[12] = {};
  send_packet(ready);
  // Just this packet was sent on; the MODE SELECT and its data never reached the drive.
  EXPECT_EQ(fake.calls, 1u);
  EXPECT_EQ(reg_in(R_STATUS), 0x50);
}

}  // namespace
