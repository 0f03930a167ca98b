// The output drivers over SDL's dummy device (which plays at the true
// rate): the ring's restart rule and pacing, the block queue's ring with
// its full rule, frames of any length, a one-block ring, and the fallback
// to the host clock. The timing checks are loose on the slow side so that a
// loaded machine does not fail them; the exact rate is measured by
// bench/sound_bench.cpp.
#include "host/sound_out.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "platform/sdl_audio.h"
#include "sound/sound_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

class SoundOut : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    config.sound_fq = 44100;
    config.sound_buffer = 6;
    config.share_cpu = 1;
    ds_guard = DS_GUARD_START;
    spbsize = 882 * 4;
    for (uint32_t i = 0; i < 882; ++i) frame_sample_words[i] = (i & 64) ? 0x10001000u : 0;
  }
  void TearDown() override {
    release_sound_output();
    config.share_cpu = 0;
  }
  bool open(SoundOutputFn fn) {
    config.sound_output = fn;
    init_sound_output();
    return config.sound_output == fn;
  }
  static void wait_until_consumed(uint64_t bytes) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (sound_output_consumed() < bytes && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

TEST_F(SoundOut, RingRestartsThreeGuardsAheadAndPlaysOnceTwoAreQueued) {
  ASSERT_TRUE(open(ds_output_frame));
  // The offset starts a quarter ring ahead: more than ten guards, so the
  // first frame restarts the ring at 3 x 2000 and it stays silent.
  ds_output_frame();
  EXPECT_EQ(ds_offset, 6000u + spbsize);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(sound_output_consumed(), 0u);
  // 9528 bytes queued: it plays until fewer than two guards remain.
  ds_output_frame();
  EXPECT_EQ(ds_offset, 6000u + 2 * spbsize);
  EXPECT_GE(sound_output_consumed(), 6000u + spbsize - 2 * DS_GUARD_START - 1764);
  // stop_sound leaves it standing; the next frames start it again.
  stop_sound();
  const uint64_t stopped = sound_output_consumed();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(sound_output_consumed(), stopped);
}

// At 96 kHz the device period (10 ms, 3840 bytes) puts the write cursor
// further ahead than the starting guard: the guard follows it and keeps
// it; a pause (restart_sound) puts it back.
TEST_F(SoundOut, GuardRisesToTheCursorGapAndAPauseResetsIt) {
  config.sound_fq = 96000;
  ASSERT_TRUE(open(ds_output_frame));
  ds_output_frame();
  EXPECT_EQ(ds_guard, 3840);
  EXPECT_EQ(ds_offset, 3u * 3840 + spbsize);
  ds_output_frame();
  EXPECT_EQ(ds_guard, 3840);
  restart_sound();
  EXPECT_EQ(ds_guard, DS_GUARD_START);
}

TEST_F(SoundOut, QueueHoldsOneBlockLessThanTheRing) {
  ASSERT_TRUE(open(wave_output_frame));
  const auto start = Clock::now();
  for (int i = 0; i < 5; ++i) wave_output_frame();
  // Five blocks go in at once (the device may have begun on the first).
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_LT(sound_output_consumed(), uint64_t(spbsize));
  wave_output_frame();  // the ring is full: waits for the oldest block
  EXPECT_GE(sound_output_consumed(), uint64_t(spbsize));
}

TEST_F(SoundOut, OneBlockRingCountsAsTwoAndDoesNotHang) {
  config.sound_buffer = 1;
  EXPECT_EQ(wave_ring_blocks(), 2u);
  ASSERT_TRUE(open(wave_output_frame));
  for (uint64_t i = 1; i <= 4; ++i) {
    wave_output_frame();
    // At most the block just written is outstanding.
    EXPECT_GE(sound_output_consumed() + spbsize, i * spbsize) << i;
  }
}

TEST_F(SoundOut, AFrameLongerThanABlockOfTheOldSizeGoesOutWhole) {
  ASSERT_TRUE(open(wave_output_frame));
  spbsize = MIX_RING_SIZE * 4;  // 64 KB: a low frame rate at a high sample rate
  wave_output_frame();
  spbsize = 0;
  wave_output_frame();
  wait_until_consumed(MIX_RING_SIZE * 4);
  EXPECT_GE(sound_output_consumed(), uint64_t(MIX_RING_SIZE * 4));
}

// A device that stops taking samples must not hang the emulation: the wait
// gives up after a second and drops the frame; playing resumes after it.
TEST_F(SoundOut, StalledDeviceDoesNotHangEitherDriver) {
  for (SoundOutputFn fn : {ds_output_frame, wave_output_frame}) {
    ASSERT_TRUE(open(fn));
    for (int i = 0; i < 8; ++i) fn();
    audio_hold_devices(true);
    const auto start = Clock::now();
    fn();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    audio_hold_devices(false);
    const uint64_t before = sound_output_consumed();
    for (int i = 0; i < 8; ++i) fn();
    EXPECT_GT(sound_output_consumed(), before);
    release_sound_output();
  }
}

// A device that will not open (no such audio driver here; a sample rate of
// 0) is reported once and leaves a silent output paced by the host clock:
// without it the machine would run as fast as the host allows.
TEST_F(SoundOut, DeviceThatWillNotOpenLeavesTheHostClockPacing) {
  const std::string saved_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  struct Row {
    const char* driver;
    uint32_t rate;
    const char* reason;
  } rows[] = {{"no-such-driver", 44100, "no-such-driver"}, {"dummy", 0, "sample rate 0"}};
  config.int_fq = 50;
  for (const Row& r : rows) {
    for (SoundOutputFn fn : {ds_output_frame, wave_output_frame}) {
      setenv("SDL_AUDIODRIVER", r.driver, 1);
      config.sound_fq = r.rate;
      testing::internal::CaptureStdout();
      EXPECT_FALSE(open(fn));
      const auto start = Clock::now();
      for (int i = 0; i < 25; ++i) config.sound_output();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_EQ(config.sound_output, clock_output_frame) << r.driver;
      EXPECT_NE(printed.find(r.reason), std::string::npos) << printed;
      EXPECT_EQ(printed.find("SDL_OpenAudioDevice"), printed.rfind("SDL_OpenAudioDevice")) << "said once: " << printed;
      EXPECT_GT(seconds, 0.45) << r.driver;
      EXPECT_LT(seconds, 1.2) << r.driver;
    }
  }
  setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
}

// After a pause (stop_sound) the clock starts over instead of running the
// frames it missed at full speed.
TEST_F(SoundOut, ClockPacingStartsOverAfterAPause) {
  config.int_fq = 50;
  for (int i = 0; i < 5; ++i) clock_output_frame();
  stop_sound();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  for (int i = 0; i < 5; ++i) clock_output_frame();
  EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(90)) << "the 300 ms of the pause are not made up";
  config.int_fq = 0;
  const auto unpaced = Clock::now();
  for (int i = 0; i < 100; ++i) clock_output_frame();
  EXPECT_LT(Clock::now() - unpaced, std::chrono::milliseconds(20)) << "no frame rate, no pacing";
}

TEST_F(SoundOut, BothDriversPaceAtTheFrameRate) {
  for (SoundOutputFn fn : {ds_output_frame, wave_output_frame}) {
    ASSERT_TRUE(open(fn));
    for (int i = 0; i < 10; ++i) fn();  // fill the lead
    const auto start = Clock::now();
    const uint64_t consumed = sound_output_consumed();
    for (int i = 0; i < 60; ++i) fn();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const char* name = fn == ds_output_frame ? "ring" : "queue";
    EXPECT_GT(seconds, 1.1) << name;
    EXPECT_LT(seconds, 2.4) << name;
    // In step with what the device took (its own clock may be off): the
    // lead varies by at most about a frame.
    const double device_seconds = double(sound_output_consumed() - consumed) / (4.0 * config.sound_fq);
    EXPECT_NEAR(60 / device_seconds, 50.0, 50.0 * 0.04) << name;
    release_sound_output();
  }
}

}  // namespace

// The dialogs' beep: 300 Hz for 100 ms into the file of SDL's disk driver,
// through the ring (also while it is stopped) and through the queue; with
// no device open it is silent and harmless.
TEST_F(SoundOut, TheBeepIsThreeHundredHertzForATenthOfASecondThroughEitherDriver) {
  const std::string saved_driver = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  char folder[] = "/tmp/vantor_beep_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  play_beep();  // nothing is open
  for (SoundOutputFn fn : {ds_output_frame, wave_output_frame}) {
    const std::string raw = std::string(folder) + "/beep.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    config.sound_output = fn;
    init_sound_output();
    ASSERT_EQ(config.sound_output, fn);
    stop_sound();
    const uint32_t before = beeps_played;
    play_beep();
    EXPECT_EQ(beeps_played, before + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    release_sound_output();
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> left;
    int16_t pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) left.push_back(pair[0]);
    size_t first = left.size(), last = 0, rises = 0;
    for (size_t i = 0; i < left.size(); ++i) {
      if (!left[i]) continue;
      first = std::min(first, i), last = i;
      if (i && left[i] > 0 && left[i - 1] < 0) ++rises;
    }
    ASSERT_LT(first, left.size()) << "the beep was not heard";
    const double seconds = double(last - first + 1) / 44100;
    EXPECT_NEAR(seconds, 0.1, 0.002);
    EXPECT_NEAR(rises / seconds, 300, 15);
  }
  std::filesystem::remove_all(folder);
  setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  unsetenv("SDL_DISKAUDIOFILE");
}
