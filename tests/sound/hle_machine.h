// Test support for the tests of the sound library and the high-level
// General Sound: a Pentagon whose port decoder reaches the high-level model,
// and the exit path's release of the library with the start-up state back,
// so that the next test in the same process starts the library afresh.
#pragma once

#include "../support/port_machine.h"
#include "machine/port_devices.h"
#include "machine/ports.h"
#include "sound/bass.h"
#include "sound/gshlbass.h"
#include "sound/vs1001.h"

// The machine with [SOUND] GSTYPE `gs_type` at 44.1 kHz and the default
// volumes; the model's state is fresh, the library is not touched.
inline void set_up_gs_machine(uint8_t gs_type) {
  reset_port_machine(MODEL_PENTAGON);
  port_devices = default_port_devices();
  config.gs_type = gs_type;
  config.gs_vol = 8000;
  config.bass_vol = 8000;
  config.sound_fq = 44100;
  gs_hle = GsHle{};
  hle_bass_started = 0;
}

// What the exit path does with the library (the decoder's readers
// stopped, the library freed), and the start-up state back.
inline void release_sound_library() {
  vs_stop_worker();
  release_gs_library();
  mp3_started = 0;
  mp3_chip.stream.store(0);
  hle_bass_started = 0;
  gs_hle.music = 0;
  for (GsHleChannel& ch : gs_hle.channels) ch.stream = 0;
}
