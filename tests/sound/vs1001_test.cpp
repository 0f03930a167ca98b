// The VS1001 MP3 decoder: its serial control, volume and FIFO through the
// card's ports against the recording fake of the sound library; then a real
// MP3 (a 440 Hz sine from sox, encoded by lame) fed by the test firmware
// through port 0x14 as port 0x12 allows, decoded by the sound library and
// checked against mpg123's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../config/test_folder.h"
#include "audio_check.h"
#include "fake_bass.h"
#include "gs_fixture.h"
#include "sound/vs1001.h"

namespace {

class Vs1001Chip : public ::testing::Test {
 protected:
  void SetUp() override {
    config = ConfigRecord{};
    config.gs_type = GS_Z80;
    config.sound_fq = 44100;
    fake_bass::install();
    fake_bass::state.seconds = 2.7;
    gs = GeneralSound{};
    mp3_started = 0;
    mp3_chip.stream.store(0);
  }
  // The chip out of reset (port 0x11 bit 2 clear, then set), the library
  // started and the stream thread's creation done.
  void start(bool stream_created = true) {
    if (!stream_created) fake_bass::state.failing = {"StreamCreateFileUser"};
    gs_port_out(0x11, 0x04);
    gs_port_out(0x11, 0x84);
    wait_for_stream_thread();
    fake_bass::take_calls();
  }
  static void wait_for_stream_thread() {
    if (mp3_chip.thread.joinable()) mp3_chip.thread.join();
  }
  void TearDown() override {
    vs_stop_worker();
    mp3_chip.stream.store(0);
    mp3_started = 0;
    bass = BassApi{};
    config.gs_type = GS_NONE;
  }

  // Tokens: Wxx writes port 0x15, Rxx reads xx from it, S1/S0 deselect and
  // select the serial control (port 0x11 bit 1).
  static void run(const std::string& script) {
    std::istringstream in(script);
    std::string t;
    while (in >> t) {
      const uint8_t v = uint8_t(std::stoul(t.substr(1), nullptr, 16));
      if (t[0] == 'W') gs_port_out(0x15, v);
      if (t[0] == 'R') {
        EXPECT_EQ(v, gs_port_in(0x15)) << t;
      }
      if (t[0] == 'S') gs_port_out(0x11, v ? 0x82 : 0x02);
    }
  }
  static uint8_t room() { return gs_port_in(0x12) & 1; }
  static uint32_t fifo_count() {
    std::lock_guard<std::mutex> hold(mp3_chip.fifo.lock);
    return mp3_chip.fifo.Count;
  }
};

struct SciCase {
  const char* name;
  const char* script;
};

class Vs1001Sci : public Vs1001Chip, public ::testing::WithParamInterface<SciCase> {};

const SciCase SCI_CASES[] = {
    {"ReadTransferGivesHighThenLowThenFF", "W02 W0B W12 W34 W03 W0B R12 R34 RFF RFF"},
    {"ReadWhileIdleIsFF", "RFF"},
    {"WritesWhileReadingAreIgnored", "W02 W0B W12 W34 W03 W0B W55 R12 W66 R34 RFF"},
    {"DeselectedIgnoresWritesAndReadsFF", "S1 W02 W0B W12 W34 RFF S0 W03 W0B R00 R00"},
    {"DeselectInATransferReturnsToIdle", "W02 W0B S1 S0 W20 W10 W03 W0B R00 R00"},
    {"Register1KeepsItsLowFourBits", "W02 W01 WFF WFF W03 W01 R00 R0F"},
    {"Registers2And6And7And12And15ReadFFFF",
     "W03 W02 RFF RFF W03 W06 RFF RFF W03 W07 RFF RFF W03 W0C RFF RFF "
     "W03 W0F RFF RFF"},
    {"IgnoredRegisterKeepsNothing", "W02 W05 W12 W34 W03 W05 R00 R00"},
    {"Register4IsTheWholeSecondsPlayed", "W02 W04 W12 W34 W03 W04 R00 R02"},
};

TEST_P(Vs1001Sci, Transfer) {
  start();
  run(GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(SerialControl, Vs1001Sci, ::testing::ValuesIn(SCI_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

std::string attribute_call(uint32_t attribute, float value) {
  char line[80];
  std::snprintf(line, sizeof line, "SetAttribute 769 %u %g", attribute, double(value));
  return line;
}

TEST_F(Vs1001Chip, Register11SetsVolumeAndPanOfTheStream) {
  start();
  run("W02 W0B W20 W10");  // left 16 dB, right 8 dB down
  const float right = std::pow(10.0f, -0.8f), left = std::pow(10.0f, -1.6f);
  EXPECT_EQ(std::vector<std::string>({attribute_call(2, (right + left) * 0.5f), attribute_call(3, right - left)}),
            fake_bass::take_calls());
  run("W03 W0B R20 R10");
}

TEST_F(Vs1001Chip, WithoutAStreamRegister11IsOnlyStoredAndRegister4ReadsZero) {
  start(false);
  run("W02 W0B W20 W10 W03 W0B R20 R10 W03 W04 R00 R00");
  EXPECT_TRUE(fake_bass::take_calls().empty());
}

TEST_F(Vs1001Chip, RoomDropsAt4064BytesAndAFullFifoDropsTheByte) {
  start(false);
  for (uint32_t i = 1; i <= 4063; ++i) gs_port_out(0x14, uint8_t(i));
  EXPECT_EQ(1, room());
  gs_port_out(0x14, uint8_t(4064));
  EXPECT_EQ(0, room());
  for (uint32_t i = 4065; i <= 4096; ++i) gs_port_out(0x14, uint8_t(i));
  EXPECT_EQ(4095u, fifo_count()) << "the byte that would fill the FIFO is dropped";
  uint8_t buffer[4096];
  ASSERT_EQ(32u, vs_fifo_read(buffer, 32));
  EXPECT_EQ(1, buffer[0]);
  EXPECT_EQ(32, buffer[31]);
  EXPECT_EQ(1, room()) << "33 bytes free again";
  ASSERT_EQ(4063u, vs_fifo_read(buffer, sizeof buffer));
  EXPECT_EQ(uint8_t(4095), buffer[4062]);
  EXPECT_EQ(1, room());
}

TEST_F(Vs1001Chip, SoftResetReplacesTheStreamAndSkipsLeadingZeros) {
  start();
  run("W02 W00 W00 W04");  // mode register bit 2
  wait_for_stream_thread();
  EXPECT_EQ(std::vector<std::string>({"ChannelStop 769", "StreamFree 769", "StreamCreateFileUser 1 0x100100"}),
            fake_bass::take_calls());
  EXPECT_EQ(0x301u, mp3_chip.stream.load());
  // With a stream, zeros reach the FIFO even right after a soft reset.
  for (uint8_t b : {0, 0, 5}) vs_write_data(b);
  EXPECT_EQ(3u, fifo_count());

  // Without one, they are dropped until the first other byte.
  fake_bass::state.failing = {"StreamCreateFileUser"};
  run("W02 W00 W00 W04");
  wait_for_stream_thread();
  EXPECT_EQ(0u, mp3_chip.stream.load());
  for (uint8_t b : {0, 0, 0, 5, 0, 7}) gs_port_out(0x14, b);
  uint8_t buffer[8];
  ASSERT_EQ(3u, vs_fifo_read(buffer, sizeof buffer));
  EXPECT_EQ(5, buffer[0]);
  EXPECT_EQ(0, buffer[1]);
  EXPECT_EQ(7, buffer[2]);
}

// The whole path with the real library: the firmware feeds the MP3 as the
// FIFO allows, the library decodes it, the host loop's play keeps it going.
class Vs1001Mp3 : public gs_test::GsCard {
 protected:
  void SetUp() override {
    for (const char* tool : {"sox", "lame", "mpg123"})
      if (run_command(std::string("command -v ") + tool).exit_code != 0) GTEST_SKIP() << tool << " is missing";
    const RunResult made =
        run_command("cd " + folder.path() +
                    " && sox -n -r 44100 -c 1 -b 16 sine.wav synth 3 sine 440 vol 0.5"
                    " && lame --quiet -b 64 sine.wav sine.mp3 && mpg123 -q -w reference.wav sine.mp3");
    ASSERT_EQ(0, made.exit_code) << made.output;
    mp3 = folder.read("sine.mp3");
    rom = gs_test::gs_test_rom_with_mp3(mp3);
    if (rom.empty()) GTEST_SKIP() << "pasmo is missing: the card firmware was not built";
    load_bass();
    bass.BASS_SetConfig(BASS_LAYER_CONFIG_MANUAL, 1);
    GsCard::SetUp();
    std::memcpy(gs_rom, rom.data(), rom.size());
    out(0x33, 0x80);  // the card starts again with the stream in its ROM
    run_frames(1);
  }

  TestFolder folder;
  std::string mp3;
  std::vector<uint8_t> rom;
};

TEST_F(Vs1001Mp3, SineFedByTheFirmwareDecodesTo440HzAndRegister4CountsSeconds) {
  ASSERT_GT(mp3.size(), 16384u) << "the stream crosses a ROM page";
  command(gs_test::CMD_MP3_FEED);
  std::vector<int16_t> sound;
  std::vector<int16_t> frame(2 * 882);
  for (int f = 0; f < 125; ++f) {
    run_frames(1);
    vs_play_stream();
    ASSERT_EQ(882u, bass.pull(frame.data(), 882));
    sound.insert(sound.end(), frame.begin(), frame.end());
  }
  ASSERT_NE(0u, mp3_chip.stream.load());
  command(gs_test::CMD_SCI_READ);
  send(4);
  const uint16_t seconds = uint16_t(receive() << 8);
  EXPECT_EQ(2u, seconds | receive()) << "2.5 s pulled, a little less played";

  using namespace audio_check;
  std::vector<double> left = side(sound, 0);
  const std::vector<double> right = side(sound, 1);
  size_t first = 0;
  while (first < left.size() && std::abs(left[first]) < 100) ++first;
  ASSERT_LT(first + 44100, left.size()) << "a second of decoded sound";
  const double hz = frequency(left, 44100, first + 2000, left.size());
  RecordProperty("decoded_hz", std::to_string(hz));
  RecordProperty("first_sound_frame", std::to_string(first));
  EXPECT_NEAR(440.0, hz, 4.4);
  EXPECT_NEAR(rms(left, first + 2000), rms(right, first + 2000), 1.0) << "mono on both sides";

  std::vector<int16_t> reference_pcm = read_wav16(folder.file("reference.wav"));
  std::vector<double> reference;
  for (int16_t v : reference_pcm) reference.push_back(v);  // mono
  EXPECT_NEAR(440.0, frequency(reference, 44100, 2000, reference.size()), 4.4) << "mpg123's decoding";
  size_t ref_first = 0;
  while (ref_first < reference.size() && std::abs(reference[ref_first]) < 100) ++ref_first;
  left.erase(left.begin(), left.begin() + long(first));
  reference.erase(reference.begin(), reference.begin() + long(ref_first));
  left.resize(44100);
  reference.resize(44100);
  int lag = 0;
  const double c = best_correlation(left, reference, 100, &lag);
  RecordProperty("correlation", std::to_string(c));
  RecordProperty("lag", std::to_string(lag));
  EXPECT_GE(c, 0.99);
}

}  // namespace
