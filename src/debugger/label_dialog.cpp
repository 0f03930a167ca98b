// The "Jump to Label" dialog.
#include "debugger/label_dialog.h"

#include <cctype>
#include <cstdio>

#include "debugger/disasm_panel.h"
#include "debugger/monitor.h"
#include "host/dialogs.h"
#include "host/sound_out.h"
#include "machine/memory.h"
#include "platform/monitor_resources.h"

namespace {

// Lists the labels visible through the four memory windows and moves the disassembly cursor to the
// one picked. An accepted key changes label_filter, which label_rows() uses to build the new rows.
// No address is kept beside a row: jump_to_selection() reads it back from the row's text, so the
// two depend on the same row format. The filter lives outside the dialog object and is cleared at
// each opening.
constexpr uint32_t PAGE_BYTES = 0x4000;
constexpr int KEY_BACKSPACE = 8, KEY_UNDERSCORE = 95;

bool contains_ignoring_case(const char *name, const std::string &filter) {
  if (filter.empty()) return true;
  for (const char *p = name; *p; ++p) {
    size_t k = 0;
    // The zero test stops the comparison at the end of the name, so a filter longer than the rest
    // of it fails there. The casts keep toupper() from receiving a negative value for characters
    // above 7F.
    while (k < filter.size() && p[k] &&
           std::toupper(static_cast<unsigned char>(p[k])) == std::toupper(static_cast<unsigned char>(filter[k])))
      ++k;
    if (k == filter.size()) return true;
  }
  return false;
}

std::string label_filter;

void fill_label_list(Dialog &d, const std::vector<std::string> &rows) {
  d.set_text(IDC_LABEL_FILTER, label_filter);
  d.clear_items(IDC_LABEL_LIST);
  for (const std::string &row : rows) d.add_item(IDC_LABEL_LIST, row);
  d.set_selection(IDC_LABEL_LIST, rows.empty() ? -1 : 0);
  // Keys change the filter only when they come from the list, so it gets the focus after each
  // refill.
  d.set_focus(IDC_LABEL_LIST);
}

std::vector<std::string> rows_for(const std::string &filter) {
  const uint8_t *const windows[4] = {bank_read[0], bank_read[1], bank_read[2], bank_read[3]};
  return label_rows(labels, windows, filter);
}

bool is_filter_key(int key) {
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == KEY_UNDERSCORE;
}

intptr_t take_key(Dialog &d, int key) {
  if (key == KEY_BACKSPACE) {
    if (label_filter.empty()) {
      play_beep();
    } else {
      // Names that held the longer filter hold the shorter one too, so this path needs no test for
      // an empty result.
      label_filter.pop_back();
      fill_label_list(d, rows_for(label_filter));
    }
    return KEY_TAKEN;
  }
  if (!is_filter_key(key)) return KEY_DEFAULT;
  if (label_filter.size() >= LABEL_FILTER_MAX) return KEY_TAKEN;
  // A character that leaves no label to show is not taken; the list stays.
  const std::vector<std::string> rows = rows_for(label_filter + char(key));
  if (rows.empty()) {
    play_beep();
    return KEY_TAKEN;
  }
  label_filter += char(key);
  fill_label_list(d, rows);
  return KEY_TAKEN;
}

void jump_to_selection(Dialog &d) {
  const int i = d.selection(IDC_LABEL_LIST);
  const auto &items = d.control(IDC_LABEL_LIST).items;
  if (i < 0 || size_t(i) >= items.size()) return;
  unsigned address = 0;
  // %X stops at the space after the digits, so "8003 ADD" gives 8003 although the name consists of
  // hex digits too.
  if (std::sscanf(items[size_t(i)].c_str(), "%X", &address) != 1) return;
  // This has to come before the cursor and top are overwritten, as the old position would be gone
  // afterwards.
  push_code_history();
  debug_panel = PANEL_DISASM;
  Z80Cpu &s = shown_cpu();
  s.dbg_cursor = s.dbg_top = int32_t(address & 0xFFFF);
  d.end(IDOK);
}

intptr_t label_dialog_proc(Dialog &d, const DialogEvent &e) {
  switch (e.message) {
    case DialogMessage::Init:
      label_filter.clear();
      fill_label_list(d, rows_for(label_filter));
      return 0;
    case DialogMessage::Key: return e.id == IDC_LABEL_LIST ? take_key(d, int(e.param)) : intptr_t(KEY_DEFAULT);
    case DialogMessage::Command:
      if (e.id == IDOK && e.code == BN_CLICKED) jump_to_selection(d);
      else if (e.id == IDC_LABEL_LIST && e.code == LBN_DBLCLK) jump_to_selection(d);
      else if (e.id == IDCANCEL) d.end(IDCANCEL);
      return 0;
    default: return 0;
  }
}

}  // namespace

std::vector<std::string> label_rows(const LabelTable &table, const uint8_t *const windows[4],
                                    const std::string &filter) {
  std::vector<std::string> rows;
  char text[96];
  for (unsigned w = 0; w < 4; ++w) {
    const uint8_t *page = windows[w];
    if (!page) continue;
    for (const LabelEntry &e : table.entries) {
      if (e.pointer < page || e.pointer >= page + PAGE_BYTES) continue;
      const char *name = table.names.data() + e.name;
      if (!contains_ignoring_case(name, filter)) continue;
      // The window's base plus the offset in the page gives the address: a label at byte 0123 of
      // the page in window 2 reads 8123.
      std::snprintf(text, sizeof text, "%04X %s", unsigned(w * PAGE_BYTES + (e.pointer - page)), name);
      rows.push_back(text);
    }
  }
  return rows;
}

void open_label_dialog() {
  under_modal_pattern([] { run_modal_dialog(labels_resource, label_dialog_proc); });
}
