// The Font Searcher: dialog procedure, preview, search and save. The search
// tests every address in every layout and nibble side, cheapest test first:
// a blank space character, ink in every enabled code, then the ink pieces
// and paper regions of a few telling characters, counted by flood fills on
// a small grid.
#include "filters/font_searcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/file_dialog.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "machine/memory.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "storage/file_types.h"

// The state before the dialog first opens: line planes, the low nibble, steps of 0x100, and the
// ranges on except F0-F1 and the last one. The enabled table starts empty, so build_code_filter
// has to run before a search; without it no code would be tested for ink.
FontSearchState font_search = {
    ram, 65535, 0, 8, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, {}, {}, false,
};
// Large enough for whatever save_font_list writes: codes 1 to 254 without 32 make at most 253
// records, and the end record follows. glyph_patterns keeps pointing here after the dialog has
// closed.
GlyphPattern saved_glyph_patterns[SAVED_PATTERN_RECORDS + 1];

namespace {

FontSearchState& fs = font_search;

// The member pointer lets one table serve the setting of the boxes, their reading and the code
// filter.
struct CodeRange {
  uint8_t FontSearchState::*flag;
  int box;
  uint8_t spans[5][2];  // inclusive code spans; {0, 0} ends
};
const CodeRange code_ranges[] = {
    {&FontSearchState::range_21_2f, IDC_FONT_RANGE_21_2F, {{0x21, 0x2F}}},
    {&FontSearchState::range_30_39, IDC_FONT_RANGE_30_39, {{0x30, 0x39}}},
    {&FontSearchState::range_41_5a, IDC_FONT_RANGE_41_5A, {{0x41, 0x5A}}},
    {&FontSearchState::range_61_7a, IDC_FONT_RANGE_61_7A, {{0x61, 0x7A}}},
    {&FontSearchState::range_80_9f, IDC_FONT_RANGE_80_9F, {{0x80, 0x9F}}},
    {&FontSearchState::range_ax_ex, IDC_FONT_RANGE_AX_EX, {{0xA0, 0xAF}, {0xE0, 0xEF}}},
    {&FontSearchState::range_f0_f1, IDC_FONT_RANGE_F0_F1, {{0xF0, 0xF1}}},
    {&FontSearchState::range_other,
     IDC_FONT_RANGE_OTHER,
     {{0x01, 0x1F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7F}, {0xB0, 0xDF}}},
};
// "ot&her" also takes 0xF2-0xFE, which does not fit the row above.
constexpr uint8_t OTHER_HIGH_FIRST = 0xF2, OTHER_HIGH_LAST = 0xFE;

// The shapes a plausible font draws: ink pieces (8-connected) and paper
// regions (4-connected, the outside included); paper -1 is not counted.
struct ShapeCheck {
  uint8_t FontSearchState::*flag;
  uint8_t code;
  int8_t ink, paper_min, paper_max;
};
// The 3 paper regions of 0x38 are the outside and two holes. 0x30 may have 2 or 3, so a zero whose
// hole is cut in two still passes. The F0-F1 range has no row here, so only the ink test covers
// it.
const ShapeCheck shape_checks[] = {
    {&FontSearchState::range_21_2f, 0x21, 2, 1, 1},   {&FontSearchState::range_21_2f, 0x2A, 1, 1, 1},
    {&FontSearchState::range_21_2f, 0x28, 1, 1, 1},   {&FontSearchState::range_21_2f, 0x29, 1, 1, 1},
    {&FontSearchState::range_21_2f, 0x24, 1, -1, -1}, {&FontSearchState::range_30_39, 0x31, 1, 1, 1},
    {&FontSearchState::range_30_39, 0x36, 1, 2, 2},   {&FontSearchState::range_30_39, 0x38, 1, 3, 3},
    {&FontSearchState::range_30_39, 0x39, 1, 2, 2},   {&FontSearchState::range_30_39, 0x30, 1, 2, 3},
    {&FontSearchState::range_41_5a, 0x41, 1, 2, 2},   {&FontSearchState::range_41_5a, 0x4F, 1, 2, 2},
    {&FontSearchState::range_41_5a, 0x53, 1, 1, 1},   {&FontSearchState::range_41_5a, 0x54, 1, 1, 1},
    {&FontSearchState::range_41_5a, 0x5A, 1, 1, 1},   {&FontSearchState::range_61_7a, 0x62, 1, 2, 2},
    {&FontSearchState::range_61_7a, 0x6F, 1, 2, 2},   {&FontSearchState::range_61_7a, 0x73, 1, 1, 1},
    {&FontSearchState::range_61_7a, 0x74, 1, 1, 1},   {&FontSearchState::range_61_7a, 0x7A, 1, 1, 1},
    {&FontSearchState::range_80_9f, 0x80, 1, 2, 2},   {&FontSearchState::range_80_9f, 0x81, 1, 2, 2},
    {&FontSearchState::range_80_9f, 0x83, 1, 1, 1},   {&FontSearchState::range_80_9f, 0x9F, 1, 2, 2},
    {&FontSearchState::range_ax_ex, 0xAE, 1, 2, 2},   {&FontSearchState::range_ax_ex, 0xE1, 1, 1, 1},
    {&FontSearchState::range_ax_ex, 0xE2, 1, 1, 1},   {&FontSearchState::range_other, 0x3A, 2, 1, 1},
    {&FontSearchState::range_other, 0x3B, 2, 1, 1},
};

// Besides the range boxes, the controls whose click changes the state.
constexpr int STATE_BOXES[] = {IDC_FONT_STEP_X100, IDC_FONT_LINEAR, IDC_FONT_PLANES, IDC_FONT_LEFT, IDC_FONT_RIGHT};
constexpr unsigned PREVIEW_SIZE = 340;

// Takes the leading hexadecimal digits and ignores what follows, so "12G" gives 0x12. If the text
// does not start with a number, the caller's value stays untouched.
bool parse_hex(const std::string& text, uint32_t& value) {
  unsigned v;
  if (std::sscanf(text.c_str(), "%X", &v) != 1) return false;
  value = v;
  return true;
}

// Writes a fixed 0 and at least four digits: 0x4000 becomes 04000, 0x12345 becomes 012345.
std::string address_text(uint32_t offset) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0%04X", unsigned(offset));
  return buf;
}

bool is_state_box(int id) {
  for (const CodeRange& r : code_ranges)
    if (r.box == id) return true;
  for (int box : STATE_BOXES)
    if (box == id) return true;
  return false;
}

bool char_has_ink(unsigned c) {
  for (unsigned r = 0; r < fs.height; ++r)
    if (font_char_row(c, r)) return true;
  return false;
}

}  // namespace

// Every address after the current one, in the layout and side in force,
// wrapping; then the other side, the other layout with the first side and
// with the other, each from the start address on.
bool search_next_font() {
  // The search gives up once address, side and layout are all back at these values, so a failure
  // leaves them unchanged. A 64K source then takes 262143 tests: 65535 in the first combination
  // and 65536 in each of the other three. The start must lie within the mask, or the wrapping
  // address would never meet it.
  const uint32_t start = fs.offset;
  const uint8_t linear = fs.linear, right = fs.right;
  // The piece and region counts fill only the rows a glyph needs, while their scan covers rows 1
  // to 10 at any height, so the rest must be 0 beforehand.
  std::memset(fs.grid, 0, sizeof fs.grid);
  for (;;) {
    fs.offset = (fs.offset + 1) & fs.mask;
    if (fs.offset == start) {
      // Control falls through to the tests after a flip, so the start address itself is tried in
      // the new combination.
      fs.right ^= 1;
      if (fs.right == right) {
        fs.linear ^= 1;
        if (fs.linear == linear) return false;
      }
    }
    bool space_blank = true;
    for (unsigned r = 0; r < fs.height && space_blank; ++r) space_blank = font_char_row(32, r) == 0;
    if (!space_blank) continue;
    bool inked = true;
    // A disabled code passes without a look at its rows; the loop stops at the first enabled code
    // that is blank.
    for (unsigned c = 0; c < 256 && inked; ++c) inked = !fs.enabled[c] || char_has_ink(c);
    if (inked && check_font_shapes()) return true;
  }
}

unsigned font_char_row(unsigned c, unsigned r) {
  // Row 2 of character 0x41 lies at offset + 0x20A in the linear layout (0x41 * 8 + 2) and at
  // offset + 0x241 in line planes (0x41 + 2 * 256). The mask wraps a font that runs past the end
  // of the source back to its start.
  const uint32_t step_c = fs.linear ? 8 : 1, step_r = fs.linear ? 1 : 256;
  const uint8_t b = fs.source[(fs.offset + c * step_c + r * step_r) & fs.mask];
  return fs.right ? b & 15 : b >> 4;
}

void build_code_filter() {
  std::memset(fs.enabled, 0, sizeof fs.enabled);
  for (const CodeRange& r : code_ranges) {
    if (!(fs.*r.flag)) continue;
    // Spans a row leaves out are zero-filled, and the test of span[0] in the loop condition skips
    // them.
    for (const auto& span : r.spans)
      for (unsigned c = span[0]; span[0] && c <= span[1]; ++c) fs.enabled[c] = 1;
  }
  if (fs.range_other)
    for (unsigned c = OTHER_HIGH_FIRST; c <= OTHER_HIGH_LAST; ++c) fs.enabled[c] = 1;
  // Code 0 would end a saved list early. Code 32 must stay off because the search demands a blank
  // space: enabled, it would need ink as well, and no font could ever be found.
  fs.enabled[0] = fs.enabled[32] = fs.enabled[255] = 0;
}

// Rereads all the settings at once. The mask must already fit the source, because the typed
// address is cut to it here; text that does not parse keeps the old offset.
void read_font_searcher_controls(Dialog& d) {
  uint32_t v;
  if (parse_hex(d.text(IDC_FONT_ADDRESS), v)) fs.offset = v;
  fs.offset &= fs.mask;
  fs.linear = d.checked(IDC_FONT_LINEAR);
  fs.right = d.checked(IDC_FONT_RIGHT);
  fs.step_x100 = d.checked(IDC_FONT_STEP_X100);
  for (const CodeRange& r : code_ranges) fs.*r.flag = d.checked(r.box);
  const int sel = d.selection(IDC_FONT_HEIGHT);
  // Item 0 is 5 pixels and item 3 is 8; with nothing selected the height stays as it was.
  if (sel >= 0 && sel <= 3) fs.height = unsigned(sel) + 5;
  build_code_filter();
}

void show_font_searcher_state(Dialog& d) {
  // While the flag is up, font_searcher_proc ignores change messages. Otherwise a message caused
  // by the new address could read the old radio buttons back over the layout and side just found.
  // The earlier value is restored because Init calls this with the flag already raised.
  const bool was = fs.initialising;
  fs.initialising = true;
  d.set_text(IDC_FONT_ADDRESS, address_text(fs.offset));
  d.check_radio(IDC_FONT_LINEAR, IDC_FONT_PLANES, fs.linear ? IDC_FONT_LINEAR : IDC_FONT_PLANES);
  d.check_radio(IDC_FONT_LEFT, IDC_FONT_RIGHT, fs.right ? IDC_FONT_RIGHT : IDC_FONT_LEFT);
  fs.initialising = was;
}

void paint_font_preview(Dialog& d, bool) {
  // Each byte is an index into the colours below; 0 is the background.
  std::vector<uint8_t> image(PREVIEW_SIZE * PREVIEW_SIZE, 0);
  for (unsigned c = 0; c < 256; ++c) {
    // Cells are 20 pixels apart, with 2 more after each group of four in both directions.
    // Character 255 starts at 10 + 300 + 6 = 316 and is 16 pixels wide, so it ends at 331, inside
    // the picture.
    const unsigned x = 10 + 20 * (c % 16) + 2 * ((c / 4) % 4), y = 10 + 20 * (c / 16) + 2 * ((c / 64) % 4);
    const uint32_t step_c = fs.linear ? 8 : 1, step_r = fs.linear ? 1 : 256;
    for (unsigned r = 0; r < fs.height; ++r) {
      // The whole byte is read, not font_char_row's nibble, because the preview draws both sides.
      const unsigned b = fs.source[(fs.offset + c * step_c + r * step_r) & fs.mask];
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (!((b >> (7 - bit)) & 1)) continue;
        // Bit 0 is the leftmost pixel here, so bits 4 to 7 are the low nibble. Grey marks the
        // chosen side of enabled codes; other ink is black.
        const bool selected = (bit >= 4) == (fs.right != 0);
        const uint8_t colour = selected && fs.enabled[c] ? 1 : 2;
        for (unsigned dy = 0; dy < 2; ++dy)
          for (unsigned dx = 0; dx < 2; ++dx) image[(y + 2 * r + dy) * PREVIEW_SIZE + x + 2 * bit + dx] = colour;
      }
    }
  }
  static const uint32_t colours[3] = {0xFF0000FFu, 0xFFC0C0C0u, 0xFF000000u};
  std::vector<uint32_t> argb(image.size());
  for (size_t i = 0; i < image.size(); ++i) argb[i] = colours[image[i]];
  d.set_image(IDC_FONT_PREVIEW, PREVIEW_SIZE, PREVIEW_SIZE, std::move(argb));

  char text[64];
  // RAM addresses are shown in 16K banks: 0x14123 is bank #05, offset 0123.
  if (fs.source == ram)
    std::snprintf(text, sizeof text, "bank #%02X, offset %04X", unsigned((fs.offset & fs.mask) / 16384),
                  unsigned(fs.offset & 0x3FFF));
  else std::snprintf(text, sizeof text, "file offset %04X", unsigned(fs.offset));
  d.set_text(IDC_FONT_POSITION, text);
}

// Clears each group that touches the four cells from the given column on, wherever else in the
// grid it reaches, and returns how many there were. The grid is used up by the count and must be
// filled again for the next one.
unsigned flood_fill_cells(unsigned column, unsigned row, bool eight_connected) {
  unsigned groups = 0;
  for (unsigned x0 = column; x0 < column + 4; ++x0) {
    if (!fs.grid[row][x0]) continue;
    ++groups;
    // The grid's cells inside its frame number 60, so 64 places are enough.
    uint8_t stack[64][2];
    unsigned depth = 0;
    // A cell is cleared when it is pushed, not when it is popped, so it can never be on the stack
    // twice.
    fs.grid[row][x0] = 0;
    stack[depth][0] = uint8_t(row), stack[depth][1] = uint8_t(x0), ++depth;
    while (depth) {
      --depth;
      const int y = stack[depth][0], x = stack[depth][1];
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // Skips the cell itself and, for 4-connected fills, its diagonal neighbours.
          if ((!dx && !dy) || (!eight_connected && dx && dy)) continue;
          const int ny = y + dy, nx = x + dx;
          if (ny < 0 || ny >= 12 || nx < 0 || nx >= 8 || !fs.grid[ny][nx] || depth == 64) continue;
          fs.grid[ny][nx] = 0;
          stack[depth][0] = uint8_t(ny), stack[depth][1] = uint8_t(nx), ++depth;
        }
    }
  }
  return groups;
}

namespace {

// The groups cleared by scanning rows 1 to 10 in halves until none is left.
unsigned count_groups(bool eight_connected) {
  unsigned groups = 0;
  for (bool found = true; found;) {
    found = false;
    for (unsigned row = 1; row <= 10; ++row)
      for (unsigned half = 0; half < 8; half += 4) {
        bool set = false;
        for (unsigned x = half; x < half + 4; ++x) set |= fs.grid[row][x] != 0;
        if (!set) continue;
        found = true;
        // The fill also clears the group's cells in the other half and in other rows, so they are
        // not counted again when the scan gets there.
        groups += flood_fill_cells(half, row, eight_connected);
      }
  }
  return groups;
}

}  // namespace

unsigned count_ink_pieces(unsigned code) {
  // Pixels go to columns 1 to 4 and rows 1 to height: a nibble of 9 gives the row 0 1 0 0 1 0 0 0.
  // The empty border keeps the ink off the grid's edge.
  for (unsigned r = 0; r < fs.height; ++r) {
    const unsigned n = font_char_row(code, r);
    uint8_t* row = fs.grid[r + 1];
    row[0] = row[5] = row[6] = row[7] = 0;
    for (unsigned x = 0; x < 4; ++x) row[1 + x] = (n >> (3 - x)) & 1;
  }
  // The paper count reaches down to row height + 2, so both rows below the glyph are blanked for
  // the ink.
  std::memset(fs.grid[fs.height + 1], 0, 8);
  std::memset(fs.grid[fs.height + 2], 0, 8);
  return count_groups(true);
}

unsigned count_paper_regions(unsigned code) {
  // A row of paper above and below and two columns on the right join the surroundings into one
  // region; a hole closed by ink adds another. Filling without diagonals keeps a hole shut where
  // the ink around it touches only at corners.
  auto frame = [](uint8_t* row) {
    row[0] = row[7] = 0;
    for (unsigned x = 1; x <= 6; ++x) row[x] = 1;
  };
  frame(fs.grid[1]);
  for (unsigned r = 0; r < fs.height; ++r) {
    const unsigned n = font_char_row(code, r);
    uint8_t* row = fs.grid[r + 2];
    row[0] = row[7] = 0;
    for (unsigned x = 0; x < 4; ++x) row[1 + x] = !((n >> (3 - x)) & 1);
    row[5] = row[6] = 1;
  }
  frame(fs.grid[fs.height + 2]);
  return count_groups(false);
}

bool check_font_shapes() {
  // Two mismatches are forgiven and the third rejects the font. One character can add two, one for
  // its ink and one for its paper. With no checked range enabled, the font passes.
  unsigned mismatches = 0;
  for (const ShapeCheck& s : shape_checks) {
    if (!(fs.*s.flag)) continue;
    if (int(count_ink_pieces(s.code)) != s.ink && ++mismatches == 3) return false;
    if (s.paper_min < 0) continue;
    const int paper = int(count_paper_regions(s.code));
    if ((paper < s.paper_min || paper > s.paper_max) && ++mismatches == 3) return false;
  }
  return true;
}

bool find_next_font(Dialog& d) {
  if (!search_next_font()) {
    message_box("font not found", "font searcher", Buttons::Ok, BoxIcon::Warning);
    return false;
  }
  paint_font_preview(d, false);
  show_font_searcher_state(d);
  return true;
}

void save_font_list(Dialog& d) {
  GlyphPattern* out = saved_glyph_patterns;
  for (unsigned c = 1; c < 256; ++c) {
    // A blank shape is left out, since its pattern would match empty screen cells.
    if (c == 32 || !fs.enabled[c] || !char_has_ink(c)) continue;
    GlyphPattern p{uint8_t(c), {}};
    for (unsigned r = 0; r < fs.height; ++r) p.rows[r] = uint8_t(font_char_row(c, r));
    *out++ = p;
  }
  *out = GlyphPattern{0, {}};
  // From here on the trie is built from the saved list whenever build_font_trie runs.
  glyph_patterns = saved_glyph_patterns;
  d.end(IDOK);
}

void load_font_file(Dialog& d) {
  FileDialogRequest request;
  request.title = "Load font from file";
  request.file_must_exist = true;
  request.max_name = 512;
  request.catalogue = false;
  request.filters = {{"font files (*.FNT,*.FNX)", "*.fnt;*.fnx"}, {"All files", "*.*"}};
  if (!run_file_dialog(request)) return;
  std::FILE* f = std::fopen(request.name.c_str(), "rb");
  if (!f) return;
  // The source changes only after the file has opened, so a cancelled dialog or a failed open
  // leaves the search as it was.
  fs.source = snbuf;
  std::memset(snbuf, 0, SNBUF_SIZE);
  const size_t n = std::fread(snbuf, 1, SNBUF_SIZE, f);
  std::fclose(f);
  // The mask needs a power of two: a file of 3000 bytes gets 4096 and the mask 0xFFF, and the
  // bytes past its end read as 0. The least size, 2048, holds 256 characters of 8 rows.
  uint32_t size = 2048;
  while (size < n) size *= 2;
  fs.mask = size - 1;
  d.set_text(IDC_FONT_ADDRESS, "0");
  read_font_searcher_controls(d);
  paint_font_preview(d, false);
}

intptr_t font_searcher_proc(Dialog& d, const DialogEvent& e) {
  if (e.message == DialogMessage::Init) {
    // Filling the controls must not be taken for user input, which would read half-set boxes back
    // into the state.
    fs.initialising = true;
    fs.source = ram;
    // The size is in kilobytes and has to be a power of two for the mask to work: 128 gives
    // 0x1FFFF.
    fs.mask = config.ram_size * 1024 - 1;
    for (const CodeRange& r : code_ranges) d.set_check(r.box, fs.*r.flag);
    d.set_check(IDC_FONT_STEP_X100, fs.step_x100);
    d.clear_items(IDC_FONT_HEIGHT);
    for (const char* item : {"5 pixels", "6 pixels", "7 pixels", "8 pixels"}) d.add_item(IDC_FONT_HEIGHT, item);
    d.set_selection(IDC_FONT_HEIGHT, int(fs.height) - 5);
    show_font_searcher_state(d);
    build_code_filter();
    fs.initialising = false;
    paint_font_preview(d, true);
    return 1;
  }
  if (e.message == DialogMessage::Close) {
    d.end(IDCANCEL);
    return 1;
  }
  if (fs.initialising) return 0;
  if (e.message == DialogMessage::UpDown && e.id == IDC_FONT_SPIN) {
    // The current offset stands in when the text is not a number. Unsigned arithmetic and the mask
    // make a step down from 0 wrap: with steps of 0x100 in 64K it lands on 0xFF00.
    uint32_t v = fs.offset;
    parse_hex(d.text(IDC_FONT_ADDRESS), v);
    v = (v + uint32_t(e.delta) * (fs.step_x100 ? 256u : 1u)) & fs.mask;
    // fs.offset is not written here; the EN_CHANGE branch below takes it from the text.
    d.set_text(IDC_FONT_ADDRESS, address_text(v));
    paint_font_preview(d, false);
    return 1;
  }
  if (e.message != DialogMessage::Command) return 0;
  if ((e.id == IDC_FONT_ADDRESS && e.code == EN_CHANGE) || (e.id == IDC_FONT_HEIGHT && e.code == CBN_SELCHANGE) ||
      (e.code == BN_CLICKED && is_state_box(e.id))) {
    read_font_searcher_controls(d);
    paint_font_preview(d, false);
    return 1;
  }
  if (e.code != BN_CLICKED) return 0;
  switch (e.id) {
    case IDC_FONT_OPEN_FILE: load_font_file(d); break;
    case IDC_FONT_FIND_NEXT: find_next_font(d); break;
    case IDCANCEL: d.end(IDCANCEL); break;
    case IDOK: save_font_list(d); break;
    default: return 0;
  }
  return 1;
}

void run_font_searcher() { run_modal_dialog(font_searcher_resource, font_searcher_proc); }
