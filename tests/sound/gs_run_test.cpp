// The whole program with the card, headless: the test firmware in [ROM] GS
// plays a square wave from its boot, and SDL's disk audio driver writes
// what the program plays into a file, where the tone must be. With [ROM] GS
// empty the card is switched off with its console line. With the high-level
// model a snapshot uploads a module and starts it: the sound library's mix
// reaches the file through either sound driver.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../config/test_folder.h"
#include "audio_check.h"
#include "gs_fixture.h"
#include "sound/bass.h"

namespace {

using namespace gs_test;

// Goertzel: the amplitude of `hz` in 16-bit samples at 44,100 Hz.
double tone_in(const std::vector<int16_t>& s, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / 44100);
  double s1 = 0, s2 = 0;
  for (int16_t v : s) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2 * std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / double(s.size());
}

class GsWholeProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    ini.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    // The sound library sits next to the program.
    std::filesystem::copy_file(std::string(VANTOR_BIN_DIR) + "/" + BASS_LIBRARY_NAME, folder.file(BASS_LIBRARY_NAME));
  }
  void set_ini(const std::string& key, const std::string& value) {
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(std::string::npos, at) << key;
    ini.replace(at + 1, ini.find('\n', at + 1) - at - 1, key + "=" + value);
  }
  RunResult run(const std::string& audio_driver, int close_at_poll, const std::string& arguments = "") {
    folder.write("vantor.ini", ini);
    folder.write("keys.txt", std::to_string(close_at_poll) + " close\n");
    return run_command("cd " + folder.path() + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + audio_driver +
                       " SDL_DISKAUDIOFILE=sound.raw VANTOR_KEY_SCRIPT=keys.txt timeout 60 ./vantor " + arguments);
  }
  // `length` samples of `s` from shortly after the first sound (the
  // program's start-up takes longer on a busy machine); empty when the file
  // ends too soon.
  static std::vector<int16_t> after_onset(const std::vector<int16_t>& s, size_t length) {
    size_t onset = 0;
    while (onset < s.size() && std::abs(s[onset]) < 1000) ++onset;
    onset += 2205;  // 50 ms
    if (onset + length > s.size()) return {};
    return std::vector<int16_t>(s.begin() + long(onset), s.begin() + long(onset + length));
  }
  // The left and right samples of what the disk driver wrote.
  void read_sound(std::vector<int16_t>& left, std::vector<int16_t>& right) {
    std::ifstream in(folder.file("sound.raw"), std::ios::binary);
    int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) {
      left.push_back(pair[0]);
      right.push_back(pair[1]);
    }
  }
  TestFolder folder;
  std::string ini;
};

TEST_F(GsWholeProgram, FirmwareToneReachesTheSoundOutput) {
  const DacParams tone = {10, {63, 100, 0, 0, 0, 0, 0, 0}};  // 37,500 / 20 = 1,875 Hz
  const std::vector<uint8_t> rom = gs_test_rom(&tone);
  if (rom.empty()) GTEST_SKIP() << "pasmo is missing: the card firmware was not built";
  folder.write("gs.rom", std::string(rom.begin(), rom.end()));
  set_ini("GSTYPE", "Z80");
  set_ini("GS", "gs.rom");
  const RunResult r = run("disk", 120);
  ASSERT_EQ(0, r.exit_code) << r.output;
  EXPECT_EQ(r.output.find("NGS disabled"), std::string::npos) << r.output;

  std::vector<int16_t> left, right;
  read_sound(left, right);
  ASSERT_GT(left.size(), 44100u) << "at least a second of sound";
  // The first half second holds the start-up; the rest is the tone.
  left.erase(left.begin(), left.begin() + 22050);
  right.erase(right.begin(), right.begin() + 22050);
  const double tone_left = tone_in(left, 1875);
  RecordProperty("tone_amplitude", std::to_string(tone_left));
  EXPECT_GT(tone_left, 1000.0);
  EXPECT_LT(tone_in(left, 1600), tone_left / 20);
  EXPECT_NEAR(tone_in(right, 1875) * 2, tone_left, tone_left * 0.05) << "channel 0 leans left";
}

TEST_F(GsWholeProgram, EmptyRomSettingSwitchesTheCardOff) {
  set_ini("GSTYPE", "Z80");
  set_ini("Enabled", "0");
  const RunResult r = run("dummy", 20);
  EXPECT_EQ(0, r.exit_code) << r.output;
  EXPECT_NE(r.output.find("invalid ROM size for NGS (need 512kb), NGS disabled"), std::string::npos) << r.output;
}

// A 48K snapshot of `program` at 0x8000 (and `module` at 0x8100).
std::string snapshot_of(const std::string& program, const std::string& module = "") {
  std::string ram(49152, '\0');
  ram.replace(0x8000 - 0x4000, program.size(), program);
  ram.replace(0x8100 - 0x4000, module.size(), module);
  ram[0xFF00 - 0x4000] = 0x00;  // the start address on the stack
  ram[0xFF01 - 0x4000] = char(0x80);
  std::string header(27, '\0');
  header[23] = 0x00;  // SP = 0xFF00
  header[24] = char(0xFF);
  header[25] = 1;  // IM 1
  header[26] = 7;  // border
  return header + ram;
}

// A 48K snapshot of the upload program (fixtures/gs_hle_upload.asm) with
// `module` at 0x8100; empty when pasmo did not build the program.
std::string upload_snapshot(const std::string& module) {
  std::ifstream in(std::string(GS_FIXTURE_DIR) + "/gs_hle_upload.bin", std::ios::binary);
  const std::string program(std::istreambuf_iterator<char>(in), {});
  if (program.size() != 256) return {};
  std::string with_length = program;
  with_length[0xFE] = char(module.size() & 0xFF);
  with_length[0xFF] = char(module.size() >> 8);
  return snapshot_of(with_length, module);
}

class GsHleWholeProgram : public GsWholeProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(GsHleWholeProgram, SnapshotUploadsAModuleAndItsTonesReachTheSoundFile) {
  const std::string snapshot = upload_snapshot(audio_check::four_channel_module());
  if (snapshot.empty()) GTEST_SKIP() << "pasmo is missing: the upload program was not built";
  folder.write("tones.sna", snapshot);
  set_ini("GSTYPE", "BASS");
  set_ini("SoundDrv", GetParam());
  const RunResult r = run("disk", 150, "tones.sna");
  ASSERT_EQ(0, r.exit_code) << r.output;
  EXPECT_NE(r.output.find("BASS device latency is 30ms"), std::string::npos) << r.output;

  std::vector<int16_t> left, right;
  read_sound(left, right);
  // The module's first note (0.96 s): the 32-byte square at period 428
  // (8,287 Hz), 259 Hz, on channel 0 (Amiga channels 0 and 3 lean left).
  const std::vector<int16_t> first = after_onset(left, 33075);
  ASSERT_FALSE(first.empty()) << "the module is heard for 0.75 s; the file has " << left.size() << " samples"
                              << r.output;
  const double tone = tone_in(first, 7093789.2 / 856 / 32);
  RecordProperty("module_tone", std::to_string(tone));
  EXPECT_GT(tone, 500.0);
  EXPECT_LT(tone_in(first, 200), tone / 10);
}

// The card's MP3 decoder in the whole program: the firmware feeds a sine
// from its ROM once the machine asks (a snapshot writes the command), the
// host loop keeps the library's stream playing, and the tone is in the file.
TEST_F(GsWholeProgram, FirmwareMp3ReachesTheSoundOutput) {
  if (run_command("command -v sox && command -v lame").exit_code != 0) GTEST_SKIP() << "sox or lame is missing";
  const RunResult made = run_command("cd " + folder.path() +
                                     " && sox -n -r 44100 -c 1 -b 16 s.wav synth 3 sine 440 vol 0.5"
                                     " && lame --quiet -b 64 s.wav s.mp3");
  ASSERT_EQ(0, made.exit_code) << made.output;
  const std::vector<uint8_t> rom = gs_test_rom_with_mp3(folder.read("s.mp3"));
  if (rom.empty()) GTEST_SKIP() << "pasmo is missing: the card firmware was not built";
  folder.write("gs.rom", std::string(rom.begin(), rom.end()));
  // DI; LD A,14; OUT (0xBB),A; JR $
  const char feed[] = {char(0xF3), 0x3E, CMD_MP3_FEED, char(0xD3), char(0xBB), 0x18, char(0xFE)};
  folder.write("feed.sna", snapshot_of(std::string(feed, sizeof feed)));
  set_ini("GSTYPE", "Z80");
  set_ini("GS", "gs.rom");
  const RunResult r = run("disk", 150, "feed.sna");
  ASSERT_EQ(0, r.exit_code) << r.output;

  std::vector<int16_t> left, right;
  read_sound(left, right);
  const std::vector<int16_t> second = after_onset(left, 44100);
  ASSERT_FALSE(second.empty()) << "a second of the MP3 is heard; the file has " << left.size() << " samples"
                               << r.output;
  const double tone = tone_in(second, 440);
  RecordProperty("mp3_tone", std::to_string(tone));
  EXPECT_GT(tone, 5000.0);
  EXPECT_LT(tone_in(second, 445), tone / 10) << "at 440 Hz, not beside it";
}

INSTANTIATE_TEST_SUITE_P(Drivers, GsHleWholeProgram, ::testing::Values("ds", "wave"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
