// The settings sheet's frame: the page table, the run of the sheet between
// stopping and restarting the sound, the copy-back on OK and apply_config
// after every closing.
#include "config/settings_sheet.h"

#include <cstring>
#include <vector>

#include "config/apply_config.h"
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

// The pages in their order; the sheet's remaining pages (EFF7, AY, SOUND,
// INPUT, TAPE, Beta128, LEDS) follow HDD once they exist.
const std::vector<SheetPage> &settings_pages() {
  static const std::vector<SheetPage> pages = {
      {"MEMORY", &memory_page_resource, memory_page_proc},
      {"VIDEO", &video_page_resource, video_page_proc},
      {"ULA", &ula_page_resource, ula_page_proc},
      {"HDD", &hdd_page_resource, hdd_page_proc},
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
  if (settings_applied) {
    // A new filter starts in a window of single scale.
    if (config_edit.filter_index != config.filter_index) temp.winscale = 1;
    std::memcpy(&config, &config_edit, sizeof config);
    ula_frame_setting = config.frame;
  }
  // No key that closed the sheet reaches the emulated keyboard.
  wait_for_input_release();
  focus_main_window();
  apply_config();
  restart_sound();
}

}  // namespace

bool settings_page_notice(Dialog &page, const DialogEvent &event) {
  settings_page_window = &page;
  if (event.message != DialogMessage::Notify) return false;
  if (event.code == PSN_APPLY) {
    settings_applied = 1;
    return true;
  }
  if (event.code == PSN_RESET) {
    settings_applied = 0;
    return true;
  }
  return false;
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
