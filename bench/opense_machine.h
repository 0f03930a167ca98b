// Benchmark support: the Pentagon of the shipped INI booted into OpenSE
// BASIC's idle loop, headless, sound off, its program folder a scratch
// folder that is removed again.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/apply_config.h"
#include "config/settings.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"

// False when opense-basic is not installed.
inline bool boot_opense() {
  namespace fs = std::filesystem;
  if (!fs::exists("/usr/share/spectrum-roms/opense.rom")) return false;
  const fs::path folder = fs::temp_directory_path() / ("vantor_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The label file the build ships beside the program.
  std::error_code no_labels;
  fs::copy_file(fs::path(VANTOR_SOURCE_DIR) / "res" / "sos.l", folder / "sos.l", no_labels);
  set_program_path((folder / "vantor").c_str());
  make_z80_flag_tables();
  init_video_tables();
  video_mode_setter = set_headless_video_mode;  // no window
  load_config((fs::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
  config.sound_enabled = 0;
  apply_config();
  reset_to_default();
  for (int i = 0; i < 150; ++i) emulate_frame();  // into the idle loop
  fs::remove_all(folder);
  return true;
}
