// Test support: a recording fake of the sound library in the `bass` table.
// Every call is noted as a line ("Init -1 44100 256", "SetAttribute 513 2
// 1"); a call named in `failing` returns its failure value. Streams are
// numbered from 0x201, the module is 0x101, the MP3 stream 0x301.
#pragma once

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sound/bass.h"

namespace fake_bass {

// Shared by all the fakes below: a test sets the return values and the failing names, the fakes
// append to calls, and install() starts a new run. The lock guards the record, the failing names,
// the stream counter and the file callbacks; error_code, level, order_row, seconds and min_buffer
// are read without it.
struct State {
  std::mutex lock;  // the MP3 stream thread calls in too
  std::vector<std::string> calls;
  std::set<std::string> failing;
  int32_t error_code = 0x29;
  uint32_t next_stream = 0x201;
  uint32_t level = 0;               // what GetLevel returns
  uint32_t order_row = 0x00050002;  // GetPosition mode 1: order 2, row 5
  double seconds = 0;               // Bytes2Seconds
  uint32_t min_buffer = 20;         // GetInfo's ninth field
  // Kept as a pointer, not copied, so the caller's table must live until StreamFree has called
  // close through it.
  const BassFileProcs *file_procs = nullptr;
  void *file_user = nullptr;
};
inline State state;

// The format attribute lets the compiler check each call's arguments against its format string.
inline void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void note(const char *format, ...) {
  // vsnprintf cuts a longer line to 159 characters and the terminating zero. Formatting is done
  // before the lock is taken, so only the append is guarded.
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(state.lock);
  state.calls.push_back(line);
}

// Takes the lock itself, and std::mutex is not recursive, so a caller already holding it would
// deadlock.
inline bool fails(const char *name) {
  std::lock_guard<std::mutex> hold(state.lock);
  return state.failing.count(name) != 0;
}

// Swapping empties the record as it is read, so a second call returns only what was noted since
// the first.
inline std::vector<std::string> take_calls() {
  std::lock_guard<std::mutex> hold(state.lock);
  std::vector<std::string> c;
  c.swap(state.calls);
  return c;
}

inline uint32_t GetVersion() { return 0x02040000; }
// The same code is given whichever call failed, since no fake changes it.
inline int32_t ErrorGetCode() { return state.error_code; }
inline int Init(int32_t device, uint32_t rate, uint32_t flags, void *, const void *) {
  note("Init %d %u %u", device, rate, flags);
  // The default device and the others fail separately: with only "Init" in failing, device -1
  // returns 0 while device -2 still returns 1.
  return !fails(device == -1 ? "Init" : "Init -2");
}
inline int Free() {
  note("Free");
  return 1;
}
inline int Pause() {
  note("Pause");
  return 1;
}
inline int Start() {
  note("Start");
  return 1;
}
inline int Stop() {
  note("Stop");
  return 1;
}
inline int SetConfig(uint32_t option, uint32_t value) {
  note("SetConfig %u %u", option, value);
  return 1;
}
inline uint32_t GetConfig(uint32_t option) {
  note("GetConfig %u", option);
  return 10;
}
inline int GetInfo(BassInfo *info) {
  note("GetInfo");
  *info = BassInfo{};
  // Every other field stays zero from the reset above.
  info->min_buffer = state.min_buffer;
  return 1;
}
inline int MusicFree(uint32_t h) {
  note("MusicFree %u", h);
  return 1;
}
inline uint32_t MusicLoad(int memory, const void *, uint64_t offset, uint32_t length, uint32_t flags, uint32_t rate) {
  // Handles are noted in decimal elsewhere, so the module 0x101 appears as 257. The memory pointer
  // is left out because its value would differ between runs.
  note("MusicLoad %d %llu %u 0x%X %u", memory, (unsigned long long)offset, length, flags, rate);
  return fails("MusicLoad") ? 0 : 0x101;
}
inline int ChannelPlay(uint32_t h, int restart) {
  note("Play %u %d", h, restart);
  return !fails("Play");
}
inline int ChannelPause(uint32_t h) {
  // The line starts like the one from Pause() but carries a handle; the name to put in failing is
  // "ChannelPause".
  note("Pause %u", h);
  return !fails("ChannelPause");
}
inline int ChannelStop(uint32_t h) {
  note("ChannelStop %u", h);
  return !fails("ChannelStop");
}
inline uint64_t ChannelGetPosition(uint32_t h, uint32_t mode) {
  note("GetPosition %u %u", h, mode);
  return mode == 1 ? state.order_row : 1234;
}
inline int ChannelSetPosition(uint32_t h, uint64_t position, uint32_t mode) {
  note("SetPosition %u %llu %u", h, (unsigned long long)position, mode);
  return !fails("SetPosition");
}
inline int ChannelSetAttribute(uint32_t h, uint32_t attribute, float value) {
  note("SetAttribute %u %u %g", h, attribute, double(value));
  // Indexed by attribute number, so each can fail alone: "SetAttribute vol" fails attribute 2 and
  // leaves 1 and 3 working. The bound below keeps larger numbers from reading past the array.
  static const char *names[] = {"", "SetAttribute freq", "SetAttribute vol", "SetAttribute pan"};
  return !fails(attribute < 4 ? names[attribute] : "");
}
inline uint32_t ChannelFlags(uint32_t h, uint32_t flags, uint32_t mask) {
  note("Flags %u 0x%X 0x%X", h, flags, mask);
  // Success echoes the flags passed in; the mask is only noted.
  return fails("Flags") ? 0 : flags;
}
inline uint32_t ChannelGetLevel(uint32_t h) {
  note("GetLevel %u", h);
  return state.level;
}
inline double ChannelBytes2Seconds(uint32_t h, uint64_t position) {
  note("Bytes2Seconds %u %llu", h, (unsigned long long)position);
  return state.seconds;
}
inline uint32_t ChannelIsActive(uint32_t h) {
  note("IsActive %u", h);
  return 1;
}
inline uint32_t StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags, BassStreamProc, void *) {
  note("StreamCreate %u %u %u", rate, channels, flags);
  // Tested before the lock is taken, as fails() locks too. A failed create uses up no number, so
  // the next success still gets the expected handle.
  if (fails("StreamCreate")) return 0;
  std::lock_guard<std::mutex> hold(state.lock);
  return state.next_stream++;
}
inline uint32_t StreamCreateFileUser(uint32_t system, uint32_t flags, const BassFileProcs *procs, void *user) {
  note("StreamCreateFileUser %u 0x%X", system, flags);
  std::lock_guard<std::mutex> hold(state.lock);
  state.file_procs = procs;
  state.file_user = user;
  // Looks in failing directly because the lock is already held here.
  return state.failing.count("StreamCreateFileUser") ? 0 : 0x301;
}
inline int StreamFree(uint32_t h) {
  note("StreamFree %u", h);
  const BassFileProcs *procs = nullptr;
  void *user = nullptr;
  {
    // The callbacks are copied under the lock and called after it is released; a close that
    // reached note() would otherwise deadlock.
    std::lock_guard<std::mutex> hold(state.lock);
    if (h == 0x301) procs = state.file_procs, user = state.file_user;
  }
  // Like the library: the MP3 stream's file is closed as it is freed.
  if (procs) procs->close(user);
  return !fails("StreamFree");
}

// The fake in `bass`, with a fresh record.
inline void install() {
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.calls.clear();
    state.failing.clear();
    state.next_stream = 0x201;
    state.level = 0;
    state.seconds = 0;
    // Without this, freeing 0x301 in a later test would call the callbacks of an earlier one.
    state.file_procs = nullptr;
  }
  // Entries not assigned below, such as pull and read_output, keep their BassApi defaults, so
  // nothing from a previously loaded library remains in the table.
  bass = BassApi{};
  bass.handle = dlopen(nullptr, RTLD_NOW);  // the program itself: closing it is harmless
  bass.BASS_GetVersion = GetVersion;
  bass.BASS_ErrorGetCode = ErrorGetCode;
  bass.BASS_Init = Init;
  bass.BASS_Free = Free;
  bass.BASS_Pause = Pause;
  bass.BASS_Start = Start;
  bass.BASS_Stop = Stop;
  bass.BASS_SetConfig = SetConfig;
  bass.BASS_GetConfig = GetConfig;
  bass.BASS_GetInfo = GetInfo;
  bass.BASS_MusicFree = MusicFree;
  bass.BASS_MusicLoad = MusicLoad;
  bass.BASS_ChannelPlay = ChannelPlay;
  bass.BASS_ChannelPause = ChannelPause;
  bass.BASS_ChannelStop = ChannelStop;
  bass.BASS_ChannelGetPosition = ChannelGetPosition;
  bass.BASS_ChannelSetPosition = ChannelSetPosition;
  bass.BASS_ChannelSetAttribute = ChannelSetAttribute;
  bass.BASS_ChannelFlags = ChannelFlags;
  bass.BASS_ChannelGetLevel = ChannelGetLevel;
  bass.BASS_ChannelBytes2Seconds = ChannelBytes2Seconds;
  bass.BASS_ChannelIsActive = ChannelIsActive;
  bass.BASS_StreamCreate = StreamCreate;
  bass.BASS_StreamCreateFileUser = StreamCreateFileUser;
  bass.BASS_StreamFree = StreamFree;
}

}  // namespace fake_bass
