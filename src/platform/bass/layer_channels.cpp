// The sound library's channels; see layer_channels.h.
#include "platform/bass/layer_channels.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace bass_layer {

namespace {

// Maps 0 to -1.0, 128 to 0.0 and 255 to about 0.992, so silence is the byte 128.
inline float unsigned_byte(uint8_t b) { return (float(b) - 128.0f) / 128.0f; }

// The volume can push a peak above 1.0. The cap at 32768 keeps each side within 16 bits, so
// level() can pack two of them without the left spilling into the right.
inline uint32_t level_of(float peak) {
  const float v = peak * 32768.0f;
  return v >= 32768.0f ? 32768u : uint32_t(v);
}

}  // namespace

// ------------------------------------------------------------------ Channel

bool Channel::set_frequency(float) { return fail(BASS_LAYER_ERROR_PARAMETER, false); }

// Pan only turns down the far side: pan 0.5 gives left half of the volume and right all of it.
// Peaks are taken after volume and pan, so the level follows what this channel adds to the mix.
void Channel::add_to_mix(float *mix, const float *rendered, uint32_t frames, uint32_t window) {
  const float left = volume * (pan > 0 ? 1.0f - pan : 1.0f);
  const float right = volume * (pan < 0 ? 1.0f + pan : 1.0f);
  for (uint32_t i = 0; i < frames; ++i) {
    const float l = rendered[2 * i] * left, r = rendered[2 * i + 1] * right;
    mix[2 * i] += l;
    mix[2 * i + 1] += r;
    peak_[0] = std::max(peak_[0], std::fabs(l));
    peak_[1] = std::max(peak_[1], std::fabs(r));
    // The count runs on across blocks, so a window may span several calls. mix_block passes a
    // fiftieth of the rate, 882 frames at 44100 Hz.
    if (++peak_frames_ >= window) {
      shown_[0] = peak_[0], shown_[1] = peak_[1];
      peak_[0] = peak_[1] = 0;
      peak_frames_ = 0;
    }
  }
}

// Takes the larger of the last full window and the one still filling, so a new loud sound shows at
// once. Left is in the low half: peaks of 1.0 and 0.5 give 0x40008000.
uint32_t Channel::level() const {
  return level_of(std::max(shown_[0], peak_[0])) | level_of(std::max(shown_[1], peak_[1])) << 16;
}

void Channel::clear_level() {
  peak_[0] = peak_[1] = shown_[0] = shown_[1] = 0;
  peak_frames_ = 0;
}

// ------------------------------------------------------------------- Module

MusicChannel::MusicChannel(uint32_t handle, openmpt_module *module, uint32_t flags, uint32_t rate)
    : Channel(MUSIC, handle), module_(module), rate_(rate) {
  this->flags = flags;
  apply_flags();
}

// The channel owns the module from construction on.
MusicChannel::~MusicChannel() { openmpt_module_destroy(module_); }

// Must run after each change of flags, as libopenmpt keeps its own settings. A repeat count of -1
// loops forever and 0 plays once; a ramping strength of -1 is the library's default and 0 turns
// ramping off.
void MusicChannel::apply_flags() {
  openmpt_module_set_repeat_count(module_, flags & BASS_LAYER_MUSIC_LOOP ? -1 : 0);
  openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                  flags & BASS_LAYER_MUSIC_RAMP ? -1 : 0);
}

uint32_t MusicChannel::render(float *out, uint32_t frames, uint32_t rate) {
  const uint32_t got =
      uint32_t(openmpt_module_read_interleaved_float_stereo(module_, int32_t(rate_of(rate)), frames, out));
  frames_played_ += got;
  // A short read means the song is over: mix_block stops the channel on it, and ended_ makes the
  // next play start from the top.
  if (got < frames) ended_ = true;
  return got;
}

bool MusicChannel::play(bool restart) {
  if (restart || ended_) {
    openmpt_module_set_position_order_row(module_, 0, 0);
    frames_played_ = 0;
    ended_ = false;
  }
  state = BASS_LAYER_PLAYING;
  return true;
}

// Packs the position the way BASS_ChannelSetPosition unpacks it: order 3, row 16 gives 0x00100003.
uint32_t MusicChannel::order_row() const {
  const uint32_t order = uint32_t(openmpt_module_get_current_order(module_)) & 0xFFFF;
  const uint32_t row = uint32_t(openmpt_module_get_current_row(module_)) & 0xFFFF;
  return order | row << 16;
}

bool MusicChannel::set_order_row(uint32_t order, uint32_t row) {
  if (int32_t(order) >= openmpt_module_get_num_orders(module_)) return fail(BASS_LAYER_ERROR_POSITION, false);
  const int32_t pattern = openmpt_module_get_order_pattern(module_, int32_t(order));
  // An order entry without a pattern yields a negative number; it has no rows to check against.
  if (pattern >= 0 && int32_t(row) >= openmpt_module_get_pattern_num_rows(module_, pattern))
    return fail(BASS_LAYER_ERROR_POSITION, false);
  // libopenmpt's jump already starts the new position from silence, which
  // is what BASS_LAYER_MUSIC_POSITION_RESET asks for.
  openmpt_module_set_position_order_row(module_, int32_t(order), int32_t(row));
  // Without this, the next play would rewind to the start instead of going on from the new
  // position.
  ended_ = false;
  return true;
}

// -------------------------------------------------------------- User stream

UserStream::UserStream(uint32_t handle, uint32_t rate, BassStreamProc proc, void *user)
    : Channel(USER_STREAM, handle), created_rate_(rate), frequency_(float(rate)), proc_(proc), user_(user) {}

// Zero restores the rate given at creation. The negated range test also rejects NaN, which a plain
// "less than" test would let through.
bool UserStream::set_frequency(float hz) {
  if (hz == 0) hz = float(created_rate_);
  if (!(hz >= 100.0f && hz <= 200000.0f)) return fail(BASS_LAYER_ERROR_PARAMETER, false);
  frequency_ = hz;
  return true;
}

// Drops bytes fetched but not yet played. A phase of 2.0 makes the next render fetch two bytes
// before its first output, filling both current_ and next_ and leaving the phase at 0.
void UserStream::restart_source() {
  buffered_ = taken_ = 0;
  source_ended_ = false;
  ended_ = false;
  phase_ = 2.0;
  current_ = next_ = 0;
}

bool UserStream::play(bool restart) {
  // Only an explicit restart zeroes the position; playing on after an end mark keeps counting.
  if (restart) consumed_ = 0;
  // A stream that met its end mark asks its callback again.
  if (restart || ended_) restart_source();
  state = BASS_LAYER_PLAYING;
  return true;
}

void UserStream::stop() {
  Channel::stop();
  restart_source();
}

// Hands out one byte, calling the callback only when the buffer is empty. The end mark may come
// together with data: those bytes are played first, and ENDED is returned once they are used up.
UserStream::Fetch UserStream::fetch(uint32_t want, uint8_t *byte) {
  if (taken_ == buffered_) {
    if (source_ended_) return ENDED;
    want = std::clamp(want, 1u, uint32_t(sizeof buffer_));
    const uint32_t result = proc_(handle, buffer_, want, user_);
    source_ended_ = (result & BASS_LAYER_STREAM_END) != 0;
    // The count is capped at what was asked for, so a callback that reports more cannot lead reads
    // past the buffer.
    buffered_ = std::min(result & ~BASS_LAYER_STREAM_END, want);
    taken_ = 0;
    if (!buffered_) return source_ended_ ? ENDED : NOTHING_NOW;
  }
  *byte = buffer_[taken_++];
  ++consumed_;
  return GOT;
}

// Resamples by drawing a line between two neighbouring source samples, with phase_ as the place
// between them. At 22050 Hz into 44100 Hz the step is 0.5, so every second output frame is a
// midpoint.
uint32_t UserStream::render(float *out, uint32_t frames, uint32_t rate) {
  const double step = double(frequency_) / rate;
  for (uint32_t i = 0; i < frames; ++i) {
    while (phase_ >= 1.0) {
      uint8_t b;
      // Enough for the rest of the block plus the two samples that prime the interpolation: 441
      // frames at step 0.5 ask for 223 bytes.
      const uint32_t want = uint32_t(std::ceil((frames - i) * step)) + 2;
      const Fetch f = fetch(want, &b);
      if (f == ENDED) {
        ended_ = true;
        return i;
      }
      // Returning the full count keeps the channel playing through the gap. phase_ stays at 1.0 or
      // more, so the next render asks again.
      if (f == NOTHING_NOW) {
        std::fill(out + 2 * i, out + 2 * frames, 0.0f);
        return frames;
      }
      current_ = next_;
      next_ = unsigned_byte(b);
      phase_ -= 1.0;
    }
    const float v = current_ + (next_ - current_) * float(phase_);
    out[2 * i] = out[2 * i + 1] = v;
    phase_ += step;
  }
  return frames;
}

// -------------------------------------------------------------- File stream

FileStream::FileStream(uint32_t handle, mpg123_handle_struct *decoder, const BassFileProcs &procs, void *user,
                       uint32_t flags, long rate, int channels)
    : Channel(FILE_STREAM, handle),
      decoder_(decoder),
      procs_(procs),
      user_(user),
      ring_(2 * RING_FRAMES),
      rate_(rate),
      channels_(channels) {
  this->flags = flags;
}

bool FileStream::start_decoder() {
  try {
    thread_ = std::thread([this] { decode_loop(); });
  } catch (const std::system_error &) {
    return false;
  }
  // Set only once the thread runs: if the start fails, the destructor must not call the caller's
  // close.
  owns_file_ = true;
  return true;
}

FileStream::~FileStream() {
  {
    // quit_ is set under the lock so that the decoder cannot miss it between testing its condition
    // and going to sleep.
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  room_.notify_all();
  // A decoder inside the read callback comes back once its caller's file
  // gives up (the caller's stop comes before the free).
  if (thread_.joinable()) thread_.join();
  // The file and the decoder may go only after the join, since the thread uses both.
  if (owns_file_ && procs_.close) procs_.close(user_);
  mpg123_delete(decoder_);
}

// Needs lock_ held and room in the ring for all the frames; it does not check. Mono is copied to
// both sides.
void FileStream::push_decoded(const float *samples, size_t count, int channels) {
  const size_t frames = count / size_t(channels);
  for (size_t f = 0; f < frames; ++f) {
    const uint32_t at = (ring_read_ + ring_count_) % RING_FRAMES;
    const float l = samples[f * channels];
    ring_[2 * at] = l;
    ring_[2 * at + 1] = channels > 1 ? samples[f * channels + 1] : l;
    ++ring_count_;
  }
}

void FileStream::decode_loop() {
  std::vector<float> decoded(4096 * 2);
  std::vector<uint8_t> input(4096);
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    room_.wait(hold, [this] { return quit_ || ring_free() >= 1152; });
    if (quit_) return;
    const int channels = channels_;
    // Limited to the free room, so push_decoded always fits: while the lock is off, render can
    // only make more room. The most asked for, 4096 stereo frames, is exactly the size of decoded.
    const size_t want = std::min<size_t>(ring_free(), 4096) * size_t(channels) * sizeof(float);
    hold.unlock();
    size_t done = 0;
    const int r = mpg123_read(decoder_, reinterpret_cast<unsigned char *>(decoded.data()), want, &done);
    uint32_t got_input = 0;
    bool need_input = r == MPG123_NEED_MORE || r == MPG123_ERR;
    if (need_input && !input_ended_) {
      // No lock is held here: the read may wait for the card's data.
      in_read_.store(true);
      got_input = procs_.read(input.data(), uint32_t(input.size()), user_);
      in_read_.store(false);
      if (got_input) mpg123_feed(decoder_, input.data(), got_input);
    }
    long rate = 0;
    int new_channels = 0, encoding = 0;
    if (r == MPG123_NEW_FORMAT) mpg123_getformat(decoder_, &rate, &new_channels, &encoding);
    hold.lock();
    // These samples were decoded before any new format was taken over, so they are split by the
    // old channel count.
    if (done) push_decoded(decoded.data(), done / sizeof(float), channels);
    if (r == MPG123_NEW_FORMAT && rate > 0 && new_channels > 0) rate_ = rate, channels_ = new_channels;
    if (r == MPG123_DONE) decoder_done_ = true;
    // The end takes two rounds: the first empty read marks the input as ended, and the decoder is
    // done when it asks for input again after that.
    if (need_input && !got_input) {
      if (!input_ended_) input_ended_ = true;
      else decoder_done_ = true;  // nothing more to come out of the decoder
    }
    data_.notify_all();
    if (decoder_done_) return;
  }
}

// Interpolates as UserStream::render does, but from the decoder's ring. With the ring empty, a
// finished decoder gives a short count, which ends the channel; otherwise the block is filled with
// silence and marked as stalled.
uint32_t FileStream::render(float *out, uint32_t frames, uint32_t rate) {
  std::lock_guard<std::mutex> hold(lock_);
  const double step = double(rate_) / rate;
  uint32_t popped = 0;
  stalled_ = false;
  uint32_t i = 0;
  for (; i < frames; ++i) {
    while (phase_ >= 1.0) {
      if (!ring_count_) {
        if (decoder_done_) {
          if (popped) room_.notify_all();
          return i;
        }
        stalled_ = true;
        std::fill(out + 2 * i, out + 2 * frames, 0.0f);
        if (popped) room_.notify_all();
        return frames;
      }
      current_[0] = next_[0], current_[1] = next_[1];
      next_[0] = ring_[2 * ring_read_], next_[1] = ring_[2 * ring_read_ + 1];
      ring_read_ = (ring_read_ + 1) % RING_FRAMES;
      --ring_count_;
      ++popped;
      ++consumed_frames_;
      phase_ -= 1.0;
    }
    const float p = float(phase_);
    out[2 * i] = current_[0] + (next_[0] - current_[0]) * p;
    out[2 * i + 1] = current_[1] + (next_[1] - current_[1]) * p;
    phase_ += step;
  }
  if (popped) room_.notify_all();
  return frames;
}

bool FileStream::play(bool) {
  std::lock_guard<std::mutex> hold(lock_);
  // Not seekable: a restart goes on where it is.
  if (decoder_done_ && !ring_count_) return fail(BASS_LAYER_ERROR_ENDED, false);
  state = BASS_LAYER_PLAYING;
  return true;
}

// Counts source frames, not mixed ones, in the sample size the flags chose: 1000 stereo frames are
// 4000 bytes, or 8000 as float. bytes_per_second uses the same sizes, so the two divide into
// seconds.
uint64_t FileStream::position_bytes() const {
  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t sample_bytes = flags & BASS_LAYER_FILE_FLOAT ? 4 : 2;
  return consumed_frames_ * uint64_t(channels_) * sample_bytes;
}

double FileStream::bytes_per_second(uint32_t) const {
  std::lock_guard<std::mutex> hold(lock_);
  const double sample_bytes = flags & BASS_LAYER_FILE_FLOAT ? 4 : 2;
  return double(rate_) * channels_ * sample_bytes;
}

uint32_t FileStream::active_state() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state == BASS_LAYER_PLAYING && stalled_ ? BASS_LAYER_STALLED : state;
}

// Lets vantor_bass_pull wait for the decoder instead of rendering a gap, for a second at most.
void FileStream::wait_for_data(uint32_t frames, uint32_t rate) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  auto reading_since = Clock::now();
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // Source frames the block will use, plus two for priming: 441 frames at 44100 Hz from a 48000
    // Hz stream need 482.
    const double needed = std::ceil(frames * double(rate_) / rate) + 2;
    // With less room than this the decoder itself is waiting for render to take frames, so waiting
    // here would gain nothing.
    if (ring_count_ >= needed || decoder_done_ || ring_free() < 1152) return;
    const auto now = Clock::now();
    if (now >= deadline) return;
    // Time counts only while the decoder sits in the read callback; after 20 ms there the source
    // is taken to have nothing to give.
    if (!in_read_.load()) reading_since = now;
    else if (now - reading_since > std::chrono::milliseconds(20)) return;
    // The wait is short because in_read_ changes without a notification and has to be polled.
    data_.wait_for(hold, std::chrono::milliseconds(2));
  }
}

}  // namespace bass_layer
