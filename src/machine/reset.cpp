// Machine reset and ROM modes. A reset restores the power-on latches of every
// model, resets the sound chips and the small devices, and then maps the ROM
// of the requested mode; the current frame goes on (cpu.t is kept).
#include "machine/reset.h"

#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/atm.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/ports.h"
#include "machine/zx_input.h"
#include "sound/ay_chip.h"
#include "sound/gs_services.h"
#include "sound/saa1099.h"
#include "sound/sound_frame.h"
#include "sound/ym2203.h"
#include "storage/ide.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"

namespace {

// The raster table refuses frames shorter than this; a reset keeps to it.
constexpr uint32_t MIN_FRAME_T = 2000;

bool is_atm2_or_3() { return config.model == MODEL_ATM710 || config.model == MODEL_ATM3; }

// The ATM 7.10 / ATM 3 TR-DOS start: DOS ROM pair at 0, RAM 5, 2, 0.
constexpr uint32_t atm_trdos_pages[4] = {0x101, 0x205, 0x202, 0x200};

void reset_sound_chips() {
  for (SoundChip& chip : ay_chips) {
    for (unsigned r = 0; r < 14; ++r) chip.regs[r] = 0;
    if (ay_has_fm(chip)) {
      chip.selected = 0;
      fm_reset(chip);
    }
    const uint32_t select_after = chip.selected;
    // Write every register twice (value ^ 1, then the value) so that the
    // chip's derived state follows the stored registers.
    for (unsigned r = 0; r < 16; ++r) {
      const uint8_t value = chip.regs[r];
      chip.selected = uint8_t(r);
      ay_write(chip, 0, uint8_t(value ^ 1));
      ay_write(chip, 0, value);
    }
    chip.selected = ay_has_fm(chip) ? uint8_t(select_after) : 0;
  }
  saa_write_address(0x1C);
  saa_write_data(0, 2);
}

}  // namespace

const char* rom_mode_name(int mode) {
  switch (mode) {
    case ROM_MODE_SOS: return "Basic 48";
    case ROM_MODE_DOS: return "TR-DOS";
    case ROM_MODE_SYS: return "Service ROM";
    case ROM_MODE_128: return "Basic 128";
    case ROM_MODE_CACHE: return "Cache";
    default: return "???";
  }
}

void set_rom_mode(int mode) {
  if (mode == ROM_MODE_CACHE) {
    comp.machine_flags |= MF_CACHE;
    apply_banks();
    return;
  }
  comp.latch_1ffd &= uint8_t(~0x07);
  comp.latch_dffd &= uint8_t(~0x10);
  comp.machine_flags &= uint8_t(~MF_CACHE);
  switch (mode) {
    case ROM_MODE_128:
      comp.machine_flags &= uint8_t(~MF_DOS_ROM);
      comp.latch_7ffd &= uint8_t(~0x10);
      break;
    case ROM_MODE_SOS:
      comp.machine_flags &= uint8_t(~MF_DOS_ROM);
      comp.latch_7ffd |= 0x10;
      if (config.model == MODEL_PLUS3) comp.latch_7ffd |= 0x20;  // lock the paging
      break;
    case ROM_MODE_SYS:
      comp.machine_flags |= MF_DOS_ROM;
      comp.latch_7ffd &= uint8_t(~0x10);
      break;
    case ROM_MODE_DOS:
      comp.machine_flags |= MF_DOS_ROM;
      // The ATM 7.10 / ATM 3 DOS ROM pair sits where 7FFD bit 4 is clear.
      if (is_atm2_or_3()) comp.latch_7ffd &= uint8_t(~0x10);
      else comp.latch_7ffd |= 0x10;
      break;
    default: break;
  }
  apply_banks();
}

void reset_machine(int mode) {
  comp.latch_eff7 = uint8_t((comp.latch_eff7 & config.eff7_mask) | 0x10);

  config.frame = ula_frame_setting < MIN_FRAME_T ? MIN_FRAME_T : ula_frame_setting;
  cpu.frame_t = config.frame;

  comp.ay_select = 0;

  build_ay_mixer();  // stereo and volume presets, tables, sound timings

  comp.frame_start_t = 0;
  comp.frames = 0;
  comp.latch_1ffd = comp.latch_fdfd = comp.latch_dffd = comp.latch_7ffd = 0;
  comp.latch_7efd = comp.latch_quorum_80 = comp.latch_quorum_00 = 0;
  comp.atm3_bf = comp.atm3_be_count = 0;
  comp.igro_latch[0] = 0;
  comp.igro_latch[1] = 2;

  if (is_atm2_or_3()) {
    if (mode == ROM_MODE_DOS) {
      write_atm_port77(0x4300, 0xE3);  // page registers on, DOS off
      for (auto& set : comp.atm_pages)
        for (unsigned w = 0; w < 4; ++w) set[w] = atm_trdos_pages[w];
    } else {
      write_atm_port77(0, 0);  // page registers off: the boot ROM everywhere
    }
  }

  if (config.model == MODEL_ATM450) {
    if (mode == ROM_MODE_DOS) {
      write_atm450_control(0xE0);
      comp.atm450_ctrl[1] = 0;
    } else {
      const uint8_t old = comp.atm450_ctrl[0];
      comp.atm450_ctrl[0] = 0x80;
      if ((old & 0x40) && config.atm_mem_swap) swap_ram_lines();
      if (!(old & 0x80)) set_banks();
      comp.atm450_ctrl[1] = 0x80;
    }
  }

  comp.machine_flags = 0;
  comp.ay_select = 0;

  reset_z80_control(cpu);
  cpu.atm_int_enable = 1;

  reset_tape_player();
  // The reset line clears the Beta 128's system register, which holds the
  // WD1793 in reset: no command, delay or motor time measured on the old
  // time base may outlive it (a controller left busy would wait for the old
  // time to come round again).
  fdc_reset_state();
  reset_sound_chips();
  if (config.ay_scheme == AY_SCHEME_DWEP) port_out(0xFFFD, 0xFF);
  if (config.gs_reset) {
    if (config.gs_type == GS_Z80) gs_reset();
    else if (config.gs_type == GS_BASS) gs_hle_reset();
  }

  if (config.model == MODEL_PROFI || config.model == MODEL_ATM450 || is_atm2_or_3()) {
    for (unsigned i = 0; i < 16; ++i) comp.palette_map[i] = default_palette_map[i];
    temp.palette_dirty = 1;
  }

  comp.ide_write_hi = comp.ide_write_toggle = comp.ide_hi_direct = 0;
  comp.ide_read_hi = comp.ide_read_toggle = 0;
  ide_reset_channel();

  reset_atm_keyboard();

  if (mode == ROM_MODE_DOS && !config.beta128) mode = ROM_MODE_SOS;
  if (mode == ROM_MODE_CACHE && !config.cache) mode = ROM_MODE_SOS;
  if (mode != ROM_MODE_KEEP) set_rom_mode(mode);
}
