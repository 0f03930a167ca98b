// The file front end's part of loading disk images: the automatic drive
// choice, hobeta files joining the disk last loaded, the question for an
// image another drive holds, read-only files, the window title, and disk
// kinds refused while the Beta 128 interface is off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/dialog_stubs.h"
#include "storage/disk_images.h"
#include "storage/file_loader.h"
#include "storage/wd1793.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

// An empty TR-DOS disk: 80 cylinders, two sides, the catalogue's info
// sector (track 0, sector 9) saying "no files, 2544 sectors free".
Bytes empty_trd() {
  Bytes d(80 * 2 * 16 * 256, 0);
  uint8_t *info = d.data() + 8 * 256;
  info[0xE1] = 0;     // first free sector
  info[0xE2] = 1;     // first free track
  info[0xE3] = 0x16;  // 80 cylinders, two sides
  info[0xE4] = 0;     // files
  info[0xE5] = 2544 & 0xFF;
  info[0xE6] = 2544 >> 8;
  info[0xE7] = 0x10;  // TR-DOS
  return d;
}

// One TR-DOS file with its 17-byte header: name, type, start, length,
// a zero byte, the sector count, the header checksum.
Bytes hobeta(const char *name8, unsigned sectors) {
  Bytes h(17 + sectors * 256, 0x5A);
  for (int i = 0; i < 8; ++i) h[i] = uint8_t(name8[i]);
  h[8] = 'C';
  put16(h, 9, 0x8000);
  put16(h, 11, sectors * 256);
  h[13] = 0;
  h[14] = uint8_t(sectors);
  unsigned sum = 0;
  for (int i = 0; i < 15; ++i) sum += h[i] * 257 + i;
  put16(h, 15, sum & 0xFFFF);
  return h;
}

class DiskFront : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (IsSkipped()) return;
    config.beta128 = 1;
    free_all_drives();
    std::memset(drive_loaded, 0, sizeof drive_loaded);
    load_drive = -1;
    dialog_script = DialogScript{};
    dialog_script.active = true;
    for (const char *n : {"a.trd", "b.trd", "c.trd", "d.trd"}) write_file(path(n), empty_trd());
  }
  void TearDown() override {
    dialog_script = DialogScript{};
    free_all_drives();
    MachineTest::TearDown();
  }
  uint8_t load(const std::string &name, int32_t drive = -1) {
    load_drive = drive;
    return load_any_file(path(name).c_str());
  }
  std::string name_in(int d) const { return fdc.drives[d].file_name; }
};

TEST_F(DiskFront, ImagesFillTheDrivesInTurnAndHobetaJoinsTheLast) {
  ASSERT_EQ(load("a.trd"), 1);
  ASSERT_EQ(load("b.trd"), 1);
  ASSERT_EQ(load("c.trd"), 1);
  EXPECT_EQ(name_in(0), path("a.trd"));
  EXPECT_EQ(name_in(1), path("b.trd"));
  EXPECT_EQ(name_in(2), path("c.trd"));
  EXPECT_EQ(load_drive, 2);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(fdc.drives[d].save_format, FT_TRD) << d;

  write_file(path("prog.$c"), hobeta("prog    ", 2));
  ASSERT_EQ(load("prog.$c"), 1);
  EXPECT_EQ(load_drive, 2);  // into C, the disk last loaded
  EXPECT_EQ(name_in(2), path("prog.$c"));
  EXPECT_EQ(fdc.drives[2].save_format, FT_TRD);  // saved as the TRD it now is
  EXPECT_EQ(name_in(3), "");
  EXPECT_STREQ(main_window_title(), "prog.$c - VantorPlimby");

  ASSERT_EQ(load("d.trd"), 1);
  ASSERT_EQ(load("a.trd", -1), 1);  // after D the choice wraps round to A (its own image: no question)
  EXPECT_EQ(load_drive, 0);
}

TEST_F(DiskFront, TheSameImageInAnotherDriveAsksFirst) {
  ASSERT_EQ(load("a.trd", 0), 1);
  ASSERT_EQ(load("b.trd", 1), 1);
  dialog_script.answers = {ANSWER_NO};
  EXPECT_EQ(load("a.trd", 1), 1);  // declined: taken, nothing loaded
  ASSERT_FALSE(dialog_script.shown.empty());
  EXPECT_EQ(dialog_script.shown.back(),
            "Warning: This disk image is already loaded to drive A:\nDo you still want to load it to drive B:?");
  EXPECT_EQ(name_in(1), path("b.trd"));

  dialog_script.answers = {ANSWER_YES};
  EXPECT_EQ(load("a.trd", 1), 1);
  EXPECT_EQ(name_in(1), path("a.trd"));
  EXPECT_EQ(name_in(0), path("a.trd"));
}

TEST_F(DiskFront, ReadOnlyFileProtectsTheDrive) {
  config.write_protect[1] = 0;
  ASSERT_EQ(::chmod(path("b.trd").c_str(), 0444), 0);
  if (::access(path("b.trd").c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who writes read-only files";
  ASSERT_EQ(load("b.trd", 1), 1);
  EXPECT_EQ(config.write_protect[1], 1);
  // A writable file leaves the flag as it was.
  ASSERT_EQ(load("c.trd", 1), 1);
  EXPECT_EQ(config.write_protect[1], 1);
}

TEST_F(DiskFront, DiskKindsNeedTheInterface) {
  config.beta128 = 0;
  EXPECT_EQ(load("a.trd"), 0);
  EXPECT_EQ(name_in(0), "");
  EXPECT_EQ(drive_loaded[0], 0);
}

}  // namespace
