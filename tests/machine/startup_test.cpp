// The INI name of the command line.
#include "machine/startup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ArgsCase {
  std::vector<const char *> args;
  const char *ini;  // null: none given
};

TEST(Startup, IniArgument) {
  const ArgsCase cases[] = {
      {{"-i", "x.ini"}, "x.ini"},
      {{"game.sna", "-I", "a.ini", "-i", "b.ini", "tape.tap"}, "b.ini"},  // the last pair wins
      {{"-i"}, nullptr},                                                  // no name behind it
      {{"/i", "x.ini"}, nullptr},  // '/' begins an absolute path here, not a switch
      {{"-ini", "x.ini"}, nullptr},
      {{}, nullptr},
  };
  for (const auto &c : cases) {
    std::vector<char *> args;
    for (const char *a : c.args) args.push_back(const_cast<char *>(a));
    const char *ini = find_ini_argument(int(args.size()), args.data());
    if (c.ini) EXPECT_STREQ(ini, c.ini);
    else EXPECT_EQ(ini, nullptr);
  }
}

}  // namespace
