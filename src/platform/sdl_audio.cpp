// SDL sound devices: see sdl_audio.h. The ring's cursors are shared with
// SDL's audio thread and are only touched with the device locked. A wait for
// the ring's consumption sleeps on a condition that the callback signals
// once the count the waiter asked for is reached; the count and that target
// are atomics, so neither side takes the other's lock while holding its own.
#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Ring {
  SDL_AudioDeviceID device = 0;
  uint32_t rate = 0;
  std::vector<uint8_t> data;
  uint32_t play = 0;                 // next byte the callback takes
  uint32_t period = 0;               // bytes per callback
  uint32_t gap = 0;                  // bytes from the play cursor to the write cursor
  std::atomic<bool> playing{false};  // atomic: audio_ring_play looks without the lock
  std::atomic<uint64_t> consumed{0};
  std::atomic<uint64_t> wake_at{UINT64_MAX};  // the waiter's target, UINT64_MAX without one
} ring;

std::mutex ring_wait_mutex;
std::condition_variable ring_consumed_enough;

struct Queue {
  SDL_AudioDeviceID device = 0;
  uint32_t rate = 0;
  uint64_t queued = 0;  // bytes handed to SDL since opening
} queue;

std::atomic<AudioExtraSource> extra_source{nullptr};

// Adds what the extra source has for `bytes` of 16-bit stereo at `out`,
// saturating.
void add_extra_source(uint8_t *out, uint32_t bytes) {
  const AudioExtraSource source = extra_source.load();
  if (!source) return;
  int16_t chunk[2 * 1024];
  for (uint32_t at = 0; at + 4 <= bytes;) {
    const uint32_t want = std::min<uint32_t>((bytes - at) / 4, 1024);
    const uint32_t got = source(chunk, want);
    for (uint32_t i = 0; i < 2 * got; ++i) {
      int16_t mine;
      std::memcpy(&mine, out + at + 2 * i, 2);
      const int32_t sum = std::clamp(int32_t(mine) + chunk[i], -32768, 32767);
      const int16_t v = int16_t(sum);
      std::memcpy(out + at + 2 * i, &v, 2);
    }
    if (got < want) return;
    at += 4 * got;
  }
}

// The tone the ring's callback adds: frames still to play and the square
// wave's half period, in frames (both set with the device locked).
struct Tone {
  uint32_t left = 0;
  uint32_t half_period = 1;
  uint32_t phase = 0;
} tone;

constexpr int16_t TONE_LEVEL = 6000;

int16_t tone_sample(Tone &t) {
  const int16_t v = (t.phase / t.half_period) & 1 ? -TONE_LEVEL : TONE_LEVEL;
  ++t.phase;
  return v;
}

void add_tone(Tone &t, uint8_t *out, uint32_t bytes) {
  for (uint32_t at = 0; at + 4 <= bytes && t.left; at += 4, --t.left) {
    const int16_t v = tone_sample(t);
    for (unsigned c = 0; c < 2; ++c) {
      int16_t mine;
      std::memcpy(&mine, out + at + 2 * c, 2);
      const int16_t sum = int16_t(std::clamp(int32_t(mine) + v, -32768, 32767));
      std::memcpy(out + at + 2 * c, &sum, 2);
    }
  }
}

void ring_copy(Uint8 *out, int len) {
  const uint32_t size = uint32_t(ring.data.size());
  if (!ring.playing || !size) {
    std::memset(out, 0, size_t(len));
    return;
  }
  uint32_t done = 0;
  while (done < uint32_t(len)) {
    const uint32_t part = std::min(uint32_t(len) - done, size - ring.play);
    std::memcpy(out + done, ring.data.data() + ring.play, part);
    done += part;
    ring.play = (ring.play + part) % size;
  }
  if ((ring.consumed += uint32_t(len)) >= ring.wake_at) {
    std::lock_guard<std::mutex> hold(ring_wait_mutex);
    ring_consumed_enough.notify_one();
  }
}

void ring_callback(void *, Uint8 *out, int len) {
  ring_copy(out, len);
  add_extra_source(out, uint32_t(len));
  add_tone(tone, out, uint32_t(len));
}

bool init_audio(const char **error) {
  if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  *error = SDL_GetError();
  return false;
}

void quit_audio() {
  if (!ring.device && !queue.device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The ring's write cursor runs 10 ms ahead of its play cursor when the
// rate allows it (512 frames otherwise), like a sound card's. The device
// takes twice that per period, one emulated frame at 50 Hz: SDL's thread
// then wakes once a frame, and the disk and dummy drivers, which wait a
// whole number of milliseconds per period, still take the true rate. The
// callback takes its period at once under the device lock, so any byte
// from the play cursor on is safe to write until it runs; the gap only
// keeps writes clear of the bytes about to go.
uint32_t cursor_gap_frames(uint32_t rate) { return rate % 100 == 0 && rate / 100 <= 4096 ? rate / 100 : 512; }

SDL_AudioSpec wanted_spec(uint32_t rate) {
  SDL_AudioSpec spec{};
  spec.freq = int(rate);
  spec.format = AUDIO_S16LSB;
  spec.channels = 2;
  spec.samples = Uint16(2 * cursor_gap_frames(rate));
  return spec;
}

}  // namespace

bool audio_ring_open(uint32_t rate, uint32_t ring_bytes, const char **error) {
  if (!init_audio(error)) return false;
  SDL_AudioSpec spec = wanted_spec(rate), got{};
  spec.callback = ring_callback;
  ring.data.assign(ring_bytes, 0);
  ring.play = 0;
  ring.playing = false;
  ring.consumed = 0;
  ring.device = SDL_OpenAudioDevice(nullptr, 0, &spec, &got, 0);
  if (!ring.device) {
    *error = SDL_GetError();
    ring.data.clear();
    quit_audio();
    return false;
  }
  ring.period = uint32_t(got.samples) * 4;
  ring.gap = std::min(ring.period, cursor_gap_frames(uint32_t(got.freq)) * 4);
  ring.rate = uint32_t(got.freq);
  SDL_PauseAudioDevice(ring.device, 0);
  return true;
}

void audio_ring_close() {
  if (!ring.device) return;
  SDL_CloseAudioDevice(ring.device);
  ring.device = 0;
  ring.data.clear();
  tone.left = 0;
  quit_audio();
}

bool audio_ring_is_open() { return ring.device != 0; }

void audio_ring_play() {
  // Called at every frame; the device lock is only worth taking to change
  // something.
  if (ring.playing) return;
  SDL_LockAudioDevice(ring.device);
  ring.playing = true;
  SDL_UnlockAudioDevice(ring.device);
}

void audio_ring_stop() {
  SDL_LockAudioDevice(ring.device);
  ring.playing = false;
  SDL_UnlockAudioDevice(ring.device);
}

void audio_ring_set_position(uint32_t play) {
  SDL_LockAudioDevice(ring.device);
  if (!ring.data.empty()) ring.play = play % uint32_t(ring.data.size());
  SDL_UnlockAudioDevice(ring.device);
}

void audio_ring_write(uint32_t offset, const void *data, uint32_t bytes) {
  const uint32_t size = uint32_t(ring.data.size());
  if (!size) return;
  const uint8_t *src = static_cast<const uint8_t *>(data);
  SDL_LockAudioDevice(ring.device);
  offset %= size;
  while (bytes) {
    const uint32_t part = std::min(bytes, size - offset);
    std::memcpy(ring.data.data() + offset, src, part);
    src += part;
    bytes -= part;
    offset = (offset + part) % size;
  }
  SDL_UnlockAudioDevice(ring.device);
}

void audio_ring_clear() {
  SDL_LockAudioDevice(ring.device);
  std::fill(ring.data.begin(), ring.data.end(), uint8_t(0));
  SDL_UnlockAudioDevice(ring.device);
}

uint64_t audio_ring_consumed() { return ring.consumed; }

void audio_ring_state(uint32_t *play, uint32_t *write, uint64_t *consumed) {
  SDL_LockAudioDevice(ring.device);
  *play = ring.play;
  *write = ring.data.empty() ? 0 : uint32_t((ring.play + ring.gap) % ring.data.size());
  *consumed = ring.consumed;
  SDL_UnlockAudioDevice(ring.device);
}

bool audio_ring_wait_consumed(uint64_t target, uint32_t timeout_ms) {
  ring.wake_at = target;
  std::unique_lock<std::mutex> hold(ring_wait_mutex);
  const bool reached = ring_consumed_enough.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                                     [target] { return ring.consumed >= target; });
  ring.wake_at = UINT64_MAX;
  return reached;
}

bool audio_queue_open(uint32_t rate, const char **error) {
  if (!init_audio(error)) return false;
  SDL_AudioSpec spec = wanted_spec(rate), got{};
  queue.device = SDL_OpenAudioDevice(nullptr, 0, &spec, &got, 0);
  if (!queue.device) {
    *error = SDL_GetError();
    quit_audio();
    return false;
  }
  queue.queued = 0;
  queue.rate = uint32_t(got.freq);
  SDL_PauseAudioDevice(queue.device, 0);
  return true;
}

void audio_queue_close() {
  if (!queue.device) return;
  SDL_CloseAudioDevice(queue.device);
  queue.device = 0;
  quit_audio();
}

bool audio_queue_is_open() { return queue.device != 0; }

bool audio_queue_write(const void *data, uint32_t bytes, const char **error) {
  if (extra_source.load()) {
    // The caller's block stays as it is (it is also what a recording holds).
    static std::vector<uint8_t> block;
    block.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + bytes);
    add_extra_source(block.data(), bytes);
    data = block.data();
  }
  if (SDL_QueueAudio(queue.device, data, bytes) != 0) {
    *error = SDL_GetError();
    return false;
  }
  queue.queued += bytes;
  return true;
}

uint64_t audio_queue_consumed() { return queue.queued - SDL_GetQueuedAudioSize(queue.device); }

void audio_set_extra_source(AudioExtraSource source) {
  // Changed with the ring's callback locked out, so that it never runs a
  // source that is about to go away.
  if (ring.device) SDL_LockAudioDevice(ring.device);
  extra_source.store(source);
  if (ring.device) SDL_UnlockAudioDevice(ring.device);
}

bool audio_tone(uint32_t frequency, uint32_t ms) {
  if (!frequency) return false;
  if (ring.device) {
    SDL_LockAudioDevice(ring.device);
    tone.left = uint32_t(uint64_t(ring.rate) * ms / 1000);
    tone.half_period = std::max<uint32_t>(1, ring.rate / (2 * frequency));
    tone.phase = 0;
    SDL_UnlockAudioDevice(ring.device);
    return true;
  }
  if (!queue.device) return false;
  // Behind what is queued; not counted in `queued`, so that the drivers'
  // accounting of their own blocks is not changed by it.
  Tone t{uint32_t(uint64_t(queue.rate) * ms / 1000), std::max<uint32_t>(1, queue.rate / (2 * frequency)), 0};
  std::vector<uint8_t> block(size_t(t.left) * 4, 0);
  add_tone(t, block.data(), uint32_t(block.size()));
  return SDL_QueueAudio(queue.device, block.data(), uint32_t(block.size())) == 0;
}

void audio_hold_devices(bool hold) {
  if (ring.device) SDL_PauseAudioDevice(ring.device, hold ? 1 : 0);
  if (queue.device) SDL_PauseAudioDevice(queue.device, hold ? 1 : 0);
}

const char *audio_driver_name() {
  const char *name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}
