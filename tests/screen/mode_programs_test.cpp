// The mode programs (fixtures/modes) boot on their machines from the
// shipped INI, changed only to name the model and the program's ROM image:
// the CPU fills video memory through the real port decoders and paging and
// switches the mode, and the frame the renderer draws then equals the model
// of the mode over the memory the program wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/mode_program_ini.h"
#include "../support/port_machine.h"
#include "../support/shipped_machine.h"
#include "config/apply_config.h"
#include "machine/atm.h"
#include "machine/frame.h"
#include "machine/host_loop.h"
#include "machine/models.h"
#include "machine/z80_cpu.h"
#include "mode_model.h"
#include "screen/filters.h"

namespace fs = std::filesystem;
using namespace mode_model;

namespace {

// What the programs write: byte a of window 3 in page p is
// (a AND 0FFh) XOR (a >> 8) XOR p.
uint8_t program_pattern(unsigned page, unsigned offset) {
  const unsigned a = 0xC000 + offset;
  return uint8_t((a & 0xFF) ^ (a >> 8) ^ page);
}

struct ModeProgram {
  const char* name;   // fixtures/modes/<name>.asm
  const char* model;  // HIMEM
  Mode mode;
  unsigned frames;              // run before the picture is drawn
  unsigned border;              // the colour the program sets
  const char* latches;          // the mode's latches as the program leaves them
  std::vector<unsigned> pages;  // filled with the pattern
};

void PrintTo(const ModeProgram& p, std::ostream* os) { *os << p.name; }

class ModePrograms : public ShippedMachineTest, public ::testing::WithParamInterface<ModeProgram> {};

TEST_P(ModePrograms, TheDrawnFrameEqualsTheModelOfWhatTheProgramWrote) {
  const ModeProgram& p = GetParam();
  const fs::path image = fs::path(VANTOR_MODE_PROGRAMS) / (std::string(p.name) + ".rom");
  if (!fs::exists(image)) GTEST_SKIP() << image << " was not assembled (pasmo missing)";
  ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_modes_"));
  std::ofstream(folder / "vantor.ini") << mode_program_ini(p.model, image.string());
  video_mode_setter = set_headless_video_mode;
  temp.out_bpp = 32;
  make_z80_flag_tables();
  init_video_tables();
  load_config((folder / "vantor.ini").c_str());
  apply_config();
  reset_to_default();
  ASSERT_EQ(config.model, uint32_t(find_model_by_ini_name(p.model)));
  for (unsigned n = 0; n < p.frames; ++n) emulate_frame();

  for (unsigned page : p.pages)
    for (unsigned o = 0; o < PAGE_SIZE; o += 97)
      ASSERT_EQ(ram_page(page)[o], program_pattern(page, o)) << "page " << page << " offset " << o;
  ASSERT_EQ(latch_mismatches(p.latches), "");
  ASSERT_EQ(index_at(video_buffer, 0, 0), p.border) << "the border the program set, painted along the beam";

  ModelState model = model_for(p.mode, config.fastlines, config.update, false);
  model.memory = program_pattern;
  model.frame_start_lines(p.mode);
  model.rows_shift = eff7_counters[0];
  model.bytes_shift = eff7_counters[2];
  model.flash_phase = ((comp.frames - 1) >> 4) & 1;  // the phase the last frame's tables were built in
  model.cells.assign(video_buffer, video_buffer + picture_bytes());
  HostColours colours;
  colours.machine_palette = temp.render_flags & RF_MACHINE_PALETTE;
  CanarySurface out(temp.out_width, temp.out_height, temp.out_bpp);
  filters[config.filter_index].renderer(out.origin(), out.pitch());
  expect_model(out, model, colours, p.name);
}

const ModeProgram programs[] = {
    // During the scroll phase: both counters have grown.
    {"pentagon_16colour", "PENTAGON", Mode::pent16_2x, 50, 1, "eff7=d1 7ffd=10", {4, 5, 6, 7}},
    {"pentagon_512x192", "PENTAGON", Mode::pent512, 20, 2, "eff7=12", {5}},
    {"atm710_mode0", "ATM710", Mode::atm_ega_2x, 60, 1, "77=00 a77=177", {1, 3, 5, 7}},
    {"atm710_mode2", "ATM710", Mode::atm_hires, 60, 1, "77=02", {1, 3, 5, 7}},
    {"atm710_mode6", "ATM710", Mode::atm_text, 60, 1, "77=06", {1, 3, 5, 7}},
    {"atm710_mode7", "ATM710", Mode::atm_mode7, 60, 1, "77=07", {1, 3, 5, 7}},
    {"atm450_latch", "ATM450", Mode::atm_hires, 60, 1, "atm450=aa", {1, 3, 5, 7}},
    {"profi_512x240", "PROFI", Mode::profi, 60, 2, "dffd=80 7ffd=00", {4, 6, 56, 58}},
};

INSTANTIATE_TEST_SUITE_P(EachMode, ModePrograms, ::testing::ValuesIn(programs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShippedMachineTest, Atm710ProgramWritesTheSixteenPaletteEntries) {
  const fs::path image = fs::path(VANTOR_MODE_PROGRAMS) / "atm710_mode0.rom";
  if (!fs::exists(image)) GTEST_SKIP() << "not assembled (pasmo missing)";
  ASSERT_NO_FATAL_FAILURE(enter_scratch_folder("vantor_modes_"));
  std::ofstream(folder / "vantor.ini") << mode_program_ini("ATM710", image.string());
  video_mode_setter = set_headless_video_mode;
  make_z80_flag_tables();
  init_video_tables();
  load_config((folder / "vantor.ini").c_str());
  apply_config();
  reset_to_default();
  for (unsigned n = 0; n < 60; ++n) emulate_frame();
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(atm_palette[i], uint8_t(((i << 3) | (i >> 5)) ^ 0x5A)) << i;
    EXPECT_EQ(comp.palette_map[i], atm_palette_map[atm_palette[i]]) << i;
  }
  EXPECT_EQ(comp.latch_77 & 7, 0);
}

}  // namespace
