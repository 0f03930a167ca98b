// Program entry and the start-up sequence. The steps of subsystems that are
// not built yet join init_emulator in their place as they land.
#include "machine/startup.h"

#include <cstdio>
#include <strings.h>
#include <xmmintrin.h>

#include "config/settings.h"
#include "host/console.h"
#include "host/cpu_info.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/z80_cpu.h"
#include "platform/process.h"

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
  load_config(ini_name);
}

int vantor_main(int argc, char **argv)
{
  _mm_setcsr(_mm_getcsr() | 0x8000);  // flush denormal results to zero
  bind_to_first_processor();
  install_console_handlers();
  print_banner();
  init_emulator(argc - 1, argv + 1);
  // The host frame loop is not built yet: the start-up ends here.
  exit_emulator(EXIT_NORMAL);
}
