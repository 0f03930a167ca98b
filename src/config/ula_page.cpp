// The ULA page: the frame timing and the ULA options, typed in or loaded
// from a [ULA] PRESET.<name> line. Typing a timing makes it custom; the
// three model-bound boxes only show and store for the models that have
// them.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "config/settings_sheet.h"
#include "machine/models.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"

namespace {

constexpr uint8_t CUSTOM_PRESET = 255;

bool filling;

bool is_atm(uint32_t model) { return model == MODEL_ATM450 || model == MODEL_ATM710 || model == MODEL_ATM3; }
bool has_palette(uint32_t model) { return model == MODEL_PROFI || is_atm(model); }

// The five numbers and the five timing boxes; any of them typed or clicked
// makes the timing custom.
struct TimingEdit {
  int id;
  uint32_t ConfigRecord::*field;
};
const TimingEdit timing_edits[] = {
    {IDC_ULA_FRAME, &ConfigRecord::frame},    {IDC_ULA_LINE, &ConfigRecord::line},
    {IDC_ULA_PAPER, &ConfigRecord::paper},    {IDC_ULA_INT_FQ, &ConfigRecord::int_fq},
    {IDC_ULA_INT_LEN, &ConfigRecord::intlen},
};
const ConfigCheck timing_boxes[] = {
    {IDC_ULA_EVEN_M1, &ConfigRecord::even_m1},     {IDC_ULA_4T_BORDER, &ConfigRecord::border_4t},
    {IDC_ULA_FLOAT_BUS, &ConfigRecord::float_bus}, {IDC_ULA_FLOAT_DOS, &ConfigRecord::float_dos},
    {IDC_ULA_PORT_FF, &ConfigRecord::port_ff},
};

void load_controls(Dialog &d) {
  filling = true;
  d.set_selection(IDC_ULA_PRESET, int(std::min<uint32_t>(config_edit.ula_preset, ula_preset_count)));
  for (const TimingEdit &t : timing_edits) d.set_text(t.id, std::to_string(config_edit.*t.field));
  load_checks(d, timing_boxes);
  d.set_check(IDC_ULA_NO_PAPER, config_edit.border_only != 0);
  const uint32_t model = config_edit.model;
  d.enable(IDC_ULA_ATM_SWAP, is_atm(model));
  d.enable(IDC_ULA_PROFI_MONO, model == MODEL_PROFI);
  d.enable(IDC_ULA_USE_PALETTE, has_palette(model));
  d.set_check(IDC_ULA_ATM_SWAP, is_atm(model) && config_edit.atm_mem_swap);
  d.set_check(IDC_ULA_PROFI_MONO, model == MODEL_PROFI && config_edit.profi_monochrome);
  d.set_check(IDC_ULA_USE_PALETTE, has_palette(model) && config_edit.use_palette);
  filling = false;
}

void store_controls(Dialog &d) {
  for (const TimingEdit &t : timing_edits) config_edit.*t.field = uint32_t(std::atoi(d.text(t.id).c_str()));
  // A frame rate of 0 would divide by zero in the timings.
  config_edit.int_fq = checked_int_fq(config_edit.int_fq, "ULA page");
  store_checks(d, timing_boxes);
  config_edit.border_only = d.checked(IDC_ULA_NO_PAPER);
  const uint32_t model = config_edit.model;
  if (model == MODEL_PROFI) config_edit.profi_monochrome = d.checked(IDC_ULA_PROFI_MONO);
  if (has_palette(model)) config_edit.use_palette = d.checked(IDC_ULA_USE_PALETTE);
  if (is_atm(model)) config_edit.atm_mem_swap = d.checked(IDC_ULA_ATM_SWAP);
}

void fill_presets(Dialog &d) {
  for (uint32_t i = 0; i < ula_preset_count; ++i) d.add_item(IDC_ULA_PRESET, ula_preset_names[i]);
  d.add_item(IDC_ULA_PRESET, "<custom>");
}

void make_custom(Dialog &d) {
  config_edit.ula_preset = CUSTOM_PRESET;
  d.set_selection(IDC_ULA_PRESET, int(ula_preset_count));
}

void command(Dialog &d, const DialogEvent &e) {
  if (e.id == IDC_ULA_PRESET) {
    if (e.code != CBN_SELCHANGE) return;
    const int chosen = d.selection(IDC_ULA_PRESET);
    if (chosen < 0 || uint32_t(chosen) >= ula_preset_count) {
      config_edit.ula_preset = CUSTOM_PRESET;
      return;
    }
    // Into the copy only: the running machine keeps its frame length.
    config_edit.ula_preset = uint8_t(chosen);
    read_ula_preset_into(config_edit, uint32_t(chosen), config_edit.frame);
    load_controls(d);
    return;
  }
  for (const TimingEdit &t : timing_edits)
    if (e.id == t.id && e.code == EN_CHANGE) make_custom(d);
  for (const ConfigCheck &b : timing_boxes)
    if (e.id == b.id && e.code == BN_CLICKED) make_custom(d);
}

}  // namespace

intptr_t ula_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"ULA", fill_presets, load_controls, store_controls, command, &filling};
  return run_settings_page(page, d, e);
}
