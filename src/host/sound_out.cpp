// Sound output drivers: see sound_out.h. The ring is read through its
// cursors, the block queue through the bytes the device has consumed (a
// block is done once the device has taken all of it). With ShareCPU their
// pacing waits sleep until the device can have taken enough, rather than
// polling.
#include "host/sound_out.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "config/settings.h"
#include "host/console.h"
#include "host/stage_meter.h"
#include "machine/exit_path.h"
#include "platform/sdl_audio.h"
#include "sound/sound_frame.h"

int32_t ds_guard = DS_GUARD_START;
uint32_t ds_offset;

namespace {

// Block ring of the queue driver: each entry is the device's consumed-byte
// count at which that block has been played. The device copies the data,
// so a block holds a whole frame of any length.
constexpr uint32_t MAX_WAVE_BLOCKS = 32;
uint64_t wave_block_end[MAX_WAVE_BLOCKS];
uint64_t wave_queued;
uint32_t wave_done, wave_next;

// A device that stops taking samples (a sound server gone away) must not
// hang the emulator in the pacing wait: after this long without progress
// the wait gives up and the frame's sound is dropped.
constexpr auto STALL_LIMIT = std::chrono::seconds(1);

// Frames the clock's pacing makes up after falling behind.
constexpr int CLOCK_CATCH_UP = 5;

class StallWatch {
 public:
  explicit StallWatch(uint64_t progress) : last_(progress) {}
  // True once `progress` has not moved for STALL_LIMIT. The clock is read
  // from the second look without progress on: the one wait of an ordinary
  // frame costs no clock read (a system call on some hosts), and a stall is
  // still told apart within one longest wait more.
  bool stalled(uint64_t progress) {
    if (progress != last_) {
      last_ = progress;
      looks_ = 0;
      return false;
    }
    if (++looks_ < 2) return false;
    const auto now = std::chrono::steady_clock::now();
    if (looks_ == 2) since_ = now;
    return now - since_ > STALL_LIMIT;
  }

 private:
  uint64_t last_;
  unsigned looks_ = 0;  // looks without progress
  std::chrono::steady_clock::time_point since_;
};

// The longest single sleep of a pacing wait: the stall watch looks again
// after it.
constexpr auto WAIT_LIMIT = std::chrono::milliseconds(50);

// The pacing waits. With ShareCPU they sleep until the output can have room
// (one wake-up a frame, not a poll); without it they spin, yielding.
void wait_for_ring(uint64_t consumed_target) {
  StageScope waiting_stage(Stage::Waiting);
  if (config.share_cpu) audio_ring_wait_consumed(consumed_target, uint32_t(WAIT_LIMIT.count()));
  else std::this_thread::yield();
}

// The queue device reports no progress of its own: the sleep lasts as long
// as `bytes` take to play (its periods may end it a little early; the caller
// looks again).
void wait_for_queue(uint64_t bytes) {
  StageScope waiting_stage(Stage::Waiting);
  if (!config.share_cpu) return std::this_thread::yield();
  const uint64_t per_second = 4ull * (config.sound_fq ? config.sound_fq : 1);
  const auto time = std::chrono::microseconds(bytes * 1000000 / per_second);
  std::this_thread::sleep_for(std::clamp<std::chrono::microseconds>(time, std::chrono::milliseconds(1), WAIT_LIMIT));
}

uint32_t ring_distance(uint32_t from, uint32_t to) { return to >= from ? to - from : to + DS_BUFFER_SIZE - from; }

void ds_clear_buffer() { audio_ring_clear(); }

// The host clock's pacing: when the frame in hand may end. Unset after a
// pause, so the first frame after it starts the count afresh.
using Clock = std::chrono::steady_clock;
Clock::time_point clock_frame_end;
bool clock_running;

// A device that would not open leaves the emulation to the host clock:
// without its wait nothing would hold the machine to real time.
void fall_back_to_clock(const char *call, const char *error) {
  print_dx_error(call, error);
  config.sound_output = clock_output_frame;
  clock_running = false;
}

void open_ring() {
  const char *error = "";
  if (!config.sound_fq || !audio_ring_open(config.sound_fq, DS_BUFFER_SIZE, &error)) {
    fall_back_to_clock("SDL_OpenAudioDevice() [ring]", config.sound_fq ? error : "sample rate 0");
    return;
  }
  // There is no primary buffer to write to here.
  config.ds_primary = 0;
  ds_offset = DS_BUFFER_SIZE / 4;
}

void open_queue() {
  const char *error = "";
  if (!config.sound_fq || !audio_queue_open(config.sound_fq, &error)) {
    fall_back_to_clock("SDL_OpenAudioDevice() [queue]", config.sound_fq ? error : "sample rate 0");
    return;
  }
  wave_done = wave_next = 0;
  wave_queued = 0;
}

}  // namespace

uint32_t wave_ring_blocks() {
  const uint32_t n = config.sound_buffer;
  return n < 2 ? (n == 0 ? 6 : 2) : n > 31 ? 31 : n;
}

void init_sound_output() {
  if (config.sound_output == ds_output_frame) open_ring();
  else if (config.sound_output == wave_output_frame) open_queue();
}

void release_sound_output() {
  audio_ring_close();
  audio_queue_close();
}

void stop_sound() {
  clock_running = false;
  if (!audio_ring_is_open()) return;
  audio_ring_stop();
  ds_clear_buffer();
}

uint32_t beeps_played;

void play_beep() {
  ++beeps_played;
  audio_tone(300, 100);
}

uint64_t sound_output_consumed() {
  if (audio_ring_is_open()) return audio_ring_consumed();
  if (audio_queue_is_open()) return audio_queue_consumed();
  return 0;
}

void null_output_frame() {}

void clock_output_frame() {
  if (!config.int_fq) return;
  const auto frame = std::chrono::nanoseconds(1000000000 / config.int_fq);
  const Clock::time_point now = Clock::now();
  // A few frames late (a slow host) are made up; more than that (a dialog,
  // a stall) start the count again rather than race to catch up.
  if (!clock_running || now - clock_frame_end > CLOCK_CATCH_UP * frame) clock_frame_end = now;
  clock_running = true;
  clock_frame_end += frame;
  StageScope waiting_stage(Stage::Waiting);
  if (config.share_cpu) std::this_thread::sleep_until(clock_frame_end);
  else
    while (Clock::now() < clock_frame_end) std::this_thread::yield();
}

void ds_output_frame() {
  if (!audio_ring_is_open()) return;
  StallWatch watch(audio_ring_consumed());
  for (;;) {
    uint32_t play, write;
    uint64_t consumed;
    audio_ring_state(&play, &write, &consumed);
    const int32_t gap = int32_t(ring_distance(play, write));
    if (gap > ds_guard) ds_guard = gap;
    const int64_t queued = ring_distance(play, ds_offset % DS_BUFFER_SIZE);
    const int64_t guard = ds_guard;
    if (queued < guard || queued > 10 * guard) {
      // The play cursor caught up (a stall) or ran far behind: start over
      // from silence with three guards of lead.
      ds_offset = uint32_t(3 * guard);
      ds_clear_buffer();
      audio_ring_stop();
      audio_ring_set_position(0);
      break;
    }
    if (queued < 2 * guard) break;
    audio_ring_play();
    if (watch.stalled(consumed)) return;
    // The device plays on from the play cursor: once it has taken this much
    // more, fewer than two guards are left.
    wait_for_ring(consumed + uint64_t(queued - 2 * guard + 1));
  }
  ds_offset %= DS_BUFFER_SIZE;
  if (!spbsize) return;
  audio_ring_write(ds_offset, frame_samples, spbsize);
  ds_offset = (ds_offset + spbsize) % DS_BUFFER_SIZE;
}

void wave_output_frame() {
  if (!audio_queue_is_open()) return;
  const uint32_t blocks = wave_ring_blocks();
  // A settings change may have shrunk the ring: the queued blocks play on.
  if (wave_next >= blocks || wave_done >= blocks) wave_done = wave_next = 0;
  StallWatch watch(audio_queue_consumed());
  for (;;) {
    const uint64_t consumed = audio_queue_consumed();
    while (wave_done != wave_next && wave_block_end[wave_done] <= consumed) wave_done = (wave_done + 1) % blocks;
    if (wave_done != (wave_next + 1) % blocks) break;
    if (watch.stalled(consumed)) return;
    wait_for_queue(wave_block_end[wave_done] - consumed);
  }
  if (!spbsize) return;
  const char *error = "";
  if (!audio_queue_write(frame_samples, spbsize, &error)) {
    print_dx_error("SDL_QueueAudio()", error);
    exit_emulator(EXIT_FATAL);
  }
  wave_queued += spbsize;
  wave_block_end[wave_next] = wave_queued;
  wave_next = (wave_next + 1) % blocks;
}
