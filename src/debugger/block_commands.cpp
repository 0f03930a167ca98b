// The block commands and the memory ripper.
#include "debugger/block_commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "debugger/debug_prompts.h"
#include "debugger/debug_screen.h"
#include "debugger/debug_services.h"
#include "debugger/disassembler.h"
#include "debugger/monitor.h"
#include "host/console.h"
#include "host/dialogs.h"
#include "machine/main_cpu.h"
#include "platform/temp_file.h"
#include "storage/disk_images.h"
#include "storage/wd1793.h"

// Moves blocks of Z80 memory to and from files and disk sectors, fills them with a pattern, and
// dumps the bytes a program has touched. The save and load commands show a menu, allocate a 64K
// buffer and hand it to a helper that asks its questions and then copies. The range, file names
// and disk position live in the variables below, so each prompt offers the last answer; Escape
// ends a command but keeps the answers already accepted. The functions after the unnamed namespace
// that take a CPU or a drive ask nothing and work on their arguments alone.
uint32_t block_start = 0;
// The end is inclusive: 0 to FFFF is the whole 64K.
uint32_t block_end = 0xFFFF;
// Sixteen typed characters and the terminator.
char block_file[17];
char fill_pattern[9] = "00";
char trdos_drive = 'A';
uint32_t trdos_track;
uint32_t trdos_sector;
char trdos_name[9] = "12345678";
char trdos_type[2] = "C";
uint8_t rip_unref_byte = 0xCF;

namespace {

constexpr uint8_t BOX_ATTR = 0x50, TITLE_ATTR = 0xD0;
// Room for the longest block, 0000 to FFFF.
constexpr uint32_t BLOCK_BUFFER_SIZE = 0x10000;

// These values index the titles in prompt_block_file.
enum : unsigned { FILE_READ = 0, FILE_WRITE = 1, FILE_DISASM = 2 };

// The order of the rows must match the switch in monitor_save_block, and the count in the menu
// below must match their number. The load menu is tied to monitor_load_block in the same way.
MenuItem save_items[] = {
    {"to binary file", 0x02}, {"to TR-DOS file", 0x02}, {"to TR-DOS sectors", 0x02}, {"as Z80 disassembly", 0x02}};
PopupMenu save_block_menu = {save_items, 4, "Save data from memory...", 0};
MenuItem load_items[] = {{"from binary file", 0x02}, {"from TR-DOS file", 0x02}, {"from TR-DOS sectors", 0x02}};
PopupMenu load_block_menu = {load_items, 3, "Load data to memory...", 0};

void draw_box(unsigned x, unsigned y, unsigned w, unsigned h, const char *title) {
  clear_box(x, y, w, h, BOX_ATTR);
  print_at(x, y, title, TITLE_ATTR);
}

// The field's cells back in the box's colours once the field is left.
void leave_field(unsigned x, unsigned y, unsigned length) { fill_attr(x, y, length, BOX_ATTR); }

// A 4- or 2-digit field; false on Escape.
bool ask_hex(unsigned x, unsigned y, uint32_t &value, unsigned digits) {
  // A negative result means Escape; the value then stays unchanged, though the field's colours are
  // restored either way.
  const int32_t v = digits == 4 ? prompt_hex4(x, y, value) : prompt_hex2(x, y, value);
  leave_field(x, y, digits);
  if (v < 0) return false;
  value = uint32_t(v) & (digits == 4 ? 0xFFFF : 0xFF);
  return true;
}
bool ask_hex4(unsigned x, unsigned y, uint32_t &value) { return ask_hex(x, y, value, 4); }
bool ask_hex2(unsigned x, unsigned y, uint32_t &value) { return ask_hex(x, y, value, 2); }

// Editing happens in the shared edit_buffer, and the value is replaced only when the line is
// accepted. The size should be at least length + 1, or the copy cuts the answer short.
bool ask_text(unsigned x, unsigned y, unsigned length, char *value, size_t size, bool hex_only) {
  std::snprintf(edit_buffer, sizeof edit_buffer, "%s", value);
  const bool ok = edit_line(x, y, length, hex_only);
  leave_field(x, y, length);
  if (ok) std::snprintf(value, size, "%.*s", int(length), edit_buffer);
  return ok;
}

void print_range(unsigned x, unsigned y) {
  char text[32];
  std::snprintf(text, sizeof text, "start: %04X end: %04X", unsigned(block_start), unsigned(block_end));
  print_at(x, y, text, BOX_ATTR);
}

// Start, then the end until it is not below the start.
bool ask_range(unsigned y) {
  // The start is stored at once, so an Escape at the end field can leave the end below it;
  // block_length then gives 0.
  if (!ask_hex4(14, y, block_start)) return false;
  do {
    if (!ask_hex4(24, y, block_end)) return false;
  } while (block_end < block_start);
  return true;
}

// Bytes of [block_start, block_end]; 32 bits, for the whole 64K.
uint32_t block_length() { return block_end >= block_start ? block_end - block_start + 1 : 0; }

// The buffer must hold block_length() bytes. A pointer is fetched for every address, so nothing
// relies on the 64K being contiguous in host memory.
void copy_block_out(uint8_t *buffer) {
  Z80Cpu &s = shown_cpu();
  const uint32_t n = block_length();
  for (uint32_t i = 0; i < n; ++i) buffer[i] = *s.get_mem_ptr((block_start + i) & 0xFFFF);
}

// The caller gives the count, and addresses wrap: 4 bytes from FFFE go to FFFE, FFFF, 0000 and
// 0001.
void copy_block_in(const uint8_t *buffer, uint32_t n) {
  Z80Cpu &s = shown_cpu();
  for (uint32_t i = 0; i < n; ++i) *s.get_mem_ptr((block_start + i) & 0xFFFF) = buffer[i];
}

// Reading asks only for the start, since the length comes from the file; the two writing kinds ask
// for both ends.
bool prompt_block_file(unsigned kind) {
  static const char *const titles[] = {" Read from binary file   ", " Write to binary file    ",
                                       " Disasm to text file     "};
  draw_box(6, 10, 25, 5, titles[kind]);
  print_at(7, 12, "file:", BOX_ATTR);
  char text[32];
  std::snprintf(text, sizeof text, "%s", block_file);
  print_at(13, 12, text, BOX_ATTR);
  if (kind == FILE_READ) {
    std::snprintf(text, sizeof text, "start: %04X", unsigned(block_start));
    print_at(7, 13, text, BOX_ATTR);
  } else {
    print_range(7, 13);
  }
  // For reading, the name is asked again until it is an existing regular file. Passing an error
  // code keeps a failed lookup from throwing, so it simply counts as no file.
  std::error_code ec;
  do {
    if (!ask_text(13, 12, 16, block_file, sizeof block_file, false)) return false;
  } while (kind == FILE_READ && !std::filesystem::is_regular_file(block_file, ec));
  if (kind == FILE_READ) return ask_hex4(14, 13, block_start);
  return ask_range(13);
}

// Null for a letter outside A to D and for a drive without track memory.
FloppyDrive *selected_drive() {
  if (trdos_drive < 'A' || trdos_drive > 'D') return nullptr;
  FloppyDrive &d = fdc.drives[trdos_drive - 'A'];
  return d.track_memory ? &d : nullptr;
}

// True only once selected_drive() is not null, so callers dereference it without a test. A refused
// letter stays in trdos_drive and is offered again.
bool prompt_drive() {
  print_at(7, 12, "drive:", BOX_ATTR);
  for (;;) {
    char letter[2] = {trdos_drive, 0};
    if (!ask_text(14, 12, 1, letter, sizeof letter, true)) return false;
    trdos_drive = letter[0];
    if (selected_drive()) return true;
  }
}

void save_trdos_file(uint8_t *buffer) {
  draw_box(6, 10, 25, 6, " Write to TR-DOS file    ");
  char text[32];
  std::snprintf(text, sizeof text, "drive: %c", trdos_drive);
  print_at(7, 12, text, BOX_ATTR);
  std::snprintf(text, sizeof text, "file:  %-8s %s", trdos_name, trdos_type);
  print_at(7, 13, text, BOX_ATTR);
  print_range(7, 14);
  if (!prompt_drive()) return;
  if (!ask_text(14, 13, 8, trdos_name, sizeof trdos_name, false)) return;
  // Edited in a copy, so an empty answer keeps the old type.
  char type[2] = {trdos_type[0], 0};
  if (!ask_text(23, 13, 1, type, sizeof type, false)) return;
  if (type[0]) trdos_type[0] = type[0];
  if (!ask_range(14)) return;
  const uint32_t length = block_length();
  // Longer blocks do not fit the entry's fields: refused before the disk changes.
  if (length > TRDOS_MAX_FILE) {
    show_error_box("write error");
    return;
  }
  copy_block_out(buffer);
  // The directory entry: 8 name characters padded with blanks, the type, the start and the length
  // with the low byte first, and the sector count rounded up. A length of 0100 takes 1 sector,
  // 0101 takes 2.
  uint8_t entry[14];
  std::memset(entry, ' ', 8);
  std::memcpy(entry, trdos_name, std::strlen(trdos_name));
  entry[8] = uint8_t(trdos_type[0]);
  entry[9] = uint8_t(block_start), entry[10] = uint8_t(block_start >> 8);
  entry[11] = uint8_t(length), entry[12] = uint8_t(length >> 8);
  entry[13] = uint8_t((length + 255) >> 8);
  FloppyDrive &d = *selected_drive();
  d.modified |= 1;
  if (!trdos_add_file(d, entry, buffer)) show_error_box("write error");
}

void transfer_trdos_sectors(bool write, uint8_t *buffer) {
  draw_box(6, 10, 25, 7, write ? " Write to TR-DOS sectors " : " Read from TR-DOS sectors");
  char text[32];
  std::snprintf(text, sizeof text, "drive: %c", trdos_drive);
  print_at(7, 12, text, BOX_ATTR);
  std::snprintf(text, sizeof text, "trk (00-9F): %02X", unsigned(trdos_track));
  print_at(7, 13, text, BOX_ATTR);
  std::snprintf(text, sizeof text, "sec (00-0F): %02X", unsigned(trdos_sector));
  print_at(7, 14, text, BOX_ATTR);
  print_range(7, 15);
  if (!prompt_drive()) return;
  if (!ask_hex2(20, 13, trdos_track)) return;
  if (!ask_hex2(20, 14, trdos_sector)) return;
  if (!ask_range(15)) return;
  if (write) copy_block_out(buffer);
  const SectorTransfer t =
      transfer_sectors(*selected_drive(), trdos_track, trdos_sector, buffer, block_length(), write);
  if (!t.error.empty()) show_error_box(t.error.c_str());
  // Sectors read before an error still go to memory; t.done counts just those bytes.
  if (!write) copy_block_in(buffer, t.done);
  // The range shrinks to what was moved: 300 bytes from 8000 leave the end at 812B.
  block_end = (block_start + t.done - 1) & 0xFFFF;
}

void save_binary_file(uint8_t *buffer) {
  if (!prompt_block_file(FILE_WRITE)) return;
  copy_block_out(buffer);
  // Nothing to say when it cannot be written; an old file stays whole.
  replace_file_with(block_file, buffer, block_length());
}

void save_disassembly() {
  if (!prompt_block_file(FILE_DISASM)) return;
  const std::string text = disassembly_text(shown_cpu(), block_start, block_end);
  replace_file_with(block_file, text.data(), text.size());
}

void load_binary_file(uint8_t *buffer) {
  if (!prompt_block_file(FILE_READ)) return;
  std::FILE *f = std::fopen(block_file, "rb");
  if (!f) return;
  const uint32_t n = uint32_t(std::fread(buffer, 1, BLOCK_BUFFER_SIZE, f));
  std::fclose(f);
  // The end follows from the file's length. If the block would run past FFFF the end wraps below
  // the start, and nothing is copied: 2000 bytes (hex) at F000 give an end of 0FFF. An empty file
  // at 8000 gives 7FFF and is skipped by the same test.
  block_end = (block_start + n - 1) & 0xFFFF;
  if (block_end >= block_start) copy_block_in(buffer, n);
}

}  // namespace

// Reads exactly two characters; one that is not a hex digit counts as 0.
uint8_t parse_hex_pair(const char *text) {
  auto digit = [](char c) { return uint8_t(hex_digit_value(c) < 0 ? 0 : hex_digit_value(c)); };
  return uint8_t(digit(text[0]) << 4 | digit(text[1]));
}

// Changes the text in place, so it needs room for 8 digits and the terminator, and bytes needs
// room for 4. Empty text becomes 00, and an odd count gets a 0 at the end: 123 becomes 1230, bytes
// 12 and 30. The result is 1 to 4, never 0, as fill_memory divides by it.
unsigned normalise_fill_pattern(char *text, uint8_t *bytes) {
  size_t n = std::strlen(text);
  if (n > 8) text[n = 8] = 0;
  if (!n) std::strcpy(text, "00"), n = 2;
  if (n & 1) text[n] = '0', text[++n] = 0;
  for (size_t i = 0; i < n / 2; ++i) bytes[i] = parse_hex_pair(text + 2 * i);
  return unsigned(n / 2);
}

// The pattern starts at the start address, not at a multiple of its length: two bytes from 8001
// put the first at 8001 and 8003. An end below the start fills nothing.
void fill_memory(Z80Cpu &cpu, uint32_t start, uint32_t end, const uint8_t *pattern, unsigned n) {
  for (uint32_t a = start; a <= end && a <= 0xFFFF; ++a) *cpu.get_mem_ptr(a) = pattern[(a - start) % n];
}

std::string disassembly_text(Z80Cpu &cpu, uint32_t start, uint32_t end) {
  std::string text;
  char line[DISASM_LINE_SIZE];
  // The counter is masked only when memory is read, so it can pass FFFF and end the loop. An
  // instruction that starts inside the range is printed whole, even if its last bytes lie beyond
  // the end.
  for (uint32_t a = start; a <= end; a += instruction_length(cpu, a & 0xFFFF)) {
    format_disasm_line(cpu, a & 0xFFFF, line);
    text += line;
    text += '\n';
  }
  return text;
}

// Tracks count both sides: track 5 is cylinder 2, side 1. Sectors count from 0 here but from 1 in
// the headers. The transfer stops at the first error, with done holding the bytes moved so far;
// sectors already written stay written.
SectorTransfer transfer_sectors(FloppyDrive &drive, uint32_t track, uint32_t sector, uint8_t *buffer, uint32_t length,
                                bool write) {
  static TrackView view;
  SectorTransfer r;
  uint32_t t = track, s = sector;
  char text[64];
  while (r.done < length) {
    // The last piece may be shorter than a sector; on a write the rest of that sector keeps its
    // old bytes.
    const uint32_t chunk = std::min<uint32_t>(length - r.done, 256);
    // The view is static and outlives the call, so it is invalidated before each sector and again
    // on leaving.
    invalidate_view(view);
    // The cylinder is checked first so that select_track never gets one out of range; the next
    // test reports both that case and a track without data.
    if ((t >> 1) < MAX_CYLS) select_track(view, &drive, t >> 1, t & 1, 1);
    if ((t >> 1) >= MAX_CYLS || !view.data) {
      std::snprintf(text, sizeof text, "track #%02X not found", unsigned(t));
      r.error = text;
      break;
    }
    SectorHeader *h = nullptr;
    for (uint32_t i = 0; i < view.count && !h; ++i)
      if (view.sectors[i].r == s + 1) h = &view.sectors[i];
    if (!h || h->c != (t >> 1) || !h->data) {
      std::snprintf(text, sizeof text, "track #%02X, sector #%02X not found", unsigned(t), unsigned(s));
      r.error = text;
      break;
    }
    // A piece can be 256 bytes long, so copying to or from a smaller sector would run past its
    // data.
    if (h->n != 1) {
      std::snprintf(text, sizeof text, "track #%02X, sector #%02X is not 256 bytes", unsigned(t), unsigned(s));
      r.error = text;
      break;
    }
    if (write) {
      std::memcpy(h->data, buffer + r.done, chunk);
      // The checksum covers the data, so it is redone after the copy.
      rewrite_data_crc(view, *h);
      drive.modified |= 1;
    } else {
      std::memcpy(buffer + r.done, h->data, chunk);
    }
    r.done += chunk;
    // After the sixteenth sector comes sector 0 of the next track, which is side 1 of the same
    // cylinder when the track was even.
    if (++s == 16) s = 0, ++t;
  }
  invalidate_view(view);
  return r;
}

// The dump is the full 64K, so a file offset equals the address. The CPU must have an access map;
// monitor_rip checks that before it starts a trace.
std::vector<uint8_t> ripped_bytes(Z80Cpu &cpu, uint32_t flags, uint8_t unref) {
  std::vector<uint8_t> dump(0x10000, unref);
  for (uint32_t a = 0; a < 0x10000; ++a)
    if (cpu.access_map[a] & flags) dump[a] = *cpu.get_mem_ptr(a);
  return dump;
}

void monitor_save_block() {
  if (!run_popup_menu(save_block_menu)) return;
  std::vector<uint8_t> block_buffer(BLOCK_BUFFER_SIZE);
  switch (save_block_menu.selected) {
    case 0: save_binary_file(block_buffer.data()); break;
    case 1: save_trdos_file(block_buffer.data()); break;
    case 2: transfer_trdos_sectors(true, block_buffer.data()); break;
    default: save_disassembly(); break;
  }
}

void monitor_load_block() {
  if (!run_popup_menu(load_block_menu)) return;
  std::vector<uint8_t> block_buffer(BLOCK_BUFFER_SIZE);
  switch (load_block_menu.selected) {
    case 0: load_binary_file(block_buffer.data()); break;
    case 1: show_error_box("file selector\r\nis not implemented"); break;
    default: transfer_trdos_sectors(false, block_buffer.data()); break;
  }
}

void monitor_fill_block() {
  draw_box(6, 10, 26, 5, "    fill memory block     ");
  print_at(7, 12, "pattern (hex):", BOX_ATTR);
  print_range(7, 13);
  if (!ask_text(22, 12, 8, fill_pattern, sizeof fill_pattern, true)) return;
  uint8_t pattern[4];
  const unsigned n = normalise_fill_pattern(fill_pattern, pattern);
  char text[12];
  std::snprintf(text, sizeof text, "%-8s", fill_pattern);
  // Shows the pattern as completed: a typed 1 appears as 10.
  print_at(22, 12, text, BOX_ATTR);
  if (!ask_hex4(14, 13, block_start) || !ask_hex4(24, 13, block_end)) return;
  fill_memory(cpu, block_start, block_end, pattern, n);
}

// Works in two calls, told apart by rip_flags: the first asks what to trace and starts it, the
// second stops it and saves the dump.
void monitor_rip() {
  Z80Cpu &s = shown_cpu();
  if (!rip_flags) {
    draw_box(18, 12, 17, 6, "  ripper's tool  ");
    print_at(19, 14, "trace reads:", BOX_ATTR);
    print_at(19, 15, "trace writes:", BOX_ATTR);
    print_at(19, 16, "unref. byte:", BOX_ATTR);
    char reads[2] = "Y", writes[2] = "N";
    print_at(33, 14, reads, BOX_ATTR);
    print_at(33, 15, writes, BOX_ATTR);
    char text[4];
    std::snprintf(text, sizeof text, "%02X", rip_unref_byte);
    print_at(32, 16, text, BOX_ATTR);
    auto yes = [](const char *answer) { return answer[0] == '1' || answer[0] == 'Y' || answer[0] == 'y'; };
    if (!ask_text(33, 14, 1, reads, sizeof reads, false)) return;
    if (!ask_text(33, 15, 1, writes, sizeof writes, false)) return;
    uint32_t unref = rip_unref_byte;
    if (!ask_hex2(32, 16, unref)) return;
    rip_unref_byte = uint8_t(unref);
    const uint32_t flags = (yes(reads) ? AM_READ : 0) | (yes(writes) ? AM_WRITE : 0);
    if (!flags || !s.access_map) return;
    // Old marks are cleared before the trace starts, so only later accesses count; the other bits
    // of the map are kept.
    for (uint32_t a = 0; a < 0x10000; ++a) s.access_map[a] &= uint8_t(~(AM_READ | AM_WRITE));
    rip_flags = flags;
    return;
  }
  const uint32_t flags = rip_flags;
  // Cleared before the dialog, so cancelling the save also ends the trace and the next call starts
  // a new one.
  rip_flags = 0;
  SaveDialogRequest request;
  request.title = "Save ripped data";
  request.filters = {{"Memory dump", "*.bin"}};
  request.default_extension = "bin";
  uint32_t error = 0;
  bool chosen = false;
  under_modal_pattern([&] { chosen = save_file_dialog(request, &error); });
  if (!chosen) return;
  const std::vector<uint8_t> dump = ripped_bytes(s, flags, rip_unref_byte);
  replace_file_with(request.name, dump.data(), dump.size());
}
