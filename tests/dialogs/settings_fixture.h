// Test support for the settings sheet: the shipped INI in a scratch program
// folder (with the lines a test changes), loaded and applied on the
// headless video path, the sheet run through its hot-key action with dialog
// steps, and helpers to reach its pages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "config/file_dialog.h"
#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/dialogs.h"
#include "machine/host_loop.h"
#include "machine/z80_cpu.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "platform/settings_resources.h"
#include "screen/filters.h"
#include "screen/headless_video.h"
#include "screen/screen_tables.h"
#include "storage/hddio.h"

class SettingsSheetTest : public ShippedMachineTest {
 protected:
  FilterRecord saved_filters[FILTER_COUNT + 1];

  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/spectrum-roms/opense.rom"))
      GTEST_SKIP() << "opense-basic is not installed";
    std::memcpy(saved_filters, filters, sizeof filters);
    enter_scratch_folder("vantor_sheet_");
  }
  void TearDown() override {
    // [VIDEO] Hide removes rows from the one filter table.
    std::memcpy(filters, saved_filters, sizeof filters);
    phys_device_count = 0;
    ShippedMachineTest::TearDown();
  }

  std::string ini_file() const { return (folder / "vantor.ini").string(); }
  std::string file(const std::string &name) const { return (folder / name).string(); }

  // The shipped INI with `changes` and `appended` sections, loaded and
  // applied on the headless video path; the machine is reset and the sheet
  // starts afresh at its first page. Sound is off unless a [SOUND] change
  // (which replaces that default) says otherwise.
  void boot(std::initializer_list<IniChange> changes = {}, const std::string &appended = "") {
    make_z80_flag_tables();
    init_video_tables();
    video_mode_setter = set_headless_video_mode;
    std::vector<IniChange> all = {{"SOUND", "Enabled=0\n"}};
    all.insert(all.end(), changes.begin(), changes.end());
    load_shipped_with(all, appended);
    apply_config();
    reset_to_default();
    use_dialog_script();
    dialog_script = {};
    settings_last_page = nullptr;
    settings_applied = 0;
  }

  // The sheet as the user opens it: the handler bound to its action.
  static void run_action(const char *name) {
    for (ActionRecord *a = main_actions; a->name; ++a)
      if (!std::strcmp(a->name, name)) return a->handler();
    FAIL() << name << " is not bound";
  }
  static void open_sheet() { run_action("main.settings"); }

  static Dialog &page(Dialog &frame) { return *frame.embedded; }
  static Dialog &to_tab(Dialog &frame, const char *title) {
    const std::vector<std::string> &tabs = frame.control(SHEET_TABS).items;
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == title) frame.user_select(SHEET_TABS, int(i));
    EXPECT_EQ(tabs[size_t(sheet_active_page(frame))], title);
    return page(frame);
  }
  static int item_index(Dialog &d, int id, const std::string &text) {
    const std::vector<std::string> &items = d.control(id).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) return int(i);
    ADD_FAILURE() << "no item " << text << " in " << id;
    return -1;
  }
  static void choose(Dialog &d, int id, const std::string &text) { d.user_select(id, item_index(d, id, text)); }

  // The next file dialog takes `path` as typed into its name field.
  static void answer_file_dialog(const std::string &path) {
    dialog_steps.steps.push_back([path](Dialog &d) {
      EXPECT_EQ(d.resource().id, IDD_FILE);
      d.user_type(IDC_FILE_NAME, path);
      d.user_click(IDOK);
    });
  }
  // A file of `bytes` bytes (sparse), its path.
  std::string make_file(const std::string &name, uintmax_t bytes) {
    std::ofstream(file(name), std::ios::binary).close();
    std::filesystem::resize_file(file(name), bytes);
    return file(name);
  }
};
