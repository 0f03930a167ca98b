// The whole program with the card, headless: the test firmware in [ROM] GS
// plays a square wave from its boot, and SDL's disk audio driver writes
// what the program plays into a file, where the tone must be. With [ROM] GS
// empty the card is switched off with its console line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../config/test_folder.h"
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
  RunResult run(const std::string& audio_driver, int close_at_poll) {
    folder.write("vantor.ini", ini);
    folder.write("keys.txt", std::to_string(close_at_poll) + " close\n");
    return run_command("cd " + folder.path() + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + audio_driver +
                       " SDL_DISKAUDIOFILE=sound.raw VANTOR_KEY_SCRIPT=keys.txt timeout 60 ./vantor");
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

  std::ifstream in(folder.file("sound.raw"), std::ios::binary);
  std::vector<int16_t> left, right;
  int16_t pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) {
    left.push_back(pair[0]);
    right.push_back(pair[1]);
  }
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

}  // namespace
