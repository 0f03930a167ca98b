// The sound library's entry points, its channel table, the mixer thread and
// the output queue; see platform/bass_layer.h.
//
// One lock guards the table and every channel; the mixer holds it for a
// burst of blocks, so a call that changes or frees a channel waits until no
// callback runs on it. Callbacks must not call the library (the lock is
// held). The output queue has a lock of its own, so the sound device's
// thread never waits for a mix.
#include "platform/bass_layer.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "platform/bass/layer_channels.h"

namespace bass_layer {

namespace {

thread_local int32_t last_error = BASS_LAYER_OK;

using Clock = std::chrono::steady_clock;

constexpr uint32_t MIN_RATE = 8000, MAX_RATE = 192000;
constexpr uint32_t OUTPUT_FRAMES = 1 << 16;  // the queue's ring

struct Layer {
  // A program that ends without BASS_Free (not through its exit path) must
  // not abort on a running thread: the mixer is ended, and channels whose
  // decoders may wait on the caller's file are left to the process's end.
  ~Layer() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    wake.notify_all();
    if (mixer.joinable()) mixer.join();
    for (auto &entry : channels)
      if (entry.second->kind == Channel::FILE_STREAM) (void)entry.second.release();
  }
  std::mutex lock;  // the table, the settings and every channel
  std::condition_variable wake;
  bool started = false;
  bool manual = false;
  bool output_paused = false;
  bool quit = false;
  int32_t device = 0;
  uint32_t rate = 0;
  uint32_t init_flags = 0;
  uint32_t buffer_ms = 100;
  uint32_t update_ms = 10;
  uint32_t next_handle = 1;
  std::map<uint32_t, std::unique_ptr<Channel>> channels;
  std::thread mixer;
  float mix[2 * MAX_BLOCK];
  float rendered[2 * MAX_BLOCK];
};
Layer layer;

struct OutputQueue {
  std::mutex lock;
  int16_t frames[2 * OUTPUT_FRAMES];
  uint32_t read = 0, count = 0;
  uint32_t largest_take = 0;  // the device's largest request so far
  uint64_t taken = 0;         // frames the device has taken since BASS_Init
  std::chrono::steady_clock::time_point last_take;
};
OutputQueue output;

inline uint32_t ms_frames(uint32_t ms) { return uint32_t(uint64_t(layer.rate) * ms / 1000); }

// Frames the queue may hold before the oldest are dropped: the lead, the
// device's largest take and two updates of slack. Without a reader (no
// device, sound stopped) the queue stays this short, so a device that
// starts later hears the mix with the lead's latency, not the queue's.
uint32_t output_limit() {
  const uint32_t limit = ms_frames(layer.buffer_ms) + output.largest_take + 2 * ms_frames(layer.update_ms);
  return std::min(limit, OUTPUT_FRAMES);
}

inline int16_t to_sample(float v) {
  const float s = v * 32768.0f;
  return s >= 32767.0f ? int16_t(32767) : s <= -32768.0f ? int16_t(-32768) : int16_t(std::lrint(s));
}

void push_output(const float *mix, uint32_t frames) {
  std::lock_guard<std::mutex> hold(output.lock);
  const uint32_t limit = output_limit();
  for (uint32_t i = 0; i < frames; ++i) {
    if (output.count >= limit) {
      output.read = (output.read + 1) % OUTPUT_FRAMES;
      --output.count;
    }
    const uint32_t at = (output.read + output.count) % OUTPUT_FRAMES;
    output.frames[2 * at] = to_sample(mix[2 * i]);
    output.frames[2 * at + 1] = to_sample(mix[2 * i + 1]);
    ++output.count;
  }
}

// Under layer.lock: one block of every playing channel into layer.mix.
void mix_block(uint32_t frames) {
  std::fill(layer.mix, layer.mix + 2 * frames, 0.0f);
  const uint32_t window = std::max(1u, layer.rate / 50);
  for (auto &entry : layer.channels) {
    Channel &c = *entry.second;
    if (c.state != BASS_LAYER_PLAYING) continue;
    const uint32_t got = c.render(layer.rendered, frames, layer.rate);
    c.add_to_mix(layer.mix, layer.rendered, got, window);
    if (got < frames) {
      c.state = BASS_LAYER_STOPPED;
      c.clear_level();
    }
  }
}

// A reader that took frames this recently paces the mixer.
constexpr auto READER_GONE = std::chrono::milliseconds(100);

// The mixer keeps its output a lead ahead: while the sound device takes it,
// the queue is kept a lead (and the device's largest take) full, so that the
// device's clock, not the host's, sets the pace and nothing is dropped or
// runs dry; otherwise the mix runs a lead ahead of the host clock, from
// where the device left off, so that positions and callbacks move on with
// no device, with the no-sound device and before the emulator opens its
// device.
void mixer_loop() {
  std::unique_lock<std::mutex> hold(layer.lock);
  Clock::time_point origin = Clock::now();
  uint64_t origin_frames = ms_frames(layer.buffer_ms);
  uint64_t produced = 0;
  while (!layer.quit) {
    const Clock::time_point now = Clock::now();
    uint32_t fill, largest;
    uint64_t taken;
    Clock::time_point last_take;
    {
      std::lock_guard<std::mutex> out(output.lock);
      fill = output.count, taken = output.taken, largest = output.largest_take, last_take = output.last_take;
    }
    uint64_t due;
    if (layer.device == BASS_LAYER_DEVICE_DEFAULT && taken && now - last_take < READER_GONE) {
      // Whatever the clock pace left behind was dropped: the queue itself
      // says how much the device has yet to take.
      const uint32_t target = ms_frames(layer.buffer_ms) + largest;
      due = produced + (fill < target ? target - fill : 0);
      origin = now;
      origin_frames = due;
    } else {
      due = origin_frames + uint64_t(std::chrono::duration<double>(now - origin).count() * layer.rate);
    }
    // After a long stall (a suspended host) at most a second is made up.
    if (due > produced + layer.rate) produced = due - layer.rate;
    while (produced < due && !layer.quit) {
      const uint32_t n = uint32_t(std::min<uint64_t>(due - produced, MAX_BLOCK));
      if (!layer.output_paused) {
        mix_block(n);
        if (layer.device == BASS_LAYER_DEVICE_DEFAULT) push_output(layer.mix, n);
      }
      produced += n;
    }
    layer.wake.wait_for(hold, std::chrono::milliseconds(layer.update_ms));
  }
}

// Under layer.lock.
Channel *find(uint32_t handle) {
  const auto it = layer.channels.find(handle);
  if (it == layer.channels.end()) return fail<Channel *>(BASS_LAYER_ERROR_HANDLE, nullptr);
  return it->second.get();
}

template <typename T>
T *find_kind(uint32_t handle, Channel::Kind kind) {
  Channel *c = find(handle);
  if (c && c->kind != kind) return fail<T *>(BASS_LAYER_ERROR_HANDLE, nullptr);
  return static_cast<T *>(c);
}

// Under layer.lock: a handle no channel has.
uint32_t new_handle() {
  uint32_t handle = layer.next_handle;
  while (handle == 0 || layer.channels.count(handle)) ++handle;
  layer.next_handle = handle + 1;
  return handle;
}

// Under layer.lock.
uint32_t add_channel(std::unique_ptr<Channel> c) {
  const uint32_t handle = c->handle;
  layer.channels[handle] = std::move(c);
  set_error(BASS_LAYER_OK);
  return handle;
}

// Takes a channel out of the table; it is destroyed by the caller with the
// lock released (a file stream joins its decoder and calls its close).
std::unique_ptr<Channel> take_channel(uint32_t handle, Channel::Kind kind) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!layer.started) return fail<std::unique_ptr<Channel>>(BASS_LAYER_ERROR_NOT_STARTED, nullptr);
  if (!find_kind<Channel>(handle, kind)) return nullptr;
  std::unique_ptr<Channel> c = std::move(layer.channels[handle]);
  layer.channels.erase(handle);
  return c;
}

// Under layer.lock: false (error set) unless started.
bool require_started() { return layer.started || fail(BASS_LAYER_ERROR_NOT_STARTED, false); }

void init_decoder_library() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

void set_error(int32_t code) { last_error = code; }

}  // namespace bass_layer

using namespace bass_layer;

extern "C" {

uint32_t BASS_GetVersion() { return BASS_LAYER_VERSION; }

int32_t BASS_ErrorGetCode() { return last_error; }

int BASS_Init(int32_t device, uint32_t rate, uint32_t flags, void *, const void *) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (layer.started) return fail(BASS_LAYER_ERROR_ALREADY, 0);
  if (device != BASS_LAYER_DEVICE_DEFAULT && device != BASS_LAYER_DEVICE_NO_SOUND)
    return fail(BASS_LAYER_ERROR_DEVICE, 0);
  if (rate < MIN_RATE || rate > MAX_RATE)
    return fail(device == BASS_LAYER_DEVICE_DEFAULT ? BASS_LAYER_ERROR_DEVICE : BASS_LAYER_ERROR_FORMAT, 0);
  init_decoder_library();
  layer.device = device;
  layer.rate = rate;
  layer.init_flags = flags;
  layer.output_paused = false;
  layer.quit = false;
  {
    std::lock_guard<std::mutex> out(output.lock);
    output.read = output.count = 0;
    output.largest_take = 0;
    output.taken = 0;
  }
  if (!layer.manual) {
    try {
      layer.mixer = std::thread(mixer_loop);
    } catch (const std::system_error &) {
      return fail(device == BASS_LAYER_DEVICE_DEFAULT ? BASS_LAYER_ERROR_DEVICE : BASS_LAYER_ERROR_THREAD, 0);
    }
  }
  layer.started = true;
  set_error(BASS_LAYER_OK);
  return 1;
}

int BASS_Free() {
  std::map<uint32_t, std::unique_ptr<Channel>> gone;
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    if (!layer.started) return fail(BASS_LAYER_ERROR_NOT_STARTED, 0);
    layer.quit = true;
    layer.started = false;
  }
  layer.wake.notify_all();
  if (layer.mixer.joinable()) layer.mixer.join();
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    gone.swap(layer.channels);
  }
  gone.clear();  // file streams end their decoders and close their files here
  return 1;
}

int BASS_Pause() {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  layer.output_paused = true;
  return 1;
}

int BASS_Start() {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  layer.output_paused = false;
  return 1;
}

int BASS_Stop() {
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    if (!require_started()) return 0;
    layer.output_paused = true;
  }
  std::lock_guard<std::mutex> out(output.lock);
  output.read = output.count = 0;
  return 1;
}

int BASS_SetConfig(uint32_t option, uint32_t value) {
  std::lock_guard<std::mutex> hold(layer.lock);
  switch (option) {
    case BASS_LAYER_CONFIG_BUFFER: layer.buffer_ms = std::clamp(value, 10u, 5000u); return 1;
    case BASS_LAYER_CONFIG_UPDATE_PERIOD: layer.update_ms = std::clamp(value, 5u, 100u); return 1;
    case BASS_LAYER_CONFIG_MANUAL:
      if (layer.started) return fail(BASS_LAYER_ERROR_ALREADY, 0);
      layer.manual = value != 0;
      return 1;
    default: return fail(BASS_LAYER_ERROR_PARAMETER, 0);
  }
}

uint32_t BASS_GetConfig(uint32_t option) {
  std::lock_guard<std::mutex> hold(layer.lock);
  switch (option) {
    case BASS_LAYER_CONFIG_BUFFER: return layer.buffer_ms;
    case BASS_LAYER_CONFIG_UPDATE_PERIOD: return layer.update_ms;
    case BASS_LAYER_CONFIG_MANUAL: return layer.manual;
    default: return fail(BASS_LAYER_ERROR_PARAMETER, 0xFFFFFFFFu);
  }
}

int BASS_GetInfo(BassInfo *info) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  if (!info) return fail(BASS_LAYER_ERROR_PARAMETER, 0);
  *info = BassInfo{};
  info->init_flags = layer.init_flags;
  info->device = layer.device;
  info->rate = layer.rate;
  info->channels = 2;
  info->bits = 16;
  info->update_period = layer.update_ms;
  info->buffer_length = layer.buffer_ms;
  info->live_channels = uint32_t(layer.channels.size());
  info->min_buffer = layer.init_flags & BASS_LAYER_INIT_LATENCY ? 2 * layer.update_ms : 0;
  return 1;
}

uint32_t BASS_MusicLoad(int memory, const void *file, uint64_t offset, uint32_t length, uint32_t flags, uint32_t rate) {
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    if (!require_started()) return 0;
  }
  if (memory != 1) return fail(BASS_LAYER_ERROR_FORMAT, 0u);
  if (!file) return fail(BASS_LAYER_ERROR_PARAMETER, 0u);
  if (rate && (rate < MIN_RATE || rate > MAX_RATE)) return fail(BASS_LAYER_ERROR_FORMAT, 0u);
  if (!length) return fail(BASS_LAYER_ERROR_DATA, 0u);
  // libopenmpt keeps a copy of its own: the caller's memory may change.
  openmpt_module *module =
      openmpt_module_create_from_memory2(static_cast<const uint8_t *>(file) + offset, length, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
  if (!module) return fail(BASS_LAYER_ERROR_DATA, 0u);
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!layer.started) {
    openmpt_module_destroy(module);
    return fail(BASS_LAYER_ERROR_NOT_STARTED, 0u);
  }
  return add_channel(std::make_unique<MusicChannel>(new_handle(), module, flags, rate));
}

int BASS_MusicFree(uint32_t handle) {
  std::unique_ptr<Channel> c = take_channel(handle, Channel::MUSIC);
  if (!c) return 0;
  c.reset();
  return 1;
}

int BASS_ChannelPlay(uint32_t handle, int restart) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c || !c->play(restart != 0)) return 0;
  return 1;
}

int BASS_ChannelPause(uint32_t handle) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c) return 0;
  if (c->state != BASS_LAYER_PLAYING) return fail(BASS_LAYER_ERROR_NOT_PLAYING, 0);
  c->state = BASS_LAYER_PAUSED;
  c->clear_level();
  return 1;
}

int BASS_ChannelStop(uint32_t handle) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c) return 0;
  c->stop();
  c->clear_level();
  return 1;
}

uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode) {
  constexpr uint64_t FAILED = ~uint64_t(0);
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return FAILED;
  Channel *c = find(handle);
  if (!c) return FAILED;
  if (mode == BASS_LAYER_POS_BYTE) return c->position_bytes();
  if (mode == BASS_LAYER_POS_MUSIC_ORDER && c->kind == Channel::MUSIC)
    return static_cast<MusicChannel *>(c)->order_row();
  return fail(BASS_LAYER_ERROR_PARAMETER, FAILED);
}

int BASS_ChannelSetPosition(uint32_t handle, uint64_t position, uint32_t mode) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c) return 0;
  if (mode != BASS_LAYER_POS_MUSIC_ORDER || c->kind != Channel::MUSIC) return fail(BASS_LAYER_ERROR_PARAMETER, 0);
  return static_cast<MusicChannel *>(c)->set_order_row(uint32_t(position & 0xFFFF),
                                                       uint32_t((position >> 16) & 0xFFFF));
}

int BASS_ChannelSetAttribute(uint32_t handle, uint32_t attribute, float value) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c) return 0;
  switch (attribute) {
    case BASS_LAYER_ATTRIB_FREQ: return c->set_frequency(value);
    case BASS_LAYER_ATTRIB_VOL:
      if (!(value >= 0.0f && value <= 1000.0f)) return fail(BASS_LAYER_ERROR_PARAMETER, 0);
      c->volume = value;
      return 1;
    case BASS_LAYER_ATTRIB_PAN:
      if (!(value >= -1.0f && value <= 1.0f)) return fail(BASS_LAYER_ERROR_PARAMETER, 0);
      c->pan = value;
      return 1;
    default: return fail(BASS_LAYER_ERROR_PARAMETER, 0);
  }
}

uint32_t BASS_ChannelFlags(uint32_t handle, uint32_t flags, uint32_t mask) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  Channel *c = find(handle);
  if (!c) return 0;
  c->flags = (c->flags & ~mask) | (flags & mask);
  if (c->kind == Channel::MUSIC) static_cast<MusicChannel *>(c)->apply_flags();
  return c->flags;
}

uint32_t BASS_ChannelGetLevel(uint32_t handle) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return BASS_LAYER_NO_LEVEL;
  Channel *c = find(handle);
  if (!c) return BASS_LAYER_NO_LEVEL;
  return c->state == BASS_LAYER_PLAYING ? c->level() : 0;
}

double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t position) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return -1.0;
  Channel *c = find(handle);
  if (!c) return -1.0;
  const double rate = c->bytes_per_second(layer.rate);
  return rate > 0 ? double(position) / rate : 0.0;
}

uint32_t BASS_ChannelIsActive(uint32_t handle) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return BASS_LAYER_STOPPED;
  Channel *c = find(handle);
  return c ? c->active_state() : BASS_LAYER_STOPPED;
}

uint32_t BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags, BassStreamProc proc, void *user) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!require_started()) return 0;
  if (!proc) return fail(BASS_LAYER_ERROR_PARAMETER, 0u);
  if (channels != 1 || flags != BASS_LAYER_STREAM_8BIT || rate < 100 || rate > 200000)
    return fail(BASS_LAYER_ERROR_FORMAT, 0u);
  return add_channel(std::make_unique<UserStream>(new_handle(), rate, proc, user));
}

uint32_t BASS_StreamCreateFileUser(uint32_t system, uint32_t flags, const BassFileProcs *procs, void *user) {
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    if (!require_started()) return 0;
  }
  if (system != BASS_LAYER_FILE_BUFFERED || !procs || !procs->read) return fail(BASS_LAYER_ERROR_PARAMETER, 0u);
  if (flags & ~(BASS_LAYER_FILE_FLOAT | BASS_LAYER_FILE_BLOCK)) return fail(BASS_LAYER_ERROR_FORMAT, 0u);

  int error = 0;
  mpg123_handle *decoder = mpg123_new(nullptr, &error);
  if (!decoder) return fail(BASS_LAYER_ERROR_MEMORY, 0u);
  mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // The card may send anything before its first frame: look for as long as
  // data comes.
  mpg123_param(decoder, MPG123_RESYNC_LIMIT, -1, 0);
  mpg123_format_none(decoder);
  const long *rates = nullptr;
  size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (size_t i = 0; i < rate_count; ++i)
    mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  mpg123_open_feed(decoder);

  // The stream's format comes from its first frame: read until it is found
  // (on the caller's thread, with no lock held: the read may wait).
  uint8_t input[4096];
  long rate = 0;
  int channels = 0, encoding = 0;
  for (;;) {
    off_t frame = 0;
    unsigned char *audio = nullptr;
    size_t bytes = 0;
    const int r = mpg123_decode_frame(decoder, &frame, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) {
      mpg123_getformat(decoder, &rate, &channels, &encoding);
      break;
    }
    const uint32_t got = procs->read(input, sizeof input, user);
    if (!got) {
      mpg123_delete(decoder);
      return fail(BASS_LAYER_ERROR_DATA, 0u);
    }
    mpg123_feed(decoder, input, got);
  }

  std::lock_guard<std::mutex> hold(layer.lock);
  if (!layer.started) {
    mpg123_delete(decoder);
    return fail(BASS_LAYER_ERROR_NOT_STARTED, 0u);
  }
  auto stream = std::make_unique<FileStream>(new_handle(), decoder, *procs, user, flags, rate, channels);
  if (!stream->start_decoder()) return fail(BASS_LAYER_ERROR_THREAD, 0u);
  return add_channel(std::move(stream));
}

int BASS_StreamFree(uint32_t handle) {
  std::unique_ptr<Channel> c;
  {
    std::lock_guard<std::mutex> hold(layer.lock);
    if (!require_started()) return 0;
    Channel *found = find(handle);
    if (!found) return 0;
    if (found->kind == Channel::MUSIC) return fail(BASS_LAYER_ERROR_HANDLE, 0);
    c = std::move(layer.channels[handle]);
    layer.channels.erase(handle);
  }
  c.reset();
  return 1;
}

uint32_t vantor_bass_read_output(int16_t *stereo, uint32_t frames) {
  // The mixer refills at once: a device that takes blocks in a burst (the
  // queue driver catching up) finds the next one mixed.
  struct WakeMixer {
    ~WakeMixer() { layer.wake.notify_all(); }
  } wake_after;
  std::lock_guard<std::mutex> hold(output.lock);
  output.largest_take = std::max(output.largest_take, std::min(frames, OUTPUT_FRAMES / 4));
  const uint32_t n = std::min(frames, output.count);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = (output.read + i) % OUTPUT_FRAMES;
    stereo[2 * i] = output.frames[2 * at];
    stereo[2 * i + 1] = output.frames[2 * at + 1];
  }
  output.read = (output.read + n) % OUTPUT_FRAMES;
  output.count -= n;
  output.taken += n;
  output.last_take = Clock::now();
  return n;
}

uint32_t vantor_bass_pull(int16_t *stereo, uint32_t frames) {
  std::lock_guard<std::mutex> hold(layer.lock);
  if (!layer.started || !layer.manual) return 0;
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = std::min(frames - done, MAX_BLOCK);
    for (auto &entry : layer.channels)
      if (entry.second->kind == Channel::FILE_STREAM && entry.second->state == BASS_LAYER_PLAYING)
        static_cast<FileStream *>(entry.second.get())->wait_for_data(n, layer.rate);
    mix_block(n);
    for (uint32_t i = 0; i < 2 * n; ++i) stereo[2 * done + i] = to_sample(layer.mix[i]);
    done += n;
  }
  return frames;
}

}  // extern "C"
