// The sound library (platform/bass_layer.h) as the General Sound code calls
// it: its entry points in one table `bass`, bound by load_bass from the
// shared library next to the program and freed by the exit path. Tests may
// fill the table with fakes of their own instead.
#pragma once

#include "platform/bass_layer.h"

struct BassApi {
  void *handle;  // the library (null: not loaded)
  decltype(&::BASS_GetVersion) BASS_GetVersion;
  decltype(&::BASS_ErrorGetCode) BASS_ErrorGetCode;
  decltype(&::BASS_Init) BASS_Init;
  decltype(&::BASS_Free) BASS_Free;
  decltype(&::BASS_Pause) BASS_Pause;
  decltype(&::BASS_Start) BASS_Start;
  decltype(&::BASS_Stop) BASS_Stop;
  decltype(&::BASS_SetConfig) BASS_SetConfig;
  decltype(&::BASS_GetConfig) BASS_GetConfig;
  decltype(&::BASS_GetInfo) BASS_GetInfo;
  decltype(&::BASS_MusicFree) BASS_MusicFree;
  decltype(&::BASS_MusicLoad) BASS_MusicLoad;
  decltype(&::BASS_ChannelPlay) BASS_ChannelPlay;
  decltype(&::BASS_ChannelPause) BASS_ChannelPause;
  decltype(&::BASS_ChannelStop) BASS_ChannelStop;
  decltype(&::BASS_ChannelGetPosition) BASS_ChannelGetPosition;
  decltype(&::BASS_ChannelSetPosition) BASS_ChannelSetPosition;
  decltype(&::BASS_ChannelSetAttribute) BASS_ChannelSetAttribute;
  decltype(&::BASS_ChannelFlags) BASS_ChannelFlags;
  decltype(&::BASS_ChannelGetLevel) BASS_ChannelGetLevel;
  decltype(&::BASS_ChannelBytes2Seconds) BASS_ChannelBytes2Seconds;
  decltype(&::BASS_ChannelIsActive) BASS_ChannelIsActive;
  decltype(&::BASS_StreamCreate) BASS_StreamCreate;
  decltype(&::BASS_StreamCreateFileUser) BASS_StreamCreateFileUser;
  decltype(&::BASS_StreamFree) BASS_StreamFree;
  // The library's own two: its mix for the sound device, and manual mixing.
  decltype(&::vantor_bass_read_output) read_output;
  decltype(&::vantor_bass_pull) pull;
};

extern BassApi bass;

// The library's file name, as the messages give it.
constexpr const char *BASS_LIBRARY_NAME = "libvantor_bass.so";

// Loads the library (from `path`, or BASS_LIBRARY_NAME in the program's
// folder) and binds its entry points; every failure is fatal ("can't load
// libvantor_bass.so", "unexpected BASS version. vantor requires BASS 2.4",
// "can't import BASS API: " and the first missing name). Its mix joins the
// host sound device.
void load_bass(const char *path = nullptr);
inline bool bass_loaded() { return bass.handle != nullptr; }

// At exit: BASS_Free (when bound), then the library is unloaded.
void release_gs_library();
