// The exit question, the user's exit and the single end of the program.
// Steps of devices that are not built yet join exit_emulator as they land;
// each releases only what it set up.
#include "machine/exit_path.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/console.h"
#include "host/host_services.h"
#include "machine/cmos.h"
#include "sound/bass.h"
#include "sound/sound_record.h"
#include "sound/vs1001.h"
#include "sound/ym2203.h"
#include "storage/disk_writers.h"
#include "storage/modem.h"
#include "storage/tape_player.h"

uint8_t exit_flag;
uint8_t exiting;
uint8_t disks_asked;
uint32_t console_start_cursor;

bool confirm_exit() {
  if (!config.confirm_exit) return true;
  return ask_yes_no("Exit ?", "Vantor");
}

void request_exit() {
  stop_sound();
  // Cancel, or a disk still unsaved after its dialog, goes back to emulation.
  if (!ask_changed_disks(true)) return;
  console_start_cursor = 1;
  disks_asked = 1;
  exit_emulator(EXIT_NORMAL);
}

void exit_emulator(int code) {
  if (exiting) {
    // A fatal error inside the exit path itself: end at once rather than
    // run the releases a second time.
    std::fflush(stdout);
    _exit(code);
  }
  exiting = 1;
  if (sound_rec.mode != REC_OFF) toggle_sound_recording();
  if (!disks_asked) ask_changed_disks(false);
  free_tape();
  release_host();
  vs_stop_worker();
  if (config.gs_type) release_gs_library();
  close_kbd_led_device();
  // Files written back here are written only when they were loaded or are
  // new (cmos_file_ok, nvram_file_ok, and the same rule for the breakpoint
  // file): a fatal error before the start-up read them must not replace
  // them with empty images.
  save_cmos_nvram();
  close_com_port();
  save_breakpoints();
  free_fm_chips();
  set_console_color(CON_NORMAL);
  std::fputs("\nsee you later!\n", stdout);
  std::fflush(stdout);
  // The Ctrl+C handler stays to the end: without it a Ctrl+C during the last
  // steps would end the process by the signal instead of with `code`.
  std::exit(code);
}
