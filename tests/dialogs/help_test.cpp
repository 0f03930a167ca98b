// HTML help: placeholder expansion, the private copy handed to the opener,
// the anchor, and the quiet failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/help.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "host/temp_state.h"
#include "platform/dialog_model.h"
#include "screen/filters.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a page or URL that was never written
// fails the comparison instead of throwing.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The help code is steered through globals, so the fixture points them at a fresh folder and swaps
// the viewer for a script that leaves its traces there. No help.html exists at first; a test that
// needs one writes it.
class Help : public ::testing::Test {
 protected:
  fs::path folder;
  char saved_ini[sizeof ini_path];
  void SetUp() override {
    // mkdtemp writes the unique name over the XXXXXX, so this must be a writable array, not a
    // pointer to a literal.
    char name[] = "/tmp/vantor_help_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder = name;
    std::memcpy(saved_ini, ini_path, sizeof ini_path);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it. The values carry a comment, trailing blanks and inner blanks: the
    // expansion drops the first two and turns each inner blank into a hyphen.
    std::ofstream(folder / "test.ini") << "[SYSTEM.KEYS]\n"
                                          "main.pause=PAUSE ; stop everything\n"
                                          "main.exit=CONTROL F1   \n"
                                          "main.help=  LALT  H;x\n";
    std::snprintf(ini_path, sizeof ini_path, "%s", (folder / "test.ini").c_str());
    // The opener records its argument and the page it was given.
    std::ofstream(folder / "opener.sh") << "#!/bin/sh\n"
                                           "echo \"$1\" > '"
                                        << (folder / "url.txt").string()
                                        << "'\n"
                                           "f=${1#file://}; cp \"${f%%#*}\" '"
                                        << (folder / "page.htm").string() << "'\n";
    fs::permissions(folder / "opener.sh", fs::perms::owner_all);
    help_opener = (folder / "opener.sh").string() + " %s";
    help_window_size = [](int& w, int& h) { w = 800, h = 600; };
    temp.render_flags = RF_32BPP;
    std::snprintf(help_path, sizeof help_path, "%s", (folder / "help.html").c_str());
    dialog_script = {};
    use_dialog_script();
  }
  void TearDown() override {
    unload_help_libraries();
    std::memcpy(ini_path, saved_ini, sizeof ini_path);
    help_opener = "xdg-open %s";
    fs::remove_all(folder);
  }
};

TEST_F(Help, PlaceholdersExpand) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Pause: {main.pause}.", "Pause: PAUSE."},
      {"{main.exit}", "CONTROL-F1"},
      {"[{main.help}]", "[LALT--H]"},  // leading blanks are not part of the value
      {"{main.nothing}", "not defined"},
      {"w={?x} h={?y} z={?z}", "w=780 h=580 z="},
      {"a{main.pause", "aPAUSE"},  // no closing brace: the rest is the name
      {"no braces } at all", "no braces } at all"},
  };
  // With a window of 800 by 600, {?x} gives 800 - 20 = 780 and {?y} gives 580. An unknown {?z}
  // vanishes, while an unknown key name becomes a text.
  for (const Case& c : cases) EXPECT_EQ(expand_help_text(c.in, 800, 600), c.out) << c.in;
  // A name stops after 255 characters; the rest is text again.
  const std::string long_name = "{" + std::string(255, 'q') + "tail";
  EXPECT_EQ(expand_help_text(long_name, 800, 600), "not definedtail");
}

TEST_F(Help, TheCopyIsPrivateAndShownAtTheAnchor) {
  std::ofstream(folder / "help.html") << "<p>{main.pause} {?x}</p>";
  // The reads that follow do not wait, so they count on the opener having finished when this call
  // returns.
  show_monitor_help();
  EXPECT_EQ(read(folder / "page.htm"), "<p>PAUSE 780</p>");
  const std::string url = read(folder / "url.txt");
  const std::string copy = help_copy_path();
  EXPECT_EQ(url, "file://" + copy + "#monitor_keys\n");
  EXPECT_EQ(fs::path(copy).filename(), "vp_help.htm");
  struct stat st;
  ASSERT_EQ(stat(fs::path(copy).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user can reach the copy";
  EXPECT_NE(fs::path(copy).parent_path(), fs::temp_directory_path());
  EXPECT_EQ(temp.render_flags, uint32_t(RF_32BPP)) << "a 32-bit mode is left as it is";

  show_help();  // a new copy, no anchor; the old folder is gone
  EXPECT_EQ(read(folder / "url.txt"), "file://" + help_copy_path() + "\n");
  EXPECT_FALSE(fs::exists(copy));
  unload_help_libraries();
  EXPECT_TRUE(help_copy_path().empty());
}

TEST_F(Help, FailuresAreQuietExceptAMissingViewer) {
  // Only the opener writes url.txt, so its absence shows that no viewer was started.
  show_help();  // no help file: nothing shown, nothing said
  EXPECT_FALSE(fs::exists(folder / "url.txt"));
  EXPECT_TRUE(dialog_script.shown.empty());

  std::ofstream(folder / "help.html") << "x";
  help_opener = "/nonexistent/viewer %s";
  show_help();
  EXPECT_EQ(dialog_script.shown, (std::vector<std::string>{": Install IE4.0 or higher to view help"}));
}

}  // namespace
