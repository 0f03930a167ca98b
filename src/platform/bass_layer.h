// The sound library that plays the high-level General Sound's samples and
// module and decodes the VS1001's MP3 stream: a shared library of our own
// (libvantor_bass.so, built next to the program) over libopenmpt and
// libmpg123, with the 25 entry points the General Sound code binds by name
// (sound/bass.h) and two of its own for the emulator's sound device and for
// tests.
//
// The library mixes every playing channel at the rate given to BASS_Init,
// 16-bit stereo, on a mixer thread of its own, paced by the emulator's sound
// device while it takes the mix and by the host clock otherwise; the stream
// callbacks run on that thread, the file callbacks on one decode thread per
// file stream. The mix waits in a short queue that the emulator's sound
// device takes from (vantor_bass_read_output); nothing else plays it.
//
// How the library reads what its callers pass:
// - BASS_Init device -1 is the emulator's sound output: it fails with
//   BASS_LAYER_ERROR_DEVICE when the rate is outside 8,000..192,000 Hz or
//   the mixer thread will not start, and with BASS_LAYER_ERROR_ALREADY when
//   the library is started already. Device -2 is no sound: the mixer runs
//   all the same (callbacks are called, positions move on) and its output is
//   dropped; any other device fails. Flag 256 asks for the latency figure:
//   the information record's min_buffer then holds the lead the mixer needs
//   to never run dry (two update periods), 0 without the flag.
// - BASS_MusicLoad flags 0x8204: 0x4 loops the module at its end, 0x200
//   ramps volume changes (libopenmpt's usual ramping; without it none),
//   0x8000 makes a position change start on silence (the notes that were
//   sounding stop). Rate 0 plays at the mixer's rate.
// - BASS_StreamCreate: flag 1 is 8-bit unsigned mono (the only form taken);
//   the frequency attribute then sets the rate the callback's bytes play at.
// - BASS_StreamCreateFileUser flags 0x100100: 0x100 decodes to floating
//   point (positions count 4 bytes a sample), 0x100000 reads the file as a
//   stream that arrives in blocks: no length, no seeking, the decoder looks
//   for the first frame for as long as data comes. System 1 (buffered) is
//   the only system taken.
// - Configuration option 0 is the buffer length in ms (how far ahead of the
//   host clock the mixer keeps its output), option 1 the update period in ms
//   (how often the mixer thread wakes). BASS_LAYER_CONFIG_MANUAL (set before
//   BASS_Init) starts no mixer thread: vantor_bass_pull then mixes on demand.
#pragma once

#include <cstddef>
#include <cstdint>

// The library is built with hidden symbols; these are its exports.
#define BASS_LAYER_API __attribute__((visibility("default")))

extern "C" {

typedef uint32_t (*BassStreamProc)(uint32_t handle, void *buffer, uint32_t length, void *user);

// The user file of BASS_StreamCreateFileUser, in the order the caller fills
// it: close, length, read, seek.
struct BassFileProcs {
  void (*close)(void *user);
  uint64_t (*length)(void *user);
  uint32_t (*read)(void *buffer, uint32_t length, void *user);
  int (*seek)(uint64_t offset, void *user);
};

// BASS_GetInfo's record; min_buffer is its ninth 32-bit field.
struct BassInfo {
  uint32_t init_flags;
  int32_t device;
  uint32_t rate;
  uint32_t channels;       // 2
  uint32_t bits;           // 16
  uint32_t update_period;  // ms
  uint32_t buffer_length;  // ms
  uint32_t live_channels;  // musics and streams in existence
  uint32_t min_buffer;     // ms, with init flag 256
};
static_assert(offsetof(BassInfo, min_buffer) == 32, "the ninth field");

BASS_LAYER_API uint32_t BASS_GetVersion();
BASS_LAYER_API int32_t BASS_ErrorGetCode();
BASS_LAYER_API int BASS_Init(int32_t device, uint32_t rate, uint32_t flags, void *window, const void *reserved);
BASS_LAYER_API int BASS_Free();
BASS_LAYER_API int BASS_Pause();
BASS_LAYER_API int BASS_Start();
BASS_LAYER_API int BASS_Stop();
BASS_LAYER_API int BASS_SetConfig(uint32_t option, uint32_t value);
BASS_LAYER_API uint32_t BASS_GetConfig(uint32_t option);
BASS_LAYER_API int BASS_GetInfo(BassInfo *info);
BASS_LAYER_API int BASS_MusicFree(uint32_t handle);
BASS_LAYER_API uint32_t BASS_MusicLoad(int memory, const void *file, uint64_t offset, uint32_t length, uint32_t flags,
                                       uint32_t rate);
BASS_LAYER_API int BASS_ChannelPlay(uint32_t handle, int restart);
BASS_LAYER_API int BASS_ChannelPause(uint32_t handle);
BASS_LAYER_API int BASS_ChannelStop(uint32_t handle);
BASS_LAYER_API uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode);
BASS_LAYER_API int BASS_ChannelSetPosition(uint32_t handle, uint64_t position, uint32_t mode);
BASS_LAYER_API int BASS_ChannelSetAttribute(uint32_t handle, uint32_t attribute, float value);
BASS_LAYER_API uint32_t BASS_ChannelFlags(uint32_t handle, uint32_t flags, uint32_t mask);
BASS_LAYER_API uint32_t BASS_ChannelGetLevel(uint32_t handle);
BASS_LAYER_API double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t position);
BASS_LAYER_API uint32_t BASS_ChannelIsActive(uint32_t handle);
BASS_LAYER_API uint32_t BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags, BassStreamProc proc,
                                          void *user);
BASS_LAYER_API uint32_t BASS_StreamCreateFileUser(uint32_t system, uint32_t flags, const BassFileProcs *procs,
                                                  void *user);
BASS_LAYER_API int BASS_StreamFree(uint32_t handle);

// Takes up to `frames` mixed stereo frames from the output queue (the
// emulator's sound device, on its own thread); returns how many it gave.
BASS_LAYER_API uint32_t vantor_bass_read_output(int16_t *stereo, uint32_t frames);
// Manual mixing: mixes `frames` stereo frames at once on the caller's
// thread and returns them (0 unless the library was started with
// BASS_LAYER_CONFIG_MANUAL). A playing file stream whose decoder has not
// caught up is waited for (up to a second, less while its decoder waits for
// input), so that a test sees every decoded sample.
BASS_LAYER_API uint32_t vantor_bass_pull(int16_t *stereo, uint32_t frames);

}  // extern "C"

constexpr uint32_t BASS_LAYER_VERSION = 0x02040100;

// Configuration options.
constexpr uint32_t BASS_LAYER_CONFIG_BUFFER = 0;
constexpr uint32_t BASS_LAYER_CONFIG_UPDATE_PERIOD = 1;
constexpr uint32_t BASS_LAYER_CONFIG_MANUAL = 0x10000;

// Devices and init flags.
constexpr int32_t BASS_LAYER_DEVICE_DEFAULT = -1;
constexpr int32_t BASS_LAYER_DEVICE_NO_SOUND = -2;
constexpr uint32_t BASS_LAYER_INIT_LATENCY = 256;

// Flags.
constexpr uint32_t BASS_LAYER_STREAM_8BIT = 1;
constexpr uint32_t BASS_LAYER_MUSIC_LOOP = 0x4;
constexpr uint32_t BASS_LAYER_MUSIC_RAMP = 0x200;
constexpr uint32_t BASS_LAYER_MUSIC_POSITION_RESET = 0x8000;
constexpr uint32_t BASS_LAYER_FILE_FLOAT = 0x100;
constexpr uint32_t BASS_LAYER_FILE_BLOCK = 0x100000;
constexpr uint32_t BASS_LAYER_FILE_BUFFERED = 1;

// Channel attributes, position modes, states, the stream end mark.
constexpr uint32_t BASS_LAYER_ATTRIB_FREQ = 1;
constexpr uint32_t BASS_LAYER_ATTRIB_VOL = 2;
constexpr uint32_t BASS_LAYER_ATTRIB_PAN = 3;
constexpr uint32_t BASS_LAYER_POS_BYTE = 0;
constexpr uint32_t BASS_LAYER_POS_MUSIC_ORDER = 1;  // order in bits 0-15, row in 16-31
constexpr uint32_t BASS_LAYER_STOPPED = 0;
constexpr uint32_t BASS_LAYER_PLAYING = 1;
constexpr uint32_t BASS_LAYER_STALLED = 2;  // a file stream waiting for data
constexpr uint32_t BASS_LAYER_PAUSED = 3;
constexpr uint32_t BASS_LAYER_STREAM_END = 0x80000000u;
constexpr uint32_t BASS_LAYER_NO_LEVEL = 0xFFFFFFFFu;

// BASS_ErrorGetCode: the last failure of the calling thread.
enum : int32_t {
  BASS_LAYER_OK = 0,
  BASS_LAYER_ERROR_NOT_STARTED = 1,  // no BASS_Init yet
  BASS_LAYER_ERROR_ALREADY = 2,      // BASS_Init twice
  BASS_LAYER_ERROR_HANDLE = 3,       // no such channel, or the wrong kind
  BASS_LAYER_ERROR_PARAMETER = 4,    // a value out of range
  BASS_LAYER_ERROR_FORMAT = 5,       // a rate, channel count or flag the library does not take
  BASS_LAYER_ERROR_DATA = 6,         // not a module, or no MP3 frame before the data ended
  BASS_LAYER_ERROR_POSITION = 7,     // an order or row the module does not have
  BASS_LAYER_ERROR_MEMORY = 8,
  BASS_LAYER_ERROR_THREAD = 9,        // a decode thread would not start
  BASS_LAYER_ERROR_DEVICE = 10,       // see BASS_Init above
  BASS_LAYER_ERROR_ENDED = 11,        // a file stream has played to its end
  BASS_LAYER_ERROR_NOT_PLAYING = 12,  // a pause of a channel that is not playing
};
