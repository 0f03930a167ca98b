// The label table, label files and the XAS and ALASM imports.
#include "debugger/labels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_prompts.h"
#include "host/console.h"
#include "host/dialogs.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "platform/folder_watch.h"

// Keeps names for bytes of the emulated memory, keyed by host pointer and not by Z80 address, so a
// label stays with its page when the paging changes. Entries refer to a shared pool of names by
// offset. Adding only appends, so sort_labels() must run before find_label() can search; the file
// loader and both imports end with it. They first remove the older labels of the range they fill.
// poll_label_file() reloads the label file when its folder changes, and import_labels_menu() scans
// memory before it offers an import.
LabelTable labels;

namespace {

constexpr unsigned kLabelLineLength = 63;
constexpr unsigned kOperandLabelLength = 20;

// std::less orders pointers into separate blocks consistently, which a plain < does not promise.
bool lower_pointer(const LabelEntry &a, const LabelEntry &b) { return std::less<>()(a.pointer, b.pointer); }

bool inside(const uint8_t *p, const uint8_t *base, uint32_t length) {
  return std::less_equal<>()(base, p) && std::less<>()(p, base + length);
}

// Keeps the rows `keep` accepts, with their names copied into a new pool in
// row order (so names of removed rows do not pile up).
template <class Keep>
void repack_labels(Keep keep) {
  // The swaps empty the table before add_label() fills it again, and the old pool must outlive the
  // loop because the names are read from it. Kept rows hold their order, so a sorted table stays
  // sorted.
  std::vector<LabelEntry> old_entries;
  std::vector<char> old_names;
  old_entries.swap(labels.entries);
  old_names.swap(labels.names);
  for (const LabelEntry &e : old_entries)
    if (keep(e)) add_label(e.pointer, old_names.data() + e.name);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `count` hex digits at `text`, or -1.
long parse_hex_field(const char *text, unsigned count) {
  long value = 0;
  for (unsigned i = 0; i < count; ++i) {
    int d = hex_digit(text[i]);
    // A zero byte is no hex digit, so a text that is too short returns -1 here before anything
    // past its end is read.
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// The labelled byte of a value in the 128K machine's view: 4000-7FFF page 5,
// 8000-BFFF page 2, C000-FFFF page 0. Values below 4000 name ROM: none.
const uint8_t *imported_label_pointer(unsigned value) {
  static const unsigned page_by_window[4] = {0, 5, 2, 0};
  // The top two bits choose the window and the low 14 the byte: 8123 becomes byte 0123 of page 2.
  const unsigned window = (value >> 14) & 3;
  if (!window) return nullptr;
  return ram_page(page_by_window[window]) + (value & 0x3FFF);
}

// Bit 6 of the bank value becomes bit 3 of the page: 46 gives 6 + 8 = page 14, while 06 gives page
// 6.
unsigned xas_bank_page(uint8_t bank) { return (bank & 7u) | ((bank & 0x40u) >> 3); }

bool is_xas_bank(uint8_t bank) {
  const uint8_t *page = ram_page(xas_bank_page(bank));
  // A 5 must stand at the top of both 8K halves; import_xas_labels() starts its two walks at these
  // same bytes.
  return page[0x1FFF] == 5 && page[0x3FFF] == 5;
}

int import_xas_table(const uint8_t *page, unsigned table_end) {
  int added = 0;
  // The walk goes down 9 bytes at a time, with 7 name bytes from w - 7 and the value, low byte
  // first, at w. The marker at w + 2 lies just above them: for table_end 1FFF the first w is 1FFD
  // and the first marker is the byte at 1FFF.
  for (int w = int(table_end) - 2; w >= 9; w -= 9) {
    const uint8_t marker = page[w + 2];
    if (marker < 5 || marker >= 0x80) break;
    char name[8];
    std::memcpy(name, page + w - 7, 7);
    name[7] = 0;
    for (int i = 6; i >= 0 && name[i] == ' '; --i) name[i] = 0;
    const uint8_t *target = imported_label_pointer(page[w] | page[w + 1] << 8);
    // A value that names ROM skips this entry without counting it, and the walk goes on.
    if (!target) continue;
    add_label(target, name);
    ++added;
  }
  return added;
}

// ALASM records: a length byte (bits 0-5; top bits 0 for a label), the value
// word, two more bytes, then the name backwards. A run of records ends at a
// 0 byte or at offset 3E00.
constexpr unsigned kAlasmRunStop = 0x3E00;
constexpr unsigned kAlasmWalkLimit = 0x3FFC;

bool alasm_run_ends(const uint8_t *page, unsigned p) { return page[p] == 0 || p == kAlasmRunStop; }

// Length of the record at p when it is a valid one inside the page, else 0.
unsigned alasm_record_length(const uint8_t *page, unsigned p, const uint16_t *name_chars_from) {
  const unsigned n = page[p] & 0x3Fu;
  // Six is the least length, 5 bytes before the name and one character of it. A record may reach
  // the page's last byte but not pass it.
  if (n < 6 || p + n > PAGE_SIZE) return 0;
  // As the name is stored backwards, the record's last byte is the name's first character, which
  // may not be a digit.
  const uint8_t last = page[p + n - 1];
  if (last >= '0' && last <= '9') return 0;
  // name_chars_from[q] counts the label characters in a row from q, so one lookup checks the whole
  // name: with n = 9, the 4 bytes from p + 5 must all be such characters.
  if (name_chars_from[p + 5] < n - 5) return 0;
  return n;
}

// Candidates of one page. The walk from every start is decided by the walk
// from its next record, so one pass from the page end down settles every
// start at once: run_end[p] is where the run from p ends (-1 abandoned) and
// run_labels[p] the labels it counts.
void scan_alasm_page(unsigned page_number) {
  const uint8_t *page = ram_page(page_number);
  static std::vector<uint16_t> name_chars_from(PAGE_SIZE + 1);
  static std::vector<int32_t> run_end(PAGE_SIZE + 1);
  static std::vector<uint32_t> run_labels(PAGE_SIZE + 1);
  name_chars_from[PAGE_SIZE] = 0;
  for (int p = PAGE_SIZE - 1; p >= 0; --p)
    name_chars_from[p] = labels.label_chars[page[p]] ? uint16_t(name_chars_from[p + 1] + 1) : 0;

  // Records lead upwards, so going down settles run_end[p + n] before p needs it. The extra
  // element at PAGE_SIZE serves a record that ends flush with the page; it is abandoned, as it
  // lies past the walk limit.
  for (int p = PAGE_SIZE; p >= 0; --p) {
    run_end[p] = -1;
    run_labels[p] = 0;
    if (unsigned(p) >= kAlasmWalkLimit) continue;
    if (alasm_run_ends(page, p)) {
      run_end[p] = p;
      continue;
    }
    const unsigned n = alasm_record_length(page, p, name_chars_from.data());
    if (!n || run_end[p + n] < 0) continue;
    run_end[p] = run_end[p + n];
    // A record with either top bit set belongs to the run but adds nothing to its label count.
    run_labels[p] = run_labels[p + n] + ((page[p] & 0xC0) == 0);
  }

  for (unsigned s = 0; s < PAGE_SIZE && labels.alasm_count < ALASM_MAX_CANDIDATES;) {
    // Needing two labels rules out a lone end byte, which is a run with none. The lowest start of
    // a run is met first, and the jump past its end keeps later starts within it from being listed
    // as well.
    if (run_end[s] >= 0 && run_labels[s] >= 2) {
      labels.alasm_offset[labels.alasm_count] = page_number * PAGE_SIZE + s;
      labels.alasm_labels[labels.alasm_count] = run_labels[s];
      ++labels.alasm_count;
      s = run_end[s] + 2;
    } else {
      ++s;
    }
  }
}

}  // namespace

uint32_t add_label_name(const char *name) {
  // An offset stays good when the pool grows and moves, which a pointer would not. For the same
  // reason the name passed in must not lie in labels.names itself.
  const uint32_t offset = uint32_t(labels.names.size());
  labels.names.insert(labels.names.end(), name, name + std::strlen(name) + 1);
  return offset;
}

void add_label(const uint8_t *pointer, const char *name) { labels.entries.push_back({pointer, add_label_name(name)}); }

// A stable sort keeps several labels of one byte in the order they were added, and find_label()
// returns the first of them.
void sort_labels() { std::stable_sort(labels.entries.begin(), labels.entries.end(), lower_pointer); }

// This is a binary search, so the table must be sorted. The result points into the name pool and
// must not be kept across a change of the labels.
const char *find_label(const uint8_t *pointer) {
  auto it = std::lower_bound(labels.entries.begin(), labels.entries.end(), LabelEntry{pointer, 0}, lower_pointer);
  if (it == labels.entries.end() || it->pointer != pointer) return nullptr;
  return labels.names.data() + it->name;
}

const uint8_t *label_pointer(unsigned address) { return bank_read[(address >> 14) & 3] + (address & 0x3FFF); }

// dst needs room for 21 bytes, as a label is cut to 20 characters plus the zero. Address 0 is
// written as a number even when its byte has a label.
char *find_label_text(char *dst, unsigned address, bool with_labels) {
  address &= 0xFFFF;
  const char *name = with_labels && address ? find_label(label_pointer(address)) : nullptr;
  if (name) std::snprintf(dst, kOperandLabelLength + 1, "%s", name);
  else std::snprintf(dst, 5, "%04X", address);
  return dst;
}

void remove_labels_in_range(const uint8_t *base, uint32_t length) {
  repack_labels([&](const LabelEntry &e) { return !inside(e.pointer, base, length); });
}

void drop_ram_labels() { remove_labels_in_range(ram, RAM_PAGES * PAGE_SIZE); }

int load_label_file(const char *path, const uint8_t *base, uint32_t length) {
  std::FILE *file = std::fopen(path, "r");
  if (!file) {
    print_errorf("can't find label file %s", path);
    return 0;
  }
  // The removal waits until the file is open, so a missing file leaves the present labels alone.
  remove_labels_in_range(base, length);

  int added = 0;
  char line[kLabelLineLength + 1];
  for (int number = 1; std::fgets(line, sizeof line, file); ++number) {
    size_t len = std::strlen(line);
    while (len && (uint8_t(line[len - 1]) <= 0x20 || uint8_t(line[len - 1]) >= 0x80)) --len;
    line[len] = 0;
    if (!len) continue;

    long offset = -1;
    const char *name = nullptr;
    // Two forms are read. "8000 START" gives an offset from base; "05:C123 START" gives a page and
    // an address of which the low 14 bits count, so 5 * 4000 + 0123 = 14123.
    if (len >= 6 && line[4] == ' ') {
      offset = parse_hex_field(line, 4);
      name = line + 5;
    } else if (len >= 9 && line[2] == ':' && line[7] == ' ') {
      const long page = parse_hex_field(line, 2), address = parse_hex_field(line + 3, 4);
      if (page >= 0 && address >= 0) offset = page * long(PAGE_SIZE) + (address & 0x3FFF);
      name = line + 8;
    }
    if (offset < 0) {
      set_console_color(CON_ERROR);
      std::printf("error in %s, line %d\n", path, number);
      set_console_color(CON_NORMAL);
      continue;
    }
    // An offset past the range is dropped without a message and is not counted.
    if (uint64_t(offset) >= length) continue;
    add_label(base + offset, name);
    ++added;
  }
  std::fclose(file);
  sort_labels();
  return added;
}

void find_xas_bank() {
  const bool large_pentagon = config.model == MODEL_PENTAGON && config.ram_size > 128;
  // 0 stands for no table found. A Pentagon with more than 128K tries bank 46 first and falls back
  // to 06.
  labels.xas_bank = 0;
  if (large_pentagon && is_xas_bank(0x46)) labels.xas_bank = 0x46;
  else if (is_xas_bank(6)) labels.xas_bank = 6;
  if (labels.xas_bank)
    std::snprintf(labels.xas_caption, sizeof labels.xas_caption, "XAS labels from bank #%02X", labels.xas_bank);
  else
    std::snprintf(labels.xas_caption, sizeof labels.xas_caption, "%s",
                  large_pentagon ? "XAS labels not found in banks #06,#46" : "XAS labels not found in bank #06");
}

// Relies on the bank and caption that find_xas_bank() has set. Dropping the RAM labels first makes
// the import replace them, while labels outside RAM stay.
int import_xas_labels() {
  drop_ram_labels();
  const uint8_t *page = ram_page(xas_bank_page(labels.xas_bank));
  int added = import_xas_table(page, 0x1FFF);
  added += import_xas_table(page, 0x3FFF);
  sort_labels();
  char text[40];
  std::snprintf(text, sizeof text, "imported %d labels", added);
  message_box(text, labels.xas_caption, Buttons::Ok, BoxIcon::Info);
  return added;
}

void scan_alasm_tables() {
  // The scan of each page reads this character table, so it has to be filled first.
  std::memset(labels.label_chars, 0, sizeof labels.label_chars);
  for (unsigned c = 0; c < 256; ++c)
    labels.label_chars[c] =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' || c == '$' || c == '_';
  labels.alasm_count = 0;
  const unsigned pages = std::min(config.ram_size / 16, RAM_PAGES);
  for (unsigned n = 0; n < pages && labels.alasm_count < ALASM_MAX_CANDIDATES; ++n) scan_alasm_page(n);
}

int import_alasm_labels(unsigned k) {
  if (k >= labels.alasm_count) return 0;
  drop_ram_labels();
  const uint8_t *page = ram_page(labels.alasm_offset[k] / PAGE_SIZE);
  int added = 0;
  // The scan checked every record of the run; the length tests only keep a
  // table changed since then inside its page.
  for (unsigned p = labels.alasm_offset[k] % PAGE_SIZE; p < kAlasmWalkLimit && !alasm_run_ends(page, p);) {
    const unsigned n = page[p] & 0x3Fu;
    if (n < 6 || p + n > PAGE_SIZE) break;
    if ((page[p] & 0xC0) == 0) {
      char name[64];
      // Turns the name round: with n = 8 the bytes at p + 7, p + 6 and p + 5 become characters 0
      // to 2. As n is at most 63, a name has at most 58 characters and fits with its zero.
      for (unsigned i = 0; i < n - 5; ++i) name[i] = char(page[p + n - 1 - i]);
      name[n - 5] = 0;
      if (const uint8_t *target = imported_label_pointer(page[p + 1] | page[p + 2] << 8)) {
        add_label(target, name);
        ++added;
      }
    }
    p += n;
  }
  sort_labels();
  return added;
}

void watch_label_file() {
  char folder[PATH_LEN];
  resolve_program_path(folder, "?");
  labels.notify = folder[0] ? folder_watch_open(folder) : -1;
  // A static initialiser runs once, so later calls do not register the exit handler again.
  static const bool closed_at_exit = (std::atexit(close_label_watch), true);
  (void)closed_at_exit;
  resolve_program_path(labels.path, "user.l", sizeof labels.path);
}

void close_label_watch() {
  if (labels.notify > 0) folder_watch_close(labels.notify);
  labels.notify = -1;
}

void reload_label_file() {
  if (!labels.path[0]) return;
  // The probe lets a missing file pass silently; load_label_file() would print an error for it.
  std::FILE *probe = std::fopen(labels.path, "r");
  if (!probe) return;
  std::fclose(probe);
  // The range is the whole configured RAM, so labels imported into it from XAS or ALASM are
  // replaced too.
  const int count = load_label_file(labels.path, ram, config.ram_size * 1024);
  if (count > 0) std::printf("loaded %d labels from\n%s\n", count, labels.path);
}

// notify holds the state: 0 makes this call open the watch and load the file at once, -1 means no
// watch and ends polling, and other values are an open watch to ask for changes.
void poll_label_file() {
  if (labels.notify == -1) return;
  if (labels.notify == 0) {
    watch_label_file();
    reload_label_file();
    return;
  }
  if (folder_watch_changed(labels.notify)) reload_label_file();
}

void import_labels_menu() {
  find_xas_bank();
  scan_alasm_tables();
  char texts[ALASM_MAX_CANDIDATES][64];
  MenuItem items[ALASM_MAX_CANDIDATES + 3];
  uint32_t count = 0;
  // The choice is decoded by position: item 0 is XAS, items 1 to alasm_count are the candidates,
  // and those after them do nothing. A new item must keep this order.
  items[count++] = MenuItem{labels.xas_caption, labels.xas_bank ? 0u : MENU_DISABLED};
  for (unsigned k = 0; k < labels.alasm_count; ++k) {
    const uint32_t offset = labels.alasm_offset[k];
    // The offset is shown as an address in the top window: 14123 reads as page 5, offset C123.
    std::snprintf(texts[k], sizeof texts[k], "%u ALASM labels in page %u, offset #%04X", labels.alasm_labels[k],
                  offset >> 14, (offset & 0x3FFF) | 0xC000);
    items[count++] = MenuItem{texts[k], 0};
  }
  if (!labels.alasm_count) {
    std::snprintf(texts[0], sizeof texts[0], "No ALASM labels in whole %uK memory", config.ram_size);
    items[count++] = MenuItem{texts[0], MENU_DISABLED};
  }
  items[count++] = MenuItem{"", MENU_DISABLED};
  items[count++] = MenuItem{"CANCEL", MENU_CENTRE};
  PopupMenu menu{items, count, "import labels", 0};
  if (!run_popup_menu(menu)) return;
  if (menu.selected == 0) {
    if (labels.xas_bank) import_xas_labels();
  } else if (menu.selected <= labels.alasm_count) {
    import_alasm_labels(menu.selected - 1);
  }
}
