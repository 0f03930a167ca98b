// The breakpoint bits of the access maps as runs of addresses, and "bpx.ini",
// which keeps the read, write and execution breakpoints of both CPUs from
// one run to the next (one line a run, "x0=0x8000" or "r1=0x4000-0x4003").
// Conditions and watches live for the run only.
//
// The reader works line by line on plain text (a file, or a buffer for
// tests and fuzzers); load_breakpoints and save_breakpoints
// (debug_services.h) are the file ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Consecutive addresses whose map byte, masked, is the same non-zero value.
struct AddressRun {
  uint32_t start, end;
  uint8_t bits;
};
std::vector<AddressRun> address_runs(const uint8_t *map, uint8_t mask);

// The reader's line buffer: longer lines reach it in pieces of 99.
inline constexpr unsigned BPX_LINE_BUFFER = 100;

// One line: OR its bit into the map of its CPU. Skipped (false) when it
// reads as fewer than a letter, a CPU and a start, names another CPU or
// letter, or has an address below 0 or above FFFF. Leaves the CPU's
// debug_path to the caller.
bool apply_breakpoint_line(const char *line);
// Every line of the text, in the reader's pieces; then the debug path of
// both CPUs again.
void apply_breakpoint_text(const char *text, size_t size);
// The file's text for the maps as they are now.
std::string breakpoint_file_text();

// Set when the start-up read found the file or found none: only then does
// the exit write it (the exit path's rule for files it writes back).
extern bool bpx_file_ok;
