// Stand-ins for entry points that load_config and the start-up call but whose
// own units are not written yet: ROM sets and key layouts, the hot-key
// tables, the video tables' keys and the built-in
// ATM font. Whoever writes the real unit deletes its stand-in here (the
// linker reports the duplicate otherwise).
#include <cstdio>

#include "config/filter_names.h"
#include "config/ini_reader.h"
#include "config/rom_sets.h"
#include "config/settings.h"






