// The monitor's side of the labels: user.l read when the watch on the
// program's folder starts and again after each change while labels are
// shown, and the "import labels" menu over the XAS and ALASM tables.
#include "monitor_fixture.h"

#include "config/commands.h"
#include "debugger/labels.h"

namespace monitor_test {
namespace {

class LabelWatch : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    if (IsSkipped()) return;
    close_label_watch();
    labels.notify = 0;  // as at start: the next poll makes the watch
    labels.path[0] = 0;
    drop_ram_labels();
  }
  void TearDown() override {
    close_label_watch();
    labels.notify = 0;
    labels.path[0] = 0;
    MonitorMachine::TearDown();
  }
  void write_user_labels(const std::string &text) { std::ofstream(folder / "user.l") << text; }
  static std::string poll() {
    testing::internal::CaptureStdout();
    poll_label_file();
    return testing::internal::GetCapturedStdout();
  }
  static const char *ram_label(unsigned offset) { return find_label(ram + offset); }
};

TEST_F(LabelWatch, UserLabelsAreReadWhenTheWatchStartsAndAfterEachChange) {
  EXPECT_EQ(poll(), "") << "no user.l: nothing, silently";
  EXPECT_GT(labels.notify, 0);
  write_user_labels("8000 start\n05:C123 five\n");
  const std::string path = (folder / "user.l").string();
  EXPECT_EQ(poll(), "loaded 2 labels from\n" + path + "\n");
  ASSERT_NE(ram_label(0x8000), nullptr);
  EXPECT_STREQ(ram_label(0x8000), "start");
  EXPECT_STREQ(ram_label(5 * PAGE_SIZE + 0x123), "five");
  EXPECT_EQ(poll(), "") << "nothing changed: not read again";
  write_user_labels("8001 next\n");
  EXPECT_EQ(poll(), "loaded 1 labels from\n" + path + "\n");
  EXPECT_EQ(ram_label(0x8000), nullptr) << "the RAM labels of the last read are replaced";
  EXPECT_STREQ(ram_label(0x8001), "next");
  drop_ram_labels();  // as an import does
  std::ofstream(folder / "other.txt") << "x";
  EXPECT_EQ(poll(), "loaded 1 labels from\n" + path + "\n") << "any change in the folder reads it again";
  EXPECT_STREQ(ram_label(0x8001), "next");
}

TEST_F(LabelWatch, TheMonitorPollsOnlyWhileLabelsAreShown) {
  write_user_labels("8000 start\n");
  start_at(0x0160);
  enter_monitor();
  keys.add(check([] { EXPECT_EQ(labels.notify, 0) << "labels off: no watch"; }));
  keys.add(press({"Left Ctrl", "L"}));  // cpu.labels
  keys.add(check([] {
    EXPECT_TRUE(show_labels);
    EXPECT_GT(labels.notify, 0);
    EXPECT_STREQ(ram_label(0x8000), "start");
  }));
  keys.add(press({"Left Ctrl", "L"}));
  keys.add(press({"Escape"}));
  testing::internal::CaptureStdout();
  run_frames(1);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(show_labels);
}

// The row of the screen that shows `text`, or -1.
int row_with(const std::string &text) {
  for (unsigned y = 0; y < DEBUG_ROWS; ++y) {
    const std::string row(reinterpret_cast<const char *>(debug_screen.chars) + y * DEBUG_COLUMNS, DEBUG_COLUMNS);
    if (row.find(text) != std::string::npos) return int(y);
  }
  return -1;
}

uint8_t attr_of(const std::string &text) {
  const int y = row_with(text);
  if (y < 0) return 0;
  const std::string row(reinterpret_cast<const char *>(debug_screen.chars) + y * DEBUG_COLUMNS, DEBUG_COLUMNS);
  return debug_screen.attrs[unsigned(y) * DEBUG_COLUMNS + row.find(text)];
}

TEST_F(LabelWatch, ImportMenuWithoutTablesOffersOnlyCancel) {
  keys.add(check([] {
    EXPECT_EQ(attr_of("import labels"), 0xF0);
    EXPECT_EQ(attr_of("XAS labels not found in bank #06"), 0x7A);
    EXPECT_EQ(attr_of("No ALASM labels in whole 128K memory"), 0x7A);
    EXPECT_EQ(attr_of("CANCEL"), 0xE0) << "the only item that can be chosen";
  }));
  keys.add(press({"Return"}));
  cpu_import_labels();
  EXPECT_TRUE(labels.entries.empty() || find_label(ram) == nullptr);
}

TEST_F(LabelWatch, ImportMenuTakesAnAlasmTable) {
  // Two label records and the end of the run in page 0: "ABC" = 8000,
  // "XY" = 8001 (names stored backwards after four bytes of the record).
  const uint8_t table[] = {8, 0x00, 0x80, 0, 0, 'C', 'B', 'A', 7, 0x01, 0x80, 0, 0, 'Y', 'X', 0};
  std::memcpy(ram_page(0) + 0x100, table, sizeof table);
  keys.add(check([] { EXPECT_EQ(attr_of("2 ALASM labels in page 0, offset #C100"), 0xE0); }));
  keys.add(press({"Return"}));
  cpu_import_labels();
  EXPECT_STREQ(find_label(ram_page(2)), "ABC");
  EXPECT_STREQ(find_label(ram_page(2) + 1), "XY");
}

}  // namespace
}  // namespace monitor_test
