// The sound library's channels (see platform/bass_layer.h): a module played
// by libopenmpt, a user stream fed by an 8-bit callback, and a file stream
// decoded by libmpg123 on a thread of its own. Each renders floating-point
// stereo at the mixer's rate; the mixer (bass_layer.cpp) applies volume and
// pan, keeps the level and owns the lock under which all of this runs. Only
// a file stream's decoder works outside that lock, under its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass_layer.h"

struct openmpt_module;
struct mpg123_handle_struct;

namespace bass_layer {

// The longest block the mixer renders at once, in frames.
constexpr uint32_t MAX_BLOCK = 1024;

// The calling thread's last failure (BASS_ErrorGetCode); every failing call
// sets it and returns its failure value.
void set_error(int32_t code);
template <typename T>
T fail(int32_t code, T result) {
  set_error(code);
  return result;
}

class Channel {
 public:
  enum Kind { MUSIC, USER_STREAM, FILE_STREAM };
  Channel(Kind kind, uint32_t handle) : kind(kind), handle(handle) {}
  virtual ~Channel() = default;
  Channel(const Channel &) = delete;
  Channel &operator=(const Channel &) = delete;

  // Renders up to `frames` stereo frames at `rate` into `out`, before volume
  // and pan. Fewer frames than asked: the channel has come to its end.
  virtual uint32_t render(float *out, uint32_t frames, uint32_t rate) = 0;
  // Playing starts (restart: from the beginning); false with the error set
  // when it cannot.
  virtual bool play(bool restart) = 0;
  // Stopped: the next play takes fresh data from the source.
  virtual void stop() { state = BASS_LAYER_STOPPED; }
  virtual uint64_t position_bytes() const = 0;
  // Bytes a second of the channel's own format (for positions).
  virtual double bytes_per_second(uint32_t mixer_rate) const = 0;
  virtual bool set_frequency(float hz);
  virtual uint32_t active_state() const { return state; }

  // Adds `frames` rendered frames to `mix` with volume and pan, and keeps
  // the peak of the last `window` frames for the level.
  void add_to_mix(float *mix, const float *rendered, uint32_t frames, uint32_t window);
  uint32_t level() const;  // left in bits 0-15, right in 16-31, 0..32768
  void clear_level();

  const Kind kind;
  const uint32_t handle;
  uint32_t state = BASS_LAYER_STOPPED;  // stopped, playing or paused
  uint32_t flags = 0;
  float volume = 1.0f;
  float pan = 0.0f;

 private:
  float peak_[2] = {};
  float shown_[2] = {};
  uint32_t peak_frames_ = 0;
};

class MusicChannel : public Channel {
 public:
  MusicChannel(uint32_t handle, openmpt_module *module, uint32_t flags, uint32_t rate);
  ~MusicChannel() override;
  uint32_t render(float *out, uint32_t frames, uint32_t rate) override;
  bool play(bool restart) override;
  uint64_t position_bytes() const override { return frames_played_ * 4; }
  double bytes_per_second(uint32_t mixer_rate) const override { return 4.0 * rate_of(mixer_rate); }
  // Order in bits 0-15, row in bits 16-31.
  uint32_t order_row() const;
  bool set_order_row(uint32_t order, uint32_t row);
  void apply_flags();

 private:
  uint32_t rate_of(uint32_t mixer_rate) const { return rate_ ? rate_ : mixer_rate; }
  openmpt_module *module_;
  uint32_t rate_;  // 0: the mixer's
  uint64_t frames_played_ = 0;
  bool ended_ = false;
};

class UserStream : public Channel {
 public:
  UserStream(uint32_t handle, uint32_t rate, BassStreamProc proc, void *user);
  uint32_t render(float *out, uint32_t frames, uint32_t rate) override;
  bool play(bool restart) override;
  void stop() override;
  uint64_t position_bytes() const override { return consumed_; }
  double bytes_per_second(uint32_t) const override { return frequency_; }
  bool set_frequency(float hz) override;

 private:
  enum Fetch { GOT, NOTHING_NOW, ENDED };
  Fetch fetch(uint32_t want, uint8_t *byte);
  void restart_source();

  const uint32_t created_rate_;
  float frequency_;
  BassStreamProc proc_;
  void *user_;
  uint8_t buffer_[4096];
  uint32_t buffered_ = 0, taken_ = 0;
  bool source_ended_ = false;
  bool ended_ = false;
  double phase_ = 2.0;  // >= 1: the next byte is due
  float current_ = 0, next_ = 0;
  uint64_t consumed_ = 0;
};

class FileStream : public Channel {
 public:
  // Takes over a decoder that has already found the stream's format.
  FileStream(uint32_t handle, mpg123_handle_struct *decoder, const BassFileProcs &procs, void *user, uint32_t flags,
             long rate, int channels);
  // Ends the decode thread, closes the user file once the decoder has
  // started on it, and frees the decoder.
  ~FileStream() override;
  bool start_decoder();  // false when the thread will not start
  uint32_t render(float *out, uint32_t frames, uint32_t rate) override;
  bool play(bool restart) override;
  uint64_t position_bytes() const override;
  double bytes_per_second(uint32_t) const override;
  uint32_t active_state() const override;
  // Manual mixing: waits until `frames` output frames at `rate` can be
  // rendered, the stream has ended, or its decoder waits for input.
  void wait_for_data(uint32_t frames, uint32_t rate);

 private:
  void decode_loop();
  // Under lock_: frames in the ring, and the decoder's free room.
  uint32_t ring_free() const { return RING_FRAMES - ring_count_; }
  void push_decoded(const float *samples, size_t count, int channels);

  static constexpr uint32_t RING_FRAMES = 16384;
  mpg123_handle_struct *decoder_;
  BassFileProcs procs_;
  void *user_;
  std::thread thread_;
  bool owns_file_ = false;

  mutable std::mutex lock_;  // guards everything below
  std::condition_variable room_, data_;
  std::vector<float> ring_;  // stereo frames
  uint32_t ring_read_ = 0, ring_count_ = 0;
  long rate_;
  int channels_;
  bool quit_ = false;
  bool input_ended_ = false;  // the read callback gave 0
  bool decoder_done_ = false;
  bool stalled_ = false;
  std::atomic<bool> in_read_{false};
  double phase_ = 2.0;
  float current_[2] = {}, next_[2] = {};
  uint64_t consumed_frames_ = 0;
};

}  // namespace bass_layer
