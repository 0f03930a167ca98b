// Dialog model: controls by id, the notifications they send, the modal stack
// and the scripted runner.
#include "platform/dialog_model.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/dialog_view.h"

// Runs dialogs as plain data: a resource is copied into controls, a handler receives events, and a
// runner drives the user_ methods until end() is called. Where those methods change a control they
// do so before sending the event, so the handler reads the new state; the setters send nothing,
// except set_text on an edit. run_modal_dialog ties this together and can nest, and the menus and
// the property sheet are ordinary dialogs with handlers of their own on top of it. The runner and
// the script are globals shared by all dialogs.
DialogScriptRun dialog_steps;
DialogRunner dialog_runner = auto_dialog_runner;

// The innermost open dialog is at the back. The pointers refer to locals of run_modal_dialog, so
// an entry is good only while that call runs.
std::vector<Dialog*>& modal_stack() {
  static std::vector<Dialog*> stack;
  return stack;
}

// Keeps a pointer to the resource, which must therefore outlive the dialog; the controls hold
// their own copies, so style changes such as set_default_button's never reach the resource.
Dialog::Dialog(const DialogResource& res, DialogProc proc)
    : caption(res.caption ? res.caption : ""), w(res.w), h(res.h), res_(&res), proc_(std::move(proc)) {
  controls.reserve(res.controls.size());
  for (const ControlResource& r : res.controls) {
    Control c;
    c.res = r;
    c.text = r.text ? r.text : "";
    c.enabled = !(r.style & CS_DISABLED);
    c.visible = !(r.style & CS_HIDDEN);
    c.read_only = (r.style & CS_READONLY) != 0;
    c.w = r.w;
    c.h = r.h;
    if (r.kind == ControlKind::ListBox || r.kind == ControlKind::ComboBox || r.kind == ControlKind::ListView ||
        r.kind == ControlKind::Menu)
      c.text.clear();
    controls.push_back(std::move(c));
  }
}

Control* Dialog::find(int id) {
  for (Control& c : controls)
    if (c.res.id == id) return &c;
  return nullptr;
}

// For ids that must exist: an unknown one ends the program. Use find() where a control may be
// absent.
Control& Dialog::control(int id) {
  Control* c = find(id);
  if (!c) {
    std::fprintf(stderr, "dialog %d has no control %d\n", res_->id, id);
    std::abort();
  }
  return *c;
}

// Calls the handler directly, so its effects, ending the dialog included, are in place on return.
// Without a handler the answer is 0.
intptr_t Dialog::send(const DialogEvent& event) { return proc_ ? proc_(*this, event) : 0; }

void Dialog::set_text(int id, const std::string& text) {
  Control& c = control(id);
  c.text = text;
  // An edit announces a change made by the program just as it does typing, so a handler that sets
  // an edit's text on EN_CHANGE calls itself again.
  if (c.res.kind == ControlKind::Edit) send({DialogMessage::Command, id, EN_CHANGE});
}

void Dialog::clear_items(int id) {
  Control& c = control(id);
  c.items.clear();
  c.item_data.clear();
  c.selection = -1;
}

void Dialog::add_item(int id, const std::string& item, intptr_t data) {
  Control& c = control(id);
  // Brings the data list to the length of the items, so that both inserts below land at the same
  // index.
  c.item_data.resize(c.items.size());
  size_t at = c.items.size();
  // Sorting ignores case, and an item equal to existing ones goes after them.
  if (c.res.style & CS_SORT)
    at = size_t(std::upper_bound(
                    c.items.begin(), c.items.end(), item,
                    [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }) -
                c.items.begin());
  c.items.insert(c.items.begin() + ptrdiff_t(at), item);
  c.item_data.insert(c.item_data.begin() + ptrdiff_t(at), data);
  // Keeps the same entry selected: with selection 1, an insert at 0 or 1 moves it to 2, an insert
  // at 2 leaves it.
  if (c.selection >= int(at)) ++c.selection;
}

intptr_t Dialog::item_data(int id, int index) {
  Control& c = control(id);
  return index >= 0 && index < int(c.item_data.size()) ? c.item_data[size_t(index)] : 0;
}

// Works by id range, not by CS_GROUP as user_click does. An id outside the range clears all radios
// in it.
void Dialog::check_radio(int first, int last, int id) {
  for (Control& c : controls)
    if (c.res.kind == ControlKind::Radio && c.res.id >= first && c.res.id <= last) c.checked = c.res.id == id;
}

void Dialog::set_range(int id, int low, int high) {
  Control& c = control(id);
  c.range_min = low;
  // std::clamp needs low <= high, so a reversed range shrinks to its low end: 5 to 3 becomes 5 to
  // 5, and a position of 0 moves to 5.
  c.range_max = std::max(low, high);
  c.position = std::clamp(c.position, c.range_min, c.range_max);
}

void Dialog::set_position(int id, int position) {
  Control& c = control(id);
  c.position = std::clamp(position, c.range_min, c.range_max);
}

void Dialog::set_selection(int id, int index) {
  Control& c = control(id);
  // An index outside the list means no selection, and an editable control then keeps its text.
  c.selection = index >= 0 && index < int(c.items.size()) ? index : -1;
  if (c.selection >= 0 && (c.res.style & CS_EDITABLE)) c.text = c.items[size_t(c.selection)];
}

void Dialog::set_columns(int id, std::vector<std::string> names, std::vector<int> widths) {
  Control& c = control(id);
  c.columns = std::move(names);
  c.column_widths = std::move(widths);
}

void Dialog::set_caret(int id, int start, int end) {
  Control& c = control(id);
  c.caret_start = start;
  c.caret_end = end;
  c.caret_moved = true;
}

void Dialog::set_image(int id, int width, int height, std::vector<uint32_t> pixels) {
  Control& c = control(id);
  c.image_w = width;
  c.image_h = height;
  c.pixels = std::move(pixels);
}

// The mark is taken from the other buttons, so user_enter finds no second default. An id that
// names no button leaves the dialog without one.
void Dialog::set_default_button(int id) {
  for (Control& c : controls)
    if (c.res.kind == ControlKind::Button) {
      if (c.res.id == id) c.res.style |= CS_DEFAULT;
      else c.res.style &= ~uint32_t(CS_DEFAULT);
    }
}

// Only marks the dialog; the handler carries on, the runner stops when it sees the flag, and a
// later call replaces the result.
void Dialog::end(intptr_t value) {
  ended = true;
  result = value;
}

// The text replaces the whole content rather than being inserted at the caret.
void Dialog::user_type(int id, const std::string& text) {
  Control& c = control(id);
  if (!c.enabled || c.read_only) return;
  if (c.res.kind == ControlKind::ComboBox && (c.res.style & CS_EDITABLE)) {
    focus_id = id;
    c.text = text;
    // The list shows the entry the text names, if any.
    const auto entry = std::find(c.items.begin(), c.items.end(), text);
    c.selection = entry == c.items.end() ? -1 : int(entry - c.items.begin());
    send({DialogMessage::Command, id, CBN_EDITCHANGE});
    return;
  }
  if (c.res.kind != ControlKind::Edit) return;
  focus_id = id;
  // Limit 0 means none; with limit 4, "abcdef" becomes "abcd" and the caret goes to 4.
  const std::string typed = c.limit && text.size() > c.limit ? text.substr(0, c.limit) : text;
  c.caret_start = c.caret_end = int(typed.size());
  // For an edit, set_text sends EN_CHANGE, so focus and caret are set before it.
  set_text(id, typed);
}

void Dialog::user_click(int id) {
  Control& c = control(id);
  if (!c.enabled) return;
  if (c.res.kind == ControlKind::CheckBox) c.checked = !c.checked;
  if (c.res.kind == ControlKind::Radio) {
    // The group: the run of radios around this one, bounded by CS_GROUP.
    const size_t at = size_t(&c - controls.data());
    size_t first = at, last = at;
    // With radios A, B, C, D and CS_GROUP on A and D, a click on B walks back to A, which starts
    // the group, and forward to C, as D starts the next; only A to C are changed.
    while (first > 0 && !(controls[first].res.style & CS_GROUP) && controls[first - 1].res.kind == ControlKind::Radio)
      --first;
    while (last + 1 < controls.size() && controls[last + 1].res.kind == ControlKind::Radio &&
           !(controls[last + 1].res.style & CS_GROUP))
      ++last;
    for (size_t i = first; i <= last; ++i) controls[i].checked = i == at;
  }
  send({DialogMessage::Command, id, BN_CLICKED});
}

void Dialog::user_slide(int id, int position) {
  Control& c = control(id);
  if (!c.enabled || c.res.kind != ControlKind::Trackbar) return;
  const int moved = std::clamp(position, c.range_min, c.range_max);
  // Compared after clamping: pushing a slider at 10 in a range of 0 to 10 on to 15 sends nothing.
  if (moved == c.position) return;
  c.position = moved;
  send({DialogMessage::Scroll, id, 0, moved});
}

void Dialog::user_select(int id, int index) {
  Control& c = control(id);
  if (!c.enabled) return;
  // A menu's separator is no choice.
  if (c.res.kind == ControlKind::Menu && (index < 0 || index >= int(c.items.size()) || c.items[size_t(index)].empty()))
    return;
  set_selection(id, index);
  focus_id = id;
  // Combo boxes, menus and tabs share the list box code; only list views send a Notify instead of
  // a Command.
  const int code = c.res.kind == ControlKind::ListView ? int(LVN_ITEMCHANGED) : int(LBN_SELCHANGE);
  if (c.res.kind == ControlKind::ListView) send({DialogMessage::Notify, id, code});
  else send({DialogMessage::Command, id, code});
}

void Dialog::user_double_click(int id, int index) {
  user_select(id, index);
  // The selection's own handler may already have ended the dialog, and the double click must not
  // reach it then.
  if (ended) return;
  send({DialogMessage::Command, id, LBN_DBLCLK});
}

// Passes on the step alone; no position is kept here, so the handler has to apply it.
void Dialog::user_updown(int id, int delta) {
  if (!control(id).enabled) return;
  send({DialogMessage::UpDown, id, 0, 0, delta});
}

void Dialog::user_close() {
  // A nonzero answer to Close suppresses the Cancel that would follow. A handler that ends the
  // dialog in Close gets no Cancel either.
  if (send({DialogMessage::Close}) == 0 && !ended) send({DialogMessage::Command, IDCANCEL, BN_CLICKED});
}

void Dialog::user_focus(int id) {
  Control& c = control(id);
  if (!c.enabled) return;
  focus_id = id;
  if (c.res.kind == ControlKind::Edit) send({DialogMessage::Command, id, EN_SETFOCUS});
  if (c.res.kind == ControlKind::ListBox) send({DialogMessage::Command, id, LBN_SETFOCUS});
}

void Dialog::user_resize(int new_w, int new_h) {
  w = new_w;
  h = new_h;
  send({DialogMessage::Size});
}

// Visibility is not checked, so the hidden OK button of run_menu_dialog works through here.
void Dialog::user_enter() {
  for (Control& c : controls)
    if (c.res.kind == ControlKind::Button && (c.res.style & CS_DEFAULT) && c.enabled) {
      user_click(c.res.id);
      return;
    }
  // A dialog without a default button takes Enter as OK.
  send({DialogMessage::Command, IDOK, BN_CLICKED});
}

intptr_t Dialog::user_key(int id, int key) {
  Control& c = control(id);
  if (c.res.kind != ControlKind::ListBox || !(c.res.style & CS_WANTKEYS) || !c.enabled) return KEY_DEFAULT;
  focus_id = id;
  const intptr_t answer = send({DialogMessage::Key, id, 0, key});
  // Any answer but KEY_TAKEN leaves the key to the caller's default handling.
  return answer == KEY_TAKEN ? KEY_TAKEN : KEY_DEFAULT;
}

intptr_t run_modal_dialog(const DialogResource& res, DialogProc proc, intptr_t param) {
  Dialog dialog(res, std::move(proc));
  // Pushed before Init, so a dialog that the Init handler opens lies above this one.
  modal_stack().push_back(&dialog);
  dialog.send({DialogMessage::Init, 0, 0, param});
  // Init may end the dialog, and then no runner sees it. Without a runner the result is -1.
  if (!dialog.ended) {
    if (dialog_runner) dialog_runner(dialog);
    else dialog.end(-1);
  }
  modal_stack().pop_back();
  return dialog.result;
}

void scripted_dialog_runner(Dialog& dialog) {
  dialog_steps.shown.push_back(dialog.caption);
  while (!dialog.ended) {
    if (dialog_steps.steps.empty()) {
      dialog.user_close();
      // A handler may refuse to close; with no steps left the loop would never finish, so the end
      // is forced.
      if (!dialog.ended) dialog.end(IDCANCEL);
      break;
    }
    // Taken off the queue before it runs: a step that opens another dialog leaves the following
    // steps to that dialog's own run of this function.
    DialogStep step = std::move(dialog_steps.steps.front());
    dialog_steps.steps.pop_front();
    step(dialog);
  }
}

// Also drops steps left over and the captions recorded so far.
void use_dialog_script() {
  dialog_steps = {};
  dialog_runner = scripted_dialog_runner;
}

// The pop-up menu is a one-list dialog: a click or Enter picks the item.
int run_menu_dialog(const std::vector<std::string>& items, const char* caption) {
  static const DialogResource menu = {0,
                                      "",
                                      "MS Sans Serif",
                                      8,
                                      120,
                                      10,
                                      {{100, ControlKind::ListBox, "", 0, 0, 120, 10},
                                       {IDOK, ControlKind::Button, "OK", 0, 0, 6, 6, CS_DEFAULT | CS_HIDDEN}}};
  DialogResource sized = menu;
  sized.caption = caption;
  // Three items make a height of 34.
  sized.h = sized.controls[0].h = int(items.size()) * 10 + 4;
  return int(run_modal_dialog(sized, [&](Dialog& d, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Init) {
      for (const std::string& s : items) d.add_item(100, s);
      d.set_selection(100, 0);
      d.set_focus(100);
    } else if (e.message == DialogMessage::Command) {
      // A mere selection change does not end the menu. The result is the item's index, or -1 on
      // Cancel.
      if ((e.id == 100 && e.code == LBN_DBLCLK) || e.id == IDOK) d.end(d.selection(100));
      else if (e.id == IDCANCEL) d.end(-1);
    }
    return 0;
  }));
}

// Returns the chosen entry's command, 0 when nothing is chosen; command 0 marks a separator.
int track_popup_menu(Dialog& owner, int anchor_id, const std::vector<MenuEntry>& entries) {
  static const DialogResource menu = {
      0, "", "MS Sans Serif", 8, 0, 0, {{POPUP_MENU, ControlKind::Menu, "", 0, 0, 0, 0}}};
  DialogResource sized = menu;
  // About 4 dialog units a character, 10 an item, 5 a separator.
  int w = 40, h = 4;
  for (const MenuEntry& e : entries) {
    // Ten characters give 56; five would give 36 and are held at the minimum of 40.
    w = std::max(w, int(e.text.size()) * 4 + 16);
    h += e.command ? 10 : 5;
  }
  sized.w = sized.controls[0].w = w;
  sized.h = sized.controls[0].h = h;
  const intptr_t chosen = run_modal_dialog(sized, [&](Dialog& d, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Init) {
      d.anchor = &owner;
      d.anchor_id = anchor_id;
      // A separator becomes an item with empty text, which is what user_select refuses to pick.
      for (const MenuEntry& m : entries) d.add_item(POPUP_MENU, m.command ? m.text : std::string(), m.command);
      d.set_focus(POPUP_MENU);
    } else if (e.message == DialogMessage::Command) {
      if (e.id == POPUP_MENU && e.code == LBN_SELCHANGE) d.end(d.item_data(POPUP_MENU, d.selection(POPUP_MENU)));
      else if (e.id == IDOK) d.end(d.item_data(POPUP_MENU, d.selection(POPUP_MENU)));
      else if (e.id == IDCANCEL) d.end(0);
    }
    return 0;
  });
  // The -1 of a dialog that had no runner also counts as nothing chosen.
  return chosen < 0 ? 0 : int(chosen);
}

namespace {

struct SheetState {
  const std::vector<SheetPage>* pages;
  std::vector<std::unique_ptr<Dialog>> created;  // by page index, null until shown
  int active = -1;
};

// Builds a page on first use and sends it Init with its index; later visits find the same dialog
// with its contents kept.
Dialog& sheet_page(SheetState& s, int index) {
  std::unique_ptr<Dialog>& page = s.created[size_t(index)];
  if (!page) {
    const SheetPage& p = (*s.pages)[size_t(index)];
    page = std::make_unique<Dialog>(*p.resource, p.proc);
    page->send({DialogMessage::Init, 0, 0, index});
  }
  return *page;
}

void show_sheet_page(Dialog& frame, SheetState& s, int index) {
  Dialog& page = sheet_page(s, index);
  // Set before PSN_SETACTIVE, so a handler that asks sheet_active_page gets the new page.
  s.active = index;
  frame.set_selection(SHEET_TABS, index);
  frame.embedded = &page;
  page.send({DialogMessage::Notify, 0, PSN_SETACTIVE});
}

// Leaving the page shown: false when it refuses.
bool leave_sheet_page(SheetState& s) {
  return s.active < 0 || s.created[size_t(s.active)]->send({DialogMessage::Notify, 0, PSN_KILLACTIVE}) == 0;
}

// Entries point to a local of run_property_sheet, so each is erased before its frame ends through
// OK or Cancel.
std::map<Dialog*, SheetState*> sheets;

}  // namespace

int sheet_active_page(Dialog& frame) {
  auto it = sheets.find(&frame);
  return it == sheets.end() ? -1 : it->second->active;
}

intptr_t run_property_sheet(const char* caption, const std::vector<SheetPage>& pages, int start_page) {
  int w = 100, h = 60;
  for (const SheetPage& p : pages) {
    w = std::max(w, p.resource->w);
    h = std::max(h, p.resource->h);
  }
  // Tabs that do not fit in one row take more, as a sheet's tab control
  // does (about 4 dialog units a character and 12 around each title).
  int tabs_w = 0;
  for (const SheetPage& p : pages) tabs_w += int(std::strlen(p.title)) * 4 + 12;
  // Rounds up: titles of 10 and 12 characters take 52 + 60 = 112 units, two rows at a width of
  // 100. No pages still give one row.
  const int rows = std::max(1, (tabs_w + w - 1) / w);
  const int tabs_h = rows * SHEET_TAB_ROW_H;
  DialogResource frame_res{0, caption, "MS Sans Serif", 8, w + 8, h + 28 + tabs_h, {}};
  frame_res.controls.push_back({SHEET_TABS, ControlKind::Tabs, "", 4, 2, w, tabs_h});
  frame_res.controls.push_back({IDOK, ControlKind::Button, "OK", w - 104, h + 10 + tabs_h, 50, 14, CS_DEFAULT});
  frame_res.controls.push_back({IDCANCEL, ControlKind::Button, "Cancel", w - 50, h + 10 + tabs_h, 50, 14});
  SheetState state{&pages, {}, -1};
  state.created.resize(pages.size());
  if (start_page < 0 || start_page >= int(pages.size())) start_page = 0;
  return run_modal_dialog(frame_res, [&state, start_page, tabs_h](Dialog& d, const DialogEvent& e) -> intptr_t {
    switch (e.message) {
      case DialogMessage::Init:
        // Registered before the first page is created, whose Init handler may already look the
        // sheet up.
        sheets[&d] = &state;
        d.embed_x = 4, d.embed_y = 4 + tabs_h;
        for (const SheetPage& p : *state.pages) d.add_item(SHEET_TABS, p.title);
        if (!state.pages->empty()) show_sheet_page(d, state, start_page);
        return 0;
      case DialogMessage::Command:
        if (e.id == SHEET_TABS && e.code == LBN_SELCHANGE) {
          const int wanted = d.selection(SHEET_TABS);
          if (wanted == state.active || wanted < 0) return 0;
          if (!leave_sheet_page(state)) {
            // user_select has already moved the tab, so a refusal has to move it back.
            d.set_selection(SHEET_TABS, state.active);
            return 0;
          }
          show_sheet_page(d, state, wanted);
        } else if (e.id == IDOK && e.code == BN_CLICKED) {
          // The page shown must agree to be left before any page applies.
          if (!leave_sheet_page(state)) return 0;
          for (size_t i = 0; i < state.created.size(); ++i) {
            // Pages never shown have nothing to apply. Those that applied before another refused
            // are asked again at the next OK.
            if (!state.created[i]) continue;
            const intptr_t answer = state.created[i]->send({DialogMessage::Notify, 0, PSN_APPLY});
            if (answer == PSNRET_NOERROR) continue;
            // The refusing page has said why; it is shown unless it asked
            // to keep the page in place.
            if (answer == PSNRET_INVALID && int(i) != state.active) show_sheet_page(d, state, int(i));
            return 0;
          }
          sheets.erase(&d);
          d.embedded = nullptr;
          d.end(IDOK);
        } else if (e.id == IDCANCEL) {
          // The answers are ignored, so no page can hold up a Cancel.
          for (auto& page : state.created)
            if (page) page->send({DialogMessage::Notify, 0, PSN_RESET});
          sheets.erase(&d);
          d.embedded = nullptr;
          d.end(IDCANCEL);
        }
        return 0;
      default: return 0;
    }
  });
}
