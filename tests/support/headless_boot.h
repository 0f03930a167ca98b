// Test support: the machine of an INI file booted in the test's own process
// as the program would boot it, with the picture drawn headless at the GDI
// driver's 8 bits: the reference the window tests compare the window with.
// The program's path points into a scratch folder meanwhile, so nothing is
// written beside the test program.
#pragma once

#include <string>

#include "../config/test_folder.h"
#include "config/apply_config.h"
#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"

class HeadlessBoot {
 public:
  explicit HeadlessBoot(const std::string &ini_path) : saved_program_(program_path()) {
    set_program_path(scratch_.file("vantor").c_str());
    video_mode_setter = set_headless_video_mode;
    temp.out_bpp = 8;
    make_z80_flag_tables();
    init_video_tables();
    load_config(ini_path.c_str());
    apply_config();
    reset_to_default();
  }
  ~HeadlessBoot() { set_program_path(saved_program_.c_str()); }
  HeadlessBoot(const HeadlessBoot &) = delete;
  HeadlessBoot &operator=(const HeadlessBoot &) = delete;

 private:
  TestFolder scratch_;
  std::string saved_program_;
};
