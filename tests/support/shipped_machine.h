// Test support: a fixture base for tests that run the whole machine on the
// shipped INI. The program's own folder points at a scratch folder, so the
// files it keeps next to itself (CMOS, snapshots, settings) never touch the
// tree; TearDown puts the old program path back and removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/apply_config.h"
#include "config/settings.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/screen_tables.h"

class ShippedMachineTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  std::string saved_program;

  // A fresh scratch folder named after `tag` becomes the program's folder.
  void enter_scratch_folder(const char *tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = pattern;
    saved_program = program_path();
    set_program_path((folder / "vantor").c_str());
  }

  // Loads res/vantor.ini, applies it and resets; `before_apply` may change
  // the loaded settings first (a null sound output, say).
  void boot_shipped_settings(void (*before_apply)() = nullptr) {
    make_z80_flag_tables();
    init_video_tables();
    load_config((std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini").c_str());
    if (before_apply) before_apply();
    apply_config();
    reset_to_default();
  }

  void TearDown() override {
    if (!saved_program.empty()) set_program_path(saved_program.c_str());
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};
