// POKE dialog driven by dialog steps: the list grammar, the error box with
// its caret, nothing written on a bad list, and writes through the paging.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/port_machine.h"
#include "config/poke_dialog.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"

namespace {

class PokeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_port_machine(MODEL_PENTAGON);
    std::memset(ram_page(0), 0xAA, 4 * PAGE_SIZE);
    std::memset(ram_page(5), 0xAA, PAGE_SIZE);
    dialog_script = {};
    use_dialog_script();
  }
  // Types `text` and presses OK (Enter). The message box that may follow is
  // answered by the next step, which records its text.
  void enter(const std::string& text) {
    dialog_steps.steps.push_back([text](Dialog& d) {
      EXPECT_EQ(d.resource().id, IDD_POKES);
      d.user_type(IDC_POKE_EDIT, text);
      d.user_enter();
    });
  }
  std::string box_text;
  int caret = -1;
  void expect_error_then_cancel() {
    dialog_steps.steps.push_back([this](Dialog& box) {
      box_text = box.text(MSGBOX_TEXT);
      box.user_click(IDOK);
    });
    dialog_steps.steps.push_back([this](Dialog& d) {
      caret = d.control(IDC_POKE_EDIT).caret_end;
      EXPECT_EQ(d.control(IDC_POKE_EDIT).caret_start, caret);
      d.user_close();
    });
  }
  uint8_t peek(unsigned address) { return *cpu.get_mem_ptr(address); }
};

TEST_F(PokeDialog, TheExampleWritesBothBytesAndCloses) {
  for (const char* text : {"63481,201:63585,201", "  63481  201 ;63585 201 ", ":;63481,,201,;:63585 201"}) {
    SCOPED_TRACE(text);
    std::memset(ram_page(0), 0xAA, PAGE_SIZE);
    enter(text);
    open_poke_dialog();
    EXPECT_TRUE(dialog_steps.steps.empty());
    EXPECT_EQ(peek(63481), 201);
    EXPECT_EQ(peek(63585), 201);
    EXPECT_EQ(peek(63482), 0xAA);
    EXPECT_EQ(dialog_steps.shown.back(), "Enter POKEs");
  }
}

TEST_F(PokeDialog, AnAddressAloneAtTheEndWritesZero) {
  enter("40000,7 63481");
  open_poke_dialog();
  EXPECT_EQ(peek(40000), 7);
  EXPECT_EQ(peek(63481), 0);
}

TEST_F(PokeDialog, WritesFollowThePagingInForce) {
  comp.latch_7ffd = 3;  // page 3 at C000
  set_banks();
  enter("49152,17");
  open_poke_dialog();
  EXPECT_EQ(ram_page(3)[0], 17);
  EXPECT_EQ(ram_page(0)[0], 0xAA);
}

TEST_F(PokeDialog, BadListsShowTheBoxWithTheCaretAndWriteNothing) {
  struct Case {
    const char* text;
    int caret;
  } cases[] = {
      {"16383,1", 6},  // address below RAM: behind the ',' after it
      {"65536,1", 6},
      {"40000,256", 9},  // value too big at the end: caret at the end
      {"40000,256 ", 10},
      {"40000,20x", 9},  // a letter straight after a value: behind it
      {"x", 1},
      {"   ", 3},                  // blanks only
      {"40000,1 50000,2 6x", 18},  // one bad pair at the end: nothing written
      {"4294983680,1", 11},        // 2^32 + 16384 does not wrap into range
      {"40000,4294967297", 16},    // nor does a value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    box_text.clear();
    enter(c.text);
    expect_error_then_cancel();
    open_poke_dialog();
    EXPECT_EQ(box_text, "Incorrect format");
    EXPECT_EQ(caret, c.caret);
    EXPECT_EQ(peek(40000), 0xAA);
    EXPECT_EQ(peek(50000), 0xAA);
    EXPECT_EQ(peek(16384), 0xAA);
  }
}

TEST_F(PokeDialog, TheCorrectedListIsWrittenAfterAnError) {
  enter("40000,300");
  dialog_steps.steps.push_back([](Dialog& box) { box.user_click(IDOK); });
  dialog_steps.steps.push_back([](Dialog& d) {
    d.user_type(IDC_POKE_EDIT, "40000,30");
    d.user_click(IDOK);
  });
  open_poke_dialog();
  EXPECT_EQ(peek(40000), 30);
  EXPECT_EQ(dialog_steps.shown, (std::vector<std::string>{"Enter POKEs", ""}));  // the box has no caption
}

TEST_F(PokeDialog, CancelAndEmptyTextWriteNothing) {
  dialog_steps.steps.push_back([](Dialog& d) {
    d.user_type(IDC_POKE_EDIT, "40000,1");
    d.user_close();
  });
  open_poke_dialog();
  enter("");
  open_poke_dialog();
  EXPECT_EQ(peek(40000), 0xAA);
  EXPECT_TRUE(dialog_script.shown.empty());  // no box either time
}

TEST(PokeParser, LeadingZerosAreDigitsLikeAnyOther) {
  EXPECT_TRUE(parse_poke_list("0016384,0255", false));
  size_t pos = 0;
  EXPECT_FALSE(parse_poke_list("0016384,0256", false, &pos));
}

}  // namespace
