// Stand-in sound frame: no renderer runs yet, so every frame is empty.
#include "sound/sound_frame.h"

#include "host/temp_state.h"
#include "machine/main_cpu.h"

namespace {
uint8_t silent_frame[4];
}

uint8_t* frame_samples = silent_frame;
uint32_t spbsize;

void sound_frame_start() { temp.sound_frame_t = cpu.t; }
void flush_sound_frame() { spbsize = 0; }
void apply_sound_timings() {}
void apply_gs_timings() {}
void read_stereo_preset() {}
void ay_build_volume_tables() {}
