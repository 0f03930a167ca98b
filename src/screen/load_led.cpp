// Disk and tape activity.
#include "screen/load_led.h"

#include <cstdio>

#include "config/settings.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "screen/picture_cells.h"
#include "screen/status.h"
#include "storage/tape_image.h"
#include "storage/tape_player.h"
#include "storage/wd1793.h"
#include "storage/wd93trk.h"

namespace {

const uint8_t disk_picture[12][2] = {
    {0x3F, 0xFC}, {0x3F, 0xFC}, {0x3F, 0xFC}, {0x3F, 0xFC}, {0x3F, 0xFC}, {0x3F, 0xFC},
    {0x3F, 0xFC}, {0x38, 0x1C}, {0x3B, 0x9C}, {0x3B, 0x9C}, {0x3B, 0x9C}, {0x38, 0x1C},
};
const uint8_t cassette_picture[11][2] = {
    {0x7F, 0xFE}, {0x80, 0x01}, {0x80, 0x01}, {0x93, 0xC9}, {0xAA, 0x55}, {0x93, 0xC9},
    {0x80, 0x01}, {0x8F, 0xF1}, {0x80, 0x01}, {0xB5, 0xA9}, {0xFF, 0xFF},
};

// Counts the first running timer down and gives its colour: bright for the
// first five of its sixteen frames, 0 for a head step. A timer below a
// running one waits. False when no timer runs.
bool floppy_activity(uint8_t& colour) {
  struct Timer {
    uint8_t& frames;
    uint8_t bright, dark;
  };
  const Timer timers[3] = {{fdc_led_format, 14, 6}, {fdc_led_write, 10, 2}, {fdc_led_read, 9, 1}};
  colour = 0;
  for (const Timer& t : timers) {
    if (!t.frames) continue;
    colour = t.frames >= 12 ? t.bright : t.dark;
    --t.frames;
    return true;
  }
  if (!fdc_led_seek) return false;
  --fdc_led_seek;
  return true;
}

void draw_floppy(CellPlace at, uint8_t colour) {
  if (colour)
    for (int32_t r = 0; r < 12; ++r) {
      put_cell_ink(at.at(0, r), disk_picture[r][0], colour);
      put_cell_ink(at.at(1, r), disk_picture[r][1], colour);
    }
  const FloppyDrive* drive = fdc.drive ? fdc.drive : &fdc.drives[fdc.drive_no & 3];
  if (drive->head_cyl == 0xFF) return;
  char text[8];
  std::snprintf(text, sizeof text, "%02X", (2u * drive->head_cyl + fdc.side) & 0xFFu);
  print_osd_text(at.at(-2, 1), text, uint8_t(5 | (colour & 8)), 0);
}

const uint8_t* block_start(uint32_t index) { return tape_image.stream.data() + tape_image.blocks[index].stream_offset; }

// The block that holds the play position, and the time its start lies back.
void reckon_tape_block() {
  TapePlayer& tp = comp.tape;
  const size_t count = tape_image.blocks.size();
  for (size_t i = 0; i < count; ++i)
    if (block_start(uint32_t(i)) <= tp.play_ptr) tp.block_index = uint32_t(i);
  tape_led_base_t = int64_t(comp.frame_start_t);
  if (tp.block_index >= count) return;
  if (block_start(tp.block_index) == tp.play_ptr && tp.block_index) --tp.block_index;
  for (const uint8_t* p = block_start(tp.block_index); p < tp.play_ptr; ++p)
    tape_led_base_t -= tape_image.duration_of(*p);
}

void draw_tape(CellPlace at) {
  for (int32_t r = 0; r < 11; ++r) {
    put_cell(at.at(0, r), cassette_picture[r][0], 0x51);
    put_cell(at.at(1, r), cassette_picture[r][1], 0x51);
  }
  TapePlayer& tp = comp.tape;
  // A tape may play with no blocks listed, or with its block index run past
  // the list: there is no block time to show then.
  if (tp.block_index >= tape_image.blocks.size()) return;
  int32_t rem =
      int32_t(uint32_t(uint64_t(tape_led_base_t) - comp.frame_start_t) + tape_image.blocks[tp.block_index].duration);
  if (rem < 0) {
    reckon_tape_block();
    rem = 0;
  }
  const uint64_t t_per_second = uint64_t(cpu.frame_t) * config.int_fq;
  if (!t_per_second) return;
  const uint64_t seconds = uint64_t(rem) / t_per_second;
  char text[32];
  std::snprintf(text, sizeof text, "%X:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
  print_osd_text(at.at(-1, 12), text, 13, 0);
}

}  // namespace

void draw_load_led() {
  const CellPlace at = cell_place(temp.led_cells[LED_LOAD]);
  uint8_t colour;
  if (floppy_activity(colour)) {
    if (colour || fdc_led_seek) draw_floppy(at, colour);
  } else if (tape_playing_now(comp.tape)) {
    draw_tape(at);
  }
}
