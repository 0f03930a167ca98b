// The EFF7 page: the bits of the Pentagon port EFF7, the mask of bits that
// writes to the port leave alone ([MISC] EFF7mask) and the latch itself.
// The latch is the running machine's: leaving the page writes it at once,
// and a Cancel of the sheet does not take it back.
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "machine/machine_state.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"

namespace {

void show_bits(Dialog &d, const int (&boxes)[8], uint8_t value) {
  for (int i = 0; i < 8; ++i) d.set_check(boxes[i], (value >> i) & 1);
}
uint8_t bits_of(Dialog &d, const int (&boxes)[8]) {
  uint8_t value = 0;
  for (int i = 0; i < 8; ++i)
    if (d.checked(boxes[i])) value |= uint8_t(1u << i);
  return value;
}

void load(Dialog &d) {
  show_bits(d, IDC_EFF7_LOCK, config_edit.eff7_mask);
  show_bits(d, IDC_EFF7_STATE, comp.latch_eff7);
}

void store(Dialog &d) {
  config_edit.eff7_mask = bits_of(d, IDC_EFF7_LOCK);
  comp.latch_eff7 = bits_of(d, IDC_EFF7_STATE);
}

}  // namespace

intptr_t eff7_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"EFF7", nullptr, load, store, nullptr};
  return run_settings_page(page, d, e);
}
