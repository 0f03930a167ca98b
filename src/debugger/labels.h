// Labels: names for bytes of emulated memory (a label points into a RAM or
// ROM page, so it follows the page wherever the paging maps it). One table,
// `labels`, filled from label files ("sos.l" with the ROM set, "user.l" for
// RAM) and from the tables that the XAS and ALASM assemblers leave in
// emulated RAM. Z80 addresses reach a label through the current windows
// (`bank_read`). While the monitor shows labels, user.l is read again after
// every change in the program's folder.
#pragma once

#include <cstdint>
#include <vector>

struct LabelEntry {
  const uint8_t *pointer;  // the labelled byte
  uint32_t name;           // offset of the name in LabelTable::names
};

inline constexpr unsigned ALASM_MAX_CANDIDATES = 16;

struct LabelTable {
  std::vector<LabelEntry> entries;  // sorted by pointer whenever a lookup can run
  std::vector<char> names;          // zero-terminated names back to back
  char xas_caption[80] = {};        // the import item and the box caption
  uint8_t xas_bank = 0;             // 0 none, 6 or 0x46
  uint8_t label_chars[256] = {};    // characters of ALASM names
  unsigned alasm_count = 0;
  uint32_t alasm_offset[ALASM_MAX_CANDIDATES] = {};  // page * 16384 + offset
  uint32_t alasm_labels[ALASM_MAX_CANDIDATES] = {};
  int notify = 0;       // the watch on the program's folder: 0 not made yet, -1 none
  char path[260] = {};  // user.l in that folder (set when the watch is made)
};

extern LabelTable labels;

uint32_t add_label_name(const char *name);
// Appends without sorting; sort_labels before the next lookup.
void add_label(const uint8_t *pointer, const char *name);
void sort_labels();
// A name of a label at `pointer`, or null.
const char *find_label(const uint8_t *pointer);
// The byte a Z80 address reads through the current windows.
const uint8_t *label_pointer(unsigned address);
// With labels on and an address other than 0: the name of a label there (its
// first 20 characters); otherwise the address as "%04X". Returns dst.
char *find_label_text(char *dst, unsigned address, bool with_labels);

// Replaces the labels of [base, base + length) by those of a label file
// ("XXXX name" or "PP:XXXX name" lines); the number loaded. (Declared in
// debug_services.h for the ROM set loader as well.)
int load_label_file(const char *path, const uint8_t *base, uint32_t length);
void remove_labels_in_range(const uint8_t *base, uint32_t length);
void drop_ram_labels();

// The two assemblers' tables in emulated RAM.
void find_xas_bank();
// Replaces every RAM label by the XAS table's; shows "imported %d labels".
int import_xas_labels();
void scan_alasm_tables();
// Replaces every RAM label by those of ALASM candidate k; the number imported.
int import_alasm_labels(unsigned k);

// user.l: the monitor polls on every pass while labels are shown; the first
// poll makes the watch and reads the file, later ones read it again when the
// folder changed. A missing file is no error.
void poll_label_file();
void reload_label_file();
void watch_label_file();
void close_label_watch();
// The "import labels" menu of the disassembly panel: XAS or one of the
// ALASM tables found in RAM.
void import_labels_menu();
