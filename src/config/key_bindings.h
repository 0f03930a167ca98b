// Hot-key actions: the five action tables, their binding from
// [SYSTEM.KEYS] and the dispatch of a key press to the first action whose
// keys are all down.
#pragma once

#include <cstddef>
#include <cstdint>

struct ActionRecord {
  const char *name;  // the [SYSTEM.KEYS] key; null ends a table
  void (*handler)();
  uint16_t keys[4];    // PC key codes, all of which must be down
  uint32_t key_count;  // keys named in the binding (may exceed 4)
};

// Key codes of an unbound action: they belong to no key, so it never runs.
enum : uint16_t { UNBOUND_KEY_0 = 254, UNBOUND_KEY_1 = 255, UNBOUND_KEY_2 = 253 };

// Records in each table, without the closing record.
constexpr size_t MAIN_ACTION_COUNT = 50;
constexpr size_t XTKBD_ACTION_COUNT = 1;
constexpr size_t MONITOR_ACTION_COUNT = 50;
constexpr size_t REG_ACTION_COUNT = 29 + MONITOR_ACTION_COUNT;
constexpr size_t CPU_ACTION_COUNT = 35 + MONITOR_ACTION_COUNT;
constexpr size_t MEM_ACTION_COUNT = 23 + MONITOR_ACTION_COUNT;

// The running machine's table; the one that replaces it while [INPUT]
// ATMKBD gives every other key to the ATM PC keyboard; the monitor's tables
// of its register, disassembly and memory windows.
extern ActionRecord main_actions[MAIN_ACTION_COUNT + 1];
extern ActionRecord xtkbd_actions[XTKBD_ACTION_COUNT + 1];
extern ActionRecord *const reg_actions;
extern ActionRecord *const cpu_actions;
extern ActionRecord *const mem_actions;

// Binds one table from [SYSTEM.KEYS] of ini_path and sorts it so that
// bindings with more keys are tested first. Missing or bad keys are reported
// on the console; the action then stays unbound or keeps its good keys.
void load_key_bindings(ActionRecord *table);
// Runs the first action of `table` whose four keys are down (empty slots
// count as down; ALT, CONTROL and SHIFT as either key of the pair). True when
// one ran; at most one runs per call.
bool match_action_keys(ActionRecord *table);
// The host loop's step after each frame: a file dropped on the window is
// loaded into drive A, the input is polled and, when a key or button went
// down, the table is matched.
void poll_and_dispatch_actions(ActionRecord *table);
