// Program entry and the start-up sequence. The steps of subsystems that are
// not built yet join init_emulator in their place as they land.
#include "machine/startup.h"

#include <strings.h>
#include <xmmintrin.h>
#include <cstdio>

#include <unistd.h>

#include <cstring>

#include "config/apply_config.h"
#include "config/ini_reader.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/console.h"
#include "host/cpu_info.h"
#include "host/host_services.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/host_loop.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "platform/process.h"
#include "screen/screen_tables.h"
#include "sound/gs_services.h"
#include "sound/sound_frame.h"
#include "storage/file_loader.h"
#include "storage/hddio.h"
#include "storage/tape_player.h"

namespace {

// A switch: '-' and the letter, any case. ('/' starts an absolute path here.)
bool is_switch(const char *arg, const char *name) { return arg && arg[0] == '-' && strcasecmp(arg + 1, name) == 0; }

void print_banner() {
  set_console_color(CON_BANNER);
  std::printf("vantor 0.37.6 ZX Spectrum emulator (built %s)\n", __DATE__);
  std::printf("YM2203 FM synthesis core version 1.4A\n");
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

// The [AUTOLOAD] disks A-D, then its snapshot. Failures are reported and
// the start-up goes on.
void autoload_files() {
  for (int drive = 0; drive < 4; ++drive) {
    char key[8], value[512];
    std::snprintf(key, sizeof key, "disk%c", 'A' + drive);
    ini_read_string("AUTOLOAD", key, "", value, sizeof value, ini_path);
    if (!value[0]) continue;
    char path[512];
    resolve_program_path(path, value, sizeof path);
    if (!path[0]) continue;  // too long: refused with its message
    load_drive = drive;
    if (!load_any_file(path)) print_errorf("failed to autoload <%s>", value);
  }
  char value[512];
  ini_read_string("AUTOLOAD", "snapshot", "", value, sizeof value, ini_path);
  if (value[0]) {
    char path[512];
    resolve_program_path(path, value, sizeof path);
    if (path[0] && !load_any_file(path)) {
      set_console_color(CON_ERROR);
      std::printf("failed to start snapshot <%s>\n", value);
      set_console_color(CON_NORMAL);
    }
  }
}

// A command-line name as a full path; false (with a message) when it would
// not fit, so a cut name is never loaded.
bool full_path(const char *name, char *path, size_t size) {
  int n;
  if (name[0] == '/') {
    n = std::snprintf(path, size, "%s", name);
  } else {
    char cwd[512];
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    n = std::snprintf(path, size, "%s/%s", cwd, name);
  }
  if (n < 0 || size_t(n) >= size) {
    print_errorf("file name too long: %s", name);
    return false;
  }
  return true;
}

// Every argument that is not a switch is loaded; the INI switch takes its
// name along.
void load_command_line_files(int count, char **args) {
  bool failed = false;
  load_drive = 0;
  std::memset(drive_loaded, 0, sizeof drive_loaded);
  for (int i = 0; i < count; ++i) {
    if (args[i][0] == '-') {
      if (i + 1 < count && is_switch(args[i], "i")) ++i;
      continue;
    }
    char path[512];
    load_drive = -1;
    if (!full_path(args[i], path, sizeof path) || !load_any_file(path)) {
      print_errorf("error loading <%s>", args[i]);
      failed = true;
    }
  }
  if (failed && !ask_yes_no("Some files, specified in\r\ncommand line, failed to load\r\n\r\nContinue emulation?",
                            "File loading error"))
    exit_emulator(EXIT_NORMAL);
}

}  // namespace

const char *find_ini_argument(int count, char **args) {
  const char *name = nullptr;
  for (int i = 0; i + 1 < count; ++i)
    if (is_switch(args[i], "i")) name = args[++i];
  return name;
}

void init_emulator(int count, char **args) {
  report_host_cpu();
  const char *ini_name = find_ini_argument(count, args);
  temp.minimized = 0;
  temp.win9x = 0;
  make_z80_flag_tables();
  init_video_tables();
  std::memset(eff7_counters, 0, sizeof eff7_counters);
  load_config(ini_name);
  init_gs();
  open_kbd_led_device();
  free_tape();
  scan_physical_drives();
  init_host();
  apply_config();
  reset_to_default();
  autoload_files();
  load_breakpoints();
  temp.png_ok = load_libpng() ? 1 : 0;
  if (!temp.png_ok) {
    set_console_color(CON_WARNING);
    std::printf("warning: libpng12.dll not found or wrong version -> png support disabled\n");
    set_console_color(CON_NORMAL);
  }
  load_command_line_files(count, args);
  if (config.dir[0]) {
    char folder[PATH_LEN];
    resolve_program_path(folder, config.dir);
    if (chdir(folder) != 0) {
      print_errorf("cannot change to the working folder %s", folder);
    }
  }
}

int vantor_main(int argc, char **argv) {
  _mm_setcsr(_mm_getcsr() | 0x8000);  // flush denormal results to zero
  // A console is never created for the program here: the exit never waits
  // for a key.
  console_start_cursor = 1;
  bind_to_first_processor();
  install_console_handlers();
  print_banner();
  std::memcpy(comp.palette_map, default_palette_map, sizeof comp.palette_map);
  temp.palette_dirty = 1;
  init_emulator(argc - 1, argv + 1);
  apply_sound_timings();
  set_console_color(CON_NORMAL);
  for (;;) {
    // Returns only when the user cancelled the exit; emulation goes on.
    run_host_loop(&exit_flag);
    exit_flag = 0;
  }
}
