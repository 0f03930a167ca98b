// Applying the configuration. Running it twice in a row gives the same
// state; the order matters (the ROM set may switch General Sound or Beta 128
// off before the steps that use them).
#include "config/apply_config.h"

#include <cstdio>
#include <cstring>

#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/zx_input.h"
#include "platform/priority.h"
#include "screen/filters.h"
#include "sound/ay_chip.h"
#include "sound/sound_frame.h"
#include "storage/hddio.h"
#include "storage/ide.h"
#include "storage/modem.h"
#include "storage/sdcard.h"

namespace {

constexpr const char* DEFAULT_VOLTAB =
    "0000,0340,04C0,06F2,0A44,0F13,1510,227E,289F,414E,5B21,7258,905E,B550,D7A0,FFFF";

// [AY] "VOLTAB.<name>": 16 levels (each used twice) or 32, four hex digits
// and a comma each; anything shorter than 15 full levels gives the default.
// With no preset line in [AY] at all the default table is used as it is.
void read_volume_levels() {
  char value[512] = {};
  const char* name = config.voltab_index < voltab_preset_count ? voltab_preset_names[config.voltab_index] : nullptr;
  if (name) {
    char key[80];
    std::snprintf(key, sizeof key, "VOLTAB.%s", name);
    ini_read_string("AY", key, DEFAULT_VOLTAB, value, sizeof value - 1, ini_path);
  } else {
    std::snprintf(value, sizeof value, "%s", DEFAULT_VOLTAB);
  }
  if (value[74] != ',') std::snprintf(value, sizeof value, "%s", DEFAULT_VOLTAB);
  if (value[79] == ',') {
    for (unsigned i = 0; i < 32; ++i) {
      unsigned level = 0;
      std::sscanf(value + 5 * i, "%X", &level);
      config.volume_levels[i] = level;
    }
  } else {
    for (unsigned i = 0; i < 16; ++i) {
      unsigned level = 0;
      std::sscanf(value + 5 * i, "%X", &level);
      config.volume_levels[2 * i] = config.volume_levels[2 * i + 1] = level;
    }
  }
}

void build_volume_tables() {
  for (unsigned chip = 0; chip < 2; ++chip) {
    ay_chips[chip].kind = config.ay_chip;
    for (unsigned k = 0; k < 6; ++k) {
      // Under PSEUDO the second chip takes each channel's pair swapped.
      unsigned c = (chip == 1 && config.ay_scheme == AY_SCHEME_PSEUDO) ? (k ^ 1) : k;
      for (unsigned l = 0; l < 32; ++l) {
        uint64_t product = uint64_t(config.ay_vol) * uint32_t(config.stereo[c]);
        ay_volume_table[chip][k][l] = uint32_t(product * config.volume_levels[l] / 19660500u);
      }
    }
  }
}

}  // namespace

void build_ay_mixer() {
  if (config.ay_scheme < AY_SCHEME_QUADRO) comp.ay_select = 0;
  read_stereo_preset();
  read_volume_levels();
  build_volume_tables();
  apply_gs_timings();
  apply_sound_timings();
}

void set_process_priority() {
  if (config.high_priority && config.share_cpu) set_high_process_priority(config.sound_enabled != 0);
}

void apply_config() {
  // The timing preset first: the frame length, the host ticks and the
  // sound frame sizes below all derive from its values.
  if (config.ula_preset < ula_preset_count) read_ula_preset();

  comp.latch_eff7 |= 0x10;
  config.frame = ula_frame_setting;
  cpu.frame_t = config.frame;
  if (config.int_fq) temp.ticks_per_frame = uint64_t((long double)temp.cpu_hz / (long double)config.int_fq + 1);

  load_zx_key_layout(config);
  load_rom_set();

  if (config.int_fq) {
    temp.samples_per_frame_x64 = config.sound_fq * 64 / config.int_fq;
    temp.samples_per_frame = temp.samples_per_frame_x64 >> 6;
  }
  temp.skip_frames = config.sound_enabled ? config.skip_frame : config.skip_frame_max_speed;

  reset_key_matrix();
  input.autofire_count = 1;

  open_com_port(config.modem);

  load_atari_palette();
  apply_video_filter();
  // The raster table may have raised the frame length; the CPU follows it.
  cpu.frame_t = config.frame;

  build_ay_mixer();

  open_ata_device(ide[0], config.hdd[0]);
  open_ata_device(ide[1], config.hdd[1]);

  if (config.atm_kbd) std::memset(&input.atm_kbd, 0xFF, 8);

  // The cards keep their protocol state; only the image files change.
  if (config.gs_type == GS_Z80) {
    close_sdcard_image(sd_ngs);
    open_sdcard_image(sd_ngs, config.ngs_sdcard);
  }
  if (config.zc) {
    close_sdcard_image(sd_zc);
    open_sdcard_image(sd_zc, config.zc_sdcard);
  }

  // The host palette was loaded by the filter's palette build above.
  set_process_priority();
}
