// Sound recording. WAV through the hot key on the booted machine (Alt+F7
// twice, scripted save dialog), checked with sox's soxi and byte for byte
// against the frames the output got; a failed write and the RIFF limit; the
// exit finishing a recording; names and their extensions. VTX through the frame flush: the file's
// layout, the register-13 rule, trimming, dialog 108's preselection, the
// packed body against lhasa, and a failed write that keeps the old file.
#include "sound/sound_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/apply_config.h"
#include "host/dialogs.h"
#include "host/host_services.h"
#include "host/video_mode.h"
#include "machine/exit_path.h"
#include "machine/frame.h"
#include "machine/ports.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "platform/sdl_video.h"
#include "sound/lh5_pack.h"
#include "sound_fixture.h"
#include "support/hot_keys.h"
#include "support/shipped_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace sound_test;

// A file that cannot be opened comes back as an empty vector, so callers check the size before
// they index into it.
std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian 32-bit value: the bytes 24 00 00 00 give 36. The top byte is widened
// first, because shifting a promoted int left by 24 could reach its sign bit. Nothing checks the
// bounds, so at + 3 must lie inside the vector.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Trailing newlines and spaces are cut so that a tool's answer compares equal to plain text such
// as "44100". Only standard output is captured, the exit status is dropped, and a failed popen
// gives an empty string.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The files in `folder` whose names begin with `stem` (a temporary file
// left behind would be one of them).
std::vector<std::string> names_in(const fs::path& folder, const std::string& stem) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(stem, 0) == 0) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting lets the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A file size limit makes every write past it fail, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit returns
    // an error that the recorder can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved_action_);
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. The hard limit keeps its old value, so the destructor may
    // raise the soft one again without privileges.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &saved_action_, nullptr);
  }

 private:
  rlimit saved_{};
  struct sigaction saved_action_ {};
};

// The frames the sound output was handed while a WAV recording ran.
std::vector<uint8_t> output_bytes;
void capture_output() {
  // The mode test leaves out frames played before the recording starts or after it stops, so the
  // buffer can be compared with the file's data.
  if (sound_rec.mode == REC_WAV) output_bytes.insert(output_bytes.end(), frame_samples, frame_samples + spbsize);
}

constexpr const char* OPENSE_ROM = "/usr/share/spectrum-roms/opense.rom";

class WavHotKey : public ShippedMachineTest {
 protected:
  void (*saved_setter)() = nullptr;
  DialogScript saved_script;

  void SetUp() override {
    // This skip comes before the scratch folder and the host are set up; TearDown then finds
    // saved_program empty and releases nothing.
    if (!fs::exists(OPENSE_ROM)) GTEST_SKIP() << "opense-basic is not installed";
    enter_scratch_folder("vantor_record_");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    saved_setter = video_mode_setter;
    video_mode_setter = set_video_mode;
    boot_shipped_settings([] {
      config.driver_index = 3;
      config.full_scr = 0;
    });
    temp.minimized = 0;
    init_host();
    apply_config();
    reset_to_default();
    config.sound_output = capture_output;
    for (int i = 0; i < 20; ++i) emulate_frame();
    // A tone on channel A, so that the frames carry something.
    for (auto [r, v] : {std::pair<uint8_t, uint8_t>{7, 0x3E}, {8, 15}, {0, 150}}) {
      // Port 0xFFFD selects the register that 0xBFFD then writes, so the order matters. 0x3E
      // clears only bit 0 of the mixer, which turns on tone A alone; 15 is full volume and 150 the
      // low byte of the tone period.
      port_out(0xFFFD, r);
      port_out(0xBFFD, v);
    }
    output_bytes.clear();
    saved_script = dialog_script;
    dialog_script = DialogScript{};
    dialog_script.active = true;
  }
  void TearDown() override {
    if (!saved_program.empty()) {
      // A test that failed midway may leave a recording running. It is stopped while the test's
      // dialog script is still in place, so that its messages go to the script.
      if (sound_rec.mode != REC_OFF) toggle_sound_recording();
      dialog_script = saved_script;
      set_key_script({});
      release_host();
      video_mode_setter = saved_setter;
    }
    ShippedMachineTest::TearDown();
  }

  void start_with_hot_key(const std::string& name) {
    // The answer to the save dialog must be queued before the keys are pressed, since the dialog
    // asks for it during the press. The last value is the chosen file filter, 1 for WAV.
    dialog_script.saves.push_back({true, (folder / name).string(), 1});
    press_hot_keys({"Left Alt", "F7"});
    ASSERT_EQ(sound_rec.mode, REC_WAV);
  }
  static void passes(int n) {
    volatile uint8_t flag = 0;
    for (int i = 0; i < n; ++i) host_loop_pass(&flag);
  }
  // The header's two lengths agree with the file's size.
  static void expect_consistent(const std::vector<uint8_t>& wav) {
    // The size is checked first because the length field at offset 40 ends at byte 43 and u32_at
    // does not check bounds.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
  }
};

TEST_F(WavHotKey, AltF7TwiceRecordsTheFramesTheOutputGot) {
  start_with_hot_key("take");  // no dot: ".wav" goes on
  passes(40);
  press_hot_keys({"Left Alt", "F7"});
  ASSERT_EQ(sound_rec.mode, REC_OFF);
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_EQ(dialog_script.shown[0], "Save sound: WAV save done");
  EXPECT_EQ(names_in(folder, "take"), std::vector<std::string>{"take.wav"});

  const fs::path wav = folder / "take.wav";
  const std::vector<uint8_t> bytes = read_file(wav);
  expect_consistent(bytes);
  // A frame is 882 samples of 4 bytes, so the 40 passes alone account for 141120 bytes.
  ASSERT_GT(output_bytes.size(), 40u * 882 * 4);
  // With both end iterators given, std::equal also compares the lengths, so a lost or doubled
  // frame fails too.
  EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), output_bytes.begin(), output_bytes.end()))
      << "the data are the frames as the output got them";
  bool sounding = false;
  // Two silent streams would also match, so at least one data byte has to be nonzero.
  for (size_t i = 44; i < bytes.size(); ++i) sounding |= bytes[i] != 0;
  EXPECT_TRUE(sounding);

  if (!have("soxi")) GTEST_SKIP() << "sox not installed: soxi's view of the file is not checked";
  const std::string q = "soxi ";
  EXPECT_EQ(command_output(q + "-r '" + wav.string() + "'"), "44100");
  EXPECT_EQ(command_output(q + "-c '" + wav.string() + "'"), "2");
  EXPECT_EQ(command_output(q + "-b '" + wav.string() + "'"), "16");
  EXPECT_EQ(command_output(q + "-s '" + wav.string() + "'"), std::to_string(output_bytes.size() / 4));
}

TEST_F(WavHotKey, FailedWriteStillFixesTheLengthsAndSaysSo) {
  start_with_hot_key("full.wav");
  {
    // Twenty frames of 3528 bytes make 70560, well past the limit of 30044. The header lies below
    // the limit, so its length fields can still be rewritten after the data writes have failed.
    FileSizeLimit limit(44 + 30000);
    passes(20);  // about 70 KB: the writes fail partway
  }
  EXPECT_EQ(sound_rec.mode, REC_OFF) << "the failed write finished the recording";
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_EQ(dialog_script.shown[0].rfind("Save sound: WAV save failed", 0), 0u) << dialog_script.shown[0];
  const std::vector<uint8_t> bytes = read_file(folder / "full.wav");
  expect_consistent(bytes);
  EXPECT_LE(bytes.size(), 44u + 30000);
  // The file holds fewer bytes than the output got, so this checks only that its data are an
  // unbroken beginning of them.
  EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), output_bytes.begin()));
}

TEST_F(WavHotKey, StopsBeforeTheRiffLimit) {
  start_with_hot_key("long.wav");
  passes(3);
  // The RIFF length is the data plus 36 and must fit in 32 bits. This leaves room for 1000 more
  // bytes, less than one frame of 3528, so the next frame has to end the recording.
  sound_rec.wav_data_bytes = 0xFFFFFFFFull - 36 - 1000;  // as if the file were near 4 GiB
  passes(2);
  EXPECT_EQ(sound_rec.mode, REC_OFF);
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_NE(dialog_script.shown[0].find("4 GiB"), std::string::npos) << dialog_script.shown[0];
  // The file on disk is still small, so the lengths must follow its real size and not the inflated
  // counter.
  expect_consistent(read_file(folder / "long.wav"));
}

// The recorder driven directly, on the one-tick-per-sample sound set-up.
class Recording : public ExactSound {
 protected:
  fs::path folder;
  DialogScript saved_script;
  DialogRunner saved_runner = nullptr;

  void SetUp() override {
    ExactSound::SetUp();
    std::string pattern = (fs::temp_directory_path() / "vantor-rec-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the pattern is a writable string;
    // the folder's name is read from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    saved_script = dialog_script;
    dialog_script = DialogScript{};
    dialog_script.active = true;
    saved_runner = dialog_runner;
    use_dialog_script();
    for (unsigned i = 0; i < 32; ++i) config.volume_levels[i] = test_levels()[i];
  }
  void TearDown() override {
    // Stopping may open a dialog, so it happens before the scripted runner is taken away.
    if (sound_rec.mode != REC_OFF) toggle_sound_recording();
    dialog_script = saved_script;
    dialog_runner = saved_runner;
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    ExactSound::TearDown();
  }

  void start(const std::string& name, unsigned filter) {
    // Filter 1 records WAV and filter 2 VTX.
    dialog_script.saves.push_back({true, (folder / name).string(), filter});
    toggle_sound_recording();
  }
};

TEST_F(Recording, ZeroFramesGiveAnEmptyValidWav) {
  start("empty.wav", 1);
  ASSERT_EQ(sound_rec.mode, REC_WAV);
  toggle_sound_recording();
  const std::vector<uint8_t> bytes = read_file(folder / "empty.wav");
  ASSERT_EQ(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), 36u);
  EXPECT_EQ(u32_at(bytes, 24), 44100u);
  // Bytes per second: 44100 samples of two 16-bit channels, 176400.
  EXPECT_EQ(u32_at(bytes, 28), 4u * 44100);
  EXPECT_EQ(u32_at(bytes, 40), 0u);
  if (have("soxi")) {
    EXPECT_EQ(command_output("soxi -s '" + (folder / "empty.wav").string() + "'"), "0");
  }
}

// The exit path (in a child process, so this one goes on) finishes the
// recording: the frames so far, under a header that says so.
TEST_F(Recording, ExitFinishesARunningRecording) {
  start("exit.wav", 1);
  ASSERT_EQ(sound_rec.mode, REC_WAV);
  for (int f = 0; f < 5; ++f) {
    run_frames(1, [](int) { write_reg(ay_chips[0], 8, 15); });
    ASSERT_TRUE(append_wav_frame(frame_samples, spbsize));  // as the host loop does after each frame
  }
  std::fflush(sound_rec.file);  // nothing buffered that both processes would write
  const std::string saved_program = program_path();
  set_program_path((folder / "vantor").c_str());
  EXPECT_EXIT(
      {
        dup2(2, 1);
        exit_emulator();
      },
      ::testing::ExitedWithCode(0), "see you later");
  set_program_path(saved_program.c_str());
  // The child finished the file through its own copy of the recorder. Here the stream is only
  // closed and the record cleared; otherwise TearDown would finish the same recording a second
  // time.
  std::fclose(sound_rec.file);
  sound_rec = SoundRecording{};
  const std::vector<uint8_t> bytes = read_file(folder / "exit.wav");
  ASSERT_EQ(bytes.size(), 44u + 5 * SAMPLES_PER_FRAME * 4);
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(u32_at(bytes, 40), bytes.size() - 44);
}

TEST_F(Recording, NameWithoutADotGetsTheFiltersExtension) {
  // The dot in this folder's name must not be taken for an extension: "dir.d/tune" still becomes
  // "dir.d/tune.wav".
  fs::create_directory(folder / "dir.d");
  struct Case {
    const char* typed;
    unsigned filter;
    const char* written;
  } cases[] = {
      {"take", 1, "take.wav"}, {"song", 2, "song.vtx"}, {"my.song", 2, "my.song"}, {"dir.d/tune", 1, "dir.d/tune.wav"}};
  for (const Case& c : cases) {
    start(c.typed, c.filter);
    ASSERT_NE(sound_rec.mode, REC_OFF) << c.typed;
    toggle_sound_recording();
    EXPECT_TRUE(fs::exists(folder / c.written)) << c.typed;
  }
}

TEST_F(Recording, UncreatableFileStartsNothing) {
  start("missing/take.wav", 1);
  EXPECT_EQ(sound_rec.mode, REC_OFF);
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_EQ(dialog_script.shown[0], ": Can't create file");
}

// The frames of a VTX recording: 2 silent (volumes 0), 6 sounding with
// register changes, 2 silent (mixer all off). Frame 4 writes register 13
// with the value it already holds; frame 6 writes a new shape.
void vtx_writes(int f) {
  SoundChip& c = ay_chips[0];
  if (f == 0) {
    // 0x38 turns the three tones on and the noise off, so the first two frames are silent through
    // their volumes alone.
    write_reg(c, 7, 0x38);
    for (uint8_t r : {8, 9, 10}) write_reg(c, r, 0);
  }
  if (f >= 2 && f < 8) {
    write_reg(c, 0, uint8_t(10 * f));
    write_reg(c, 8, uint8_t(f + 4));
    write_reg(c, 11, uint8_t(f));
  }
  if (f == 3 || f == 4) write_reg(c, 13, 10);
  if (f == 6) write_reg(c, 13, 14);
  // Channel A's volume is still 11 from frame 7, so here only the mixer makes the silence.
  if (f == 8) write_reg(c, 7, 0x3F);
}

// Registers 0-13 of frame f as the recording holds them.
std::vector<uint8_t> expected_frame(int f) {
  // Valid for frames 2 to 7, the ones that survive trimming. Registers keep their last value,
  // while register 13 reads 255 in a frame that did not write it: frame 4 repeats the value 10 and
  // still gets 10, frame 5 gets 255.
  std::vector<uint8_t> r(14, 0);
  r[7] = 0x38;
  r[0] = uint8_t(10 * std::min(f, 7));
  r[8] = uint8_t(std::min(f, 7) + 4);
  r[11] = uint8_t(std::min(f, 7));
  r[13] = (f == 3 || f == 4) ? 10 : f == 6 ? 14 : 255;
  return r;
}

TEST_F(Recording, VtxFileHoldsHeaderTextsAndPackedStreams) {
  start("tune", 2);
  ASSERT_EQ(sound_rec.mode, REC_VTX);
  run_frames(10, vtx_writes);
  bool preselected_ym = false;
  // The step is queued before the stop that opens the dialog. It reads the preselected chip first,
  // before its own choice replaces it.
  dialog_steps.steps.push_back([&](Dialog& d) {
    preselected_ym = d.selection(IDC_VTX_CHIP) == 1;
    d.user_type(IDC_VTX_SONG, "Song");
    d.user_type(IDC_VTX_AUTHOR, std::string(250, 'a'));
    d.user_type(IDC_VTX_TRACKER, "PT3");
    d.user_type(IDC_VTX_COMMENT, "made here");
    d.user_select(IDC_VTX_CHIP, 3);  // ACB YM
    d.user_type(IDC_VTX_YEAR, "2024");
    d.user_click(IDOK);
  });
  toggle_sound_recording();
  EXPECT_FALSE(preselected_ym) << "a 16-step volume table suggests an AY";
  EXPECT_EQ(names_in(folder, "tune"), std::vector<std::string>{"tune.vtx"});

  const std::vector<uint8_t> f = read_file(folder / "tune.vtx");
  ASSERT_GT(f.size(), 16u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 2), "ym");
  EXPECT_EQ(f[2], 2) << "ACB";
  EXPECT_EQ(f[3] | f[4] << 8, 0) << "loop frame";
  EXPECT_EQ(u32_at(f, 5), config.ay_fq);
  EXPECT_EQ(f[9], 50);
  EXPECT_EQ(f[10] | f[11] << 8, 2024);
  const uint32_t n = 6;  // frames 2-7
  EXPECT_EQ(u32_at(f, 12), 14 * n);

  size_t at = 16;
  std::vector<std::string> texts;
  for (int i = 0; i < 5; ++i) {
    // Each text ends with a zero byte; the check below stops the walk if one is missing.
    const size_t end = std::find(f.begin() + at, f.end(), 0) - f.begin();
    ASSERT_LT(end, f.size());
    texts.emplace_back(f.begin() + at, f.begin() + end);
    at = end + 1;
  }
  // The 250 typed characters are cut to 199, and the third text is empty as nothing was typed for
  // it.
  EXPECT_EQ(texts, (std::vector<std::string>{"Song", std::string(199, 'a'), "", "PT3", "made here"}));

  std::vector<uint8_t> streams(14 * n);
  for (uint32_t k = 0; k < n; ++k) {
    const std::vector<uint8_t> regs = expected_frame(int(k) + 2);
    // All frames of one register lie together, then those of the next. Frame 3 has k = 1, so its
    // register 8, value 7, goes to index 8 * 6 + 1 = 49.
    for (unsigned r = 0; r < 14; ++r) streams[r * n + k] = regs[r];
  }
  const std::vector<uint8_t> body(f.begin() + at, f.end());
  EXPECT_EQ(body, lh5_pack(streams.data(), streams.size()));

  if (!have("lha")) GTEST_SKIP() << "lhasa not installed: the packed body is not checked by an outside extractor";
  // The VTX body is a bare packed stream, so it gets an archive header before lha can open it.
  const std::vector<uint8_t> archive = lha_level1_archive("vtx.tmp", body, streams.data(), streams.size(), 0);
  const fs::path lzh = folder / "body.lzh";
  std::ofstream(lzh, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
  EXPECT_EQ(std::system(("lha tq '" + lzh.string() + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(std::system(("lha pq '" + lzh.string() + "' > '" + (folder / "out").string() + "'").c_str()), 0);
  EXPECT_EQ(read_file(folder / "out"), streams);
}

TEST_F(Recording, AllSilentVtxHasSizeZeroAndNoBody) {
  start("quiet.vtx", 2);
  run_frames(5);
  toggle_sound_recording();
  const std::vector<uint8_t> f = read_file(folder / "quiet.vtx");
  ASSERT_EQ(f.size(), 16u + 5) << "header and five empty texts";
  EXPECT_EQ(u32_at(f, 12), 0u);
}

TEST_F(Recording, PropertiesPreselectByTheVolumeTable) {
  for (bool ym : {false, true}) {
    // The YM table has 32 different levels, while the AY one repeats each in pairs: entries 2 and
    // 3 are both 4000.
    for (unsigned i = 0; i < 32; ++i) config.volume_levels[i] = ym ? i * 2000 : (i / 2) * 4000;
    start("pre.vtx", 2);
    // Stays -1 if the dialog never opens, which fails the check in both rounds.
    int selected = -1;
    dialog_steps.steps.push_back([&](Dialog& d) {
      selected = d.selection(IDC_VTX_CHIP);
      d.user_close();  // closing takes the entries too
    });
    toggle_sound_recording();
    EXPECT_EQ(selected, ym ? 1 : 0);
    const std::vector<uint8_t> f = read_file(folder / "pre.vtx");
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 2), ym ? "ym" : "ay");
  }
}

TEST_F(Recording, FailedVtxWriteKeepsTheOldFile) {
  std::ofstream(folder / "old.vtx") << "the previous recording";
  start("old.vtx", 2);
  run_frames(6, vtx_writes);
  {
    // VTX is written when the recording stops, so the limit needs to cover only that call. Twenty
    // bytes hold the 16-byte header but not the whole file.
    FileSizeLimit limit(20);
    toggle_sound_recording();
  }
  ASSERT_EQ(dialog_script.shown.size(), 1u);
  EXPECT_EQ(dialog_script.shown[0].rfind("Save sound: VTX save failed", 0), 0u) << dialog_script.shown[0];
  const std::vector<uint8_t> old = read_file(folder / "old.vtx");
  EXPECT_EQ(std::string(old.begin(), old.end()), "the previous recording");
  EXPECT_EQ(names_in(folder, "old"), std::vector<std::string>{"old.vtx"});
}

}  // namespace
