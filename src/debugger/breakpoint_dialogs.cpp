// The Breakpoints Manager and the On-screen watches dialogs.
#include "debugger/breakpoint_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "debugger/breakpoints.h"
#include "debugger/debug_services.h"
#include "debugger/expressions.h"
#include "debugger/monitor.h"
#include "host/dialogs.h"
#include "platform/monitor_resources.h"

namespace {

// Per group: its edit box, buttons, list, and the map bits it owns.
struct BpGroupControls {
  int edit, add, del, list;
};
// The rows stand in the order of BP_GROUP_COND, BP_GROUP_EXEC and BP_GROUP_MEM, because those
// values index this table.
constexpr BpGroupControls bp_groups[BP_GROUPS] = {
    {IDC_COND_EDIT, IDC_COND_ADD, IDC_COND_DEL, IDC_COND_LIST},
    {IDC_BPX_EDIT, IDC_BPX_ADD, IDC_BPX_DEL, IDC_BPX_LIST},
    {IDC_MEM_EDIT, IDC_MEM_ADD, IDC_MEM_DEL, IDC_MEM_LIST},
};
// Taken together as one mask, so that addresses watched for reads and addresses watched for both
// kinds come out as separate runs and get separate lines.
constexpr uint8_t MEM_BITS = AM_BPR | AM_BPW;

// An edit box, a list or one of the two check boxes names its group. The Add and Del buttons do
// not: with the focus on one of them the answer is BP_GROUP_NONE.
int group_of(int id) {
  for (int g = 0; g < BP_GROUPS; ++g)
    if (id == bp_groups[g].edit || id == bp_groups[g].list) return g;
  if (id == IDC_MEM_R || id == IDC_MEM_W) return BP_GROUP_MEM;
  return BP_GROUP_NONE;
}

// At most the characters the dialogs read back.
void edit_text(Dialog &d, int id, char (&out)[EXPR_TEXT_MAX + 1]) {
  const std::string &text = d.text(id);
  // Longer text is cut without a message; the array keeps one more place for the closing zero.
  const size_t n = text.size() < EXPR_TEXT_MAX ? text.size() : EXPR_TEXT_MAX;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void show_error(const char *text) { message_box(text, "", Buttons::Ok, BoxIcon::Error); }

// Keeps no breakpoints of its own. Each edit goes straight into the CPU's condition array or
// access map, then the list is filled again from there, so a line's index in the condition list is
// also its index in cond_bp.
class BreakpointManager {
 public:
  explicit BreakpointManager(Z80Cpu &c) : c_(c) {}

  intptr_t handle(Dialog &d, const DialogEvent &e) {
    if (e.message == DialogMessage::Init) {
      fill_conditions(d, c_.cond_bp_count ? 0 : -1);
      // Selects the run that holds address 0, if there is one; otherwise the list starts without a
      // selection.
      fill_runs(d, BP_GROUP_EXEC, run_index_of(BP_GROUP_EXEC, 0));
      fill_runs(d, BP_GROUP_MEM, run_index_of(BP_GROUP_MEM, 0));
      // The focus has to be set before enable_buttons, which opens only the focused group for
      // editing.
      d.set_focus(IDC_COND_EDIT);
      enable_buttons(d);
      return 0;
    }
    if (e.message != DialogMessage::Command) return 0;
    // Both ways out do the same: the edits are in force already, and nothing is undone on Cancel.
    if (e.id == IDOK || e.id == IDCANCEL) {
      d.end(e.id);
      return 0;
    }
    // A check box takes the focus when it is clicked.
    if ((e.id == IDC_MEM_R || e.id == IDC_MEM_W) && e.code == BN_CLICKED) d.set_focus(e.id);
    if (e.code == BN_CLICKED) command(d, e.id);
    if (e.code == LBN_DBLCLK) take_back_line(d, group_of(e.id));
    // Runs after every other command, since a click, typed text or a move of the focus can each
    // change which buttons apply.
    enable_buttons(d);
    return 0;
  }

 private:
  Z80Cpu &c_;

  uint8_t *map() { return c_.access_map; }

  std::vector<AddressRun> runs(int group) {
    if (!map()) return {};
    return address_runs(map(), group == BP_GROUP_EXEC ? uint8_t(AM_BPX) : MEM_BITS);
  }

  int run_index_of(int group, uint32_t address) {
    const std::vector<AddressRun> all = runs(group);
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].start <= address && address <= all[i].end) return int(i);
    return -1;
  }

  void fill_conditions(Dialog &d, int selection) {
    d.clear_items(IDC_COND_LIST);
    char text[EXPR_TEXT_MAX + 1];
    for (uint32_t i = 0; i < c_.cond_bp_count; ++i) {
      // The text is made from the compiled words; the characters that were typed are not kept.
      print_expression(text, sizeof text, c_.cond_bp[i]);
      d.add_item(IDC_COND_LIST, text);
    }
    d.set_selection(IDC_COND_LIST, selection);
  }

  void fill_runs(Dialog &d, int group, int selection) {
    const int list = bp_groups[group].list;
    d.clear_items(list);
    for (const AddressRun &r : runs(group))
      d.add_item(list, group == BP_GROUP_EXEC ? bpx_run_text(r.start, r.end) : memory_run_text(r.start, r.end, r.bits));
    d.set_selection(list, selection);
  }

  // Each edit of a condition or of the map must end here, or debug_path would still reflect the
  // breakpoints as they were before it.
  void changed() { c_.debug_path = needs_debug_path(c_); }

  void command(Dialog &d, int id) {
    if (id == IDC_COND_ADD) add_condition(d);
    else if (id == IDC_COND_DEL) delete_condition(d);
    else if (id == IDC_BPX_ADD) add_range(d, BP_GROUP_EXEC);
    else if (id == IDC_BPX_DEL) delete_range(d, BP_GROUP_EXEC);
    else if (id == IDC_MEM_ADD) add_range(d, BP_GROUP_MEM);
    else if (id == IDC_MEM_DEL) delete_range(d, BP_GROUP_MEM);
  }

  void add_condition(Dialog &d) {
    // A full array is left alone without a message. The test also keeps the slot used below inside
    // the array.
    if (c_.cond_bp_count >= COND_BP_MAX) return;
    char text[EXPR_TEXT_MAX + 1];
    edit_text(d, IDC_COND_EDIT, text);
    // Compiles right into the first free slot. The count goes up only on success, so a text with
    // an error never becomes a condition, and it stays in the edit box to be corrected.
    if (!compile_expression(text, c_.cond_bp[c_.cond_bp_count], COND_BP_WORDS)) {
      show_error("Error in expression\nPlease do RTFM");
      return;
    }
    ++c_.cond_bp_count;
    d.set_text(IDC_COND_EDIT, "");
    fill_conditions(d, int(c_.cond_bp_count) - 1);
    changed();
  }

  void delete_condition(Dialog &d) {
    const int at = d.selection(IDC_COND_LIST);
    if (at < 0 || uint32_t(at) >= c_.cond_bp_count) return;
    // Closes the gap by moving later conditions down one place. With three conditions and the
    // first deleted, 1 goes to 0 and 2 to 1, then slot 2 is zeroed.
    for (uint32_t i = uint32_t(at); i + 1 < c_.cond_bp_count; ++i)
      std::memcpy(c_.cond_bp[i], c_.cond_bp[i + 1], sizeof c_.cond_bp[i]);
    --c_.cond_bp_count;
    std::memset(c_.cond_bp[c_.cond_bp_count], 0, sizeof c_.cond_bp[0]);
    const int count = int(c_.cond_bp_count);
    // The selection stays at the same place, which now holds the next condition. After the last
    // line is deleted it moves up one, and an emptied list gets -1, no selection.
    fill_conditions(d, at < count ? at : count - 1);
    changed();
  }

  void add_range(Dialog &d, int group) {
    const bool exec = group == BP_GROUP_EXEC;
    uint32_t start = 0, end = 0;
    // A CPU without an access map is reported in the same way as text that does not parse.
    if (!map() || !parse_addr_range(d.text(bp_groups[group].edit).c_str(), start, end)) {
      show_error(exec ? "Invalid breakpoint address / range" : "Invalid watch address / range");
      return;
    }
    uint8_t bits = AM_BPX;
    if (!exec) {
      bits = uint8_t((d.checked(IDC_MEM_R) ? AM_BPR : 0) | (d.checked(IDC_MEM_W) ? AM_BPW : 0));
      // The boxes are cleared once read, so the next memory range needs a new choice: Add stays
      // disabled for that group until one is ticked.
      d.set_check(IDC_MEM_R, false);
      d.set_check(IDC_MEM_W, false);
    }
    // The end is included, and the bits are ORed in, so kinds set earlier at these addresses
    // remain. The counter is wider than 16 bits and can step past FFFF to end the loop.
    for (uint32_t a = start; a <= end; ++a) map()[a] |= bits;
    d.set_text(bp_groups[group].edit, "");
    fill_runs(d, group, run_index_of(group, start));
    changed();
  }

  // The selected line read back: the start, and the end behind a "-" in
  // the fifth place.
  void delete_range(Dialog &d, int group) {
    const int list = bp_groups[group].list;
    const int at = d.selection(list);
    const Control &c = d.control(list);
    if (at < 0 || at >= int(c.items.size()) || !map()) return;
    const std::string line = c.items[size_t(at)];
    // strtoul stops at the first character that is no hex digit, so "4000-4003 RW" gives 4000 here
    // and 4003 from the sixth character on. In "4000 RW" the fifth character is a blank, and the
    // end stays equal to the start.
    const uint32_t start = uint32_t(std::strtoul(line.c_str(), nullptr, 16)) & 0xFFFF;
    uint32_t end = start;
    if (line.size() > 5 && line[4] == '-') end = uint32_t(std::strtoul(line.c_str() + 5, nullptr, 16)) & 0xFFFF;
    const uint8_t keep = group == BP_GROUP_EXEC ? 0xBF : 0xCF;
    for (uint32_t a = start; a <= end; ++a) map()[a] &= keep;
    const int lines = int(runs(group).size());
    // The line that followed takes over the selection. When the last one was deleted there is
    // none, until enable_buttons selects the first line of the focused group.
    fill_runs(d, group, at < lines ? at : -1);
    changed();
  }

  // A double click: the line goes back into the edit box, as it was typed.
  void take_back_line(Dialog &d, int group) {
    if (group == BP_GROUP_NONE) return;
    const int list = bp_groups[group].list;
    const int at = d.selection(list);
    const Control &c = d.control(list);
    if (at < 0 || at >= int(c.items.size())) return;
    // Has to be a copy: the deletion below clears and refills the list this string comes from.
    std::string text = c.items[size_t(at)];
    if (group == BP_GROUP_COND) {
      delete_condition(d);
    } else {
      delete_range(d, group);
      if (group == BP_GROUP_MEM) {
        // Each tail begins with its blank, so " W" does not match a line that ends in " RW".
        // "4000-4003 RW" ticks both boxes and leaves "4000-4003", so that pressing Add sets the
        // same breakpoint again.
        for (const char *tail : {" RW", " R", " W"}) {
          const size_t n = std::strlen(tail);
          if (text.size() >= n && text.compare(text.size() - n, n, tail) == 0) {
            d.set_check(IDC_MEM_R, std::strchr(tail, 'R') != nullptr);
            d.set_check(IDC_MEM_W, std::strchr(tail, 'W') != nullptr);
            text.resize(text.size() - n);
            break;
          }
        }
      }
    }
    d.set_text(bp_groups[group].edit, text);
  }

  // Gathers the state of the controls, lets bp_manager_enabling decide, and puts the answer back
  // into the dialog. The rules themselves belong in that function, which needs no dialog.
  void enable_buttons(Dialog &d) {
    BpManagerState s;
    s.focus_group = group_of(d.focus_id);
    for (int g = 0; g < BP_GROUPS; ++g) {
      s.has_text[g] = !d.text(bp_groups[g].edit).empty();
      s.lines[g] = unsigned(d.control(bp_groups[g].list).items.size());
      s.selection[g] = d.selection(bp_groups[g].list);
    }
    s.check_r = d.checked(IDC_MEM_R);
    s.check_w = d.checked(IDC_MEM_W);
    const BpManagerEnabling e = bp_manager_enabling(s);
    for (int g = 0; g < BP_GROUPS; ++g) {
      d.set_read_only(bp_groups[g].edit, e.read_only[g]);
      if (e.selection[g] != s.selection[g]) d.set_selection(bp_groups[g].list, e.selection[g]);
      d.enable(bp_groups[g].add, e.add[g]);
      d.enable(bp_groups[g].del, e.del[g]);
    }
    d.set_default_button(e.default_group == BP_GROUP_NONE ? 0 : bp_groups[e.default_group].add);
  }
};

void set_watch_edits_enabled(Dialog &d) {
  // The check boxes and the edit boxes are each numbered in steps of two, so watch i is found at
  // its base id plus 2 * i.
  for (unsigned i = 0; i < WATCH_COUNT; ++i)
    d.enable(IDC_WATCH_EDIT + 2 * int(i), d.checked(IDC_WATCH_CHECK + 2 * int(i)));
}

// Escape or the close box: false while a watch does not compile.
bool apply_watches(Dialog &d) {
  trace_ram_banks = d.checked(IDC_TRACE_RAM) ? 1 : 0;
  trace_rom_banks = d.checked(IDC_TRACE_ROM) ? 1 : 0;
  for (unsigned i = 0; i < WATCH_COUNT; ++i) {
    // The text of a watch that is switched off is not compiled, so changes typed there are dropped
    // when the dialog closes.
    if (!watch_enabled[i]) continue;
    const int edit = IDC_WATCH_EDIT + 2 * int(i);
    char text[EXPR_TEXT_MAX + 1];
    edit_text(d, edit, text);
    if (compile_expression(text, watch_exprs[i], WATCH_WORDS)) continue;
    char message[64];
    std::snprintf(message, sizeof message, "Watch %u: error in expression\nPlease do RTFM", i + 1);
    show_error(message);
    watch_enabled[i] = 0;
    // Stops at the first bad watch and puts the focus on its text; the caller then keeps the
    // dialog open.
    d.set_focus(edit);
    return false;
  }
  return true;
}

intptr_t watch_dialog_proc(Dialog &d, const DialogEvent &e) {
  if (e.message == DialogMessage::Init) {
    char text[EXPR_TEXT_MAX + 1];
    for (unsigned i = 0; i < WATCH_COUNT; ++i) {
      d.set_check(IDC_WATCH_CHECK + 2 * int(i), watch_enabled[i] != 0);
      print_expression(text, sizeof text, watch_exprs[i]);
      d.set_text(IDC_WATCH_EDIT + 2 * int(i), text);
    }
    d.set_check(IDC_TRACE_RAM, trace_ram_banks != 0);
    d.set_check(IDC_TRACE_ROM, trace_rom_banks != 0);
    set_watch_edits_enabled(d);
    return 0;
  }
  if (e.message != DialogMessage::Command || e.code != BN_CLICKED) return 0;
  if (e.id == IDCANCEL) {
    if (apply_watches(d)) d.end(IDCANCEL);
  } else if (e.id >= IDC_WATCH_CHECK && e.id < IDC_WATCH_CHECK + 2 * int(WATCH_COUNT) &&
             (e.id - IDC_WATCH_CHECK) % 2 == 0) {
    // Switching a watch on or off counts from the click, while its expression is compiled only
    // when the dialog is about to close.
    for (unsigned i = 0; i < WATCH_COUNT; ++i) watch_enabled[i] = d.checked(IDC_WATCH_CHECK + 2 * int(i)) ? 1 : 0;
    set_watch_edits_enabled(d);
  }
  return 0;
}

}  // namespace

// Works from the given state alone. Only the focused group can be edited, added to or deleted
// from; without one, every edit box is read-only and every button is off.
BpManagerEnabling bp_manager_enabling(const BpManagerState &s) {
  BpManagerEnabling e;
  for (int g = 0; g < BP_GROUPS; ++g) {
    e.selection[g] = s.selection[g];
    e.read_only[g] = g != s.focus_group;
  }
  const int g = s.focus_group;
  if (g < 0 || g >= BP_GROUPS) return e;
  // A focused list with lines but no selection gets its first line, which in turn enables Del
  // below.
  if (s.lines[g] && e.selection[g] < 0) e.selection[g] = 0;
  // A memory range also needs an access kind: "4000" with both boxes clear leaves Add off, and
  // ticking either one turns it on.
  e.add[g] = s.has_text[g] && (g != BP_GROUP_COND || s.lines[g] < COND_BP_MAX) &&
             (g != BP_GROUP_MEM || s.check_r || s.check_w);
  e.del[g] = e.selection[g] >= 0;
  // At most one flag can be set here, that of the focused group, so Enter adds to the group being
  // edited.
  for (int d : {BP_GROUP_MEM, BP_GROUP_EXEC, BP_GROUP_COND})
    if (e.add[d]) {
      e.default_group = d;
      break;
    }
  return e;
}

// delete_range reads these lines back, so the start must keep its four digits and the "-" its
// fifth place.
std::string bpx_run_text(uint32_t start, uint32_t end) {
  char text[16];
  if (start == end) std::snprintf(text, sizeof text, "%04X", unsigned(start));
  else std::snprintf(text, sizeof text, "%04X-%04X", unsigned(start), unsigned(end));
  return text;
}

// take_back_line strips exactly these endings, R before W after one blank; a change here needs the
// same change there.
std::string memory_run_text(uint32_t start, uint32_t end, uint8_t bits) {
  std::string text = bpx_run_text(start, end) + " ";
  if (bits & AM_BPR) text += "R";
  if (bits & AM_BPW) text += "W";
  return text;
}

void open_breakpoint_manager() {
  // The CPU is chosen once, on opening, and the manager lives on the stack until the modal dialog
  // has returned.
  BreakpointManager manager(shown_cpu());
  run_modal_dialog(breakpoints_resource, [&manager](Dialog &d, const DialogEvent &e) { return manager.handle(d, e); });
  wait_for_input_release();
}

void open_watch_dialog() {
  run_modal_dialog(watches_resource, watch_dialog_proc);
  wait_for_input_release();
}
