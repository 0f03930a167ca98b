// The AY page: chip type, the wiring scheme of one or two chips, the volume
// table and stereo presets, the chip clock (any number may be typed) and the
// digital samples switch.
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "config/settings_sheet.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"

namespace {

const char *const schemes[] = {"no soundchip", "single chip",     "pseudo-turbo",
                               "quadro-AY",    "turbo-AY // Zib", "turbo-sound // Halvik"};
const char *const clocks[] = {"1774400", "3500000", "1750000"};
const char *const chips[] = {"AY-3-8910", "YM2149F", "YM2203"};

void fill(Dialog &d) {
  for (uint32_t i = 0; i < stereo_preset_count; ++i) d.add_item(IDC_AY_STEREO, stereo_preset_names[i]);
  for (uint32_t i = 0; i < voltab_preset_count; ++i) d.add_item(IDC_AY_VOLTAB, voltab_preset_names[i]);
  for (const char *s : schemes) d.add_item(IDC_AY_SCHEME, s);
  for (const char *c : clocks) d.add_item(IDC_AY_CLOCK, c);  // the list sorts them
  for (const char *c : chips) d.add_item(IDC_AY_CHIP, c);
}

void load(Dialog &d) {
  d.set_text(IDC_AY_CLOCK, std::to_string(config_edit.ay_fq));
  d.set_selection(IDC_AY_CHIP, config_edit.ay_chip);
  d.set_selection(IDC_AY_SCHEME, config_edit.ay_scheme);
  d.set_selection(IDC_AY_VOLTAB, config_edit.voltab_index);
  d.set_selection(IDC_AY_STEREO, config_edit.stereo_index);
  d.set_check(IDC_AY_SAMPLES, config_edit.ay_use_samples != 0);
}

// A list without a selection keeps its setting.
void store_selection(Dialog &d, int id, uint8_t &field) {
  if (d.selection(id) >= 0) field = uint8_t(d.selection(id));
}

void store(Dialog &d) {
  // The box's text as typed: at most 63 characters, read as atoi does.
  config_edit.ay_fq = uint32_t(std::atoi(d.text(IDC_AY_CLOCK).substr(0, 63).c_str()));
  store_selection(d, IDC_AY_CHIP, config_edit.ay_chip);
  store_selection(d, IDC_AY_SCHEME, config_edit.ay_scheme);
  store_selection(d, IDC_AY_VOLTAB, config_edit.voltab_index);
  store_selection(d, IDC_AY_STEREO, config_edit.stereo_index);
  config_edit.ay_use_samples = d.checked(IDC_AY_SAMPLES);
}

}  // namespace

intptr_t ay_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"AY", fill, load, store, nullptr};
  return run_settings_page(page, d, e);
}
