// POKE dialog: list grammar, error caret and the writing pass.
#include "config/poke_dialog.h"

#include <cstdint>

#include "host/dialogs.h"
#include "machine/main_cpu.h"
#include "platform/dialog_resources.h"

namespace {

bool is_separator(char c) { return c == ' ' || c == ',' || c == ':' || c == ';'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A digit run, saturating: a run longer than any valid number stays out of
// range instead of wrapping back into it.
uint32_t read_number(const std::string& text, size_t& at) {
  uint32_t value = 0;
  while (at < text.size() && is_digit(text[at])) {
    value = value > 100000000u ? 1000000000u : value * 10 + uint32_t(text[at] - '0');
    ++at;
  }
  return value;
}

}  // namespace

bool parse_poke_list(const std::string& text, bool apply, size_t* error_pos) {
  size_t at = 0;
  unsigned pairs = 0;
  // The caret goes behind the character at which reading stopped.
  auto fail = [&](size_t stopped) {
    if (error_pos) *error_pos = stopped + 1 > text.size() ? text.size() : stopped + 1;
    return false;
  };
  for (;;) {
    while (at < text.size() && is_separator(text[at])) ++at;
    if (at == text.size()) break;
    if (!is_digit(text[at])) return fail(at);
    const uint32_t address = read_number(text, at);
    if (address < 16384 || address > 65535) return fail(at);
    while (at < text.size() && is_separator(text[at])) ++at;
    uint32_t value = 0;
    if (at < text.size()) {
      if (!is_digit(text[at])) return fail(at);
      value = read_number(text, at);
      if (value > 255) return fail(at);
    }
    if (apply) *cpu.get_mem_ptr(address) = uint8_t(value);
    ++pairs;
  }
  // A text of separators only names no POKE at all.
  if (!pairs) return fail(text.size());
  return true;
}

intptr_t poke_dialog_proc(Dialog& d, const DialogEvent& e) {
  if (e.message == DialogMessage::Init) {
    d.set_focus(IDC_POKE_EDIT);
    return 0;
  }
  if (e.message != DialogMessage::Command || e.code != BN_CLICKED) return 0;
  if (e.id == IDCANCEL) {
    d.end(IDCANCEL);
  } else if (e.id == IDOK) {
    std::string text = d.text(IDC_POKE_EDIT);
    if (text.size() > POKE_TEXT_MAX) text.resize(POKE_TEXT_MAX);
    if (text.empty()) {
      d.end(IDOK);
      return 0;
    }
    size_t error_pos = 0;
    if (!parse_poke_list(text, false, &error_pos)) {
      message_box("Incorrect format", "", Buttons::Ok, BoxIcon::Error);
      d.set_focus(IDC_POKE_EDIT);
      d.set_caret(IDC_POKE_EDIT, int(error_pos), int(error_pos));
      return 0;
    }
    parse_poke_list(text, true);
    d.end(IDOK);
  }
  return 0;
}

void open_poke_dialog() {
  under_modal_pattern([] { run_modal_dialog(poke_dialog_resource, poke_dialog_proc); });
}
