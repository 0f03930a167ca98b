// Memory Search: the engine and its dialog.
#include "debugger/memory_search.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "config/settings.h"
#include "host/dialogs.h"
#include "machine/memory.h"
#include "platform/monitor_resources.h"

// Finds values in emulated RAM by narrowing a set of candidates from one run to the next. The set
// has one bit for each RAM byte, and each run also keeps a copy of RAM for the next "increased" or
// "decreased" comparison. A count of -1 means that nothing has been narrowed yet, so the next run
// starts from all bytes at the current RAM size. The dialog stores its choices in mem_search, runs
// the search on the Go button, then shows the results and adjusts which controls are allowed.
MemSearch mem_search;

namespace {

constexpr int32_t MAX_LISTED = 100;

// Bits are numbered from the low end of each byte: item 19 is bit 3 of byte 2.
void clear_candidate(MemSearch &m, uint32_t i) { m.candidates[i >> 3] &= uint8_t(~(1u << (i & 7))); }

uint32_t item_at(const uint8_t *bytes, uint32_t i, bool word) {
  // Words are little-endian and may start at odd offsets: 34 12 reads as 1234 hex. The byte after
  // `i` must exist.
  return word ? uint32_t(bytes[i] | bytes[i + 1] << 8) : bytes[i];
}

// Keeps the candidates whose item passes `keep(i)`; words stop one byte
// before the end.
template <class Keep>
void narrow(MemSearch &m, Keep keep) {
  // The test for length 0 keeps the unsigned subtraction from wrapping to a huge count.
  const uint32_t items = m.word ? (m.length ? m.length - 1 : 0) : m.length;
  // Bits are cleared here and not set, so an item dropped by an earlier run stays out even if it
  // passes this one.
  for (uint32_t i = 0; i < items; ++i)
    if (!keep(i)) clear_candidate(m, i);
}

}  // namespace

// Reads blanks, a sign, an optional 0x in hex mode, then digits up to the first other character;
// without digits the result is 0. A minus gives the two's complement, so -1 becomes FFFFFFFF and,
// cut to a byte by the search, matches FF.
uint32_t parse_search_value(const char *text, size_t size, bool hex) {
  const size_t n = std::min<size_t>(size, 15);
  size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (hex && i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  uint32_t value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
    else if (hex && c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
    else if (hex && c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
    else break;
    value = value * (hex ? 16 : 10) + digit;
  }
  return negative ? 0u - value : value;
}

void run_memory_search(MemSearch &m, const uint8_t *ram, uint32_t ram_bytes, uint32_t value) {
  if (m.count == -1) m.length = ram_bytes;
  m.length = std::min(m.length, ram_bytes);
  // A smaller RAM keeps the first part of the candidates.
  m.candidates.resize(m.length / 8);
  // Growing the vector adds zero bits, which would mean "not a candidate", so an unnarrowed set is
  // filled again after the resize.
  if (m.count == -1) std::fill(m.candidates.begin(), m.candidates.end(), uint8_t(0xFF));
  const bool word = m.word;
  switch (m.mode) {
    case SEARCH_NEW:
      std::fill(m.candidates.begin(), m.candidates.end(), uint8_t(0xFF));
      m.count = -1;
      break;
    case SEARCH_EXACT: {
      // The value is cut to the item size, as a wider one could not equal any item: 1234 hex in
      // byte mode looks for 34.
      const uint32_t wanted = value & (word ? 0xFFFF : 0xFF);
      narrow(m, [&](uint32_t i) { return item_at(ram, i, word) == wanted; });
      break;
    }
    case SEARCH_INCREASED:
    case SEARCH_DECREASED: {
      // Bytes the last copy does not reach (the RAM grew since a new
      // search) have nothing to compare with.
      const uint32_t known = uint32_t(m.snapshot.size());
      const bool up = m.mode == SEARCH_INCREASED;
      narrow(m, [&](uint32_t i) {
        if (i + (word ? 1 : 0) >= known) return false;
        const uint32_t now = item_at(ram, i, word), before = item_at(m.snapshot.data(), i, word);
        // The comparison is unsigned, so a byte going from 00 to FF has increased.
        return up ? now > before : now < before;
      });
      break;
    }
    default: break;
  }
  // No word can start at the last byte, and narrow does not visit its bit, so it must be cleared
  // before the count. If the size is changed to byte after a new search, the refill at count -1
  // brings the bit back.
  if (word && m.length) clear_candidate(m, m.length - 1);
  if (m.mode != SEARCH_NEW) {
    int32_t n = 0;
    for (uint8_t b : m.candidates) n += std::popcount(b);
    m.count = n;
  }
  // Copied after the comparisons, so the next run compares with this one and not with the start of
  // the search.
  m.snapshot.assign(ram, ram + m.length);
}

uint32_t search_address(uint32_t i) {
  const uint32_t page = i / PAGE_SIZE, offset = i % PAGE_SIZE;
  // Gives the address where a page is usually seen: page 2 at 8000, page 5 at 4000, any other in
  // the top window. With 16 KB pages, index 14010 hex is page 5, offset 10, shown as 4010.
  return (page == 2 ? 0x8000u : page == 5 ? 0x4000u : 0xC000u) + offset;
}

SearchResults memory_search_results(const MemSearch &m, const uint8_t *ram) {
  SearchResults r;
  if (m.count >= 1 && m.count <= MAX_LISTED) {
    char text[4][16];
    for (uint32_t i = 0; i < m.length && i / 8 < m.candidates.size(); ++i) {
      if (!is_candidate(m, i)) continue;
      std::snprintf(text[0], sizeof text[0], "%04X", unsigned(search_address(i)));
      std::snprintf(text[1], sizeof text[1], "%02X", unsigned(i / PAGE_SIZE));
      std::snprintf(text[2], sizeof text[2], "%04X", unsigned(i % PAGE_SIZE));
      // The value is read from RAM now, not from the copy, so it may differ from what the search
      // matched.
      if (m.word && i + 1 < m.length) std::snprintf(text[3], sizeof text[3], "%04X", unsigned(item_at(ram, i, true)));
      else std::snprintf(text[3], sizeof text[3], "%02X", unsigned(ram[i]));
      r.rows.push_back({text[0], text[1], text[2], text[3]});
    }
    return r;
  }
  char text[64];
  // The copy tells the two cases of -1 apart: it is filled once a new search has run and empty
  // before the first run.
  if (m.count == -1 && !m.snapshot.empty()) std::snprintf(text, sizeof text, "new search started");
  else if (m.count > MAX_LISTED) std::snprintf(text, sizeof text, "result list too large (%d entries)", int(m.count));
  else if (m.count == 0) std::snprintf(text, sizeof text, "found nothing");
  else std::snprintf(text, sizeof text, "no active search");
  r.text = text;
  return r;
}

MemSearchEnabling memory_search_enabling(MemSearch &m) {
  MemSearchEnabling e;
  // A comparison needs an earlier copy and candidates left to narrow. When a mode is not allowed,
  // the mode itself falls back to a new search, so this function changes `m` as well as reporting
  // on it.
  e.increased_decreased = !m.snapshot.empty() && m.count != 0;
  if (!e.increased_decreased && (m.mode == SEARCH_INCREASED || m.mode == SEARCH_DECREASED)) m.mode = SEARCH_NEW;
  e.exact = m.count != 0;
  if (!e.exact && m.mode == SEARCH_EXACT) m.mode = SEARCH_NEW;
  // The item size is fixed once the set was narrowed, because the remaining bits were chosen for
  // items of that size.
  e.item_size = m.count == -1;
  e.value = m.mode == SEARCH_EXACT;
  return e;
}

namespace {

void update_controls(Dialog &d) {
  MemSearch &m = mem_search;
  d.set_check(IDC_SEARCH_HEX, m.hex);
  d.check_radio(IDC_SEARCH_BYTE, IDC_SEARCH_WORD, m.word ? IDC_SEARCH_WORD : IDC_SEARCH_BYTE);
  const MemSearchEnabling e = memory_search_enabling(m);
  d.enable(IDC_SEARCH_INCREASED, e.increased_decreased);
  d.enable(IDC_SEARCH_DECREASED, e.increased_decreased);
  d.enable(IDC_SEARCH_EXACT, e.exact);
  // Must follow memory_search_enabling, which may have changed the mode. The button ids run in the
  // order of the SEARCH_ values; the click handler subtracts by the same rule.
  d.check_radio(IDC_SEARCH_NEW, IDC_SEARCH_DECREASED, IDC_SEARCH_NEW + m.mode);
  d.enable(IDC_SEARCH_BYTE, e.item_size);
  d.enable(IDC_SEARCH_WORD, e.item_size);
  d.enable(IDC_SEARCH_VALUE, e.value);
  d.enable(IDC_SEARCH_HEX, e.value);
}

void show_results(Dialog &d) {
  const SearchResults r = memory_search_results(mem_search, ram);
  // An empty text means that there are rows; the list and the message take turns.
  const bool list = r.text.empty();
  d.show(IDC_SEARCH_RESULTS, list);
  d.show(IDC_SEARCH_TEXT, !list);
  d.clear_rows(IDC_SEARCH_RESULTS);
  for (const auto &row : r.rows) d.add_row(IDC_SEARCH_RESULTS, row);
  d.set_text(IDC_SEARCH_TEXT, r.text);
}

intptr_t memory_search_proc(Dialog &d, const DialogEvent &e) {
  MemSearch &m = mem_search;
  if (e.message == DialogMessage::Init) {
    d.set_columns(IDC_SEARCH_RESULTS, {"Address", "Page", "Offset", "Value"}, {50, 40, 50, 50});
    d.set_limit(IDC_SEARCH_VALUE, 5);
    update_controls(d);
    show_results(d);
    return 0;
  }
  if (e.message != DialogMessage::Command || e.code != BN_CLICKED) return 0;
  switch (e.id) {
    case IDCANCEL: d.end(IDCANCEL); return 0;
    case IDC_SEARCH_NEW:
    case IDC_SEARCH_EXACT:
    case IDC_SEARCH_INCREASED:
    case IDC_SEARCH_DECREASED: m.mode = uint8_t(e.id - IDC_SEARCH_NEW); break;
    case IDC_SEARCH_BYTE:
    case IDC_SEARCH_WORD: m.word = e.id == IDC_SEARCH_WORD; break;
    case IDC_SEARCH_HEX: m.hex = d.checked(IDC_SEARCH_HEX); break;
    case IDC_SEARCH_GO: {
      const std::string &text = d.text(IDC_SEARCH_VALUE);
      // The setting is in kilobytes and the engine wants bytes.
      run_memory_search(m, ram, config.ram_size * 1024u, parse_search_value(text.data(), text.size(), m.hex));
      show_results(d);
      break;
    }
    default: return 0;
  }
  // Go needs this as well as the option buttons: a run changes the count, and with it the modes
  // that are allowed.
  update_controls(d);
  return 0;
}

}  // namespace

// The search lives in mem_search, not in the dialog, so closing the window and opening it later
// continues with the same candidates.
void open_memory_search() {
  under_modal_pattern([] { run_modal_dialog(memory_search_resource, memory_search_proc); });
}
