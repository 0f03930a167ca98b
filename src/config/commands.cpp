// The main commands. They run between two emulated frames, so they may
// change the machine and the settings freely; only the pause and the dialogs
// block, in loops of their own that keep the window's events flowing.
#include "config/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/apply_config.h"
#include "config/file_dialog.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "debugger/debug_services.h"
#include "host/console.h"
#include "host/dialogs.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/models.h"
#include "machine/reset.h"
#include "machine/zx_input.h"
#include "platform/clipboard.h"
#include "platform/sdl_video.h"
#include "screen/filters.h"
#include "screen/status.h"
#include "screen/video_buffer.h"
#include "sound/sound_frame.h"
#include "storage/disk_writers.h"
#include "storage/file_loader.h"
#include "storage/snapshots.h"
#include "storage/tape_player.h"

uint8_t pause_active;

bool (*clipboard_text_source)(std::string &text) = read_clipboard_text;
uint32_t (*pause_event_source)() = pump_messages;

namespace {

void show_status(uint32_t frames, const char *format, ...) __attribute__((format(printf, 2, 3)));
void show_status(uint32_t frames, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(status_text, sizeof status_text, format, args);
  va_end(args);
  status_frames = frames;
}

const char *on_off(uint8_t value) { return value ? "on" : "off"; }

void sleep_ms(unsigned ms) { usleep(ms * 1000u); }

// The key (or button) that ended the pause must be up before emulation goes
// on, or it would reach the machine or fire its action again.
void wait_for_release(uint32_t (*events)()) {
  sleep_ms(20);
  while (events()) sleep_ms(10);
}

bool is_scorpion() { return config.model == MODEL_SCORPION || config.model == MODEL_PROFSCORP; }

void quick_load_from(const char *name) {
  char path[PATH_LEN];
  resolve_program_path(path, name);
  if (!path[0]) return;
  if (load_any_file(path)) show_status(30, "Quick load from %s", name);
}

}  // namespace

void report_not_available(const char *what) { show_status(30, "%s: not available", what); }

// The next instruction of the CPU the monitor shows enters it.
void enter_monitor() {
  debug_break = 1;
  Z80Cpu *c = cpu_by_index[debug_cpu & 1];
  if (!c) c = &cpu;
  c->debug_path = 1;
  c->break_now = 1;
}

void pause_emulation() {
  // "pause" at the top right of the picture, 32 pixels from its right edge.
  if (temp.src_width >= 32 && temp.src_height >= 9) {
    const uint32_t row_bytes = temp.src_width / 4;
    print_osd_text(video_buffer + row_bytes + (temp.src_width - 32) / 4, "pause", 0x0F, 0);
  }
  if (!temp.minimized) present_frame();

  pause_active = 1;
  stop_sound();
  save_client_area();
  window_active = 0;
  const bool window = window_exists();
  if (window) {
    window_show_cursor(true);
    window_grab_mouse(false);
  }

  // Nothing can end the wait without a window. A close request ends the
  // program from the window's own event handling; Ctrl+C in the console is
  // taken here as the host loop would, and ends the pause once confirmed.
  if (window || pause_event_source != pump_messages) {
    while (!pause_event_source() && !exit_flag) {
      poll_console_interrupt();
      sleep_ms(10);
    }
    wait_for_release(pause_event_source);
  }

  window_active = 1;
  if (window) {
    window_show_cursor(config.joy_mouse || (!config.full_scr && !config.mouse_locked) || debug_break);
    window_grab_mouse(config.mouse_locked && !debug_break);
  }
  restart_sound();
  pause_active = 0;
}

void toggle_fullscreen() {
  if (!(temp.render_flags & (RF_GDI | RF_BLT | RF_OVERLAY))) {
    show_status(30, "only for overlay/gdi modes");
    return;
  }
  config.full_scr ^= 1;
  apply_video_filter();
}

void toggle_leds() {
  config.leds ^= 1;
  show_status(50, "leds %s", on_off(config.leds));
}

void toggle_max_speed() {
  config.sound_enabled ^= 1;
  if (!config.sound_enabled) {
    temp.skip_frames = config.skip_frame_max_speed;
    stop_sound();
  } else {
    temp.skip_frames = config.skip_frame;
    restart_sound();
  }
  show_max_speed_status();
  set_process_priority();
}

void show_max_speed_status() { show_status(50, "Max speed: %s", config.sound_enabled ? "NO" : "YES"); }

void toggle_tape() {
  if (tape_is_playing()) stop_tape();
  else if (tape_stream_loaded()) play_tape();
}

void reset_to_rom(int kind) {
  show_status(50, "Reset to %s", rom_mode_name(kind));
  magic_nmi_pending = 0;
  cpu.nmi_active = 0;
  reset_machine(kind);
}

void reset_to_basic128() { reset_to_rom(ROM_MODE_128); }
void reset_to_service() { reset_to_rom(ROM_MODE_SYS); }
void reset_to_basic() { reset_to_rom(ROM_MODE_SOS); }

void reset_to_basic48_locked() {
  reset_to_rom(ROM_MODE_SOS);
  // Basic 48 with the 128K paging locked until the next reset; the latches
  // only, the paging already shows that ROM.
  comp.latch_7ffd = 0x30;
  comp.latch_eff7 |= 0x04;
}

void reset_to_dos() {
  if (config.beta128) reset_to_rom(ROM_MODE_DOS);
}

void reset_to_cache() {
  if (config.cache) reset_to_rom(ROM_MODE_CACHE);
}

void nmi_to_rom(int kind) {
  if (kind) set_rom_mode(kind);
  show_status(50, "NMI to %s", rom_mode_name(kind));
  comp.latch_quorum_00 = 0;
  perform_nmi();
}

void nmi_in_place() {
  magic_nmi_pending = 1;
  // The ATM-TURBO 3 takes it at its next interrupt window.
  if (config.model != MODEL_ATM3) nmi_to_rom(ROM_MODE_KEEP);
}

void nmi_to_dos() {
  // A Scorpion in its Basic ROM would leave TR-DOS at once: the NMI waits
  // (a second of frames at most) until the program runs above the ROM.
  if (is_scorpion() && !(comp.machine_flags & MF_DOS_ROM) && cpu.pc.w <= 0x3FFF) {
    magic_nmi_pending = int32_t(config.frame * 50);
    return;
  }
  nmi_to_rom(ROM_MODE_DOS);
}

void nmi_to_cache() { nmi_to_rom(ROM_MODE_CACHE); }

void open_tape_browser() {
  settings_last_page = "TAPE";
  // From the monitor ("mon.tapebrowser") its own picture comes back after.
  if (debug_break) open_settings_from_monitor();
  else open_settings();
}

void save_with_dialog() {
  under_modal_pattern([] { save_image_as(-1); });
}

void load_with_dialog() {
  under_modal_pattern([] { load_file_dialog(0); });
}

void quick_save_to(const char *name) {
  char path[PATH_LEN];
  resolve_program_path(path, name);
  if (!path[0]) return;
  // The snapshot goes to a file of its own next to the old one, which is
  // replaced only when every byte was written: a full disk or a failed
  // write leaves the previous quick save intact.
  char temp_path[PATH_LEN + 8];
  std::snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", path);
  const int fd = mkstemp(temp_path);
  if (fd < 0) return;
  // mkstemp makes the file private; a snapshot gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE *file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    unlink(temp_path);
    return;
  }
  bool ok = save_sna(file);
  ok = std::fflush(file) == 0 && ok;
  ok = fsync(fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temp_path, path) == 0) {
    show_status(30, "Quick save to %s", name);
    return;
  }
  print_errorf("quick save to %s failed, the old file is kept", path);
  unlink(temp_path);
}

void quick_save1() { quick_save_to("qsave1.sna"); }
void quick_save2() { quick_save_to("qsave2.sna"); }
void quick_save3() { quick_save_to("qsave3.sna"); }
void quick_load1() { quick_load_from("qsave1.sna"); }
void quick_load2() { quick_load_from("qsave2.sna"); }
void quick_load3() { quick_load_from("qsave3.sna"); }

void toggle_keystick() { input.typer_state = input.typer_state == TYPER_STICKY ? TYPER_NORMAL : TYPER_STICKY; }

void toggle_autofire() {
  config.autofire_on ^= 1;
  input.autofire_count = 1;  // the fire state changes on the next frame
  show_status(30, "autofire %s", on_off(config.autofire_on));
}

void toggle_xt_keyboard() {
  config.atm_kbd ^= 1;
  if (config.atm_kbd) show_status(50, "ATM mode on. emulator hotkeys disabled");
  else show_status(50, "ATM mode off");
}

void copy_clipboard_to_typer() {
  clear_paste_text(input);  // also back to the normal keyboard state
  std::string text;
  if (!clipboard_text_source(text) || text.empty()) return;
  paste_text_utf8(input, text.c_str());
}

void paste_text() { copy_clipboard_to_typer(); }

void set_window_single() { set_window_scale(1); }
void set_window_double() { set_window_scale(2); }

void maximize_window() {
  if (config.full_scr) {
    show_status(50, "impossible in fullscreen mode");
    return;
  }
  window_maximize();
  window_layout_changed();
}
