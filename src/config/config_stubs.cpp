// Stand-ins for entry points that load_config and the start-up call but whose
// own units are not written yet: ROM sets and key layouts, the hot-key
// tables, the video tables' keys and the built-in
// ATM font. Whoever writes the real unit deletes its stand-in here (the
// linker reports the duplicate otherwise).
#include <cstdio>

#include "config/filter_names.h"
#include "config/ini_reader.h"
#include "config/key_bindings.h"
#include "config/rom_sets.h"
#include "config/settings.h"



ActionRecord main_actions[] = {{nullptr, nullptr, {0, 0, 0, 0}, 0}};
ActionRecord xtkbd_actions[] = {{nullptr, nullptr, {0, 0, 0, 0}, 0}};
ActionRecord reg_actions[] = {{nullptr, nullptr, {0, 0, 0, 0}, 0}};
ActionRecord cpu_actions[] = {{nullptr, nullptr, {0, 0, 0, 0}, 0}};
ActionRecord mem_actions[] = {{nullptr, nullptr, {0, 0, 0, 0}, 0}};
void load_key_bindings(ActionRecord *) {}
bool match_action_keys(ActionRecord *) { return false; }



