// The settings sheet's frame: the page table, the run of the sheet between
// stopping and restarting the sound, the copy-back on OK and apply_config
// after every closing.
#include "config/settings_sheet.h"

#include <cstring>
#include <vector>

#include "config/apply_config.h"
#include "config/commands.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "host/main_window.h"
#include "host/sound_out.h"
#include "host/temp_state.h"
#include "platform/dialog_model.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "platform/settings_resources.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "sound/sound_frame.h"

uint8_t settings_applied;
const char *settings_last_page;
Dialog *settings_page_window;

namespace {

// The pages in their order.
const std::vector<SheetPage> &settings_pages() {
  static const std::vector<SheetPage> pages = {
      {"MEMORY", &memory_page_resource, memory_page_proc}, {"VIDEO", &video_page_resource, video_page_proc},
      {"ULA", &ula_page_resource, ula_page_proc},          {"HDD", &hdd_page_resource, hdd_page_proc},
      {"EFF7", &eff7_page_resource, eff7_page_proc},       {"AY", &ay_page_resource, ay_page_proc},
      {"SOUND", &sound_page_resource, sound_page_proc},    {"INPUT", &input_page_resource, input_page_proc},
      {"TAPE", &tape_page_resource, tape_page_proc},       {"Beta128", &beta128_page_resource, beta128_page_proc},
      {"LEDS", &leds_page_resource, leds_page_proc},
  };
  return pages;
}

int start_page() {
  if (!settings_last_page) return 0;
  const std::vector<SheetPage> &pages = settings_pages();
  for (size_t i = 0; i < pages.size(); ++i)
    if (!std::strcmp(pages[i].title, settings_last_page)) return int(i);
  return 0;
}

// The main window takes the focus back, as its focus message would do
// (the keyboard is ignored for a few polls, the layout is re-read).
void focus_main_window() {
  if (!window_exists()) return;
  HostEvent focus{};
  focus.kind = HostEventKind::FocusGained;
  handle_window_event(focus);
}

void run_settings_sheet() {
  stop_sound();
  std::memcpy(&config_edit, &config, sizeof config);
  run_property_sheet("Emulation Settings", settings_pages(), start_page());
  bool speed_changed = false;
  if (settings_applied) {
    // A new filter starts in a window of single scale.
    if (config_edit.filter_index != config.filter_index) temp.winscale = 1;
    speed_changed = config_edit.sound_enabled != config.sound_enabled;
    std::memcpy(&config, &config_edit, sizeof config);
    ula_frame_setting = config.frame;
  }
  // No key that closed the sheet reaches the emulated keyboard.
  wait_for_input_release();
  focus_main_window();
  apply_config();
  restart_sound();
  // The SOUND page's switch is the maximum-speed hot key's: it says so too.
  if (speed_changed) show_max_speed_status();
}

}  // namespace

intptr_t run_settings_page(const SettingsPage &page, Dialog &d, const DialogEvent &e) {
  settings_page_window = &d;
  switch (e.message) {
    case DialogMessage::Init:
      if (page.fill) page.fill(d);
      return 1;
    case DialogMessage::Notify:
      switch (e.code) {
        case PSN_SETACTIVE:
          page.load(d);
          settings_last_page = page.title;
          return 0;
        case PSN_KILLACTIVE: page.store(d); return 0;  // a page never refuses to be left
        case PSN_APPLY:
          if (page.apply) {
            const int answer = page.apply(d);
            if (answer != PSNRET_NOERROR) return answer;
          }
          settings_applied = 1;
          return PSNRET_NOERROR;
        case PSN_RESET: settings_applied = 0; return 0;
        default: return 0;
      }
    case DialogMessage::UpDown:
      if (page.updown) page.updown(d, e.id, e.delta > 0 ? 1 : -1);
      return 0;
    case DialogMessage::Command:
      if (page.command && !(page.filling && *page.filling)) page.command(d, e);
      return 0;
    default: return 0;
  }
}

void load_checks(Dialog &page, std::span<const ConfigCheck> checks) {
  for (const ConfigCheck &c : checks) page.set_check(c.id, config_edit.*c.field != 0);
}

void store_checks(Dialog &page, std::span<const ConfigCheck> checks) {
  for (const ConfigCheck &c : checks) config_edit.*c.field = page.checked(c.id);
}

void check_by_value(Dialog &page, std::span<const RadioValue> group, uint8_t value) {
  for (const RadioValue &r : group) page.set_check(r.id, r.value == value);
}

void store_checked(Dialog &page, std::span<const RadioValue> group, uint8_t &value) {
  for (const RadioValue &r : group)
    if (page.checked(r.id)) value = r.value;
}

void open_settings() { run_settings_sheet(); }

void open_settings_from_monitor() {
  run_settings_sheet();
  // The monitor keeps its own 640 x 480 picture while it is shown;
  // apply_config has just installed the filter's.
  temp.render_flags = RF_GDI | RF_2X | RF_640X480;
  video_mode_setter();
  build_palette();
}
