// The General Sound's threads with the real sound library: its mixer thread,
// the MP3 stream thread and the decoders against the emulation thread's
// resets, plays and frees. Each case must end (within ctest's time-out) and,
// in the ThreadSanitizer build (VANTOR_TSAN, run by scripts/test.sh), race
// nowhere. Built as sound_thread_tests, on its own, so that the sanitizer
// build needs nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "../config/test_folder.h"
#include "hle_machine.h"
#include "machine/port_devices.h"
#include "machine/ports.h"
#include "sound/bass.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/sound_frame.h"
#include "sound/vs1001.h"

namespace {

using namespace std::chrono_literals;

// An MP3 of a second of 440 Hz made by sox and lame, or empty without them.
std::string sine_mp3(TestFolder& folder) {
  const RunResult r = run_command("cd " + folder.path() +
                                  " && sox -n -r 44100 -c 1 -b 16 s.wav synth 1 sine 440 vol 0.5"
                                  " && lame --quiet -b 64 s.wav s.mp3");
  return r.exit_code == 0 ? folder.read("s.mp3") : std::string();
}

class GsThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    set_up_gs_machine(GS_NONE);
    gs = GeneralSound{};
    load_bass();
    bass.BASS_SetConfig(BASS_LAYER_CONFIG_UPDATE_PERIOD, 5);
  }
  void TearDown() override {
    release_sound_library();
    config.gs_type = GS_NONE;
  }

  // The MP3 chip out of reset: the library starts with its first stream
  // thread, waiting for data.
  static void start_decoder() {
    config.gs_type = GS_Z80;
    gs_port_out(0x11, 0x04);
    gs_port_out(0x11, 0x84);
  }
  static void soft_reset() {
    for (uint8_t b : {2, 0, 0, 4}) gs_port_out(0x15, b);
  }
  // Feeds `mp3` as the FIFO allows, playing the stream once per "frame" as
  // the host loop does, until `until` says stop.
  template <typename Until>
  static void feed(const std::string& mp3, Until until) {
    auto last_play = std::chrono::steady_clock::now();
    size_t at = 0;
    while (!until()) {
      if (at < mp3.size() && (gs_port_in(0x12) & 1)) gs_port_out(0x14, uint8_t(mp3[at++]));
      else std::this_thread::sleep_for(1ms);
      if (std::chrono::steady_clock::now() - last_play > 20ms) {
        vs_play_stream();
        last_play = std::chrono::steady_clock::now();
      }
    }
  }
  static bool fifo_empty() {
    std::lock_guard<std::mutex> hold(mp3_chip.fifo.lock);
    return mp3_chip.fifo.Count == 0;
  }
  static uint64_t stream_position() {
    const uint32_t s = mp3_chip.stream.load();
    return s ? bass.BASS_ChannelGetPosition(s, BASS_LAYER_POS_BYTE) : 0;
  }
};

TEST_F(GsThreads, SoftResetDuringStreamCreation) {
  start_decoder();
  for (int i = 0; i < 20; ++i) {
    // Not an MP3: the stream thread stays inside the creation, reading.
    for (int b = 0; b < 50; ++b) gs_port_out(0x14, uint8_t(0x11 + b));
    std::this_thread::sleep_for(1ms);
    soft_reset();
    EXPECT_EQ(0u, mp3_chip.stream.load());
  }
}

TEST_F(GsThreads, SoftResetWhileStreaming) {
  TestFolder folder;
  const std::string mp3 = sine_mp3(folder);
  if (mp3.empty()) GTEST_SKIP() << "sox or lame is missing";
  start_decoder();
  for (int round = 0; round < 3; ++round) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    feed(mp3, [&] { return stream_position() > 8000 || std::chrono::steady_clock::now() > deadline; });
    EXPECT_GT(stream_position(), 8000u) << "round " << round << ": the stream plays";
    soft_reset();
    EXPECT_EQ(0u, mp3_chip.stream.load());
  }
}

TEST_F(GsThreads, ExitWhileTheReaderWaitsForData) {
  TestFolder folder;
  const std::string mp3 = sine_mp3(folder);
  if (mp3.empty()) GTEST_SKIP() << "sox or lame is missing";
  start_decoder();
  // Half the stream, played until the decoder has drained the FIFO and
  // waits in the read.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  feed(mp3.substr(0, mp3.size() / 2), [&] {
    return (stream_position() > 8000 && mp3_chip.fifo.room.load() && fifo_empty()) ||
           std::chrono::steady_clock::now() > deadline;
  });
  ASSERT_NE(0u, mp3_chip.stream.load());
  std::this_thread::sleep_for(20ms);
  release_sound_library();
}

TEST_F(GsThreads, ChannelsStartedAndStoppedWhileTheMixerPulls) {
  config.gs_type = GS_BASS;
  apply_gs_timings();
  init_gs();
  // The sound device's thread taking the mix all along.
  std::atomic<bool> done{false};
  std::thread device([&done] {
    int16_t frames[2 * 512];
    while (!done.load()) {
      bass.read_output(frames, 512);
      std::this_thread::sleep_for(2ms);
    }
  });
  auto upload = [] {
    port_out(0xBB, 0x38);
    for (int i = 0; i < 3000; ++i) port_out(0xB3, uint8_t(i % 40 < 20 ? 0xC0 : 0x40));
    port_out(0xBB, 0xD2);
  };
  upload();
  upload();
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 3000; ++i) {
    const uint32_t r = next();
    port_out(0xB3, uint8_t(1 + r % 2));
    static const uint8_t commands[] = {0x80, 0x81, 0x82, 0x83, 0x39, 0x3A, 0xF5, 0xF6, 0x98, 0x2B};
    const uint8_t c = commands[(r >> 3) % sizeof commands];
    port_out(0xBB, c);
    if (c == 0x98) port_out(0xB3, 0x3C), port_out(0xB3, 0x30);
    if (i % 500 == 499) {  // a reset frees the streams under the mixer
      port_out(0xBB, 0xF3);
      upload();
      upload();
    }
    if (i % 50 == 0) {
      gs_hle_read_levels();
      std::this_thread::sleep_for(1ms);
    }
  }
  done.store(true);
  device.join();
}

// A user stream freed while the mixer is inside its callback: the free
// waits for the callback, and none comes after it.
TEST_F(GsThreads, StreamFreedWhileItsCallbackRuns) {
  ASSERT_EQ(1, bass.BASS_Init(BASS_LAYER_DEVICE_DEFAULT, 44100, 0, nullptr, nullptr));
  struct Probe {
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
  } probe;
  BassStreamProc proc = [](uint32_t, void* buffer, uint32_t length, void* user) -> uint32_t {
    Probe& p = *static_cast<Probe*>(user);
    p.inside.store(true);
    p.calls.fetch_add(1);
    std::this_thread::sleep_for(20ms);
    std::memset(buffer, 0x80, length);
    p.inside.store(false);
    return length;
  };
  for (int round = 0; round < 5; ++round) {
    const uint32_t s = bass.BASS_StreamCreate(11025, 1, BASS_LAYER_STREAM_8BIT, proc, &probe);
    ASSERT_NE(0u, s);
    ASSERT_EQ(1, bass.BASS_ChannelPlay(s, 0));
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!probe.inside.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(probe.inside.load()) << "the mixer calls the stream";
    EXPECT_EQ(1, bass.BASS_StreamFree(s));
    EXPECT_FALSE(probe.inside.load()) << "the free waited for the callback";
    const int calls = probe.calls.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls, probe.calls.load()) << "no callback after the free";
  }
}

}  // namespace
