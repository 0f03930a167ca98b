// Stand-in sound frame: no renderer runs yet, so every frame is empty. The
// stereo preset is read for real: the AY mixer tables are built from it.
#include "sound/sound_frame.h"

#include <cstdio>

#include "config/ini_reader.h"
#include "config/settings.h"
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
uint32_t ay_volume_table[2][6][32];

void read_stereo_preset() {
  char value[256];
  char key[80];
  const char* name = config.stereo_index < stereo_preset_count ? stereo_preset_names[config.stereo_index] : "";
  std::snprintf(key, sizeof key, "STEREO.%s", name ? name : "");
  ini_read_string("AY", key, "100,10,66,66,10,100", value, sizeof value, ini_path);
  int s[6];
  if (std::sscanf(value, "%d,%d,%d,%d,%d,%d", &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]) != 6)
    std::sscanf("100,10,66,66,10,100", "%d,%d,%d,%d,%d,%d", &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
  for (int i = 0; i < 6; ++i) config.stereo[i] = s[i];
}
