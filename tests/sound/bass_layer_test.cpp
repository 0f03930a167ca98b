// The sound library itself (libvantor_bass.so, loaded by load_bass) under
// the high-level General Sound: the machine uploads and plays through the
// port decoder, and the library's mix is pulled on the test's thread. The
// module is checked against openmpt123's own rendering and libopenmpt's
// positions, the samples by their pitch, and the loader by its messages.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../config/test_folder.h"
#include "audio_check.h"
#include "gs_fixture.h"
#include "host/sound_out.h"
#include "platform/sdl_audio.h"

namespace {

using namespace audio_check;

constexpr uint32_t RATE = 44100;

bool have_tool(const char* name) { return run_command(std::string("command -v ") + name).exit_code == 0; }

class BassLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    set_up_gs_machine(GS_BASS);
    load_bass();
    if (manual_mix) bass.BASS_SetConfig(BASS_LAYER_CONFIG_MANUAL, 1);
    apply_gs_timings();
    init_gs();
  }
  void TearDown() override {
    release_sound_library();
    config.gs_type = GS_NONE;
  }

  static void command(uint8_t c) { port_out(0xBB, c); }
  static void data(uint8_t d) { port_out(0xB3, d); }
  static uint8_t reply() { return port_in(0xB3); }
  static void upload(uint8_t start_command, const std::string& bytes) {
    command(start_command);
    for (char b : bytes) data(uint8_t(b));
    command(0xD2);
  }
  // The current sample loops from its start (command 0x48, loop point 0).
  static void loop_from_start() {
    data(0);
    command(0x48);
    data(0);
    data(0);
  }

  static std::vector<int16_t> pull(uint32_t frames) {
    std::vector<int16_t> out(2 * frames);
    EXPECT_EQ(frames, bass.pull(out.data(), frames));
    return out;
  }

  bool manual_mix = true;
};

TEST_F(BassLayer, ModuleMatchesOpenmptsRenderingAndItsPositions) {
  if (!have_tool("openmpt123")) GTEST_SKIP() << "openmpt123 is missing";
  const std::string module = four_channel_module();
  TestFolder folder;
  folder.write("tones.mod", module);
  const RunResult r = run_command("cd " + folder.path() +
                                  " && openmpt123 --quiet --render --force --no-float --samplerate 44100 tones.mod");
  ASSERT_EQ(0, r.exit_code) << r.output;
  const std::vector<int16_t> reference = read_wav16(folder.file("tones.mod.wav"));
  ASSERT_GT(reference.size(), 2u * 5 * RATE);

  upload(0x30, module);
  command(0x31);
  // libopenmpt's own view of the same module after the same frames.
  openmpt_module* mod = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, mod);
  std::vector<float> scratch(2 * 1024);
  std::vector<int16_t> got;
  for (uint32_t seconds : {2u, 3u}) {
    const std::vector<int16_t> part = pull(seconds * RATE);
    got.insert(got.end(), part.begin(), part.end());
    for (uint32_t done = 0; done < seconds * RATE; done += 1024)
      openmpt_module_read_interleaved_float_stereo(mod, int32_t(RATE), std::min(1024u, seconds * RATE - done),
                                                   scratch.data());
    command(0x60);
    EXPECT_EQ(openmpt_module_get_current_order(mod), reply()) << "order after " << got.size() / 2 << " frames";
    command(0x61);
    EXPECT_EQ(openmpt_module_get_current_row(mod), reply()) << "row after " << got.size() / 2 << " frames";
  }
  openmpt_module_destroy(mod);

  for (unsigned s = 0; s < 2; ++s) {
    int lag = 0;
    const double c = best_correlation(side(got, s), side(reference, s), 64, &lag);
    RecordProperty(s ? "correlation_right" : "correlation_left", std::to_string(c));
    EXPECT_GE(c, 0.99) << "side " << s << " lag " << lag;
    EXPECT_LE(std::abs(lag), 2) << "side " << s;
  }
  EXPECT_GT(rms(side(got, 0)), 500.0) << "the module is heard";
}

// A sample of square-wave periods uploaded with 0x38 and played with 0x80
// sounds at note rate / period on channel 0 (left); once or looped.
struct PitchCase {
  const char* name;
  uint8_t note;
  uint32_t period;
  bool loops;
};

class BassLayerPitch : public BassLayer, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(BassLayerPitch, SoundsAtItsNoteRateOverItsPeriod) {
  const PitchCase& c = GetParam();
  const uint32_t periods = 40;
  std::string sample;
  for (uint32_t p = 0; p < periods; ++p)
    for (uint32_t i = 0; i < c.period; ++i) sample += char(i < c.period / 2 ? 0xC0 : 0x40);
  upload(0x38, sample);
  data(c.note);
  command(0x40);
  if (c.loops) loop_from_start();
  data(1);
  command(0x80);
  const double rate = gs_hle.note_rates[c.note];
  const double hz = rate / c.period;
  const uint32_t sounding = uint32_t(periods * c.period / rate * RATE);  // frames of the whole sample
  const uint32_t frames = c.loops ? RATE / 2 : sounding + RATE / 10;
  const std::vector<int16_t> out = pull(frames);
  const std::vector<double> left = side(out, 0), right = side(out, 1);
  const size_t end = c.loops ? left.size() : sounding;
  EXPECT_NEAR(hz, frequency(left, RATE, 0, end), hz * 0.005);
  EXPECT_GT(rms(left, 0, end), 3000.0);
  EXPECT_LT(rms(right), 1.0) << "channel 0 is panned hard left";
  gs_hle_read_levels();
  const uint32_t stream = gs_hle.channels[0].stream;
  if (c.loops) {
    EXPECT_EQ(BASS_LAYER_PLAYING, bass.BASS_ChannelIsActive(stream));
    EXPECT_GT(gs_levels[2].level, 4u);
    return;
  }
  EXPECT_LT(rms(left, sounding + 100), 1.0) << "silent after its end";
  EXPECT_EQ(BASS_LAYER_STOPPED, bass.BASS_ChannelIsActive(stream));
  EXPECT_EQ(0u, gs_levels[2].level);
  // The same stream plays again after its end.
  command(0x80);
  const std::vector<double> again = side(pull(sounding / 2), 0);
  EXPECT_NEAR(hz, frequency(again, RATE), hz * 0.005);
}

const PitchCase PITCH_CASES[] = {
    {"Note60Once", 60, 32, false},
    {"Note0Looped", 0, 4, true},
    {"Note95Looped", 95, 64, true},
};

INSTANTIATE_TEST_SUITE_P(Samples, BassLayerPitch, ::testing::ValuesIn(PITCH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BassLayer, ChannelsTwoAndThreeLeanRightAndVolumeScales) {
  std::string sample;
  for (int i = 0; i < 4000; ++i) sample += char(i % 32 < 16 ? 0xC0 : 0x40);
  upload(0x38, sample);
  data(0x20);
  command(0x41);  // volume 32 of 64
  data(1);
  command(0x82);
  const std::vector<int16_t> half = pull(RATE / 10);
  EXPECT_LT(rms(side(half, 0)), 1.0);
  const double right_half = rms(side(half, 1));
  data(0x04);
  command(0x3A);  // channel 2 stopped
  data(0x40);
  command(0x41);  // volume 64
  data(1);
  command(0x82);
  pull(RATE / 100);
  const double right_full = rms(side(pull(RATE / 10), 1));
  EXPECT_NEAR(2.0, right_full / right_half, 0.1);
}

TEST_F(BassLayer, DefaultDeviceFailsOnlyForABadRateOrASecondStart) {
  TearDown();
  load_bass();
  EXPECT_EQ(0, bass.BASS_Init(BASS_LAYER_DEVICE_DEFAULT, 0, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_LAYER_ERROR_DEVICE, bass.BASS_ErrorGetCode());
  EXPECT_EQ(0, bass.BASS_Init(3, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_LAYER_ERROR_DEVICE, bass.BASS_ErrorGetCode());
  ASSERT_EQ(1, bass.BASS_Init(BASS_LAYER_DEVICE_NO_SOUND, 11025, 0, nullptr, nullptr));
  EXPECT_EQ(0, bass.BASS_Init(BASS_LAYER_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_LAYER_ERROR_ALREADY, bass.BASS_ErrorGetCode());
  BassInfo info{};
  ASSERT_EQ(1, bass.BASS_GetInfo(&info));
  EXPECT_EQ(0u, info.min_buffer) << "no latency figure without flag 256";
  EXPECT_EQ(11025u, info.rate);
}

// With the mixer on its own thread, callbacks and positions move on whether
// or not anything takes the mix: before the sound device opens, and on the
// no-sound device that a rate the default device refuses falls back to.
class BassLayerThread : public BassLayer, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    manual_mix = false;
    BassLayer::SetUp();
    config.sound_fq = GetParam();
  }
};

TEST_P(BassLayerThread, PositionsMoveOnWithNothingTakingTheMix) {
  std::string sample(1000, char(0xC0));
  upload(0x38, sample);
  loop_from_start();
  data(1);
  command(0x80);
  const uint32_t stream = gs_hle.channels[0].stream;
  const uint64_t before = bass.BASS_ChannelGetPosition(stream, BASS_LAYER_POS_BYTE);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint64_t after = bass.BASS_ChannelGetPosition(stream, BASS_LAYER_POS_BYTE);
  EXPECT_GT(after, before + 16574 / 10) << "at least 100 ms of a 16,574 Hz sample";
}

INSTANTIATE_TEST_SUITE_P(Devices, BassLayerThread, ::testing::Values(44100u, 0u),
                         [](const auto& info) { return std::string(info.param ? "DefaultDevice" : "NoSoundDevice"); });

// A device that stops taking the mix for a while (a stalled sound server,
// a pause of the queue driver) finds it there again when it comes back.
class BassLayerMixer : public BassLayer {
 protected:
  void SetUp() override {
    manual_mix = false;
    BassLayer::SetUp();
  }
  // Takes the mix as a device with a 10 ms period would, for `ms`; returns
  // the frames given and their level.
  static double take(int ms, uint32_t* given) {
    std::vector<int16_t> period(2 * 441);
    double energy = 0;
    *given = 0;
    for (int t = 0; t < ms; t += 10) {
      const uint32_t n = bass.read_output(period.data(), 441);
      *given += n;
      for (uint32_t i = 0; i < 2 * n; ++i) energy += double(period[i]) * period[i];
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *given ? std::sqrt(energy / (2.0 * *given)) : 0;
  }
};

TEST_F(BassLayerMixer, ADeviceThatStopsTakingAndComesBackHearsTheMixAgain) {
  std::string sample;
  for (int i = 0; i < 1000; ++i) sample += char(i % 32 < 16 ? 0xC0 : 0x40);
  upload(0x38, sample);
  loop_from_start();
  data(1);
  command(0x80);
  uint32_t given = 0;
  EXPECT_GT(take(200, &given), 1000.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double level = take(300, &given);
  EXPECT_GT(level, 1000.0);
  EXPECT_GT(given, 441u * 30 * 8 / 10) << "at least 80 % of what the device asked for";
}

// The monitor's preview plays while the emulation's sound is stopped: the
// ring device, stopped, still plays the library's mix.
TEST_F(BassLayer, PreviewIsHeardWhileTheSoundIsStopped) {
  TearDown();
  TestFolder folder;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", folder.file("out.raw").c_str(), 1);
  manual_mix = false;
  SetUp();
  config.sound_output = ds_output_frame;
  init_sound_output();
  if (std::string(audio_driver_name()) != "disk") GTEST_SKIP() << "SDL's disk audio driver is not in use";
  stop_sound();

  std::string sample;
  for (int i = 0; i < 6000; ++i) sample += char(i % 32 < 16 ? 0xC0 : 0x40);
  upload(0x38, sample);
  const auto start = std::chrono::steady_clock::now();
  gs_hle_preview_sample(1);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  release_sound_output();
  EXPECT_LT(waited, 2.0) << "the preview ends with its sample";

  std::ifstream in(folder.file("out.raw"), std::ios::binary);
  const std::string raw(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> out(raw.size() / 2);
  std::memcpy(out.data(), raw.data(), out.size() * 2);
  const std::vector<double> left = side(out, 0);
  // Note 60 previews at the rate of note 50.
  const double hz = gs_hle.note_rates[50] / 32.0;
  size_t first = 0;
  while (first < left.size() && std::abs(left[first]) < 1000) ++first;
  ASSERT_LT(first + 2000, left.size()) << "the preview's tone is in the output";
  EXPECT_NEAR(hz, frequency(left, RATE, first, first + 8000), hz * 0.01);
}

// The loader's fatal messages, each from a library with one fault.
struct LoaderCase {
  const char* library;
  const char* message;
};

class BassLoader : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(BassLoader, FaultIsFatalWithItsMessage) {
  const std::string path = std::string(VANTOR_FAKE_BASS_DIR) + "/" + GetParam().library;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        load_bass(path.c_str());
      },
      ::testing::ExitedWithCode(1), GetParam().message);
}

const LoaderCase LOADER_CASES[] = {
    {"missing.so", "can't load libvantor_bass.so"},
    {"fake_bass_old_version.so", "unexpected BASS version. vantor requires BASS 2.4"},
    {"fake_bass_no_version.so", "unexpected BASS version. vantor requires BASS 2.4"},
    {"fake_bass_no_stop_no_play.so", "can't import BASS API: BASS_Stop\n"},
    {"fake_bass_no_info_no_music_free.so", "can't import BASS API: BASS_MusicFree\n"},
};

INSTANTIATE_TEST_SUITE_P(Libraries, BassLoader, ::testing::ValuesIn(LOADER_CASES), [](const auto& info) {
  std::string name = info.param.library;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
