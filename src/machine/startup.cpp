// Program entry and the start-up sequence. The steps of subsystems that are
// not built yet join init_emulator in their place as they land.
#include "machine/startup.h"

#include <cstdio>
#include <strings.h>
#include <xmmintrin.h>

#include <unistd.h>

#include <cstring>

#include "config/apply_config.h"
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
#include "storage/tape_player.h"

namespace {

// A switch: '-' and the letter, any case. ('/' starts an absolute path here.)
bool is_switch(const char *arg, const char *name)
{
  return arg && arg[0] == '-' && strcasecmp(arg + 1, name) == 0;
}

void print_banner()
{
  set_console_color(CON_BANNER);
  std::printf("vantor 0.37.6 ZX Spectrum emulator (built %s)\n", __DATE__);
  std::printf("YM2203 FM synthesis core version 1.4A\n");
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

}  // namespace

const char *find_ini_argument(int count, char **args)
{
  const char *name = nullptr;
  for (int i = 0; i + 1 < count; ++i)
    if (is_switch(args[i], "i")) name = args[++i];
  return name;
}

void init_emulator(int count, char **args)
{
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
  init_host();
  apply_config();
  reset_to_default();
  // Disk, snapshot and command-line files join here once the file loader
  // exists; until then they are not loaded.
  load_breakpoints();
  temp.png_ok = load_libpng() ? 1 : 0;
  if (config.dir[0]) {
    char folder[PATH_LEN];
    resolve_program_path(folder, config.dir);
    if (chdir(folder) != 0) {
      print_errorf("cannot change to the working folder %s", folder);
    }
  }
}

int vantor_main(int argc, char **argv)
{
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
