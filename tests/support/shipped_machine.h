// Test support: a fixture base for tests that run the whole machine on the
// shipped INI. The program's own folder points at a scratch folder, so the
// files it keeps next to itself (CMOS, snapshots, settings) never touch the
// tree; TearDown puts the old program path back and removes the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "config/apply_config.h"
#include "config/ini_reader.h"
#include "config/settings.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "screen/screen_tables.h"

class ShippedMachineTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;
  std::string saved_program;

  // A fresh scratch folder named after `tag` becomes the program's folder,
  // with the label file the program ships.
  void enter_scratch_folder(const char *tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    folder = pattern;
    saved_program = program_path();
    set_program_path((folder / "vantor").c_str());
    // The program's folder holds what the build ships beside the program.
    std::filesystem::copy_file(std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "sos.l", folder / "sos.l");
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

  // Loads the shipped INI with each change's lines put in place of the
  // lines of its section that begin with the same key (or added to the
  // section), and `appended` (whole sections, say) at its end, written into
  // the scratch folder; returns what the load printed.
  using IniChange = std::pair<std::string, std::string>;  // section, lines
  std::string load_shipped_with(const std::vector<IniChange> &changes, const std::string &appended = "") {
    std::ifstream in(std::filesystem::path(VANTOR_SOURCE_DIR) / "res" / "vantor.ini");
    std::stringstream text;
    std::string line;
    const std::string *lines = nullptr;  // the changes of the current section
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') {
        text << line << "\n";
        lines = nullptr;
        for (const IniChange &c : changes)
          if (line == "[" + c.first + "]") lines = &c.second;
        if (lines) text << *lines;
        continue;
      }
      bool replaced = false;
      if (lines) {
        std::istringstream added(*lines);
        std::string a;
        while (std::getline(added, a))
          if (a.find('=') != std::string::npos && line.rfind(a.substr(0, a.find('=') + 1), 0) == 0) replaced = true;
      }
      if (!replaced) text << line << "\n";
    }
    text << appended;
    const std::filesystem::path ini = folder / "vantor.ini";
    std::ofstream(ini) << text.str();
    ini_forget(ini.c_str());
    testing::internal::CaptureStdout();
    load_config(ini.c_str());
    return testing::internal::GetCapturedStdout();
  }
  std::string load_shipped_with(const std::string &section, const std::string &lines) {
    return load_shipped_with({{section, lines}});
  }

  void TearDown() override {
    if (!saved_program.empty()) set_program_path(saved_program.c_str());
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};
