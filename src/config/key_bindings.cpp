// The action tables and their binding. Each table is bound once, when the
// configuration is loaded, and sorted so that bindings with more keys come
// first: Ctrl+Shift+F12 must be tested before Shift+F12 or F12 alone.
#include "config/key_bindings.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/commands.h"
#include "config/help.h"
#include "config/ini_reader.h"
#include "config/live_keys.h"
#include "config/pc_key_names.h"
#include "config/poke_dialog.h"
#include "config/settings.h"
#include "config/settings_sheet.h"
#include "debugger/block_commands.h"
#include "debugger/breakpoint_dialogs.h"
#include "debugger/disasm_panel.h"
#include "debugger/gs_dialog.h"
#include "debugger/info_panels.h"
#include "debugger/label_dialog.h"
#include "debugger/memory_panel.h"
#include "debugger/memory_search.h"
#include "debugger/monitor.h"
#include "debugger/register_panel.h"
#include "host/console.h"
#include "host/host_services.h"
#include "host/main_window.h"
#include "host/screenshot.h"
#include "machine/exit_path.h"
#include "machine/host_loop.h"
#include "machine/zx_input.h"
#include "sound/sound_record.h"
#include "storage/disk_writers.h"
#include "storage/file_loader.h"

namespace {

// Keys start as zeros, and a zero slot counts as down in match_action_keys. A record in this state
// would therefore match on every call, so a table has to go through load_key_bindings before it is
// dispatched.
constexpr ActionRecord action(const char *name, void (*handler)()) { return {name, handler, {0, 0, 0, 0}, 0}; }
// The loops over a table stop at the null name, not at a count, so each table has to end with this
// record.
constexpr ActionRecord END_OF_TABLE = {nullptr, nullptr, {0, 0, 0, 0}, 0};

// The actions every monitor window has, in their order in all three tables.
constexpr ActionRecord monitor_common[MONITOR_ACTION_COUNT] = {
    action("mon.exit", request_exit),
    action("mon.emul", monitor_resume),
    action("mon.gs", open_gs_dialog),
    action("mon.saveblock", monitor_save_block),
    action("mon.loadblock", monitor_load_block),
    action("mon.fillblock", monitor_fill_block),
    action("mon.bpdialog", open_breakpoint_manager),
    action("mon.pokedialog", open_poke_dialog),
    action("mon.tapebrowser", open_tape_browser),
    action("mon.reset", reset_to_default),
    action("mon.reset128", reset_to_basic128),
    action("mon.resetsys", reset_to_service),
    action("mon.reset48", reset_to_basic48_locked),
    action("mon.resetbasic", reset_to_basic),
    action("mon.resetdos", reset_to_dos),
    action("mon.resetcache", reset_to_cache),
    action("mon.nmi", nmi_in_place),
    action("mon.nmidos", nmi_to_dos),
    action("mon.nmicache", nmi_to_cache),
    action("mon.settings", open_settings_from_monitor),
    action("mon.save", save_with_dialog),
    action("mon.load", load_with_dialog),
    action("mon.savesound", toggle_sound_recording),
    action("mon.qsave1", quick_save1),
    action("mon.qsave2", quick_save2),
    action("mon.qsave3", quick_save3),
    action("mon.qload1", quick_load1),
    action("mon.qload2", quick_load2),
    action("mon.qload3", quick_load3),
    action("mon.screen", monitor_screen),
    action("mon.altscreen", monitor_alt_screen),
    action("mon.rayscreen", monitor_ray_screen),
    action("mon.step", monitor_step),
    action("mon.stepover", monitor_step_over),
    action("mon.exitsub", monitor_step_out),
    action("mon.setbank", monitor_set_bank),
    action("mon.sethimem", monitor_set_himem),
    action("mon.dump", monitor_toggle_dump),
    action("mon.switchdump", monitor_switch_dump),
    action("mon.next", monitor_next_panel),
    action("mon.prev", monitor_prev_panel),
    action("mon.rip", monitor_rip),
    action("mon.osw", open_watch_dialog),
    action("mon.help", show_monitor_help),
    action("mon.scrshot", monitor_cycle_watch_view),
    action("mon.setwatch", monitor_set_watch),
    action("mon.switchay", monitor_switch_ay),
    action("mon.memsearch", open_memory_search),
    action("mon.labels", open_label_dialog),
    action("mon.cpu", monitor_switch_cpu),
};

// A monitor window's table: its own actions, the common ones, the end.
template <size_t N>
constexpr std::array<ActionRecord, N + MONITOR_ACTION_COUNT + 1> monitor_table(const std::array<ActionRecord, N> &own) {
  // The value-initialised array lets this run at compile time. The window's own actions fill 0 to
  // N - 1, the common ones follow from N, and the last slot closes the table: with 29 register
  // actions, the common ones take 29 to 78 and the end is at 79.
  std::array<ActionRecord, N + MONITOR_ACTION_COUNT + 1> table{};
  for (size_t i = 0; i < N; ++i) table[i] = own[i];
  for (size_t i = 0; i < MONITOR_ACTION_COUNT; ++i) table[N + i] = monitor_common[i];
  table[N + MONITOR_ACTION_COUNT] = END_OF_TABLE;
  return table;
}

// The array length is deduced from the list, so adding an action here also means raising the
// number in REG_ACTION_COUNT. Handlers take no arguments, which is why the register to select is a
// template argument.
constexpr std::array reg_records = {
    action("reg.left", reg_left),
    action("reg.right", reg_right),
    action("reg.up", reg_up),
    action("reg.down", reg_down),
    action("reg.edit", reg_edit),
    action("reg.a", reg_select<0, true>),
    action("reg.f", reg_select<1, true>),
    action("reg.bc", reg_select<2, true>),
    action("reg.de", reg_select<3, true>),
    action("reg.hl", reg_select<4, true>),
    action("reg.pc", reg_select<10, true>),
    action("reg.sp", reg_select<9, true>),
    action("reg.ix", reg_select<11, true>),
    action("reg.iy", reg_select<12, true>),
    action("reg.i", reg_select<13, true>),
    action("reg.r", reg_select<14, true>),
    action("reg.im", reg_select<15, false>),
    action("reg.iff1", reg_select<16, false>),
    action("reg.iff2", reg_select<17, false>),
    action("reg.SF", reg_select<18, false>),
    action("reg.ZF", reg_select<19, false>),
    action("reg.F5", reg_select<20, false>),
    action("reg.HF", reg_select<21, false>),
    action("reg.F3", reg_select<22, false>),
    action("reg.PF", reg_select<23, false>),
    action("reg.NF", reg_select<24, false>),
    action("reg.CF", reg_select<25, false>),
    action("reg.codejump", reg_code_jump),
    action("reg.datajump", reg_data_jump),
};
constexpr std::array cpu_records = {
    action("cpu.findpc", cpu_find_pc),
    action("cpu.here", monitor_run_to_cursor),
    action("cpu.findtext", cpu_find_text),
    action("cpu.findcode", cpu_find_code),
    action("cpu.goto", cpu_goto),
    action("cpu.bpx", cpu_toggle_bpx),
    action("cpu.asm", cpu_asm),
    action("cpu.setpc", cpu_set_pc),
    action("cpu.up", cpu_up),
    action("cpu.down", cpu_down),
    action("cpu.left", cpu_left),
    action("cpu.right", cpu_right),
    action("cpu.pgdn", cpu_page_down),
    action("cpu.pgup", cpu_page_up),
    action("cpu.save1", cpu_save<0>),
    action("cpu.save2", cpu_save<1>),
    action("cpu.save3", cpu_save<2>),
    action("cpu.save4", cpu_save<3>),
    action("cpu.save5", cpu_save<4>),
    action("cpu.save6", cpu_save<5>),
    action("cpu.save7", cpu_save<6>),
    action("cpu.save8", cpu_save<7>),
    action("cpu.rest1", cpu_rest<0>),
    action("cpu.rest2", cpu_rest<1>),
    action("cpu.rest3", cpu_rest<2>),
    action("cpu.rest4", cpu_rest<3>),
    action("cpu.rest5", cpu_rest<4>),
    action("cpu.rest6", cpu_rest<5>),
    action("cpu.rest7", cpu_rest<6>),
    action("cpu.rest8", cpu_rest<7>),
    action("cpu.back", cpu_back),
    action("cpu.context", cpu_context),
    action("cpu.datajump", cpu_data_jump),
    action("cpu.labels", cpu_toggle_labels),
    action("cpu.importl", cpu_import_labels),
};
// One template serves all the register jumps: the member pointer is fixed at compile time, which
// leaves each instance a plain function without arguments, as the handler field requires.
constexpr std::array mem_records = {
    action("mem.left", mem_left),
    action("mem.right", mem_right),
    action("mem.up", mem_up),
    action("mem.down", mem_down),
    action("mem.pgup", mem_page_up),
    action("mem.pgdn", mem_page_down),
    action("mem.switch", mem_switch_text),
    action("mem.stline", mem_line_start),
    action("mem.endline", mem_line_end),
    action("mem.findtext", mem_find_text),
    action("mem.findcode", mem_find_code),
    action("mem.goto", mem_goto),
    action("mem.mem", mem_show_memory),
    action("mem.diskphys", mem_show_raw_track),
    action("mem.disklog", mem_show_sectors),
    action("mem.diskgo", mem_disk_goto),
    action("mem.pc", mem_to_register<&Z80Cpu::pc>),
    action("mem.sp", mem_to_register<&Z80Cpu::sp>),
    action("mem.bc", mem_to_register<&Z80Cpu::bc>),
    action("mem.de", mem_to_register<&Z80Cpu::de>),
    action("mem.hl", mem_to_register<&Z80Cpu::hl>),
    action("mem.ix", mem_to_register<&Z80Cpu::ix>),
    action("mem.iy", mem_to_register<&Z80Cpu::iy>),
};
// The header's counts are written by hand and size the public tables. These checks stop the build
// when a list and its count drift apart, for example 30 register actions against the 29 in the
// header.
static_assert(std::size(reg_records) + MONITOR_ACTION_COUNT == REG_ACTION_COUNT);
static_assert(std::size(cpu_records) + MONITOR_ACTION_COUNT == CPU_ACTION_COUNT);
static_assert(std::size(mem_records) + MONITOR_ACTION_COUNT == MEM_ACTION_COUNT);

// The tables are built at compile time, so they are complete before any start-up code runs, yet
// they stay writable because binding fills in the keys and sorting moves the records.
constinit std::array<ActionRecord, REG_ACTION_COUNT + 1> reg_table = monitor_table(reg_records);
constinit std::array<ActionRecord, CPU_ACTION_COUNT + 1> cpu_table = monitor_table(cpu_records);
constinit std::array<ActionRecord, MEM_ACTION_COUNT + 1> mem_table = monitor_table(mem_records);

}  // namespace

// The order here is only the starting order, as load_key_bindings rearranges the records. One
// record too many fails to compile; one too few leaves a zeroed record at the end, whose null name
// also ends the table.
ActionRecord main_actions[MAIN_ACTION_COUNT + 1] = {
    action("main.exit", request_exit),
    action("main.monitor", enter_monitor),
    action("main.fullscreen", toggle_fullscreen),
    action("main.pause", pause_emulation),
    action("main.selectfix", select_timing_param),
    action("main.selectsnd", select_sound_param),
    action("main.incfix", increase_param),
    action("main.decfix", decrease_param),
    action("main.incfix10", increase_param_big),
    action("main.decfix10", decrease_param_big),
    action("main.leds", toggle_leds),
    action("main.maxspeed", toggle_max_speed),
    action("main.selectfilter", select_video_filter),
    action("main.selectdriver", select_render_driver),
    action("main.pokedialog", open_poke_dialog),
    action("main.starttape", toggle_tape),
    action("main.screenshot", save_screenshot),
    action("main.savevideo", toggle_video_capture),
    action("main.reset", reset_to_default),
    action("main.reset128", reset_to_basic128),
    action("main.resetsys", reset_to_service),
    action("main.reset48", reset_to_basic48_locked),
    action("main.resetbasic", reset_to_basic),
    action("main.resetdos", reset_to_dos),
    action("main.resetcache", reset_to_cache),
    action("main.nmi", nmi_in_place),
    action("main.nmidos", nmi_to_dos),
    action("main.nmicache", nmi_to_cache),
    action("main.tapebrowser", open_tape_browser),
    action("main.settings", open_settings),
    action("main.save", save_with_dialog),
    action("main.load", load_with_dialog),
    action("main.savesound", toggle_sound_recording),
    action("main.qsave1", quick_save1),
    action("main.qsave2", quick_save2),
    action("main.qsave3", quick_save3),
    action("main.qload1", quick_load1),
    action("main.qload2", quick_load2),
    action("main.qload3", quick_load3),
    action("main.keystick", toggle_keystick),
    action("main.autofire", toggle_autofire),
    action("main.saveall", save_all_changed),
    action("main.lockmouse", toggle_mouse_lock),
    action("main.xtkbd", toggle_xt_keyboard),
    action("main.pastetext", paste_text),
    action("main.size1", set_window_single),
    action("main.size2", set_window_double),
    action("main.sizem", maximize_window),
    action("main.memsearch", open_memory_search),
    action("main.help", show_help),
    END_OF_TABLE,
};

// The record has the same name as its counterpart in main_actions, so both tables read the same
// INI key and one key combination can switch the mode on and off again.
ActionRecord xtkbd_actions[XTKBD_ACTION_COUNT + 1] = {
    action("main.xtkbd", toggle_xt_keyboard),
    END_OF_TABLE,
};

// Only the pointers are constant; the records behind them are rewritten by load_key_bindings. The
// array length is lost here, so users walk to the null name.
ActionRecord *const reg_actions = reg_table.data();
ActionRecord *const cpu_actions = cpu_table.data();
ActionRecord *const mem_actions = mem_table.data();

namespace {

// Zeroed keys would not do here, since empty slots count as down and the action would always
// match. Three codes that no key has keep the combined test at zero; the fourth slot may be 0
// because the other three already fail.
void unbind(ActionRecord &r) {
  r.keys[0] = UNBOUND_KEY_0;
  r.keys[1] = UNBOUND_KEY_1;
  r.keys[2] = UNBOUND_KEY_2;
  r.keys[3] = 0;
}

// The format must hold one %s when b is left out and two when it is given; printf ignores a
// surplus argument. The normal colour is restored before returning so that later console text is
// not red.
void print_in_red(const char *format, const char *a, const char *b = nullptr) {
  set_console_color(CON_ERROR);
  std::printf(format, a, b);
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

// A row of the key-name table whose name is exactly the token (any case).
const PcKeyName *find_key_name(const char *token, size_t length) {
  // The token is a slice of a longer text and has no NUL of its own, hence the explicit length.
  // Comparing lengths first keeps "F1" from matching a row named "F12". If two rows fit, the
  // earlier one wins.
  for (const PcKeyName &row : pc_key_names)
    if (std::strlen(row.name) == length && strncasecmp(row.name, token, length) == 0) return &row;
  return nullptr;
}

// Turns one INI value into key codes. Names are runs of letters and digits; whatever else stands
// between them is reported and skipped. The record ends up either with at least one real key or
// unbound, never with four empty slots.
void bind_action(ActionRecord &r) {
  // A grave accent never begins a real binding: it stands for the missing key.
  char value[1024];
  ini_read_string("SYSTEM.KEYS", r.name, "`", value, sizeof value, ini_path);
  // A missing key and an empty value differ here: the missing one is reported, while an empty one
  // passes through the loop below without a message. Both end unbound with a count of 0, which the
  // sort needs to be set.
  if (value[0] == '`') {
    print_errorf("keydef for %s not found", r.name);
    unbind(r);
    r.key_count = 0;
    return;
  }
  // The INI reader leaves a later ';' in the value, so the trailing comment is cut off here. A
  // value that starts with ';' becomes empty and the action ends unbound.
  if (char *comment = std::strchr(value, ';')) *comment = 0;
  // Slots that get no key must be 0, because that is the code the dispatch treats as down.
  // Clearing them also drops the keys of an earlier binding.
  std::memset(r.keys, 0, sizeof r.keys);
  r.key_count = 0;
  unsigned stored = 0;
  for (const char *p = value;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    // Just one character is skipped at a time, so in two names joined by "+" the sign is reported
    // as a bad key and both names are still bound.
    if (!std::isalnum(c)) {
      const char one[2] = {*p, 0};
      print_in_red("bad key: %s\n", one);
      ++p;
      continue;
    }
    const char *start = p;
    while (std::isalnum(static_cast<unsigned char>(*p))) ++p;
    const size_t length = size_t(p - start);
    if (const PcKeyName *key = find_key_name(start, length)) {
      // Only four keys fit, but further ones are still counted. A binding of five names is thus
      // tested on its first four, warns once, and sorts ahead of a binding of four.
      if (stored < 4) r.keys[stored++] = uint16_t(key->code);
      else print_in_red("warning: too many keys in %s=%s\n", r.name, value);
      ++r.key_count;
    } else {
      // The name is copied out because the message needs a NUL-ended text and the rest of the
      // value is still to be read. It always fits: a token is at most 1023 characters, the longest
      // text the value buffer can hold.
      char token[sizeof value];
      std::memcpy(token, start, length);
      token[length] = 0;
      print_in_red("bad key: %s\n", token);
    }
  }
  // With no valid name the slots are all 0, which would match on every call and hide all the
  // actions after it.
  if (r.key_count == 0) unbind(r);
}

}  // namespace

// Binds every record, then sorts. Whole records are swapped, so name, handler and keys stay
// together and the table can be bound again later. The closing record is outside the count and
// never moves.
void load_key_bindings(ActionRecord *table) {
  size_t count = 0;
  for (; table[count].name; ++count) bind_action(table[count]);
  // Selection sort by key count, descending. It is not stable, and the order
  // it gives equal counts is the order the dispatch tests them in.
  for (size_t i = 0; i + 1 < count; ++i) {
    size_t best = i;
    // The strict comparison picks the earliest of equal counts, but the swap can still reorder
    // others: A with 1 key, B with 1 and C with 2 become C, B, A, so B is now tested before A.
    for (size_t j = i + 1; j < count; ++j)
      if (table[j].key_count > table[best].key_count) best = j;
    if (best != i) {
      const ActionRecord kept = table[i];
      table[i] = table[best];
      table[best] = kept;
    }
  }
}

// Keys that are down but not named in a binding are not looked at, so F12 alone also matches while
// Shift is held. The longer binding wins only because the sort put it earlier in the table.
bool match_action_keys(ActionRecord *table) {
  pc_key_state[0] = 0x80;  // empty key slots (code 0) count as down
  // Joining the two sides with OR lets either key of a pair satisfy the pseudo code. A binding
  // that names one side by its own code still reads just that key.
  const uint8_t alt = pc_key_state[56] | pc_key_state[184];
  const uint8_t control = pc_key_state[29] | pc_key_state[157];
  const uint8_t shift = pc_key_state[42] | pc_key_state[54];
  auto state = [&](uint16_t code) -> uint8_t {
    switch (code) {
      case PC_KEY_ALT: return alt;
      case PC_KEY_CONTROL: return control;
      case PC_KEY_SHIFT: return shift;
      // The bound check keeps a code beyond the state array from reading outside it; such a key
      // counts as up.
      default: return code < PC_KEY_CODES ? pc_key_state[code] : 0;
    }
  };
  for (ActionRecord *r = table; r->name; ++r) {
    // Bit 0x80 marks a key as down, and it survives the AND only if all four slots have it. For
    // Control+F12 the slots are Control, F12, 0 and 0: the two zeros contribute 0x80, so the
    // result depends on the two real keys.
    if ((state(r->keys[0]) & state(r->keys[1]) & state(r->keys[2]) & state(r->keys[3]) & 0x80) == 0) continue;
    // A matching record without a handler still ends the search and returns true.
    if (r->handler) r->handler();
    return true;
  }
  return false;
}

void poll_and_dispatch_actions(ActionRecord *table) {
  // A non-empty name is the request to load. It is cleared only after the loader has used it, and
  // clearing it keeps the next call from loading the same file again. The drive is set first,
  // before the loader runs.
  if (dropped_file_name[0]) {
    load_drive = 0;
    load_any_file(dropped_file_name);
    dropped_file_name[0] = 0;
  }
  // When the poll returns false the table is not walked, so no action runs in this call.
  if (poll_input(input)) match_action_keys(table);
}
