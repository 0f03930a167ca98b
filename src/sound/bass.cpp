// Loading and binding the sound library; see bass.h.
#include "sound/bass.h"

#include <cstdio>
#include <string>

#include "config/settings.h"
#include "host/console.h"
#include "platform/sdl_audio.h"
#include "platform/shared_library.h"

// Fills the table `bass` from the shared library and takes it down again. load_bass opens the
// library and checks its version before it looks up the other names, then tests that the needed
// ones were found, and last gives the library's mix to the sound device. release_gs_library goes
// the other way: the mix is detached first, the library is closed after that, and the table is
// cleared, so bass_loaded() turns false.
BassApi bass;

namespace {

// The address is cast to the slot's own type, so the compiler can't notice a name that doesn't
// belong to its slot. A failed lookup isn't reported here; that is left to require.
template <typename F>
void bind(F &slot, const char *name) {
  slot = reinterpret_cast<F>(shared_library_symbol(bass.handle, name));
}

// The first of these missing is named by the fatal message (the order in
// which they are checked is not the order in which they are bound).
template <typename F>
void require(F slot, const char *name) {
  if (!slot) fatal_errorf("can't import BASS API: %s", name);
}

}  // namespace

void load_bass(const char *path) {
  const std::string default_path = std::string(program_folder()) + "/" + BASS_LIBRARY_NAME;
  const char *error = "";
  // Slots left from an earlier load or from a test's fakes must not pass for entry points of this
  // library.
  bass = BassApi{};
  bass.handle = shared_library_open(path ? path : default_path.c_str(), &error);
  if (!bass.handle) {
    print_error(error);
    fatal_errorf("can't load %s", BASS_LIBRARY_NAME);
  }

  bind(bass.BASS_GetVersion, "BASS_GetVersion");
  // Unsigned subtraction makes one comparison check both ends: 0x02040F00 gives 0x0F00 and passes,
  // while 0x02030C00 wraps to 0xFFFF0C00 and is refused.
  if (!bass.BASS_GetVersion || bass.BASS_GetVersion() - 0x02040000u > 0xFFFF)
    fatal_error("unexpected BASS version. vantor requires BASS 2.4");

  bind(bass.BASS_ErrorGetCode, "BASS_ErrorGetCode");
  bind(bass.BASS_Init, "BASS_Init");
  bind(bass.BASS_Free, "BASS_Free");
  bind(bass.BASS_Pause, "BASS_Pause");
  bind(bass.BASS_Start, "BASS_Start");
  bind(bass.BASS_Stop, "BASS_Stop");
  bind(bass.BASS_SetConfig, "BASS_SetConfig");
  bind(bass.BASS_GetConfig, "BASS_GetConfig");
  bind(bass.BASS_GetInfo, "BASS_GetInfo");
  bind(bass.BASS_MusicFree, "BASS_MusicFree");
  bind(bass.BASS_MusicLoad, "BASS_MusicLoad");
  bind(bass.BASS_ChannelPlay, "BASS_ChannelPlay");
  bind(bass.BASS_ChannelPause, "BASS_ChannelPause");
  bind(bass.BASS_ChannelStop, "BASS_ChannelStop");
  bind(bass.BASS_ChannelGetPosition, "BASS_ChannelGetPosition");
  bind(bass.BASS_ChannelSetPosition, "BASS_ChannelSetPosition");
  bind(bass.BASS_ChannelSetAttribute, "BASS_ChannelSetAttribute");
  bind(bass.BASS_ChannelFlags, "BASS_ChannelFlags");
  bind(bass.BASS_ChannelGetLevel, "BASS_ChannelGetLevel");
  bind(bass.BASS_ChannelBytes2Seconds, "BASS_ChannelBytes2Seconds");
  bind(bass.BASS_ChannelIsActive, "BASS_ChannelIsActive");
  bind(bass.BASS_StreamCreate, "BASS_StreamCreate");
  bind(bass.BASS_StreamCreateFileUser, "BASS_StreamCreateFileUser");
  bind(bass.BASS_StreamFree, "BASS_StreamFree");

  // Each name bound above except BASS_GetVersion, which is already tested, is checked here; a
  // newly bound one needs its own line in this list too.
  require(bass.BASS_Init, "BASS_Init");
  require(bass.BASS_Free, "BASS_Free");
  require(bass.BASS_Pause, "BASS_Pause");
  require(bass.BASS_Start, "BASS_Start");
  require(bass.BASS_Stop, "BASS_Stop");
  require(bass.BASS_MusicFree, "BASS_MusicFree");
  require(bass.BASS_MusicLoad, "BASS_MusicLoad");
  require(bass.BASS_GetConfig, "BASS_GetConfig");
  require(bass.BASS_SetConfig, "BASS_SetConfig");
  require(bass.BASS_GetInfo, "BASS_GetInfo");
  require(bass.BASS_ChannelFlags, "BASS_ChannelFlags");
  require(bass.BASS_ChannelSetAttribute, "BASS_ChannelSetAttribute");
  require(bass.BASS_ChannelGetPosition, "BASS_ChannelGetPosition");
  require(bass.BASS_ChannelSetPosition, "BASS_ChannelSetPosition");
  require(bass.BASS_ChannelGetLevel, "BASS_ChannelGetLevel");
  require(bass.BASS_ChannelBytes2Seconds, "BASS_ChannelBytes2Seconds");
  require(bass.BASS_ChannelIsActive, "BASS_ChannelIsActive");
  require(bass.BASS_ChannelPlay, "BASS_ChannelPlay");
  require(bass.BASS_ChannelPause, "BASS_ChannelPause");
  require(bass.BASS_ChannelStop, "BASS_ChannelStop");
  require(bass.BASS_ErrorGetCode, "BASS_ErrorGetCode");
  require(bass.BASS_StreamCreate, "BASS_StreamCreate");
  require(bass.BASS_StreamCreateFileUser, "BASS_StreamCreateFileUser");
  require(bass.BASS_StreamFree, "BASS_StreamFree");

  // These two are not put through require, so a library without them still loads.
  bind(bass.read_output, "vantor_bass_read_output");
  bind(bass.pull, "vantor_bass_pull");
  audio_set_extra_source(bass.read_output);
}

void release_gs_library() {
  if (!bass.handle) return;
  // The sound device must not call into a library that is going away.
  audio_set_extra_source(nullptr);
  // This has to run while the library is still mapped, as its code goes away with the close below.
  if (bass.BASS_Free) bass.BASS_Free();
  shared_library_close(bass.handle);
  // With the handle null again, a second call returns at its first line.
  bass = BassApi{};
}
