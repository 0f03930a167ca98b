// Code page 866: typed text (UTF-8) to the monitor's character set and its
// screen text back to UTF-8.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cp866.h"

namespace {

TEST(Cp866, TypedCharactersMapToTheirByte) {
  struct Case {
    const char *utf8;
    uint8_t byte;
  } cases[] = {
      {"a", 'a'},
      {"~", '~'},
      {"\xD0\x90", 0x80} /* А */,
      {"\xD0\xAF", 0x9F} /* Я */,
      {"\xD0\xB0", 0xA0} /* а */,
      {"\xD1\x8F", 0xEF} /* я */,
      {"\xD0\x81", 0xF0} /* Ё */,
      {"\xD1\x91", 0xF1} /* ё */,
      {"\xE2\x96\x92", 0xB1} /* ▒ */,
      {"\xE2\x82\xAC", 0} /* € */,
      {"\xC2\xA0", 0xFF} /* no-break space */,
  };
  for (const Case &c : cases) {
    size_t length = 0;
    const uint32_t code_point = utf8_first_code_point(c.utf8, length);
    EXPECT_EQ(length, std::strlen(c.utf8)) << c.utf8;
    EXPECT_EQ(cp866_from_code_point(code_point), c.byte) << c.utf8;
  }
}

TEST(Cp866, MalformedOrEmptyTextHasNoCharacter) {
  size_t length = 9;
  EXPECT_EQ(utf8_first_code_point("", length), 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(utf8_first_code_point("\xD0", length), 0u) << "cut short";
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(utf8_first_code_point("\x90\x90", length), 0u) << "a continuation byte first";
  EXPECT_EQ(cp866_from_code_point(0x01), 0) << "control codes are not typed";
}

TEST(Cp866, ScreenTextReadsBackAsUtf8) {
  const uint8_t bytes[] = {'r', 0x80, 0xB1, 0x18, 0x11, 0xF8, 0x00};
  EXPECT_EQ(cp866_to_utf8(bytes, sizeof bytes), "r\xD0\x90\xE2\x96\x92\xE2\x86\x91\xE2\x97\x84\xC2\xB0 ");
  // Every upper-half byte comes back from its own character.
  for (unsigned b = 0x80; b < 0x100; ++b) EXPECT_EQ(cp866_from_code_point(cp866_code_points[b]), b) << b;
}

}  // namespace
