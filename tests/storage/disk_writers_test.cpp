// Disk image writers and the save path: load-save-load round trips for every
// writable format (with the losses each format forces), the UDI CRC, the TRD
// size rule, saves that fail without harming the old file, the save dialog's
// names and filters, and the changed-disk questions of the exit path.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "floppy_fixture.h"
#include "host/dialog_stubs.h"
#include "machine/exit_path.h"
#include "screen/status.h"
#include "storage/disk_writers.h"
#include "storage/file_loader.h"

namespace fs = std::filesystem;

namespace {

TEST(UdiCrc, OwnVariantOfCrc32) {
  EXPECT_EQ(udi_crc(reinterpret_cast<const uint8_t*>("abc"), 3), 0xEB52592Fu);
  EXPECT_EQ(udi_crc(nullptr, 0), 0xFFFFFFFFu);
}

struct SectorDump {
  uint8_t c, h, r, n;
  bool has_data, data_ok;
  std::vector<uint8_t> bytes;
  bool operator==(const SectorDump&) const = default;
};

// Every track's sectors as the parser sees them.
std::vector<std::vector<SectorDump>> dump_disk(FloppyDrive& d, unsigned cyls, unsigned sides) {
  std::vector<std::vector<SectorDump>> out;
  TrackView v;
  for (unsigned c = 0; c < cyls; ++c)
    for (unsigned s = 0; s < sides; ++s) {
      invalidate_view(v);
      select_track(v, &d, c, s, 1);
      std::vector<SectorDump> t;
      for (uint32_t k = 0; k < v.count; ++k) {
        const SectorHeader& h = v.sectors[k];
        SectorDump sd{h.c, h.h, h.r, h.n, h.data != nullptr, h.data && h.data_ok, {}};
        if (h.data) sd.bytes.assign(h.data, h.data + h.data_len);
        t.push_back(sd);
      }
      out.push_back(t);
    }
  return out;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct WriterTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    fresh_controller();
    dir = fs::temp_directory_path() / ("h12_writers_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    dialog_script = DialogScript{};
    dialog_script.active = true;
    config.beta128 = 1;
  }
  void TearDown() override {
    dialog_script = DialogScript{};
    fresh_controller();
    fs::remove_all(dir);
  }
  std::string path(const char* name) { return (dir / name).string(); }
  FloppyDrive& drive(int n) { return fdc.drives[n]; }
  // Saves drive 0 as `type` and loads the file back into drive 1.
  void round_trip(FileType type) {
    const std::string p = path("round.img");
    ASSERT_TRUE(save_disk_file(drive(0), type, p.c_str()));
    const std::vector<uint8_t> bytes = read_file(p);
    ASSERT_EQ(load_bytes(1, type, bytes), 1) << disk_image_error();
  }
};

// A disk of the kind only sector lists can carry: mixed sizes, a bad data
// CRC, an ID without data field, a deleted mark.
void make_odd_disk(FloppyDrive& d) {
  ASSERT_TRUE(insert_blank_disk(d, 3, 2));
  static uint8_t data[4][1024];
  for (unsigned i = 0; i < 4; ++i)
    for (unsigned j = 0; j < 1024; ++j) data[i][j] = uint8_t(i * 50 + j);
  for (unsigned c = 0; c < 3; ++c)
    for (unsigned s = 0; s < 2; ++s) {
      TrackView& v = d.view;
      invalidate_view(v);
      select_track(v, &d, c, s, 0);
      const SectorHeader list[] = {
          {uint8_t(c), uint8_t(s), 1, 3, 0, 0, 0, data[0], nullptr, 0, 0},
          {uint8_t(c), uint8_t(s), 7, 2, 0, 0, CRC_BAD, data[1], nullptr, 0, 0},
          {uint8_t(c), uint8_t(s), 9, 1, 0, 0, 0, nullptr, nullptr, 0, 0},
          {uint8_t(c), uint8_t(s), 3, 0, 0, 0, 0, data[3], nullptr, 0, 0},
      };
      std::copy(std::begin(list), std::end(list), v.sectors);
      v.count = 4;
      ASSERT_TRUE(format_track(v));
    }
  // A deleted mark on cylinder 1 side 0, sector 3.
  TrackView v;
  select_track(v, &d, 1, 0, 1);
  v.sectors[3].data[-1] = 0xF8;
  SectorHeader& s3 = v.sectors[3];
  const uint16_t crc = mfm_crc(s3.data - 1, s3.data_len + 1);
  s3.data[s3.data_len] = uint8_t(crc >> 8);
  s3.data[s3.data_len + 1] = uint8_t(crc);
  invalidate_view(d.view);
}

TEST_F(WriterTest, RoundTripMatrix) {
  // TR-DOS disk: every format that holds 256-byte sectors keeps it whole.
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2752)), 1);
  const auto trdos = dump_disk(drive(0), 86, 2);
  for (FileType t : {FT_TRD, FT_FDI, FT_TD0, FT_UDI}) {
    round_trip(t);
    EXPECT_EQ(dump_disk(drive(1), 86, 2), trdos) << "TR-DOS disk through format " << int(t);
  }
  // UDI keeps the raw tracks byte for byte, bitmaps included.
  round_trip(FT_UDI);
  for (unsigned c = 0; c < 86; c += 17)
    EXPECT_EQ(std::memcmp(drive(0).track_data[c][1], drive(1).track_data[c][1], TRACK_SLOT), 0);

  // ISD disk: five 1,024-byte sectors per track.
  std::vector<uint8_t> isd(819200);
  for (size_t i = 0; i < isd.size(); ++i) isd[i] = uint8_t(i * 7 + i / 1024);
  ASSERT_EQ(load_bytes(0, FT_ISD, isd), 1);
  const auto isd_dump = dump_disk(drive(0), 80, 2);
  for (FileType t : {FT_ISD, FT_FDI, FT_TD0, FT_UDI}) {
    round_trip(t);
    EXPECT_EQ(dump_disk(drive(1), 80, 2), isd_dump) << "ISD disk through format " << int(t);
  }
  // PRO carries its own numbering but the same data positions.
  ASSERT_EQ(load_bytes(0, FT_PRO, isd), 1);
  round_trip(FT_PRO);
  EXPECT_EQ(dump_disk(drive(1), 80, 2), dump_disk(drive(0), 80, 2));

  // The odd disk.
  make_odd_disk(drive(0));
  const auto odd = dump_disk(drive(0), 3, 2);
  round_trip(FT_UDI);
  EXPECT_EQ(dump_disk(drive(1), 3, 2), odd) << "UDI";
  round_trip(FT_FDI);  // the deleted mark is not read back from FDI
  EXPECT_EQ(dump_disk(drive(1), 3, 2), odd) << "FDI";
  EXPECT_EQ(sector_of(drive(1), 1, 0, 3)->data[-1], 0xFB);
  // TD0 writes an ID without data as 256 zeros and every CRC as good.
  round_trip(FT_TD0);
  auto expected = odd;
  for (auto& t : expected)
    for (SectorDump& s : t) {
      if (!s.has_data) s = {s.c, s.h, s.r, 1, true, true, std::vector<uint8_t>(256, 0)};
      s.data_ok = true;
    }
  EXPECT_EQ(dump_disk(drive(1), 3, 2), expected) << "TD0";
}

TEST_F(WriterTest, TrdSizeFollowsTheCylindersInUse) {
  // A 40-cylinder disk still makes a full 80-cylinder file.
  ASSERT_TRUE(insert_blank_disk(drive(0), 40, 2));
  const std::string p = path("small.trd");
  ASSERT_TRUE(save_disk_file(drive(0), FT_TRD, p.c_str()));
  const std::vector<uint8_t> small = read_file(p);
  EXPECT_EQ(small.size(), 655360u);
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0; }));
  // Data on cylinder 85 is saved, not cut at cylinder 80.
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2752)), 1);
  ASSERT_TRUE(save_disk_file(drive(0), FT_TRD, p.c_str()));
  EXPECT_EQ(read_file(p), pattern_trd(2752));
  // An SCL whose files reach cylinder 81 saves to 82 cylinders.
  std::vector<uint8_t> f = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', 11};
  for (int i = 0; i < 11; ++i) {
    const uint8_t e[14] = {'f', 'i', 'l', 'e', ' ', ' ', ' ', ' ', 'C', 0, 0x80, 0, 0, uint8_t(i < 10 ? 255 : 50)};
    f.insert(f.end(), e, e + 14);
  }
  f.insert(f.end(), 2600 * 256, 0);  // all-zero files still count
  ASSERT_EQ(load_bytes(0, FT_SCL, f), 1);
  ASSERT_TRUE(save_disk_file(drive(0), FT_TRD, p.c_str()));
  EXPECT_EQ(read_file(p).size(), 82u * 32 * 256);
}

TEST_F(WriterTest, UdiOfAnUnformattedDisk) {
  ASSERT_TRUE(insert_blank_disk(drive(0), 86, 2));
  const std::string p = path("blank.udi");
  ASSERT_TRUE(save_disk_file(drive(0), FT_UDI, p.c_str()));
  const std::vector<uint8_t> u = read_file(p);
  ASSERT_EQ(u.size(), 16u + 172 * (3 + 6250 + 782) + 4);
  EXPECT_EQ(u[9], 85);
  EXPECT_EQ(u[10], 1);
  const uint32_t size_field = u[4] | u[5] << 8 | u[6] << 16 | uint32_t(u[7]) << 24;
  EXPECT_EQ(size_field, u.size() - 4);
  const uint32_t crc = u[u.size() - 4] | u[u.size() - 3] << 8 | u[u.size() - 2] << 16 | uint32_t(u[u.size() - 1]) << 24;
  EXPECT_EQ(crc, udi_crc(u.data(), uint32_t(u.size() - 4)));
  for (size_t t = 0; t < 172; ++t) {
    const size_t at = 16 + t * (3 + 6250 + 782);
    ASSERT_EQ(u[at + 1] | u[at + 2] << 8, 6250) << t;
    ASSERT_TRUE(std::all_of(u.begin() + long(at + 3 + 6250), u.begin() + long(at + 3 + 6250 + 782),
                            [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(WriterTest, AFailedWriteLeavesTheOldImage) {
  const std::string p = path("keep.trd");
  std::ofstream(p, std::ios::binary) << "old image";
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(2560)), 1);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 100000;  // writes beyond this fail with EFBIG
  setrlimit(RLIMIT_FSIZE, &small);
  const bool ok = save_disk_file(drive(0), FT_TRD, p.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(ok);
  EXPECT_EQ(read_file(p), std::vector<uint8_t>({'o', 'l', 'd', ' ', 'i', 'm', 'a', 'g', 'e'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
  // Through the dialog: "write error" and the disk stays changed.
  drive(0).modified = 1;
  dialog_script.saves.push_back({true, p, 0});
  dialog_script.answers.push_back(ANSWER_YES);  // overwrite
  setrlimit(RLIMIT_FSIZE, &small);
  std::signal(SIGXFSZ, SIG_IGN);
  save_image_as(0);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(drive(0).modified, 1);
  ASSERT_FALSE(dialog_script.shown.empty());
  EXPECT_EQ(dialog_script.shown.back(), "Save: write error");
  EXPECT_EQ(read_file(p).size(), 9u);
}

TEST_F(WriterTest, DialogProposesNameFiltersAndExtension) {
  const std::string scl = path("GAME.SCL");
  ASSERT_EQ(load_bytes(1, FT_TRD, pattern_trd(16)), 1);
  std::strcpy(drive(1).file_name, scl.c_str());
  drive(1).save_format = FT_TRD;
  drive(1).modified = 1;
  dialog_script.saves.push_back({true, "", 0});  // accept what is proposed
  save_image_as(1);
  ASSERT_EQ(dialog_script.requests.size(), 1u);
  const SaveDialogRequest& r = dialog_script.requests[0];
  EXPECT_EQ(std::string(r.name), path("GAME"));
  ASSERT_EQ(r.filters.size(), 6u);
  EXPECT_EQ(r.filter_index, 1u);
  EXPECT_EQ(r.filters[0].text, "Disk B (TRD)");
  EXPECT_EQ(r.filters[1].pattern, "*.FDI");
  EXPECT_EQ(drive(1).modified, 0);
  EXPECT_EQ(std::string(drive(1).file_name), path("GAME.trd"));
  EXPECT_TRUE(fs::exists(path("GAME.trd")));
  EXPECT_STREQ(main_window_title(), "GAME.trd - VantorPlimby");

  struct Case {
    const char* typed;
    unsigned filter;
    const char* saved;
  };
  const Case cases[] = {{"game.TRD", 1, "game.TRD"},
                        {"game.bin", 1, "game.bin.trd"},
                        {"work.fdi", 2, "work.fdi"},
                        {"disk", 4, "disk.udi"}};
  for (const Case& c : cases) {
    drive(1).modified = 1;
    dialog_script.saves.push_back({true, path(c.typed), c.filter});
    save_image_as(1);
    EXPECT_TRUE(fs::exists(path(c.saved))) << c.typed;
    EXPECT_EQ(drive(1).modified, 0) << c.typed;
  }
  EXPECT_STREQ(main_window_title(), "disk.udi - VantorPlimby");
  // The save format picks the preselected filter.
  drive(1).save_format = FT_FDI;
  save_image_as(1);  // the script has no save left: cancelled
  EXPECT_EQ(dialog_script.requests.back().filter_index, 2u);
}

TEST_F(WriterTest, SclLoadedThroughTheFileLoaderIsSavedAsTrd) {
  // GAME.SCL with one 2-sector file, loaded into drive B by the front end.
  std::vector<uint8_t> f = {'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R',  1, 'g', 'a', 'm',
                            'e', ' ', ' ', ' ', ' ', 'B', 0,   0x80, 0, 2,   2};
  for (int i = 0; i < 512; ++i) f.push_back(uint8_t(i));
  f.insert(f.end(), 4, 0);
  const std::string scl = path("GAME.SCL");
  std::ofstream(scl, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  load_drive = 1;
  ASSERT_EQ(load_any_file(scl.c_str()), 1);
  load_drive = -1;
  EXPECT_EQ(drive(1).save_format, FT_TRD);
  EXPECT_EQ(std::string(drive(1).file_name), scl);
  drive(1).modified = 1;
  dialog_script.saves.push_back({true, "", 0});
  save_image_as(1);
  ASSERT_EQ(dialog_script.requests.size(), 1u);
  EXPECT_EQ(std::string(dialog_script.requests[0].name), path("GAME"));
  EXPECT_EQ(dialog_script.requests[0].filters[0].text, "Disk B (TRD)");
  const std::vector<uint8_t> trd = read_file(path("GAME.trd"));
  ASSERT_EQ(trd.size(), 655360u);
  EXPECT_EQ(std::memcmp(trd.data(), "game    B", 9), 0);  // the catalogue's first entry
  EXPECT_EQ(trd[8 * 256 + 0xE4], 1);                      // one file on the disk
  EXPECT_EQ(trd[16 * 256 + 300], uint8_t(300));           // its data from track 1 on
}

TEST_F(WriterTest, OverwriteQuestionNoReopensYesOverwrites) {
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(16)), 1);
  const std::string p = path("x.trd");
  std::ofstream(p) << "x";
  drive(0).modified = 1;
  dialog_script.saves.push_back({true, p, 1});
  dialog_script.saves.push_back({true, p, 1});
  dialog_script.answers = {ANSWER_NO, ANSWER_YES};
  save_image_as(0);
  EXPECT_EQ(dialog_script.requests.size(), 2u);
  EXPECT_EQ(read_file(p).size(), 655360u);
  EXPECT_EQ(drive(0).modified, 0);
}

TEST_F(WriterTest, SnapshotSaveOffersDisksOnlyWithBeta128) {
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(16)), 1);
  ASSERT_EQ(load_bytes(2, FT_TRD, pattern_trd(16)), 1);
  config.beta128 = 0;
  save_image_as(-1);
  config.beta128 = 1;
  save_image_as(-1);
  ASSERT_EQ(dialog_script.requests.size(), 2u);
  EXPECT_EQ(dialog_script.requests[0].filters.size(), 1u);
  EXPECT_EQ(dialog_script.requests[0].filters[0].text, "ZX-Spectrum 128K snapshot (SNA)");
  EXPECT_EQ(dialog_script.requests[1].filters.size(), 13u);
  EXPECT_EQ(dialog_script.requests[1].filters[7].text, "Disk C (TRD)");
}

TEST_F(WriterTest, SaveAllAsksEveryChangedDisk) {
  ASSERT_EQ(load_bytes(0, FT_TRD, pattern_trd(16)), 1);
  ASSERT_EQ(load_bytes(3, FT_TRD, pattern_trd(16)), 1);
  drive(0).modified = 1;
  drive(3).modified = 2;
  dialog_script.answers = {ANSWER_NO, ANSWER_YES};
  dialog_script.saves.push_back({true, path("d.trd"), 1});
  status_text[0] = 0;
  save_all_changed();
  ASSERT_GE(dialog_script.shown.size(), 2u);
  EXPECT_EQ(dialog_script.shown[0], "Save disk: Disk A: changed. Save ?");
  EXPECT_EQ(dialog_script.shown[1], "Save disk: Disk D: changed. Save ?");
  EXPECT_EQ(drive(3).modified, 0);
  EXPECT_STRNE(status_text, "all saved");  // drive A is still changed
  dialog_script.answers = {ANSWER_YES};
  dialog_script.saves.push_back({true, path("a.trd"), 1});
  save_all_changed();
  EXPECT_STREQ(status_text, "all saved");
}

TEST_F(WriterTest, ExitAsksForEachChangedDisk) {
  ASSERT_EQ(load_bytes(1, FT_TRD, pattern_trd(16)), 1);
  drive(1).modified = 1;
  // Cancel, and a save dialog left without saving, both go back to emulation.
  dialog_script.answers = {ANSWER_CANCEL};
  request_exit();
  dialog_script.answers = {ANSWER_YES};
  request_exit();  // no scripted save: the dialog is cancelled
  EXPECT_EQ(dialog_script.shown.size(), 2u);
  EXPECT_EQ(drive(1).modified, 1);
  // Yes with a file name saves, then the program ends.
  const std::string p = path("exit.trd");
  EXPECT_EXIT(
      {
        dialog_script.answers = {ANSWER_YES};
        dialog_script.saves.push_back({true, p, 1});
        request_exit();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(p).size(), 655360u);
  // A fatal error's exit asks too (Yes/No only) unless the exit already asked.
  const std::string q = path("fatal.trd");
  EXPECT_EXIT(
      {
        disks_asked = 0;
        dialog_script.answers = {ANSWER_YES};
        dialog_script.saves.push_back({true, q, 1});
        exit_emulator(EXIT_FATAL);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file(q).size(), 655360u);
}

}  // namespace
