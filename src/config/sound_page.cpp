// The SOUND page: sound on or off (off is the maximum-speed mode), the nine
// source volumes, the low-pass filter, the General Sound reset, and the
// saving of the music module the high-level General Sound has loaded. With
// sound off the bars read 0 and look disabled, and their positions are not
// stored.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"
#include "platform/temp_file.h"

GsModule (*gs_module_source)() = gs_loaded_module;

namespace {

constexpr int VOLUME_MAX = 8192;

// The volumes in the order of IDC_SND_BARS.
uint32_t ConfigRecord::*const volumes[9] = {
    &ConfigRecord::beeper_vol, &ConfigRecord::mic_out_vol,  &ConfigRecord::mic_in_vol,
    &ConfigRecord::ay_vol,     &ConfigRecord::covox_fb_vol, &ConfigRecord::covox_dd_vol,
    &ConfigRecord::sd_vol,     &ConfigRecord::bass_vol,     &ConfigRecord::gs_vol,
};

bool has_module(const GsModule &m) { return m.data && m.size; }

void update_bars(Dialog &d) {
  const bool on = config_edit.sound_enabled != 0;
  for (int i = 0; i < 9; ++i) {
    d.set_range(IDC_SND_BARS[i], 0, VOLUME_MAX);
    d.set_position(IDC_SND_BARS[i], on ? int(std::min<uint32_t>(config_edit.*volumes[i], VOLUME_MAX)) : 0);
    d.set_greyed(IDC_SND_BARS[i], !on);
  }
}

// Which General Sound controls apply is decided once, by the card type.
void fill(Dialog &d) {
  const uint8_t type = config_edit.gs_type;
  for (int id : {IDC_SND_GS_RESET, IDC_SND_GS_LABEL, IDC_SND_GS}) d.enable(id, type != GS_NONE);
  for (int id : {IDC_SND_BASS_LABEL, IDC_SND_BASS}) d.enable(id, type == GS_BASS);
  d.enable(IDC_SND_SAVE_MOD, type == GS_BASS && has_module(gs_module_source()));
}

void load(Dialog &d) {
  d.set_check(IDC_SND_DISABLE, !config_edit.sound_enabled);
  d.set_check(IDC_SND_GS_RESET, config_edit.gs_reset != 0);
  d.set_check(IDC_SND_FILTER, config_edit.sound_filter != 0);
  update_bars(d);
}

void store(Dialog &d) {
  config_edit.sound_enabled = !d.checked(IDC_SND_DISABLE);
  if (config_edit.sound_enabled)
    for (int i = 0; i < 9; ++i) config_edit.*volumes[i] = uint32_t(d.position(IDC_SND_BARS[i]));
  config_edit.gs_reset = d.checked(IDC_SND_GS_RESET);
  config_edit.sound_filter = d.checked(IDC_SND_FILTER);
}

// "&save mod": a live action, whatever becomes of the sheet.
void save_module() {
  const GsModule module = gs_module_source();
  if (!has_module(module)) return;
  SaveDialogRequest request;
  request.title = "Save music from GS";
  request.filters = {{"Amiga music module (MOD)", "*.mod"}};
  std::snprintf(request.name, sizeof request.name, "%s",
                module_file_name(module.data, std::min<uint32_t>(module.size, 20)).c_str());
  uint32_t error = 0;
  if (!save_file_dialog(request, &error)) return;
  std::string path = request.name;
  // The default extension, when the name has none.
  const size_t slash = path.rfind('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) path += ".mod";
  if (!replace_file_with(path, module.data, module.size)) {
    const std::string text = "Can't save " + path + ": " + std::strerror(errno);
    message_box(text.c_str(), "Save music from GS", Buttons::Ok, BoxIcon::Error);
  }
}

void command(Dialog &d, const DialogEvent &e) {
  if (e.code != BN_CLICKED) return;
  if (e.id == IDC_SND_DISABLE) {
    config_edit.sound_enabled = !d.checked(IDC_SND_DISABLE);
    update_bars(d);
  } else if (e.id == IDC_SND_SAVE_MOD) {
    save_module();
  }
}

}  // namespace

std::string module_file_name(const uint8_t *title, size_t length) {
  std::string name;
  for (size_t i = 0; i < length; ++i) {
    const char c = char(title[i]);
    name += title[i] < 32 || std::strchr("\"*/:<>?\\|", c) ? ' ' : c;
  }
  // Trailing blanks (a title padded with NULs) are no part of a file name.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

intptr_t sound_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"SOUND", fill, load, store, command};
  return run_settings_page(page, d, e);
}
