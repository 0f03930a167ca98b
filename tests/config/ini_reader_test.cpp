// The INI reader against the private-profile rules the settings rely on.
#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_folder.h"

namespace {

const char *const sample_ini =
    "; a comment before any section\n"
    "orphan=1\n"
    "[Misc]\n"
    "Name = Pentagon  \n"
    "name=second\n"
    "Empty=\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Inline=tv ; comment stays\n"
    "; comment=not a key\n"
    "bare line\r\n"
    "Number= 42\n"
    "Signed=-1\n"
    "Hex=0x1F\n"
    "Trailing=12abc\n"
    "Text=abc\n"
    "Spaced=  \n"
    "[misc]\n"
    "OnlyInSecond=yes\n"
    "[ Other ]\n"
    "Long=0123456789\n"
    "[Empty section]\n";

class IniReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.write("t.ini", sample_ini); }
  std::string path() const { return folder.file("t.ini"); }
  std::string text(const char *section, const char *key, const char *def = "DEF", size_t size = 64) {
    std::vector<char> buffer(size + 1, '#');
    ini_read_string(section, key, def, buffer.data(), size, path().c_str());
    return buffer.data();
  }
  TestFolder folder;
};

struct StringCase {
  const char *section, *key, *expected;
};

TEST_F(IniReaderTest, StringRules) {
  const StringCase cases[] = {
      {"MISC", "NAME", "Pentagon"},  // names without case; value trimmed; first key wins
      {"misc", "name", "Pentagon"},
      {"Misc", "Empty", ""},  // an empty value is present, not the default
      {"Misc", "Spaced", ""},
      {"Misc", "Missing", "DEF"},
      {"Nowhere", "Name", "DEF"},
      {"Misc", "OnlyInSecond", "DEF"},   // the first section of a name is the only one read
      {"Misc", "Quoted", "  spaced  "},  // matching quotes go, the text between them stays
      {"Misc", "Single", "x"},
      {"Misc", "Half", "\"open"},
      {"Misc", "Inline", "tv ; comment stays"},
      {"Misc", "; comment", "DEF"},  // comment lines hold no keys
      {"Misc", "bare line", "DEF"},
      {"Other", "Long", "0123456789"},  // the section name is trimmed
      {"", "orphan", "DEF"},            // lines before the first section belong to none
  };
  for (const auto &c : cases) EXPECT_EQ(text(c.section, c.key), c.expected) << "[" << c.section << "] " << c.key;
}

TEST_F(IniReaderTest, StringIsCutToTheBuffer) {
  char buffer[5];
  EXPECT_EQ(ini_read_string("Other", "Long", "", buffer, sizeof buffer, path().c_str()), 4u);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(text("Misc", "Missing", "defaultlong", 4), "def");
}

TEST_F(IniReaderTest, MissingFileGivesDefaults) {
  char buffer[16];
  ini_read_string("Misc", "Name", "none", buffer, sizeof buffer, folder.file("absent.ini").c_str());
  EXPECT_STREQ(buffer, "none");
  EXPECT_EQ(ini_read_int("Misc", "Number", 7, folder.file("absent.ini").c_str()), 7u);
}

struct IntCase {
  const char *key;
  int32_t def;
  uint32_t expected;
};

TEST_F(IniReaderTest, IntegerRules) {
  const IntCase cases[] = {
      {"Number", 0, 42},           // leading blanks skipped
      {"Signed", 0, 0xFFFFFFFFu},  // negative numbers wrap as the 32-bit original
      {"Hex", 0, 31},
      {"Trailing", 0, 12},  // reading stops at the first non-digit
      {"Text", 5, 0},       // a value without digits is 0, not the default
      {"Empty", 5, 5},      // an empty value gives the default
      {"Missing", -3, 0xFFFFFFFDu},
  };
  for (const auto &c : cases) EXPECT_EQ(ini_read_int("Misc", c.key, c.def, path().c_str()), c.expected) << c.key;
}

std::vector<std::string> split_list(const char *buffer) {
  std::vector<std::string> items;
  for (const char *p = buffer; *p; p += std::strlen(p) + 1) items.push_back(p);
  return items;
}

TEST_F(IniReaderTest, SectionReadKeepsEveryLine) {
  char buffer[1024];
  size_t used = ini_read_section("MISC", buffer, sizeof buffer, path().c_str());
  std::vector<std::string> expected = {"Name=Pentagon",
                                       "name=second",
                                       "Empty=",
                                       "Quoted=\"  spaced  \"",
                                       "Single='x'",
                                       "Half=\"open",
                                       "Inline=tv ; comment stays",
                                       "; comment=not a key",
                                       "bare line",
                                       "Number=42",
                                       "Signed=-1",
                                       "Hex=0x1F",
                                       "Trailing=12abc",
                                       "Text=abc",
                                       "Spaced="};
  EXPECT_EQ(split_list(buffer), expected);
  EXPECT_EQ(buffer[used], 0);
  EXPECT_EQ(buffer[used - 1], 0);
}

TEST_F(IniReaderTest, SectionReadCopiesWholeLinesOnly) {
  // "Name=Pentagon" (13) and its NUL fit in 16 bytes with the final NUL;
  // "name=second" does not fit behind it and is left out whole.
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  ini_read_section("Misc", buffer, sizeof buffer, path().c_str());
  EXPECT_EQ(split_list(buffer), std::vector<std::string>{"Name=Pentagon"});
  EXPECT_EQ(buffer[14], 0);

  char empty[4];
  std::memset(empty, '#', sizeof empty);
  ini_read_section("Empty section", empty, sizeof empty, path().c_str());
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(empty[1], 0);
  ini_read_section("Nowhere", empty, sizeof empty, path().c_str());
  EXPECT_EQ(empty[0], 0);
}

TEST_F(IniReaderTest, SectionNamesOncePerName) {
  char buffer[256];
  ini_read_section_names(buffer, sizeof buffer, path().c_str());
  EXPECT_EQ(split_list(buffer), (std::vector<std::string>{"Misc", "Other", "Empty section"}));
}

TEST_F(IniReaderTest, RewrittenFileIsReadAnew) {
  EXPECT_EQ(text("Misc", "Name"), "Pentagon");
  // Same size and, on a coarse clock, the same time stamp: forgetting it
  // must still give the new text.
  folder.write("t.ini", std::string(sample_ini).replace(std::string(sample_ini).find("Pentagon"), 8, "Scorpio!"));
  ini_forget(path().c_str());
  EXPECT_EQ(text("Misc", "Name"), "Scorpio!");
  folder.write("t.ini", "[Misc]\nName=changed size\n");
  EXPECT_EQ(text("Misc", "Name"), "changed size");
}

}  // namespace
