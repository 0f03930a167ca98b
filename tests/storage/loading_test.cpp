// Loading a BASIC program the way a user does: the file goes through
// load_any_file (straight or inside a zip), LOAD "" is typed into OpenSE
// BASIC, and the program runs. With the trap the load is instant; without
// it the ROM reads the real pulse stream at normal speed. Fixtures are built
// here: the program by zmakebas, the TZX by tapeconv, the CSW (version 1,
// which tapeconv does not write) from tape2pulses' pulse list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../support/tape_bytes.h"
#include "host/dialog_stubs.h"
#include "host/select_file_dialog.h"
#include "machine/zx_input.h"
#include "storage/file_loader.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"
#include "storage_fixture.h"

namespace {

using namespace storage_test;

constexpr uint16_t MARK = 40000;  // the program POKEs 123 here

uint8_t peek(uint16_t a) { return *cpu.get_mem_ptr(a); }

// A CSW version 1 at 44,100 Hz from tape2pulses' "duration : level" lines.
Bytes csw_from_pulses(const std::string &listing) {
  Bytes f;
  const std::string sig = "Compressed Square Wave\x1A";
  f.insert(f.end(), sig.begin(), sig.end());
  f.push_back(1), f.push_back(1);
  append16(f, 44100);
  f.push_back(1);  // run-length
  f.push_back(1);  // starts high
  f.resize(0x20, 0);
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    const unsigned long t = std::strtoul(line.c_str(), nullptr, 10);
    const unsigned long samples = (t * 44100 + 1750000) / 3500000;
    if (!samples) continue;
    if (samples < 256) {
      f.push_back(uint8_t(samples));
    } else {
      f.push_back(0);
      append16(f, unsigned(samples & 0xFFFF));
      append16(f, unsigned(samples >> 16));
    }
  }
  return f;
}

class Loading : public MachineTest {
 protected:
  std::string tap, tzx, csw;

  void SetUp() override {
    MachineTest::SetUp();
    if (IsSkipped()) return;
    if (!have_tool("zmakebas") || !have_tool("tapeconv") || !have_tool("tape2pulses"))
      GTEST_SKIP() << "zmakebas / fuse-emulator-utils not installed";
    std::ofstream(path("p.bas")) << "10 POKE " << MARK << ",123\n";
    const std::string dir = folder.string();
    const std::string cmd = "cd '" + dir +
                            "' && zmakebas -n prog -a 10 -o prog.tap p.bas && tapeconv prog.tap prog.tzx && "
                            "tape2pulses prog.tap pulses.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    tap = path("prog.tap");
    tzx = path("prog.tzx");
    csw = path("prog.csw");
    const Bytes listing = read_file(path("pulses.txt"));
    write_file(csw, csw_from_pulses(std::string(listing.begin(), listing.end())));
    free_tape();
    frames(300);  // to the editor
  }
  void TearDown() override {
    clear_paste_text(input);
    free_tape();
    MachineTest::TearDown();
  }
  // Types LOAD "" and runs until the program has run; the frames it took,
  // or -1.
  int type_load_and_wait(int limit) {
    type_text("LOAD \"\"\n");
    for (int n = 1; n <= limit; ++n) {
      emulate_frame();
      if (peek(MARK) == 123) return n;
    }
    return -1;
  }
  // The screen as text in the ROM's own character set, for failure messages.
  static std::string screen_text() {
    const uint8_t *screen = temp.screen_page;
    const uint16_t chars = uint16_t(peek(23606) | peek(23607) << 8);
    std::string text;
    for (unsigned row = 0; row < 24; ++row) {
      for (unsigned col = 0; col < 32; ++col) {
        char found = '?';
        for (unsigned c = 32; c < 128 && found == '?'; ++c) {
          bool same = true;
          for (unsigned line = 0; line < 8 && same; ++line) {
            const unsigned y = row * 8 + line;
            same = peek(uint16_t(chars + c * 8 + line)) ==
                   screen[((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2) | col];
          }
          if (same) found = char(c);
        }
        text += found;
      }
      text += '\n';
    }
    return text;
  }
};

TEST_F(Loading, LoadQuoteQuoteFromEachTapeKind) {
  struct Case {
    const char *label;
    const std::string *file;
    uint8_t traps;
  };
  const Case cases[] = {
      {"TAP through the trap", &tap, 1}, {"TZX through the trap", &tzx, 1}, {"CSW through the trap", &csw, 1},
      {"TAP at normal speed", &tap, 0},  {"TZX at normal speed", &tzx, 0},  {"CSW at normal speed", &csw, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    reset_to_default();
    frames(300);
    *cpu.get_mem_ptr(MARK) = 0;
    config.tape_traps = c.traps;
    ASSERT_EQ(load_any_file(c.file->c_str()), 1);
    EXPECT_FALSE(tape_is_playing());  // started by the ROM, not by loading
    const int took = type_load_and_wait(1500);
    ASSERT_GT(took, 0) << "the program did not run; the screen:\n" << screen_text();
    // Typing takes about 60 frames; the tape itself plays for over 9 s
    // (450 frames) when the ROM reads every edge.
    if (c.traps) EXPECT_LT(took, 200);
    else EXPECT_GT(took, 400);
  }
}

class Archives : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    if (IsSkipped()) return;
    if (!have_tool("zip") && !have_tool("7z")) GTEST_SKIP() << "no zip writer";
    dialog_script = DialogScript{};
    dialog_script.active = true;
    select_file_script = SelectFileScript{};
    select_file_script.active = true;
  }
  void TearDown() override {
    dialog_script = DialogScript{};
    select_file_script = SelectFileScript{};
    Loading::TearDown();
  }
  // A zip of the named files of the test folder.
  std::string make_zip(const std::string &zip_name, const std::vector<std::string> &members) {
    std::string cmd = "cd '" + folder.string() + "' && ";
    cmd += have_tool("zip") ? "zip -q '" + zip_name + "'" : "7z a -tzip -bd -y '" + zip_name + "' >/dev/null";
    for (const std::string &m : members) cmd += " '" + m + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path(zip_name);
  }
  // Points the system's temporary folder at a folder of the test's own, so
  // the unpack folder can be watched without other test processes' folders.
  std::string private_tmp() {
    const std::string tmp = path("tmp");
    fs::create_directories(tmp);
    saved_tmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    return tmp;
  }
  void restore_tmp() {
    if (saved_tmpdir.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  }
  std::string saved_tmpdir;
};

TEST_F(Archives, ZipWithOneTapeLoadsIt) {
  if (!have_tool("unzip")) GTEST_SKIP() << "unzip not installed";
  std::ofstream(path("readme.txt")) << "skipped by SkipFiles";
  const std::string zip = make_zip("game.zip", {"prog.tap", "readme.txt"});
  const std::string tmp = private_tmp();
  const uint8_t loaded = load_any_file(zip.c_str());
  restore_tmp();
  ASSERT_EQ(loaded, 1);
  EXPECT_TRUE(select_file_script.shown.empty());  // readme.txt is masked: one member left
  EXPECT_EQ(tape_image.blocks.size(), 2u);
  EXPECT_TRUE(fs::is_empty(tmp));  // the unpack folder is gone
  config.tape_traps = 1;
  EXPECT_GT(type_load_and_wait(300), 0);
}

TEST_F(Archives, FoldersAndLinksInsideAreNotOfferedAndAreRemoved) {
  if (!have_tool("unzip")) GTEST_SKIP() << "unzip not installed";
  fs::create_directories(path("sub"));
  fs::copy_file(tap, path("sub/inner.tap"));
  // A link member is not offered either (zip -y stores the link itself).
  fs::create_symlink(tap, path("link.tap"));
  std::string cmd = "cd '" + folder.string() + "' && zip -q -y nested.zip sub/inner.tap link.tap";
  if (!have_tool("zip")) GTEST_SKIP() << "zip not installed";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string zip = path("nested.zip");
  const std::string tmp = private_tmp();
  const uint8_t loaded = load_any_file(zip.c_str());
  restore_tmp();
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(dialog_script.shown.back(), ": Empty archive!");
  EXPECT_TRUE(fs::is_empty(tmp));  // the sub-folder the archiver made is gone too
}

TEST_F(Archives, SeveralMembersOfferSelectFile) {
  if (!have_tool("unzip")) GTEST_SKIP() << "unzip not installed";
  const std::string zip = make_zip("two.zip", {"prog.tap", "prog.tzx"});
  select_file_script.choices = {1};
  ASSERT_EQ(load_any_file(zip.c_str()), 1);
  ASSERT_EQ(select_file_script.shown.size(), 1u);
  EXPECT_EQ(select_file_script.shown[0].size(), 2u);
  const std::string chosen = select_file_script.shown[0][1];
  // The chosen member is the one loaded: a TZX has its final pause pulse
  // table entry, the TAP not; compare with a direct load of the same file.
  const std::string loaded = format_tape_image(tape_image);
  ASSERT_EQ(load_any_file(path(chosen).c_str()), 1);
  EXPECT_EQ(format_tape_image(tape_image), loaded);

  select_file_script.choices = {-1};  // cancelled: nothing loads
  free_tape();
  EXPECT_EQ(load_any_file(zip.c_str()), 0);
  EXPECT_FALSE(tape_stream_loaded());
}

TEST_F(Archives, EmptyBrokenAndHostileNames) {
  if (!have_tool("unzip")) GTEST_SKIP() << "unzip not installed";
  std::ofstream(path("only.txt")) << "x";
  const std::string empty = make_zip("empty.zip", {"only.txt"});
  EXPECT_EQ(load_any_file(empty.c_str()), 0);
  ASSERT_FALSE(dialog_script.shown.empty());
  EXPECT_EQ(dialog_script.shown.back(), ": Empty archive!");

  // Not a zip at all: unzip fails; Cancel abandons the archive.
  std::ofstream(path("broken.zip")) << "this is not a zip file at all, just text";
  dialog_script.answers = {ANSWER_CANCEL};
  EXPECT_EQ(load_any_file(path("broken.zip").c_str()), 0);
  EXPECT_EQ(dialog_script.shown.back(), ": Broken archive");

  // A name full of shell syntax reaches the archiver as one argument.
  const std::string plain = make_zip("plain.zip", {"prog.tap"});
  const std::string hostile = path("a b;touch PWNED;$(touch PWNED2)`touch PWNED3`.zip");
  fs::rename(plain, hostile);
  free_tape();
  ASSERT_EQ(load_any_file(hostile.c_str()), 1);
  EXPECT_TRUE(tape_stream_loaded());
  for (const char *f : {"PWNED", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(fs::exists(path(f))) << f;
    EXPECT_FALSE(fs::exists(f)) << f;
  }
}

TEST_F(Archives, NestedArchivesStopAtTheDepthLimit) {
  if (!have_tool("unzip")) GTEST_SKIP() << "unzip not installed";
  // prog.tap inside z1 inside z2 inside z3 inside z4: four levels.
  std::string inner = make_zip("z1.zip", {"prog.tap"});
  for (int level = 2; level <= 4; ++level) {
    const std::string name = "z" + std::to_string(level) + ".zip";
    inner = make_zip(name, {"z" + std::to_string(level - 1) + ".zip"});
  }
  ASSERT_EQ(load_any_file(path("z3.zip").c_str()), 1);  // three levels load
  free_tape();
  EXPECT_EQ(load_any_file(path("z4.zip").c_str()), 0);  // the fourth is refused
  EXPECT_FALSE(tape_stream_loaded());
}

TEST_F(Loading, RefusedTapeKeepsTheLoadedOne) {
  ASSERT_EQ(load_any_file(tap.c_str()), 1);
  const std::string before = format_tape_image(tape_image);
  Bytes cut = read_file(tap);
  cut.resize(cut.size() - 5);
  write_file(path("cut.tap"), cut);
  Bytes bad_tzx = read_file(tzx);
  bad_tzx.resize(bad_tzx.size() - 5);
  write_file(path("cut.tzx"), bad_tzx);
  for (const char *name : {"cut.tap", "cut.tzx"}) {
    EXPECT_EQ(load_any_file(path(name).c_str()), 0) << name;
    EXPECT_EQ(format_tape_image(tape_image), before) << name;
  }
}

}  // namespace
