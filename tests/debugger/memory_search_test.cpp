// Memory Search: the engine on a RAM buffer of the test's (narrowing, item
// sizes, the value text, the rows and texts shown, a RAM size that changes),
// the enabling rules through the dialog model, and a pasmo counter found by
// "increased" searches taken between frames of the running machine through
// "main.memsearch".
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/hot_keys.h"
#include "config/key_bindings.h"
#include "debugger/memory_search.h"
#include "monitor_fixture.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "platform/monitor_resources.h"

namespace {

// Runs searches step by step over RAM that the test changes in between, and compares the
// candidates left with those worked out by hand. The engine tests give each search a plain vector
// and their own state, so they need no machine. The dialog tests use the global state and the
// machine's RAM, and each queues what the user does before the dialog opens, since opening it
// plays the queued step. RAM here is eight 16 KB pages, so offsets run from 0 to 0x1FFFF.
constexpr uint32_t RAM_128K = 128 * 1024;

// Runs the steps in order on one search state, with RAM unchanged between them. The item size is
// set before the first step because a new search already leaves out the last byte for words.
MemSearch searched(std::vector<uint8_t> &ram, std::vector<std::pair<uint8_t, uint32_t>> steps, bool word = false) {
  MemSearch m;
  m.word = word;
  for (auto [mode, value] : steps) {
    m.mode = mode;
    run_memory_search(m, ram.data(), uint32_t(ram.size()), value);
  }
  return m;
}

TEST(MemorySearchEngine, ExactValuesNarrowTheSet) {
  std::vector<uint8_t> ram(RAM_128K);
  // One byte in page 0, one at the start of page 1 and the very last one, in page 7.
  ram[0x10] = ram[0x4000] = ram[0x1FFFF] = 5;
  MemSearch m = searched(ram, {{SEARCH_NEW, 0}, {SEARCH_EXACT, 5}});
  EXPECT_EQ(m.count, 3);
  SearchResults r = memory_search_results(m, ram.data());
  ASSERT_EQ(r.rows.size(), 3u);
  // A row holds the address the CPU would use, the page, the offset in it and the value. Offset
  // 0x10 is in page 0, which is seen from C000, hence C010.
  EXPECT_EQ(r.rows[0], (std::vector<std::string>{"C010", "00", "0010", "05"}));
  EXPECT_EQ(r.rows[1], (std::vector<std::string>{"C000", "01", "0000", "05"}));
  EXPECT_EQ(r.rows[2], (std::vector<std::string>{"FFFF", "07", "3FFF", "05"}));
  EXPECT_TRUE(r.text.empty());
  // Bits are only cleared: a byte that becomes 5 later does not come back.
  ram[0x4000] = 6;
  ram[0x20] = 5;
  m.mode = SEARCH_EXACT;
  run_memory_search(m, ram.data(), RAM_128K, 5);
  // The byte at 0x4000 drops out because it is now 6, which leaves two of the three.
  EXPECT_EQ(m.count, 2);
  EXPECT_FALSE(is_candidate(m, 0x20));
  // The value shown is the byte now.
  ram[0x10] = 9;
  // The row stays although 9 is no longer the value searched for: candidates change when a search
  // runs, not when results are listed.
  EXPECT_EQ(memory_search_results(m, ram.data()).rows[0][3], "09");
}

TEST(MemorySearchEngine, ChangesSinceTheSearchBefore) {
  // Filled with 0x40 so that a byte can go either way from its first value.
  std::vector<uint8_t> ram(RAM_128K, 0x40);
  MemSearch m = searched(ram, {{SEARCH_NEW, 0}});
  // "Increased" right after a new search compares with RAM at that moment.
  ram[100] = 0x41, ram[200] = 0x3F, ram[300] = 0x50;
  m.mode = SEARCH_INCREASED;
  run_memory_search(m, ram.data(), RAM_128K, 0);
  // 0x41 and 0x50 are above 0x40 and stay; 0x3F at 200 is below it and goes.
  EXPECT_EQ(m.count, 2);
  EXPECT_TRUE(is_candidate(m, 100));
  EXPECT_TRUE(is_candidate(m, 300));
  ram[100] = 0x42, ram[300] = 0x10;
  m.mode = SEARCH_DECREASED;
  run_memory_search(m, ram.data(), RAM_128K, 0);
  // Since the last search 100 rose from 0x41 to 0x42 and is dropped, while 300 fell from 0x50 to
  // 0x10.
  EXPECT_EQ(m.count, 1);
  EXPECT_TRUE(is_candidate(m, 300));
}

TEST(MemorySearchEngine, WordsStartNowhereAtTheLastByte) {
  std::vector<uint8_t> ram(RAM_128K);
  ram[RAM_128K - 2] = 0x34, ram[RAM_128K - 1] = 0x12;
  // The 0x99 makes the word at 0x101 read 0x9912, so the last search of this test, for 0x0012,
  // cannot match there.
  ram[0x100] = 0x34, ram[0x101] = 0x12, ram[0x102] = 0x99;
  MemSearch m = searched(ram, {{SEARCH_NEW, 0}}, true);
  EXPECT_FALSE(is_candidate(m, RAM_128K - 1)) << "also after a new search";
  // The last place where both bytes of a word are still inside RAM; one further would read past
  // the end.
  EXPECT_TRUE(is_candidate(m, RAM_128K - 2));
  m.mode = SEARCH_EXACT;
  run_memory_search(m, ram.data(), RAM_128K, 0x1234);
  // Words have the low byte first, so 34 12 is 0x1234, found at 0x100 and at the last two bytes.
  EXPECT_EQ(m.count, 2);
  const SearchResults r = memory_search_results(m, ram.data());
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][3], "1234");
  EXPECT_EQ(r.rows[1][0], "FFFE");
  // A byte search for 0x12 would have found the last byte; words do not.
  m = searched(ram, {{SEARCH_NEW, 0}, {SEARCH_EXACT, 0x0012}}, true);
  EXPECT_EQ(m.count, 0);
}

TEST(MemorySearchEngine, TheValueText) {
  struct Case {
    const char *text;
    bool hex;
    uint32_t value;
  } cases[] = {
      {"1F", true, 31},   {"1F", false, 1},           {"", false, 0},     {"x", true, 0},
      {" 42", false, 42}, {"-1", false, 0xFFFFFFFFu}, {"0x1f", true, 31}, {"ff", true, 255},
  };
  // Reading stops at the first character that is no digit of the base: "1F" is 1 in decimal and
  // "x" is 0. A minus wraps into 32 bits, so "-1" becomes FFFFFFFF. In the check after the loop
  // the sixteenth character, the 2, is cut off, which leaves 1.
  for (const Case &c : cases)
    EXPECT_EQ(parse_search_value(c.text, std::strlen(c.text), c.hex), c.value) << c.text << (c.hex ? " hex" : "");
  // At most 15 characters are read.
  EXPECT_EQ(parse_search_value("0000000000000012", 16, false), 1u);
}

TEST(MemorySearchEngine, AddressesAsA128KMachineSeesThem) {
  // Pages 5 and 2 have fixed places at 4000 and 8000; the others are given the address they have
  // when paged in at C000.
  EXPECT_EQ(search_address(5 * 0x4000), 0x4000u);
  EXPECT_EQ(search_address(2 * 0x4000 + 0x10), 0x8010u);
  EXPECT_EQ(search_address(0), 0xC000u);
  EXPECT_EQ(search_address(7 * 0x4000 + 0x3FFF), 0xFFFFu);
}

TEST(MemorySearchEngine, TheFourTexts) {
  std::vector<uint8_t> ram(RAM_128K);
  MemSearch m;
  // A state fresh from its constructor has no search running, which is not the same as one that
  // found nothing.
  EXPECT_EQ(memory_search_results(m, ram.data()).text, "no active search");
  m = searched(ram, {{SEARCH_NEW, 0}});
  EXPECT_EQ(memory_search_results(m, ram.data()).text, "new search started");
  m = searched(ram, {{SEARCH_NEW, 0}, {SEARCH_EXACT, 0}});
  // RAM is all zero, so each of the 128 * 1024 bytes matches.
  EXPECT_EQ(memory_search_results(m, ram.data()).text, "result list too large (131072 entries)");
  m = searched(ram, {{SEARCH_NEW, 0}, {SEARCH_EXACT, 7}});
  EXPECT_EQ(memory_search_results(m, ram.data()).text, "found nothing");
  EXPECT_TRUE(memory_search_results(m, ram.data()).rows.empty());
  // 100 rows are listed, 101 are too many.
  for (unsigned i = 0; i < 101; ++i) ram[i * 3] = 7;
  m = searched(ram, {{SEARCH_NEW, 0}, {SEARCH_EXACT, 7}});
  EXPECT_EQ(memory_search_results(m, ram.data()).text, "result list too large (101 entries)");
  // One candidate fewer: the next search narrows the 101 to 100, and the list appears.
  ram[0] = 0;
  m.mode = SEARCH_EXACT;
  run_memory_search(m, ram.data(), RAM_128K, 7);
  EXPECT_EQ(memory_search_results(m, ram.data()).rows.size(), 100u);
}

TEST(MemorySearchEngine, ARamSizeChangeBetweenSearches) {
  std::vector<uint8_t> ram(4 * RAM_128K);
  // The same offset in the first and second 128 KB, so that one of the two falls outside when RAM
  // shrinks.
  ram[10] = ram[RAM_128K + 10] = 3;
  MemSearch m;
  m.mode = SEARCH_NEW;
  run_memory_search(m, ram.data(), 4 * RAM_128K, 0);
  m.mode = SEARCH_EXACT;
  run_memory_search(m, ram.data(), 4 * RAM_128K, 3);
  EXPECT_EQ(m.count, 2);
  // Shrunk to 128 KB: the first part of the set stays.
  run_memory_search(m, ram.data(), RAM_128K, 3);
  EXPECT_EQ(m.length, RAM_128K);
  // The candidate at 128 KB + 10 went with the part that was cut off.
  EXPECT_EQ(m.count, 1);
  EXPECT_TRUE(is_candidate(m, 10));
  // Grown again after a new search: the bytes the last copy lacks have
  // nothing to have increased from.
  m.mode = SEARCH_NEW;
  run_memory_search(m, ram.data(), RAM_128K, 0);
  // Both bytes go from 3 to 4, but the last search copied 128 KB, so only the first has an old
  // value to compare with.
  ram[10] = ram[RAM_128K + 10] = 4;
  m.mode = SEARCH_INCREASED;
  run_memory_search(m, ram.data(), 4 * RAM_128K, 0);
  EXPECT_EQ(m.length, 4 * RAM_128K);
  EXPECT_EQ(m.count, 1);
  EXPECT_TRUE(is_candidate(m, 10));
}

}  // namespace

namespace monitor_test {
namespace {

// The dialog through the model, on the machine's own RAM.
class MemorySearchDialog : public MonitorMachine {
 protected:
  void SetUp() override {
    MonitorMachine::SetUp();
    if (IsSkipped()) return;
    use_dialog_script();
    // The search state is global and outlives a dialog, so another test's candidates would show up
    // here.
    mem_search = MemSearch{};
  }
  // Runs the same way after a skip, as none of these assignments needs the machine.
  void TearDown() override {
    dialog_steps = {};
    dialog_runner = auto_dialog_runner;
    mem_search = MemSearch{};
    MonitorMachine::TearDown();
  }

  struct Shown {
    bool exact, increased_decreased, item_size, value, list;
    int mode;
    std::string text;
    bool operator==(const Shown &) const = default;
  };
  // Controls that must change together are checked against each other here, so one flag can stand
  // for each group. The mode is the distance of the checked button from the first, 0 new to 3
  // decreased; this needs the four ids to be consecutive, and -1 means that none is checked.
  static Shown shown(Dialog &d) {
    int mode = -1;
    for (int id = IDC_SEARCH_NEW; id <= IDC_SEARCH_DECREASED; ++id)
      if (d.checked(id)) mode = id - IDC_SEARCH_NEW;
    EXPECT_EQ(d.control(IDC_SEARCH_INCREASED).enabled, d.control(IDC_SEARCH_DECREASED).enabled);
    EXPECT_EQ(d.control(IDC_SEARCH_BYTE).enabled, d.control(IDC_SEARCH_WORD).enabled);
    EXPECT_EQ(d.control(IDC_SEARCH_VALUE).enabled, d.control(IDC_SEARCH_HEX).enabled);
    EXPECT_NE(d.control(IDC_SEARCH_RESULTS).visible, d.control(IDC_SEARCH_TEXT).visible);
    return {d.control(IDC_SEARCH_EXACT).enabled,
            d.control(IDC_SEARCH_INCREASED).enabled,
            d.control(IDC_SEARCH_BYTE).enabled,
            d.control(IDC_SEARCH_VALUE).enabled,
            d.control(IDC_SEARCH_RESULTS).visible,
            mode,
            d.control(IDC_SEARCH_TEXT).visible ? d.text(IDC_SEARCH_TEXT) : ""};
  }
};

TEST_F(MemorySearchDialog, EnablingFollowsTheSearchState) {
  // Offset 0x8123 is page 2, offset 0x123, which the CPU sees at 8123 as well.
  ram[0x8123] = 0x21;
  std::vector<Shown> seen;
  dialog_steps.steps.push_back([&](Dialog &d) {
    EXPECT_EQ(d.caption, "Memory Search");
    seen.push_back(shown(d));
    d.user_click(IDC_SEARCH_EXACT);
    seen.push_back(shown(d));
    d.user_type(IDC_SEARCH_VALUE, "21 and more");
    // The field keeps five characters; read as hexadecimal they give 0x21, because reading stops
    // at the blank.
    EXPECT_EQ(d.text(IDC_SEARCH_VALUE), "21 an") << "five characters";
    d.user_click(IDC_SEARCH_HEX);
    d.user_click(IDC_SEARCH_GO);
    seen.push_back(shown(d));
    EXPECT_EQ(d.control(IDC_SEARCH_RESULTS).rows,
              (std::vector<std::vector<std::string>>{{"8123", "02", "0123", "21"}}));
    d.user_click(IDC_SEARCH_INCREASED);
    // No byte has changed since the exact search, so nothing has increased and the set becomes
    // empty.
    d.user_click(IDC_SEARCH_GO);
    seen.push_back(shown(d));
    // With no candidates left the dialog has gone back to "new", so this second press starts a new
    // search.
    d.user_click(IDC_SEARCH_GO);
    seen.push_back(shown(d));
    // Left set when the dialog closes, for the second opening to find.
    d.user_click(IDC_SEARCH_WORD);
    d.user_close();
  });
  open_memory_search();
  // While a search is being narrowed the item size is locked, and after an empty result nothing
  // but "new" is possible; starting anew frees the size again. The value field follows the "exact"
  // mode.
  const std::vector<Shown> expected = {
      {true, false, true, false, false, 0, "no active search"},
      {true, false, true, true, false, 1, "no active search"},
      {true, true, false, true, true, 1, ""},
      {false, false, false, false, false, 0, "found nothing"},
      {true, true, true, false, false, 0, "new search started"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << "step " << i;
  // The state outlives the dialog.
  dialog_steps.steps.push_back([](Dialog &d) {
    EXPECT_TRUE(d.checked(IDC_SEARCH_WORD));
    EXPECT_TRUE(d.checked(IDC_SEARCH_HEX));
    EXPECT_EQ(d.text(IDC_SEARCH_TEXT), "new search started");
    d.user_close();
  });
  open_memory_search();
  EXPECT_EQ(dialog_steps.shown.size(), 2u);
}

std::vector<uint8_t> counter_program() {
  // A file that cannot be opened gives an empty vector, which the test checks before it copies
  // anything.
  std::ifstream f(std::string(VANTOR_FIXTURE_DIR) + "/frame_counter.bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// main.memsearch on Alt+U: the shipped keys with that one added.
void bind_memory_search_key(const std::filesystem::path &folder) {
  std::ifstream in(std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini");
  std::stringstream text;
  std::string line;
  while (std::getline(in, line))
    text << (line.rfind("main.memsearch=", 0) == 0 ? "main.memsearch=ALT U" : line) << "\n";
  const std::string path = (folder / "keys.ini").string();
  // The unnamed stream is closed at the end of this statement, so the file is complete when the
  // bindings are loaded from it.
  std::ofstream(path) << text.str();
  std::snprintf(ini_path, sizeof ini_path, "%s", path.c_str());
  testing::internal::CaptureStdout();
  load_key_bindings(main_actions);
  testing::internal::GetCapturedStdout();
}

TEST_F(MemorySearchDialog, ARunningCounterIsFoundBetweenFrames) {
  const std::vector<uint8_t> program = counter_program();
  // Checked before the CPU is pointed at 8000, where it would otherwise run through zeroed RAM.
  ASSERT_FALSE(program.empty());
  std::memcpy(cpu.get_mem_ptr(0x8000), program.data(), program.size());
  start_at(0x8000);
  bind_memory_search_key(folder);
  // Each opening: one search, then the dialog is closed.
  std::vector<std::vector<std::vector<std::string>>> found;
  std::string counter;
  // Queues what the user does at the next opening, so it must be called before the hot key is
  // pressed. The mode is captured by value because the parameter is gone when the step runs.
  auto search = [&found, &counter](int mode) {
    dialog_steps.steps.push_back([&found, &counter, mode](Dialog &d) {
      d.user_click(mode);
      d.user_click(IDC_SEARCH_GO);
      // When the text is shown in place of the list, the rows are recorded as empty, which keeps
      // one entry for each opening.
      found.push_back(d.control(IDC_SEARCH_RESULTS).visible ? d.control(IDC_SEARCH_RESULTS).rows
                                                            : std::vector<std::vector<std::string>>{});
      char t[4];
      // Read while the dialog is open and no frame runs, so it is the same value the list shows.
      std::snprintf(t, sizeof t, "%02X", *cpu.get_mem_ptr(0x8100));
      counter = t;
      d.user_close();
    });
  };
  run_frames(3);
  search(IDC_SEARCH_NEW);
  press_hot_keys({"Left Alt", "U"});
  for (int round = 0; round < 3; ++round) {
    // Frames between two searches let the counter rise; without them "increased" would find
    // nothing.
    run_frames(2);
    search(IDC_SEARCH_INCREASED);
    press_hot_keys({"Left Alt", "U"});
  }
  EXPECT_EQ(dialog_steps.shown, (std::vector<std::string>(4, "Memory Search")));
  // One new search and three "increased" ones; back() below also needs the vector not to be empty.
  ASSERT_EQ(found.size(), 4u);
  // Bytes that did not rise in all three rounds have dropped out, so the counter is left alone in
  // the list.
  EXPECT_EQ(found.back(), (std::vector<std::vector<std::string>>{{"8100", "02", "0100", counter}}));
  // 3 frames before the first search and 2 in each of three rounds make 9. That is far from 256,
  // so the byte has not wrapped, which a search would see as a decrease.
  EXPECT_GE(*cpu.get_mem_ptr(0x8100), 9) << "the counter ran on";
}

}  // namespace
}  // namespace monitor_test
