// Hot-key actions: the five action tables and their binding from
// [SYSTEM.KEYS].
#pragma once

#include <cstdint>

struct ActionRecord {
  const char *name;       // the [SYSTEM.KEYS] key; null ends a table
  void (*handler)();
  uint16_t keys[4];       // PC key codes, all of which must be down
  uint32_t key_count;     // keys named in the binding (may exceed 4)
};

extern ActionRecord main_actions[];
extern ActionRecord xtkbd_actions[];
extern ActionRecord reg_actions[];
extern ActionRecord cpu_actions[];
extern ActionRecord mem_actions[];

// Binds one table from [SYSTEM.KEYS] of ini_path and sorts it.
void load_key_bindings(ActionRecord *table);
// Runs the first action of `table` whose keys are all down.
bool match_action_keys(ActionRecord *table);
