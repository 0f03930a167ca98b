// The INPUT page: mouse, wheel, joystick and keyboard options, the fire key
// and autofire, the clipboard-typing delays, the PC key layout (a
// "ZX.KEYS.<name>" section of the INI) and the host COM port of the modem.
// COMn is /dev/ttyS(n-1); the list shows the ports with a UART behind them
// (and the one the modem holds), without opening any.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "platform/dialog_model.h"
#include "platform/serial_port.h"
#include "platform/settings_resources.h"
#include "storage/modem.h"

namespace {

constexpr char LAYOUT_PREFIX[] = "ZX.KEYS.";
constexpr size_t LAYOUT_PREFIX_LEN = sizeof LAYOUT_PREFIX - 1;
constexpr int MAX_COM_PORT = 255;

const RadioValue mouse_radios[] = {
    {IDC_IN_MOUSE_NONE, MOUSE_NONE}, {IDC_IN_MOUSE_KEMPSTON, MOUSE_KEMPSTON}, {IDC_IN_MOUSE_AY, MOUSE_AY}};
const RadioValue wheel_radios[] = {
    {IDC_IN_WHEEL_NONE, WHEEL_NONE}, {IDC_IN_WHEEL_KEYBOARD, WHEEL_KEYBOARD}, {IDC_IN_WHEEL_KEMPSTON, WHEEL_KEMPSTON}};

const ConfigCheck check_boxes[] = {
    {IDC_IN_SWAP_MOUSE, &ConfigRecord::swap_mouse}, {IDC_IN_KJOYSTICK, &ConfigRecord::kjoystick},
    {IDC_IN_MATRIX, &ConfigRecord::matrix},         {IDC_IN_PC_LAYOUT, &ConfigRecord::keyb_pc_mode},
    {IDC_IN_ALT_LOCK, &ConfigRecord::alt_lock},     {IDC_IN_JOY_MOUSE, &ConfigRecord::joy_mouse},
    {IDC_IN_ATM_KBD, &ConfigRecord::atm_kbd},       {IDC_IN_AUTOFIRE, &ConfigRecord::autofire_on},
};

// The one-byte numbers, each with its up-down.
struct ByteEdit {
  int id, updown;
  uint8_t ConfigRecord::*field;
};
const ByteEdit byte_edits[] = {
    {IDC_IN_FIRE_RATE, IDC_IN_FIRE_RATE_UD, &ConfigRecord::fire_rate},
    {IDC_IN_HOLD, IDC_IN_HOLD_UD, &ConfigRecord::hold_delay},
    {IDC_IN_RELEASE, IDC_IN_RELEASE_UD, &ConfigRecord::release_delay},
    {IDC_IN_NEWLINE, IDC_IN_NEWLINE_UD, &ConfigRecord::newline_delay},
};

// The "ZX.KEYS." sections of the INI, in file order.
std::vector<std::string> layout_sections() {
  static char names[8192];
  ini_read_section_names(names, sizeof names, ini_path);
  std::vector<std::string> sections;
  for (const char *name = names; *name; name += std::strlen(name) + 1)
    if (!strncasecmp(name, LAYOUT_PREFIX, LAYOUT_PREFIX_LEN)) sections.emplace_back(name);
  return sections;
}

void fill(Dialog &d) {
  const ZxKeyLayout *layout = config.zx_layout;
  for (uint32_t i = 0; layout && layout->keys && i < layout->key_count; ++i)
    d.add_item(IDC_IN_FIRE_KEY, layout->keys[i].name ? layout->keys[i].name : "");
  for (const std::string &section : layout_sections()) {
    char name[512];
    ini_read_string(section.c_str(), "Name", section.c_str(), name, sizeof name, ini_path);
    d.add_item(IDC_IN_LAYOUT, name);
  }
  list_com_ports(d, IDC_IN_MODEM);
}

// The port an entry's text names: "COM3:" is 3, anything else 0.
unsigned port_of_text(const std::string &text) {
  unsigned port = 0;
  return std::sscanf(text.c_str(), "COM%u", &port) == 1 ? port : 0;
}

void load(Dialog &d) {
  check_by_value(d, mouse_radios, config_edit.mouse);
  check_by_value(d, wheel_radios, config_edit.wheel);
  load_checks(d, check_boxes);
  d.set_range(IDC_IN_CURSOR_SPEED, 0, 6);
  d.set_position(IDC_IN_CURSOR_SPEED, int8_t(config_edit.mouse_scale) + 3);
  d.set_selection(IDC_IN_FIRE_KEY, int(config_edit.fire_key));
  for (const ByteEdit &b : byte_edits) d.set_text(b.id, std::to_string(config_edit.*b.field));

  // A port that is not listed leaves the list as it was.
  const std::vector<std::string> &ports = d.control(IDC_IN_MODEM).items;
  if (config_edit.modem == 0) {
    d.set_selection(IDC_IN_MODEM, 0);
  } else {
    for (size_t i = 0; i < ports.size(); ++i)
      if (port_of_text(ports[i]) == config_edit.modem) {
        d.set_selection(IDC_IN_MODEM, int(i));
        break;
      }
  }

  // The last layout whose name after "ZX.KEYS." begins with KeybLayout.
  const std::vector<std::string> sections = layout_sections();
  const size_t length = std::strlen(config_edit.keyb_layout);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!strncasecmp(sections[i].c_str() + LAYOUT_PREFIX_LEN, config_edit.keyb_layout, length))
      d.set_selection(IDC_IN_LAYOUT, int(i));
}

void store(Dialog &d) {
  store_checked(d, mouse_radios, config_edit.mouse);
  store_checked(d, wheel_radios, config_edit.wheel);
  store_checks(d, check_boxes);
  config_edit.mouse_scale = uint8_t(int8_t(d.position(IDC_IN_CURSOR_SPEED) - 3));
  if (d.selection(IDC_IN_FIRE_KEY) >= 0) config_edit.fire_key = uint32_t(d.selection(IDC_IN_FIRE_KEY));
  // One byte each: 300 is kept as 44.
  for (const ByteEdit &b : byte_edits) config_edit.*b.field = uint8_t(std::atoi(d.text(b.id).c_str()));
  config_edit.modem = com_port_of(d, IDC_IN_MODEM);
  const int chosen = d.selection(IDC_IN_LAYOUT);
  const std::vector<std::string> sections = layout_sections();
  if (chosen >= 0 && size_t(chosen) < sections.size())
    std::snprintf(config_edit.keyb_layout, sizeof config_edit.keyb_layout, "%s",
                  sections[size_t(chosen)].c_str() + LAYOUT_PREFIX_LEN);
}

// An up-down steps the number in its edit, within a byte.
void step(Dialog &d, int id, int delta) {
  for (const ByteEdit &b : byte_edits)
    if (b.updown == id) d.set_text(b.id, std::to_string(std::clamp(std::atoi(d.text(b.id).c_str()) + delta, 0, 255)));
}

}  // namespace

void list_com_ports(Dialog &d, int combo) {
  d.add_item(combo, "NONE");
  for (int port = 1; port <= MAX_COM_PORT; ++port) {
    const bool held = modem_port_open() && modem.port == port;
    if (!held && !serial_uart_present(unsigned(port - 1))) continue;
    char entry[16];
    std::snprintf(entry, sizeof entry, "COM%d:", port);
    d.add_item(combo, entry);
  }
}

uint32_t com_port_of(Dialog &d, int combo) {
  const int chosen = d.selection(combo);
  if (chosen < 0) return config_edit.modem;
  return chosen == 0 ? 0 : port_of_text(d.control(combo).items[size_t(chosen)]);
}

intptr_t input_page_proc(Dialog &d, const DialogEvent &e) {
  static const SettingsPage page = {"INPUT", fill, load, store, nullptr, nullptr, nullptr, step};
  return run_settings_page(page, d, e);
}
