// The monitor's two breakpoint dialogs: the "Breakpoints Manager"
// ("mon.bpdialog"), which edits the conditions and the execution and memory
// breakpoints of the CPU the monitor shows, and "On-screen watches"
// ("mon.osw"). Both are plain modal dialogs of the dialog layer, opened from
// inside the monitor (sound is stopped already); every change takes effect
// at once.
#pragma once

#include <cstdint>
#include <string>

// The Manager's groups, in the order of their controls.
enum : int { BP_GROUP_NONE = -1, BP_GROUP_COND = 0, BP_GROUP_EXEC = 1, BP_GROUP_MEM = 2, BP_GROUPS = 3 };

// What the Manager's buttons depend on: the group that has the focus, each
// group's edit text, list and selection, and the two check boxes.
struct BpManagerState {
  int focus_group = BP_GROUP_NONE;
  bool has_text[BP_GROUPS] = {};
  unsigned lines[BP_GROUPS] = {};
  int selection[BP_GROUPS] = {-1, -1, -1};
  bool check_r = false, check_w = false;
};
struct BpManagerEnabling {
  bool add[BP_GROUPS] = {};
  bool del[BP_GROUPS] = {};
  bool read_only[BP_GROUPS] = {};
  int selection[BP_GROUPS] = {-1, -1, -1};  // a list with lines gets one
  int default_group = BP_GROUP_NONE;        // whose "&Add" Enter presses
};
BpManagerEnabling bp_manager_enabling(const BpManagerState &state);

// The list lines of the shown CPU's breakpoints: "%04X" / "%04X-%04X" for
// execution, with " R", " W" or " RW" for memory access.
std::string bpx_run_text(uint32_t start, uint32_t end);
std::string memory_run_text(uint32_t start, uint32_t end, uint8_t bits);

// "mon.bpdialog" and "mon.osw".
void open_breakpoint_manager();
void open_watch_dialog();
