// Hot-key binding from [SYSTEM.KEYS] (key names, bad and surplus keys,
// missing bindings), the sort that puts longer combinations first, and the
// dispatch that runs one action per press with either-side modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/pc_key_names.h"
#include "config/settings.h"
#include "machine/zx_input.h"
#include "test_folder.h"

namespace {

// Filled by the handlers in the order they run, so a test can check which action ran, how often
// and in what sequence. The tests share it, so SetUp empties it.
std::vector<std::string> ran;

// Each N makes a separate plain function, which fits the handler pointer of an ActionRecord.
// record<2> adds "h2".
template <int N>
void record() {
  ran.push_back("h" + std::to_string(N));
}

class KeyBindings : public ::testing::Test {
 protected:
  TestFolder folder;
  // Sized from ini_path itself, so the two memcpy calls save and restore the whole global buffer.
  char saved_ini[sizeof ini_path];

  void SetUp() override {
    std::memcpy(saved_ini, ini_path, sizeof ini_path);
    // The key state is global too: a key left down by an earlier test could complete a combination
    // in this one.
    std::memset(pc_key_state, 0, sizeof pc_key_state);
    ran.clear();
  }
  void TearDown() override {
    std::memcpy(ini_path, saved_ini, sizeof ini_path);
    std::memset(pc_key_state, 0, sizeof pc_key_state);
  }
  // Within a test the file name stays the same from call to call, so ini_forget comes after the
  // new text is in place and before anything reads it.
  void use_keys(const std::string &lines) {
    folder.write("keys.ini", "[SYSTEM.KEYS]\n" + lines);
    std::snprintf(ini_path, sizeof ini_path, "%s", folder.file("keys.ini").c_str());
    ini_forget(ini_path);
  }
  // Binds `table`, returning what the binding printed.
  static std::string bind(ActionRecord *table) {
    testing::internal::CaptureStdout();
    load_key_bindings(table);
    return testing::internal::GetCapturedStdout();
  }
  // Clears the array first, so the codes given are the complete set of keys down, not an addition
  // to the last press. press({}) releases everything.
  static void press(std::initializer_list<unsigned> codes) {
    std::memset(pc_key_state, 0, sizeof pc_key_state);
    for (unsigned c : codes) pc_key_state[c] = 0x80;
  }
};

struct BindingCase {
  const char *line;  // the [SYSTEM.KEYS] line for "t.a", or null for none
  // Expected slots in the order of the names. Unused slots are 0, but an unbound action holds 254,
  // 255, 253, 0.
  std::vector<uint16_t> keys;
  // Number of names accepted, which may exceed the four slots: F1 to F6 count 6 though F5 and F6
  // are dropped. Bad names are not counted.
  uint32_t count;
  const char *printed;
};

TEST_F(KeyBindings, ValuesBecomeKeyCodesAndMessages) {
  const BindingCase cases[] = {
      {"t.a=ALT X", {298, 45, 0, 0}, 2, ""},
      {"t.a=control shift f1", {299, 300, 59, 0}, 3, ""},  // names in any case
      {"t.a=SHIFT+F1", {300, 59, 0, 0}, 2, "bad key: +\n"},
      {"t.a=F1 F2 F3 F4 F5 F6",
       {59, 60, 61, 62},
       6,
       "warning: too many keys in t.a=F1 F2 F3 F4 F5 F6\nwarning: too many keys in t.a=F1 F2 F3 F4 F5 F6\n"},
      {"t.a=FOO BAR", {254, 255, 253, 0}, 0, "bad key: FOO\nbad key: BAR\n"},
      {"t.a=JB0", {266, 0, 0, 0}, 1, ""},
      {"t.a=JFIRE", {266, 0, 0, 0}, 1, ""},
      {"t.a=F1", {59, 0, 0, 0}, 1, ""},   // not the row F10
      {"t.a=F10", {68, 0, 0, 0}, 1, ""},  // not F1 followed by a 0
      {"t.a=F1 ; F2 is the help", {59, 0, 0, 0}, 1, ""},
      {"t.a=", {254, 255, 253, 0}, 0, ""},  // present but empty: unbound, silently
      {nullptr, {254, 255, 253, 0}, 0, "error: keydef for t.a not found\n"},
  };
  for (const BindingCase &c : cases) {
    // For the missing case the section still exists and holds another action, so it is the line
    // that is absent and not the section.
    use_keys(c.line ? std::string(c.line) + "\n" : "t.other=F1\n");
    // The stale 7s and the 9 show that binding overwrites all four slots and the count. The record
    // with the null name ends the table.
    ActionRecord table[] = {{"t.a", record<1>, {7, 7, 7, 7}, 9}, {nullptr, nullptr, {0, 0, 0, 0}, 0}};
    EXPECT_EQ(bind(table), c.printed) << (c.line ? c.line : "(missing)");
    EXPECT_EQ(std::vector<uint16_t>(table[0].keys, table[0].keys + 4), c.keys) << (c.line ? c.line : "(missing)");
    EXPECT_EQ(table[0].key_count, c.count) << (c.line ? c.line : "(missing)");
  }
}

TEST_F(KeyBindings, SortPutsMoreKeysFirstInSelectionSortOrder) {
  // The counts are 1, 3, 1, 2, 3. The first pass swaps t.b with t.a, the second swaps t.e with t.a
  // and so sends t.a to the end, and the third swaps t.d with t.c.
  use_keys("t.a=F1\nt.b=ALT SHIFT F2\nt.c=F3\nt.d=ALT F4\nt.e=CONTROL SHIFT F5\n");
  ActionRecord table[] = {{"t.a", record<1>, {}, 0}, {"t.b", record<2>, {}, 0}, {"t.c", record<3>, {}, 0},
                          {"t.d", record<4>, {}, 0}, {"t.e", record<5>, {}, 0}, {nullptr, nullptr, {}, 0}};
  bind(table);
  // Exchanges move t.a behind t.c although both have one key.
  std::vector<std::string> order;
  for (ActionRecord *r = table; r->name; ++r) order.push_back(r->name);
  EXPECT_EQ(order, (std::vector<std::string>{"t.b", "t.e", "t.d", "t.c", "t.a"}));
  // The terminator must not take part in the sort, or walks over the table would end early.
  EXPECT_EQ(table[5].name, nullptr);
}

TEST_F(KeyBindings, LongerCombinationWinsWhateverTheFileOrder) {
  use_keys("t.f1=F1\nt.csf1=CONTROL SHIFT F1\n");
  ActionRecord table[] = {{"t.f1", record<1>, {}, 0}, {"t.csf1", record<2>, {}, 0}, {nullptr, nullptr, {}, 0}};
  bind(table);
  // These keys satisfy both bindings, since F1 is down as well. The sort has put t.csf1 first, so
  // h2 runs.
  press({29, 42, 59});  // left Ctrl, left Shift, F1
  EXPECT_TRUE(match_action_keys(table));
  press({59});
  EXPECT_TRUE(match_action_keys(table));
  EXPECT_EQ(ran, (std::vector<std::string>{"h2", "h1"}));
}

TEST_F(KeyBindings, EitherModifierCountsAndIsNotWrittenBack) {
  use_keys("t.exit=ALT X\n");
  ActionRecord table[] = {{"t.exit", record<1>, {}, 0}, {nullptr, nullptr, {}, 0}};
  bind(table);
  // The binding holds the either-side code 298, while the keyboard reports 56 for left Alt and 184
  // for right Alt.
  for (unsigned alt : {56u, 184u}) {
    press({alt, 45});
    EXPECT_TRUE(match_action_keys(table)) << alt;
    EXPECT_EQ(pc_key_state[PC_KEY_ALT], 0) << "the either state stays the matcher's own";
  }
  press({45});
  EXPECT_FALSE(match_action_keys(table));
  // Half of a combination is not a match, whichever half it is.
  press({56});
  EXPECT_FALSE(match_action_keys(table));
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(KeyBindings, OnlyOneActionPerCallAndUnboundNeverRuns) {
  // Both F2 actions have one key, so the sort leaves t.one ahead of t.two. The unknown name leaves
  // t.none unbound.
  use_keys("t.one=F2\nt.two=F2\nt.none=NOSUCHKEY\n");
  ActionRecord table[] = {{"t.one", record<1>, {}, 0},
                          {"t.two", record<2>, {}, 0},
                          {"t.none", record<3>, {}, 0},
                          {nullptr, nullptr, {}, 0}};
  bind(table);
  press({60});
  EXPECT_TRUE(match_action_keys(table));
  EXPECT_EQ(ran, (std::vector<std::string>{"h1"}));
  press({});
  EXPECT_FALSE(match_action_keys(table)) << "nothing down runs nothing";
  ActionRecord empty[] = {{nullptr, nullptr, {}, 0}};
  EXPECT_FALSE(match_action_keys(empty));
}

TEST_F(KeyBindings, ShippedIniBindsEveryTableSilently) {
  std::snprintf(ini_path, sizeof ini_path, "%s/res/vantor.ini", VANTOR_SOURCE_DIR);
  ini_forget(ini_path);
  struct Table {
    ActionRecord *records;
    size_t count;
  } tables[] = {{main_actions, MAIN_ACTION_COUNT},
                {xtkbd_actions, XTKBD_ACTION_COUNT},
                {reg_actions, REG_ACTION_COUNT},
                {cpu_actions, CPU_ACTION_COUNT},
                {mem_actions, MEM_ACTION_COUNT}};
  for (const Table &t : tables) {
    EXPECT_EQ(bind(t.records), "") << t.records[0].name;
    std::set<std::string> names;
    size_t n = 0;
    // Counts up to the null name, which checks the terminator and the declared count against each
    // other.
    for (; t.records[n].name; ++n) {
      names.insert(t.records[n].name);
      EXPECT_NE(t.records[n].handler, nullptr) << t.records[n].name;
    }
    EXPECT_EQ(n, t.count);
    EXPECT_EQ(names.size(), n) << "no name twice in a table";
    for (size_t i = 1; i < n; ++i) EXPECT_GE(t.records[i - 1].key_count, t.records[i].key_count);
  }
  // The sort has moved the records, so they are looked up by name. The result is null if the name
  // is absent.
  auto find = [](const char *name) -> const ActionRecord * {
    for (const ActionRecord *r = main_actions; r->name; ++r)
      if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
  };
  // An ASSERT, because the lines below dereference the result.
  ASSERT_NE(find("main.reset48"), nullptr);
  EXPECT_EQ(find("main.exit")->keys[0], 68);  // F10
  EXPECT_EQ(std::vector<uint16_t>(find("main.reset48")->keys, find("main.reset48")->keys + 4),
            (std::vector<uint16_t>{299, 300, 88, 0}));
  // Ctrl+Shift+F12 must reach main.reset48, not main.reset128 (Shift+F12) or main.reset (F12).
  EXPECT_LT(find("main.reset48"), find("main.reset128"));
  // Both pointers lie in one array, so the lower address is the record tried first.
  EXPECT_LT(find("main.reset128"), find("main.reset"));
}

TEST_F(KeyBindings, ShippedIniGivesNoTwoActionsOfATableTheSameKeys) {
  std::snprintf(ini_path, sizeof ini_path, "%s/res/vantor.ini", VANTOR_SOURCE_DIR);
  ini_forget(ini_path);
  for (ActionRecord *table : {main_actions, xtkbd_actions, reg_actions, cpu_actions, mem_actions}) {
    bind(table);
    std::map<std::vector<uint16_t>, std::string> owner;
    for (const ActionRecord *r = table; r->name; ++r) {
      // Unbound actions share the same placeholder codes and would be reported as duplicates.
      if (r->key_count == 0) continue;  // unbound
      std::vector<uint16_t> keys(r->keys, r->keys + 4);
      // Sorted so that the same keys named in another order still count as the same combination.
      std::sort(keys.begin(), keys.end());
      // emplace keeps an existing entry, so on a clash `at` names the earlier action.
      const auto [at, fresh] = owner.emplace(keys, r->name);
      EXPECT_TRUE(fresh) << r->name << " has the keys of " << at->second;
    }
  }
}

}  // namespace
