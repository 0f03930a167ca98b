// Breakpoint runs and the breakpoint file.
#include "debugger/breakpoints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "debugger/debug_services.h"
#include "machine/main_cpu.h"
#include "machine/z80_cpu.h"
#include "platform/temp_file.h"

// False until load_breakpoints has run, so a save before that writes nothing.
bool bpx_file_ok;

namespace {

constexpr char BPX_FILE[] = "bpx.ini";
constexpr struct {
  char letter;
  uint8_t bit;
} bpx_letters[] = {{'r', AM_BPR}, {'w', AM_BPW}, {'x', AM_BPX}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "%i": blanks, a sign, then 0x and hex, 0 and octal, or decimal. The value
// saturates far above any address, so that it stays out of range.
bool read_integer(const char *&p, int64_t &value) {
  while (is_space(*p)) ++p;
  // Only one sign is taken, and it comes before the base prefix: "-0x10" reads as -16.
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  int64_t v = 0;
  bool any = base != 10;  // "0x" and "0" have read a number already
  for (;; ++p) {
    unsigned d;
    if (*p >= '0' && *p <= '9') d = unsigned(*p - '0');
    else if (*p >= 'a' && *p <= 'f') d = unsigned(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F') d = unsigned(*p - 'A' + 10);
    else break;
    // A digit too large for the base ends the number without an error: "08" is octal, stops at the
    // 8 and yields 0.
    if (d >= base) break;
    // Once above 32 bits the value stops growing and further digits are only skipped. The largest
    // possible result, 0xFFFFFFFF * 16 + 15, fits easily in 64 bits.
    v = v > 0xFFFFFFFF ? v : v * base + d;
    any = true;
  }
  value = negative ? -v : v;
  return any;
}

// "%c%1d=%i-%i": the number of fields read.
int scan_line(const char *p, char &letter, int &cpu_no, int64_t &start, int64_t &end) {
  // "r1=0x4000-0x4003" gives 4. "x0=0x8000" gives 3, as does a "-" with no number behind it, and
  // the caller then takes the start as a single address.
  if (!*p) return 0;
  letter = *p++;
  while (is_space(*p)) ++p;
  if (*p < '0' || *p > '9') return 1;
  cpu_no = *p++ - '0';
  if (*p++ != '=') return 2;
  if (!read_integer(p, start)) return 2;
  if (*p++ != '-') return 3;
  if (!read_integer(p, end)) return 3;
  return 4;
}

Z80Cpu *cpu_with_map(int n) {
  // The digit in a line can be 0 to 9, so it is checked before it indexes the array.
  Z80Cpu *c = n == 0 || n == 1 ? cpu_by_index[n] : nullptr;
  return c && c->access_map ? c : nullptr;
}

void rederive_debug_paths() {
  for (int n = 0; n < 2; ++n)
    if (Z80Cpu *c = cpu_with_map(n)) c->debug_path = needs_debug_path(*c);
}

void bpx_path(char *path) { resolve_program_path(path, BPX_FILE); }

}  // namespace

// Neighbours join only while their masked bits are equal. For bytes R, R, RW a mask of both kinds
// gives two runs, but a mask of AM_BPR alone gives one. Runs come out in rising order and do not
// overlap.
std::vector<AddressRun> address_runs(const uint8_t *map, uint8_t mask) {
  std::vector<AddressRun> runs;
  for (uint32_t a = 0; a < 0x10000;) {
    const uint8_t bits = map[a] & mask;
    if (!bits) {
      ++a;
      continue;
    }
    uint32_t end = a;
    while (end + 1 < 0x10000 && (map[end + 1] & mask) == bits) ++end;
    runs.push_back({a, end, bits});
    a = end + 1;
  }
  return runs;
}

bool apply_breakpoint_line(const char *line) {
  char letter = 0;
  int cpu_no = -1;
  int64_t start = -1, end = -1;
  const int fields = scan_line(line, letter, cpu_no, start, end);
  // A start is required; the end is optional.
  if (fields < 3 || start < 0) return false;
  Z80Cpu *c = cpu_with_map(cpu_no);
  if (!c) return false;
  if (fields == 3) end = start;
  uint8_t bit = 0;
  for (const auto &l : bpx_letters)
    if (l.letter == letter) bit = l.bit;
  // The map has one byte per Z80 address: a range past FFFF is no range.
  if (!bit || start > 0xFFFF || end > 0xFFFF) return false;
  // Bits are only added, so reading a file keeps the breakpoints already in the map. An end below
  // the start sets nothing.
  for (int64_t a = start; a <= end; ++a) c->access_map[a] |= bit;
  return true;
}

void apply_breakpoint_text(const char *text, size_t size) {
  char line[BPX_LINE_BUFFER];
  size_t at = 0;
  while (at < size) {
    // As the file reader takes it: up to the end of the line, at most 99.
    size_t n = 0;
    // One place is left for the closing zero. The rest of an overlong line becomes the next piece
    // and is parsed as a line by itself.
    while (at < size && n < BPX_LINE_BUFFER - 1) {
      const char c = text[at++];
      line[n++] = c;
      if (c == '\n') break;
    }
    line[n] = 0;
    apply_breakpoint_line(line);
  }
  // Once for the whole text, since apply_breakpoint_line changes only the map.
  rederive_debug_paths();
}

std::string breakpoint_file_text() {
  std::string text;
  char line[48];
  for (int n = 0; n < 2; ++n) {
    const Z80Cpu *c = cpu_with_map(n);
    if (!c) continue;
    // One pass for each kind, so an address watched for both reads and writes appears in an "r"
    // line and again in a "w" line. Reading ORs the two together again.
    for (const auto &l : bpx_letters)
      for (const AddressRun &r : address_runs(c->access_map, l.bit)) {
        if (r.start == r.end) std::snprintf(line, sizeof line, "%c%1d=0x%04X\n", l.letter, n, unsigned(r.start));
        else std::snprintf(line, sizeof line, "%c%1d=0x%04X-0x%04X\n", l.letter, n, unsigned(r.start), unsigned(r.end));
        text += line;
      }
  }
  return text;
}

void load_breakpoints() {
  char path[PATH_LEN];
  bpx_path(path);
  std::FILE *f = path[0] ? std::fopen(path, "r") : nullptr;
  if (!f) {
    // A missing file counts as good, so the first save can create it. If the file exists but
    // cannot be opened, the flag stays false and the save leaves it alone.
    bpx_file_ok = path[0] && errno == ENOENT;
    return;
  }
  bpx_file_ok = true;
  char line[BPX_LINE_BUFFER];
  while (std::fgets(line, sizeof line, f)) apply_breakpoint_line(line);
  std::fclose(f);
  rederive_debug_paths();
}

void save_breakpoints() {
  if (!bpx_file_ok) return;
  char path[PATH_LEN];
  bpx_path(path);
  if (!path[0]) return;
  const std::string text = breakpoint_file_text();
  std::string temporary;
  std::FILE *f = create_file_beside(path, temporary);
  if (!f) return;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered text may fail to reach the disk only then.
  ok = std::fclose(f) == 0 && ok;
  // The new text takes the real name only when it is complete; after a failure the temporary file
  // is removed and the earlier bpx.ini is still there.
  if (!ok || std::rename(temporary.c_str(), path) != 0) std::remove(temporary.c_str());
}
