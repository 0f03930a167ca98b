// Memory Search: finds the bytes or words of the emulated RAM (all of it,
// page 0 onwards, not the CPU's address space) that hold a value, or that
// rose or fell since the search before, narrowing one set of candidates
// from search to search. The engine works on any RAM buffer; the "Memory
// Search" dialog (138) runs it on `ram` from the monitor and from the
// running machine. The candidates and the copy of RAM last searched live
// for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t { SEARCH_NEW = 0, SEARCH_EXACT = 1, SEARCH_INCREASED = 2, SEARCH_DECREASED = 3 };

struct MemSearch {
  std::vector<uint8_t> snapshot;    // RAM as the last search left it; empty before the first
  std::vector<uint8_t> candidates;  // bit i & 7 of byte i / 8: RAM byte i still a candidate
  uint32_t length = 0;              // RAM bytes searched
  int32_t count = -1;               // candidates; -1 after a new search (and at start)
  uint8_t mode = SEARCH_NEW;
  uint8_t word = 0;  // items are little-endian words
  uint8_t hex = 0;   // the value is typed in hex
};
extern MemSearch mem_search;

inline bool is_candidate(const MemSearch &m, uint32_t i) { return (m.candidates[i >> 3] >> (i & 7)) & 1; }

// The value text as the dialog reads it: at most 15 characters as "%X"
// (hex) or "%d" reads them; 0 when no number is there.
uint32_t parse_search_value(const char *text, size_t size, bool hex);

// One search in the record's mode over `ram_bytes` of `ram` ([MISC]
// RamSize): narrows the candidates (or starts a new set), counts them and
// keeps a copy of the RAM for the next comparison.
void run_memory_search(MemSearch &m, const uint8_t *ram, uint32_t ram_bytes, uint32_t value);

// What the dialog shows after a search: up to 100 rows (address as a 128K
// machine sees the byte, page, offset, value), or a text in their place.
struct SearchResults {
  std::vector<std::vector<std::string>> rows;
  std::string text;  // empty when the rows are shown
};
SearchResults memory_search_results(const MemSearch &m, const uint8_t *ram);
// The Z80 address at which a 128K machine shows RAM byte i.
uint32_t search_address(uint32_t i);

// Which controls the user may use, with the mode put back to a new search
// where the chosen one is no longer possible.
struct MemSearchEnabling {
  bool exact, increased_decreased, item_size, value;
};
MemSearchEnabling memory_search_enabling(MemSearch &m);

// "main.memsearch" and "mon.memsearch".
void open_memory_search();
