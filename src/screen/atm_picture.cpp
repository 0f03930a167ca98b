// The ATM-Turbo frame at double and normal size: the frame mode read when
// the frame is displayed (ZX screen, mode 7, or the ATM picture), the ATM
// border from video_buffer, then each of the 200 lines in the mode atm_lines
// recorded for it. Lines of modes that are not drawn keep their rows.
#include "machine/machine_state.h"
#include "machine/models.h"
#include "screen/atm_screen.h"
#include "screen/frame.h"
#include "screen/mode_pixels.h"
#include "screen/renderers.h"
#include "screen/video_buffer.h"

namespace {

// Draws one frame by choosing between the ZX renderer, mode 7 and the ATM picture, which is a
// border pass followed by its lines. The geometry comes from temp, the options from config and
// each line's mode and offset from atm_lines, so these must be set before render_atm_2x or
// render_atm_1x runs. The line converters called here come back to atm_video for their source and
// to atm_line_start for their destination.
constexpr unsigned PICTURE_WIDTH = 320, PICTURE_LINES = 200, FIRST_LINE = 56;
constexpr unsigned MODE_ZX = 3, MODE_7 = 7;

// The ATM450 has two mode bits, 5 and 6, so it yields 0 to 3 and can reach MODE_ZX but not MODE_7.
// A register value of 0x60 gives 3.
unsigned frame_mode() {
  if (config.model == MODEL_ATM450) return (comp.atm450_ctrl[0] >> 5) & 3;
  return comp.latch_77 & 7;
}

enum class LineKind { none, ega, hires, text };

// The same number differs by model: hi-res is 1 on the ATM450 but 2 elsewhere, and text lines do
// not occur on the ATM450.
LineKind line_kind(uint32_t mode) {
  if (config.model == MODEL_ATM450) return mode == 0 ? LineKind::ega : mode == 1 ? LineKind::hires : LineKind::none;
  switch (mode) {
    case 0: return LineKind::ega;
    case 2: return LineKind::hires;
    case 6: return LineKind::text;
    default: return LineKind::none;
  }
}

// Strips of the source frame around the picture: T rows above and below,
// L pixels at each side.
unsigned strip_rows() { return (temp.src_height - PICTURE_LINES) / 2; }
// A source 384 pixels wide leaves 32 at each side. The subtraction is unsigned and would wrap for
// a narrower source than the picture; the render functions test atm_picture_fits first.
unsigned strip_pixels() { return (temp.src_width - PICTURE_WIDTH) / 2; }

// Source row r: whole above and below the picture, the side strips beside
// it. Doubled members write two output pixels per source pixel.
template <unsigned BPP, bool DOUBLED>
void atm_border(uint8_t* surface, int32_t pitch, bool scan) {
  if (!config.update) return;
  // A cell is eight pixels in two bytes: 384 pixels make 96 bytes and 48 cells.
  const unsigned row_bytes = temp.src_width / 4, cells = temp.src_width / 8;
  const unsigned top = strip_rows(), side = strip_pixels();
  const unsigned right = temp.src_width - side;
  // With 384 source pixels and strips of 32, the right strip starts at pixel 352; doubled at 16
  // bits, that is byte 1408 of the output row.
  const unsigned right_byte = right * (DOUBLED ? 2 : 1) * BPP / 8;
  // With scan, each source row fills two output rows: r advances by two pitches, while k picks the
  // row of the pair and its table.
  const ptrdiff_t step = scan ? 2 * ptrdiff_t(pitch) : pitch;
  for (unsigned r = 0; r < temp.src_height; ++r) {
    const uint8_t* row = video_buffer + r * row_bytes;
    const bool picture_row = r >= top && r < top + PICTURE_LINES;
    for (unsigned k = 0; k < (scan ? 2u : 1u); ++k) {
      uint8_t* out = surface + r * step + k * ptrdiff_t(pitch);
      const uint32_t* table = DOUBLED ? doubled_table<BPP>(k) : single_table<BPP>(k);
      if (!picture_row) {
        put_cells<BPP, DOUBLED>(out, row, cells, table);
      } else if (side) {
        put_cells<BPP, DOUBLED>(out, row, side / 8, table);
        put_cells<BPP, DOUBLED>(out + right_byte, row + right / 4, side / 8, table);
      }
    }
  }
}

bool atm_picture_fits(unsigned width) { return atm_frame_fits() && temp.out_width >= width; }

}  // namespace

void draw_atm_border_2x_8_scan(uint8_t* s, int32_t p) { atm_border<8, true>(s, p, true); }
void draw_atm_border_2x_8(uint8_t* s, int32_t p) { atm_border<8, true>(s, p, false); }
void draw_atm_border_2x_16_scan(uint8_t* s, int32_t p) { atm_border<16, true>(s, p, true); }
void draw_atm_border_2x_16(uint8_t* s, int32_t p) { atm_border<16, true>(s, p, false); }
void draw_atm_border_2x_32_scan(uint8_t* s, int32_t p) { atm_border<32, true>(s, p, true); }
void draw_atm_border_2x_32(uint8_t* s, int32_t p) { atm_border<32, true>(s, p, false); }
void draw_atm_border_1x_8(uint8_t* s, int32_t p) { atm_border<8, false>(s, p, false); }
void draw_atm_border_1x_16(uint8_t* s, int32_t p) { atm_border<16, false>(s, p, false); }
void draw_atm_border_1x_32(uint8_t* s, int32_t p) { atm_border<32, false>(s, p, false); }

const AtmBorderFn atm_border_1x_routines[5] = {nullptr, draw_atm_border_1x_8, draw_atm_border_1x_16, nullptr,
                                               draw_atm_border_1x_32};

void draw_atm_border_2x(uint8_t* surface, int32_t pitch) {
  static const AtmBorderFn one_row[5] = {nullptr, draw_atm_border_2x_8, draw_atm_border_2x_16, nullptr,
                                         draw_atm_border_2x_32};
  static const AtmBorderFn two_rows[5] = {nullptr, draw_atm_border_2x_8_scan, draw_atm_border_2x_16_scan, nullptr,
                                          draw_atm_border_2x_32_scan};
  // Bytes per pixel. A depth of 24 finds an empty slot, so no border is drawn for it.
  const unsigned i = temp.out_bpp / 8;
  if (temp.out_bpp % 8 || i > 4) return;
  if (const AtmBorderFn f = (config.fastlines ? one_row : two_rows)[i]) f(surface, pitch);
}

bool atm_frame_fits() { return temp.src_width >= PICTURE_WIDTH && temp.src_height >= PICTURE_LINES; }

AtmVideo atm_video() { return {page_below_screen(4), temp.screen_page}; }

uint8_t* atm_line_start(uint8_t* surface, int32_t pitch, unsigned line, unsigned width, bool two_rows) {
  const unsigned f = output_doubled() ? 2 : 1;
  const unsigned y0 = temp.src_height > PICTURE_LINES ? f * strip_rows() : 0;
  // One row per line: the pitch already skips the rows fastlines leaves out.
  const unsigned s = f == 2 && config.fastlines ? 2 : 1;
  const ptrdiff_t row = two_rows ? ptrdiff_t(y0 + 2 * line) : ptrdiff_t(y0 / s + line);
  return surface + row * pitch + (temp.out_width - width) * temp.out_bpp / 16;
}

void render_atm_2x(uint8_t* surface, int32_t pitch) {
  follow_machine_palette();
  const unsigned m = frame_mode();
  // Mode 7 skips the fit test because it works out its own position.
  if (m == MODE_ZX || (m != MODE_7 && !atm_picture_fits(2 * PICTURE_WIDTH))) return render_ula_2x(surface, pitch);
  if (m == MODE_7) return render_atm_text_2x(surface, pitch);
  const int32_t p = one_row_pitch(pitch);
  draw_atm_border_2x(surface, p);
  for (unsigned l = 0; l < PICTURE_LINES; ++l) {
    // Entries are numbered by frame line, so the picture reads 56 to 255.
    const AtmLine& e = atm_lines[FIRST_LINE + l];
    switch (line_kind(e.mode)) {
      case LineKind::ega: draw_atm_ega_line(surface, p, l, e.offset); break;
      case LineKind::hires: draw_atm_hires_line(surface, p, l, e.offset); break;
      case LineKind::text: draw_atm_text_line(surface, p, l, e.offset); break;
      case LineKind::none: break;
    }
  }
}

void render_atm_1x(uint8_t* surface, int32_t pitch) {
  follow_machine_palette();
  const unsigned m = frame_mode();
  if (m == MODE_ZX || (m != MODE_7 && !atm_picture_fits(PICTURE_WIDTH))) return render_normal_plain(surface, pitch);
  if (m == MODE_7) return;  // text pictures exist at double size only
  const int32_t p = one_row_pitch(pitch);
  const unsigned i = temp.out_bpp / 8;
  // Tested before anything is drawn, so a depth without a border routine leaves the surface
  // untouched.
  if (temp.out_bpp % 8 || i > 4 || !atm_border_1x_routines[i]) return;
  atm_border_1x_routines[i](surface, p);
  for (unsigned l = 0; l < PICTURE_LINES; ++l) {
    const AtmLine& e = atm_lines[FIRST_LINE + l];
    // Of the line kinds, just this one is drawn at normal size; hi-res and text lines keep their
    // rows.
    if (line_kind(e.mode) == LineKind::ega) draw_atm_ega_line_1x(surface, p, l, e.offset);
  }
}
