// The label table: label files, and the XAS and ALASM tables that the test
// builds in emulated RAM pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/settings.h"
#include "config/test_folder.h"
#include "debugger/labels.h"
#include "host/dialogs.h"
#include "machine/memory.h"
#include "machine/models.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class Labels : public ::testing::Test {
 protected:
  TestFolder folder;
  uint32_t saved_model = config.model, saved_ram = config.ram_size;

  void SetUp() override {
    std::memset(ram, 0, 16 * PAGE_SIZE);
    config.model = MODEL_PENTAGON;
    config.ram_size = 128;
  }
  void TearDown() override {
    labels.entries.clear();
    labels.names.clear();
    config.model = saved_model;
    config.ram_size = saved_ram;
    dialog_script = DialogScript{};
  }

  std::string name_at(const uint8_t *p) {
    const char *name = find_label(p);
    return name ? name : "(none)";
  }

  // Loads `text` as a label file; what the load printed.
  std::string load(const std::string &text, const uint8_t *base, uint32_t length, int *count = nullptr) {
    folder.write("user.l", text);
    CaptureStdout();
    const int n = load_label_file(folder.file("user.l").c_str(), base, length);
    if (count) *count = n;
    return GetCapturedStdout();
  }
};

TEST_F(Labels, LabelFileLines) {
  int count = 0;
  const std::string out = load(
      "8000 start\n"                // 1: RAM offset 8000
      "05:C123 page_five\n"         // 2: page 5, top bits of the address dropped
      "12345 five\n"                // 3: error: the fifth character is no blank
      "C000 trailing \t\xA0\xFF\n"  // 4: blanks and characters above 7F cut
      "\n"                          // 5: skipped
      "7ffe two words\n"            // 6: either case of hex digits
      "XYZW bad\n"                  // 7: error: not hex
      "08:0000 past_the_ram\n"      // 8: beyond 128K: skipped without a word
      "1f 0000 name\n"              // 9: error: no colon, no blank
      "   \n"                       // 10: blank: skipped
      "8001\n",                     // 11: error: too short
      ram, 128 * 1024, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(name_at(ram + 0x8000), "start");
  EXPECT_EQ(name_at(ram + 5 * PAGE_SIZE + 0x123), "page_five");
  EXPECT_EQ(name_at(ram + 0xC000), "trailing");
  EXPECT_EQ(name_at(ram + 0x7FFE), "two words");
  EXPECT_EQ(labels.entries.size(), 4u);
  const std::string path = folder.file("user.l");
  EXPECT_EQ(out, "error in " + path + ", line 3\n" + "error in " + path + ", line 7\n" + "error in " + path +
                     ", line 9\n" + "error in " + path + ", line 11\n");
}

TEST_F(Labels, MissingFileKeepsTheLabels) {
  add_label(ram + 0x10, "kept");
  sort_labels();
  CaptureStdout();
  EXPECT_EQ(load_label_file(folder.file("nothing.l").c_str(), ram, 128 * 1024), 0);
  EXPECT_EQ(GetCapturedStdout(), "error: can't find label file " + folder.file("nothing.l") + "\n");
  EXPECT_EQ(name_at(ram + 0x10), "kept");
}

TEST_F(Labels, ShippedSosLabelsLoadTwiceAsOneSet) {
  const std::string sos = std::string(VANTOR_SOURCE_DIR) + "/res/sos.l";
  uint8_t *const rom_page_1 = rom_page(1);
  add_label(ram + 0x8000, "user");
  sort_labels();
  CaptureStdout();
  const int first = load_label_file(sos.c_str(), rom_page_1, PAGE_SIZE);
  const size_t rows = labels.entries.size();
  const int second = load_label_file(sos.c_str(), rom_page_1, PAGE_SIZE);
  EXPECT_EQ(GetCapturedStdout(), "");  // the shipped file has no bad lines
  EXPECT_GE(first, 8);
  EXPECT_EQ(second, first);
  EXPECT_EQ(labels.entries.size(), rows);
  EXPECT_EQ(rows, size_t(first) + 1);
  EXPECT_EQ(name_at(ram + 0x8000), "user");

  // Through the windows: the ROM page mapped at 0000 shows its labels.
  uint8_t *saved = bank_read[0];
  bank_read[0] = rom_page_1;
  char text[24];
  EXPECT_STREQ(find_label_text(text, 0x0038, true), "rst38_interrupt");
  EXPECT_STREQ(find_label_text(text, 0x0038, false), "0038");
  EXPECT_STREQ(find_label_text(text, 0x0000, true), "0000");
  bank_read[0] = saved;
}

// One XAS entry: value word at end - 2 - 9 (k - 1), its 7-character name
// below it.
void put_xas_entry(uint8_t *page, unsigned end, unsigned k, const char *name, uint16_t value) {
  const unsigned w = end - 2 - 9 * (k - 1);
  page[w] = uint8_t(value);
  page[w + 1] = uint8_t(value >> 8);
  std::memset(page + w - 7, ' ', 7);
  std::memcpy(page + w - 7, name, std::strlen(name));
}

void mark_xas_tables(uint8_t *page) { page[0x1FFF] = page[0x3FFF] = 5; }

TEST_F(Labels, XasBankByModelAndSize) {
  struct Case {
    uint32_t model, ram_kb;
    int page;  // where the tables are, -1 none
    uint8_t bank;
    const char *caption;
  } cases[] = {
      {MODEL_PENTAGON, 128, -1, 0, "XAS labels not found in bank #06"},
      {MODEL_PENTAGON, 512, -1, 0, "XAS labels not found in banks #06,#46"},
      {MODEL_PENTAGON, 512, 14, 0x46, "XAS labels from bank #46"},
      {MODEL_PENTAGON, 512, 6, 6, "XAS labels from bank #06"},
      {MODEL_PENTAGON, 128, 14, 0, "XAS labels not found in bank #06"},
      {MODEL_SCORPION, 1024, 14, 0, "XAS labels not found in bank #06"},
      {MODEL_SCORPION, 256, 6, 6, "XAS labels from bank #06"},
  };
  for (const Case &c : cases) {
    std::memset(ram, 0, 16 * PAGE_SIZE);
    if (c.page >= 0) mark_xas_tables(ram_page(c.page));
    config.model = c.model;
    config.ram_size = c.ram_kb;
    find_xas_bank();
    EXPECT_EQ(labels.xas_bank, c.bank) << c.caption;
    EXPECT_STREQ(labels.xas_caption, c.caption);
  }
}

TEST_F(Labels, XasImportReplacesTheRamLabels) {
  uint8_t *page = ram_page(6);
  mark_xas_tables(page);
  put_xas_entry(page, 0x1FFF, 1, "START", 0x8000);
  put_xas_entry(page, 0x1FFF, 2, "SCREEN", 0x4000);
  put_xas_entry(page, 0x1FFF, 3, "ROMCALL", 0x0038);  // ROM: no label
  put_xas_entry(page, 0x1FFF, 4, "TOP", 0xC123);
  put_xas_entry(page, 0x3FFF, 1, "SECOND", 0x9000);
  add_label(ram + 0x100, "from_user_l");
  add_label(rom_page(1) + 0x38, "rom_label");
  sort_labels();

  find_xas_bank();
  ASSERT_EQ(labels.xas_bank, 6);
  dialog_script.active = true;
  EXPECT_EQ(import_xas_labels(), 4);
  EXPECT_EQ(name_at(ram_page(2)), "START");
  EXPECT_EQ(name_at(ram_page(5)), "SCREEN");
  EXPECT_EQ(name_at(ram_page(0) + 0x123), "TOP");
  EXPECT_EQ(name_at(ram_page(2) + 0x1000), "SECOND");
  EXPECT_EQ(name_at(ram + 0x100), "(none)");
  EXPECT_EQ(name_at(rom_page(1) + 0x38), "rom_label");
  EXPECT_EQ(labels.entries.size(), 5u);
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_EQ(dialog_script.shown[0], "XAS labels from bank #06: imported 4 labels");
}

// One ALASM record at `p`; returns the offset after it.
unsigned put_alasm(uint8_t *page, unsigned p, const char *name, uint16_t value, uint8_t kind = 0) {
  const unsigned n = 5 + unsigned(std::strlen(name));
  page[p] = uint8_t(kind | n);
  page[p + 1] = uint8_t(value);
  page[p + 2] = uint8_t(value >> 8);
  for (unsigned i = 0; i < n - 5; ++i) page[p + n - 1 - i] = uint8_t(name[i]);
  return p + n;
}

TEST_F(Labels, AlasmRunsAndImport) {
  uint8_t *page = ram_page(3);
  unsigned p = put_alasm(page, 0x100, "START", 0x8000);
  p = put_alasm(page, p, "LOOP", 0xC010);
  p = put_alasm(page, p, "MACRO", 0x0000, 0x40);  // not a label: stepped over
  p = put_alasm(page, p, "ROMCALL", 0x0038);      // counted, but names ROM
  put_alasm(page, p, "DATA_1", 0x4100);
  // A run with one label only is not offered.
  put_alasm(ram_page(4), 0x200, "ALONE", 0x8000);
  // A run may also end at offset 3E00 without a 0 byte.
  p = put_alasm(ram_page(7), 0x3DE0, "ABCDEFGHIJK", 0x8123);
  put_alasm(ram_page(7), p, "LMNOPQRSTUV", 0x8124);
  ram_page(7)[0x3E00] = 0x55;
  // Digits are name characters, but not the last byte of a record (the
  // name's first character).
  p = put_alasm(ram_page(5), 0x300, "1ST", 0x8000);
  put_alasm(ram_page(5), p, "2ND", 0x8000);

  scan_alasm_tables();
  ASSERT_EQ(labels.alasm_count, 2u);
  EXPECT_EQ(labels.alasm_offset[0], 3 * PAGE_SIZE + 0x100);
  EXPECT_EQ(labels.alasm_labels[0], 4u);
  EXPECT_EQ(labels.alasm_offset[1], 7 * PAGE_SIZE + 0x3DE0);
  EXPECT_EQ(labels.alasm_labels[1], 2u);

  add_label(ram + 0x100, "from_user_l");
  add_label(rom_page(1), "rom_label");
  sort_labels();
  EXPECT_EQ(import_alasm_labels(0), 3);
  EXPECT_EQ(name_at(ram_page(2)), "START");
  EXPECT_EQ(name_at(ram_page(0) + 0x10), "LOOP");
  EXPECT_EQ(name_at(ram_page(5) + 0x100), "DATA_1");
  EXPECT_EQ(name_at(ram + 0x100), "(none)");
  EXPECT_EQ(name_at(rom_page(1)), "rom_label");
  EXPECT_EQ(labels.entries.size(), 4u);

  EXPECT_EQ(import_alasm_labels(1), 2);
  EXPECT_EQ(name_at(ram_page(2) + 0x123), "ABCDEFGHIJK");
  EXPECT_EQ(name_at(ram_page(2)), "(none)");
  EXPECT_EQ(import_alasm_labels(2), 0);  // no such candidate
}

TEST_F(Labels, AlasmStopsAtSixteenCandidates) {
  config.ram_size = 4096;
  std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
  for (unsigned k = 0; k < 17; ++k) {
    const unsigned p = put_alasm(ram_page(6), k * 0x100, "FIRST", 0x8000);
    put_alasm(ram_page(6), p, "SECOND", 0x8001);
  }
  // Near the end of the last page of 4 MB: a record that would run past
  // the page is no record.
  ram_page(255)[0x3FF0] = 0x3F;
  scan_alasm_tables();
  ASSERT_EQ(labels.alasm_count, 16u);
  EXPECT_EQ(labels.alasm_offset[15], 6 * PAGE_SIZE + 15 * 0x100);
  std::memset(ram, 0, RAM_PAGES * PAGE_SIZE);
}

}  // namespace
