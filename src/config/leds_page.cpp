// The LEDS page: the on-screen indicators, on or off and placed. Each row
// is one [LEDS] word (bit 31 on, bits 16-30 y, bits 0-15 x, both signed).
// Values are stored while the user types, so a page switch keeps them; a
// row with an empty edit keeps its value. The indicators issue draws the
// indicators; this page only places them.
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/host_services.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"

namespace {

constexpr uint32_t LED_ON = 0x80000000u;
constexpr size_t NUMBER_CHARS = 15;  // read of each edit

bool filling;

int led_x(uint32_t word) { return int16_t(word & 0xFFFF); }
int led_y(uint32_t word) { return int32_t(word << 1) >> 17; }

int number(Dialog &d, int id) { return std::atoi(d.text(id).substr(0, NUMBER_CHARS).c_str()); }

void store_and_enable(Dialog &d) {
  config_edit.leds = d.checked(IDC_LED_ENABLE);
  config_edit.perf_show_t = d.checked(IDC_LED_PERF_T);
  config_edit.kbd_ay = d.checked(IDC_LED_KBD_AY);
  const bool on = config_edit.leds != 0;
  for (int i = 0; i < LED_COUNT; ++i) {
    if (!d.text(IDC_LED_X[i]).empty() && !d.text(IDC_LED_Y[i]).empty())
      config_edit.led_positions[i] = (uint32_t(number(d, IDC_LED_Y[i])) & 0x7FFF) << 16 |
                                     (uint32_t(number(d, IDC_LED_X[i])) & 0xFFFF) |
                                     (d.checked(IDC_LED_ROW[i]) ? LED_ON : 0);
    d.enable(IDC_LED_ROW[i], on);
    for (int id : {IDC_LED_X[i], IDC_LED_Y[i]}) d.enable(id, on && d.checked(IDC_LED_ROW[i]));
  }
  d.enable(IDC_LED_KBD_AY, on && kbd_led_device_open());
  d.enable(IDC_LED_PERF_T, on && (config_edit.led_positions[LED_PERF] & LED_ON));
  d.enable(IDC_LED_BAND_BPP, on && (config_edit.led_positions[LED_MEMBAND] & LED_ON));
}

void load(Dialog &d) {
  filling = true;
  d.set_check(IDC_LED_ENABLE, config_edit.leds != 0);
  d.set_check(IDC_LED_KBD_AY, config_edit.kbd_ay != 0);
  d.set_check(IDC_LED_PERF_T, config_edit.perf_show_t != 0);
  d.set_range(IDC_LED_BAND_BPP, 0, 3);
  const uint32_t bpp = config_edit.band_bpp;
  d.set_position(IDC_LED_BAND_BPP, bpp == 64 ? 0 : bpp == 128 ? 1 : bpp == 256 ? 2 : 3);
  for (int i = 0; i < LED_COUNT; ++i) {
    const uint32_t word = config_edit.led_positions[i];
    d.set_text(IDC_LED_X[i], std::to_string(led_x(word)));
    d.set_text(IDC_LED_Y[i], std::to_string(led_y(word)));
    d.set_check(IDC_LED_ROW[i], word & LED_ON);
  }
  store_and_enable(d);
  filling = false;
}

void store(Dialog &d) { config_edit.band_bpp = 64u << d.position(IDC_LED_BAND_BPP); }

void command(Dialog &d, const DialogEvent &e) {
  if (e.code == BN_CLICKED || e.code == EN_CHANGE) store_and_enable(d);
}

}  // namespace

intptr_t leds_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"LEDS", nullptr, load, store, command, &filling};
  return run_settings_page(page, d, e);
}
