// The load and save dialogs driven by dialog steps: filters, the folder
// listing, the TR-DOS catalogue panel, the drive that follows from the
// filter, the overwrite question, and the SkipFiles masks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/port_machine.h"
#include "config/file_dialog.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "storage/file_loader.h"
#include "storage/wd1793.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A catalogue entry: name, type, sectors; first byte 1 marks it deleted.
void put_entry(uint8_t* e, const char* name, char type, uint8_t sectors, bool deleted = false) {
  // The name is padded with blanks to eight bytes and gets no terminator, so it must not be longer
  // than eight characters. Bytes 9 to 12 are left as they were.
  std::memset(e, ' ', 8);
  std::memcpy(e, name, std::strlen(name));
  // The mark replaces the first letter: "old" is stored as 1, 'l', 'd' and five blanks, which is
  // what the listing test expects.
  if (deleted) e[0] = 1;
  e[8] = uint8_t(type);
  e[13] = sectors;
}

std::vector<uint8_t> trd_image() {
  std::vector<uint8_t> image(655360, 0);
  put_entry(&image[0], "hello", 'B', 3);
  put_entry(&image[16], "old", 'B', 5, true);
  put_entry(&image[32], "code", 'C', 12);
  uint8_t* info = &image[8 * 256];  // track 0, sector 9
  info[0xE1] = 1, info[0xE2] = 1;   // first free sector and track
  info[0xE3] = 0x16;                // 80 tracks, two sides
  info[0xE4] = 3;
  // Free sectors, low byte first: 0x09F0 is 2544, the 2560 sectors of the disk less the 16 of
  // track 0.
  info[0xE5] = 0xF0, info[0xE6] = 0x09;
  info[0xE7] = 0x10;
  return image;
}

// The count in the header and the number of entries that follow are separate, so a test can make a
// file that claims more than it holds. The count is stored in one byte, so claimed has to stay
// below 256.
std::vector<uint8_t> scl_image(unsigned claimed, unsigned present) {
  std::vector<uint8_t> f = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', uint8_t(claimed)};
  for (unsigned i = 0; i < present; ++i) {
    uint8_t e[16];
    put_entry(e, ("f" + std::to_string(i)).c_str(), i % 2 ? 'C' : 'B', uint8_t(i + 1));
    f.insert(f.end(), e, e + 14);
  }
  return f;
}

// Gives the tests a fresh folder with known files and a queue of dialog steps. Steps are taken in
// order by the dialog that is on top: one that makes a box appear is followed by the one that
// answers it, and the next may meet the first dialog again.
class FileDialog : public ::testing::Test {
 protected:
  fs::path folder;
  void SetUp() override {
    reset_port_machine(MODEL_PENTAGON);
    config.beta128 = 1;
    // Both lists are zero-terminated strings in a row with an empty string at the end, so zeros at
    // the start mean no archivers and no masks.
    std::memset(archiver_commands, 0, 4);
    std::memset(skip_file_masks, 0, 4);
    char name[] = "/tmp/vantor_fd_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder = name;
    // The capital B tests the sort order, notes.txt matches no filter, and broken.sna is too short
    // to be a snapshot.
    write("a.trd", trd_image());
    write("B.scl", scl_image(4, 4));
    write("notes.txt", {1, 2, 3});
    write("broken.sna", {1, 2, 3});
    fs::create_directory(folder / "sub");
    write("sub/inner.tap", {19, 0});
    std::snprintf(file_dialog_folder, sizeof file_dialog_folder, "%s", folder.c_str());
    dialog_script = {};
    use_dialog_script();
  }
  void TearDown() override { fs::remove_all(folder); }
  void write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void step(DialogStep s) { dialog_steps.steps.push_back(std::move(s)); }
  static int index_of(Dialog& d, const std::string& entry) {
    const auto& items = d.control(IDC_FILE_LIST).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == entry) return int(i);
    ADD_FAILURE() << "no entry " << entry;
    return -1;
  }
  static Rows rows(Dialog& d) { return d.control(IDC_PREVIEW_LIST).rows; }
};

TEST_F(FileDialog, FiltersFollowBeta128AndTheArchivers) {
  // Name and command alternate. The literal is split after "7z\0" because "\07" within one literal
  // would be read as a single octal escape.
  static const char arc[] =
      "zip\0unzip -o -qq %s\0"
      "7z\0"
      "7z x -y -bd %s\0";
  // sizeof counts the literal's own final zero, which follows the last "\0" and so ends the list.
  std::memcpy(archiver_commands, arc, sizeof arc);
  std::vector<FileFilter> f = load_dialog_filters();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].name, "all (sna,z80,sp,tap,tzx,csw,trd,scl,fdi,td0,udi,isd,pro,hobeta)");
  EXPECT_EQ(f[0].patterns,
            "*.sna;*.z80;*.sp;*.tap;*.tzx;*.csw;*.trd;*.scl;*.td0;*.udi;*.fdi;*.isd;*.pro;*.$?;*.!?;*.zip;*.7z");
  EXPECT_EQ(f[2].name, "Disk C (trd,scl,fdi,td0,udi,isd,pro,hobeta)");
  EXPECT_EQ(f[3].patterns, "*.trd;*.scl;*.fdi;*.udi;*.td0;*.isd;*.pro;*.$?;*.zip;*.7z");
  // The filters are built from config on the call, so the change shows the next time: one filter,
  // without the disk types or sp.
  config.beta128 = 0;
  f = load_dialog_filters();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].name, "ZX files (sna,z80,tap,tzx,csw)");
  EXPECT_EQ(f[0].patterns, "*.sna;*.z80;*.tap;*.tzx;*.csw;*.zip;*.7z");
}

TEST_F(FileDialog, ListsTheFolderAndPreviewsCatalogues) {
  step([&](Dialog& d) {
    EXPECT_EQ(d.caption, "Load Snapshot / Disk / Tape");
    EXPECT_EQ(d.text(IDC_FILE_FOLDER), folder.string());
    EXPECT_EQ(d.control(IDC_FILE_TYPES).selection, 0);
    // Folders come first with a slash, then the files sorted without regard to case; by byte value
    // B.scl would precede a.trd.
    EXPECT_EQ(d.control(IDC_FILE_LIST).items, (std::vector<std::string>{"sub/", "a.trd", "B.scl", "broken.sna"}));
    d.user_select(IDC_FILE_TYPES, 1);  // Disk B: disk images only
    EXPECT_EQ(d.control(IDC_FILE_LIST).items, (std::vector<std::string>{"sub/", "a.trd", "B.scl"}));

    d.user_select(IDC_FILE_LIST, index_of(d, "a.trd"));
    EXPECT_EQ(d.text(IDC_FILE_NAME), "a.trd");
    EXPECT_EQ(rows(d), (Rows{{"hello   ", "B", "3"}, {"code    ", "C", "12"}}));
    d.user_click(IDC_SHOW_ERASED);
    EXPECT_EQ(rows(d).size(), 3u);
    EXPECT_EQ(rows(d)[1][0], "\1ld     ");
    d.user_click(IDC_BASIC_ONLY);
    EXPECT_EQ(rows(d), (Rows{{"hello   ", "B", "3"}, {"\1ld     ", "B", "5"}}));
    d.user_click(IDC_SHOW_ERASED);
    EXPECT_EQ(rows(d), (Rows{{"hello   ", "B", "3"}}));

    d.user_select(IDC_FILE_LIST, index_of(d, "B.scl"));
    EXPECT_EQ(rows(d), (Rows{{"f0      ", "B", "1"}, {"f2      ", "B", "3"}}));
    d.user_select(IDC_FILE_LIST, index_of(d, "sub/"));
    EXPECT_TRUE(rows(d).empty());
    d.user_double_click(IDC_FILE_LIST, index_of(d, "sub/"));
    EXPECT_EQ(d.text(IDC_FILE_FOLDER), (folder / "sub").string());
    // The Disk B filter is still set after the change of folder and would hide inner.tap.
    d.user_select(IDC_FILE_TYPES, 0);
    EXPECT_EQ(d.control(IDC_FILE_LIST).items, (std::vector<std::string>{"inner.tap"}));
    d.user_click(IDC_FILE_UP);
    EXPECT_EQ(d.text(IDC_FILE_FOLDER), folder.string());
    d.user_close();
  });
  load_file_dialog(0);
  EXPECT_TRUE(dialog_steps.steps.empty());
}

TEST_F(FileDialog, MalformedSclHeadersShowNothingAndAtMost128Entries) {
  struct Case {
    unsigned claimed, present;
    // Four claimed entries need 9 + 4 * 14 = 65 bytes and three give 51, so the whole catalogue is
    // refused rather than shown in part. In the second case all 200 are present but the list is
    // cut to 128.
    size_t rows;
  } cases[] = {{4, 3, 0}, {200, 200, 128}, {0, 0, 0}};
  for (const Case& c : cases) {
    write("x.scl", scl_image(c.claimed, c.present));
    EXPECT_EQ(preview_rows((folder / "x.scl").string(), false, false).size(), c.rows) << c.claimed;
  }
  // One byte short of the eight 256-byte sectors (2048) that hold the entries. The bytes are not
  // zero, so entries could appear if the size were ignored.
  write("short.trd", std::vector<uint8_t>(2047, 0x41));
  EXPECT_TRUE(preview_rows((folder / "short.trd").string(), false, false).empty());
  write("noext", trd_image());
  EXPECT_TRUE(preview_rows((folder / "noext").string(), false, false).empty());
  EXPECT_TRUE(preview_rows((folder / "sub").string(), false, false).empty());
}

TEST_F(FileDialog, TheFilterChoosesTheDriveAndTheFolderIsRemembered) {
  // Starts in another folder, so the final check shows that the dialog changed the remembered
  // folder and that it was not left over.
  std::snprintf(file_dialog_folder, sizeof file_dialog_folder, "%s", (folder / "sub").c_str());
  step([&](Dialog& d) {
    d.user_click(IDC_FILE_UP);
    d.user_select(IDC_FILE_TYPES, 2);  // Disk C
    d.user_double_click(IDC_FILE_LIST, index_of(d, "a.trd"));
  });
  load_file_dialog(0);
  EXPECT_TRUE(dialog_script.shown.empty()) << dialog_script.shown[0];
  EXPECT_EQ(load_drive, 2);
  EXPECT_STREQ(fdc.drives[2].file_name, (folder / "a.trd").c_str());
  EXPECT_STREQ(file_dialog_folder, folder.c_str());
}

TEST_F(FileDialog, ARefusedFileShowsTheLoadingErrorBox) {
  std::string box;
  step([&](Dialog& d) {
    d.user_type(IDC_FILE_NAME, "broken.sna");
    d.user_click(IDOK);
  });
  step([&](Dialog& b) {
    box = b.caption + ": " + b.text(MSGBOX_TEXT);
    b.user_click(IDOK);
  });
  load_file_dialog(0);
  EXPECT_EQ(box, "loading error: " + (folder / "broken.sna").string());
  EXPECT_STREQ(file_dialog_folder, folder.c_str());
}

TEST_F(FileDialog, OpenRefusesAMissingFileAndKeepsAsking) {
  std::vector<std::string> boxes;
  step([&](Dialog& d) {
    d.user_type(IDC_FILE_NAME, "none.trd");
    d.user_enter();
  });
  step([&](Dialog& b) {
    boxes.push_back(b.text(MSGBOX_TEXT));
    b.user_click(IDOK);
  });
  // Answering the box leads back to the same dialog, which needs a third step; closing it makes
  // the result false.
  step([](Dialog& d) { d.user_close(); });
  FileDialogRequest r;
  r.filters = load_dialog_filters();
  EXPECT_FALSE(run_file_dialog(r));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("none.trd"), std::string::npos);
}

TEST_F(FileDialog, SaveAsksBeforeReplacingAFile) {
  SaveDialogRequest r;
  r.title = "Save disk";
  r.filters = {{"Disk A (TRD)", "*.trd"}, {"Disk A (SCL)", "*.scl"}};
  // The name goes both ways: the suggestion on entry, the full path on return.
  std::snprintf(r.name, sizeof r.name, "%s", "a.trd");
  std::string question;
  step([&](Dialog& d) {
    EXPECT_EQ(d.caption, "Save disk") << "the title asked for";
    EXPECT_EQ(d.text(IDC_FILE_NAME), "a.trd");
    EXPECT_EQ(d.control(IDC_FILE_LIST).items, (std::vector<std::string>{"sub/", "a.trd"}));
    d.user_click(IDOK);
  });
  step([&](Dialog& b) {
    question = b.text(MSGBOX_TEXT);
    b.user_click(IDNO);
  });
  step([&](Dialog& d) {
    d.user_select(IDC_FILE_TYPES, 1);
    d.user_type(IDC_FILE_NAME, "new.scl");
    d.user_click(IDOK);
  });
  // Starts as 1 so that the 0 checked below must have been written by the call.
  uint32_t error = 1;
  ASSERT_TRUE(save_file_dialog(r, &error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(question, "a.trd already exists.\nDo you want to replace it?");
  EXPECT_STREQ(r.name, (folder / "new.scl").c_str());
  // filter_index counts from 1: the second filter, picked as 1 in the list, comes back as 2.
  EXPECT_EQ(r.filter_index, 2u);

  // Yes replaces.
  step([](Dialog& d) { d.user_click(IDOK); });
  step([](Dialog& b) { b.user_click(IDYES); });
  std::snprintf(r.name, sizeof r.name, "%s", "a.trd");
  ASSERT_TRUE(save_file_dialog(r, &error));
  EXPECT_STREQ(r.name, (folder / "a.trd").c_str());
  // Cancel chooses nothing and reports no error code.
  step([](Dialog& d) { d.user_close(); });
  EXPECT_FALSE(save_file_dialog(r, &error));
  EXPECT_EQ(error, 0u);
}

TEST_F(FileDialog, TheDefaultExtensionGoesOnANameWithoutOne) {
  // The dot in "a.b" belongs to a folder, so dump counts as having no extension.
  EXPECT_EQ(with_default_extension("/a.b/dump", "bin"), "/a.b/dump.bin");
  EXPECT_EQ(with_default_extension("/x/dump.raw", "bin"), "/x/dump.raw");
  EXPECT_EQ(with_default_extension("/x/dump", nullptr), "/x/dump");
  // The extended name is the one asked about: "a" becomes a.trd, which exists.
  SaveDialogRequest r;
  r.title = "Save ripped data";
  r.filters = {{"Memory dump", "*.trd"}};
  r.default_extension = "trd";
  std::string question;
  step([](Dialog& d) {
    d.user_type(IDC_FILE_NAME, "a");
    d.user_click(IDOK);
  });
  step([&](Dialog& b) {
    question = b.text(MSGBOX_TEXT);
    b.user_click(IDYES);
  });
  uint32_t error = 1;
  ASSERT_TRUE(save_file_dialog(r, &error));
  EXPECT_EQ(question, "a.trd already exists.\nDo you want to replace it?");
  EXPECT_STREQ(r.name, (folder / "a.trd").c_str());
}

TEST_F(FileDialog, APathTooLongForTheCallerIsAnErrorWithItsCode) {
  const std::string name(600, 'n');
  step([&](Dialog& d) {
    d.user_type(IDC_FILE_NAME, name);
    d.user_click(IDOK);
  });
  FileDialogRequest r;
  // In save mode a file that does not exist is no obstacle, as it is in the open dialog, so the
  // length of the path decides.
  r.save = true;
  r.filters = {{"Snapshot (SNA)", "*.sna"}};
  const std::string before = file_dialog_folder;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(run_file_dialog(r));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.error, FILE_ERROR_BUFFER_TOO_SMALL);
  EXPECT_NE(out.find("Error while selecting file. Code is 0x00003003"), std::string::npos) << out;
  EXPECT_EQ(before, file_dialog_folder) << "no folder is remembered from a failed choice";
}

TEST(SkipFiles, MasksMatchWithoutCaseAndWholeNames) {
  // A mask must cover the whole name: a*b takes ab and axyb but not abx. A star may stand for
  // nothing, so read* takes READ, and ? takes exactly one character, so x is skipped and xy kept.
  static const char masks[] = "*.txt\0read*\0?\0a*b\0";
  std::memcpy(skip_file_masks, masks, sizeof masks);
  struct Case {
    const char* name;
    bool kept;
  } cases[] = {
      {"FILE.TXT", false}, {"file.txt.gz", true}, {"readme", false}, {"READ", false}, {"threadme", true}, {"x", false},
      {"xy", true},        {"ab", false},         {"axyb", false},   {"abx", true},   {"game.tap", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_file_kept(c.name), c.kept) << c.name;
  skip_file_masks[0] = skip_file_masks[1] = 0;
}

}  // namespace
