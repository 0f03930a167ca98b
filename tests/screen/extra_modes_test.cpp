// The pictures drawn from video memory (Pentagon 16-colour and 512 x 192,
// ATM-Turbo 16-colour, hi-res, text and mode 7, Profi 512 x 240) against an
// independent model of every output pixel: its line and column from the
// mode's placement, the byte's page and offset from the mode's formulas, the
// colour index from its bit rules, the host value from the palette levels.
// Memory is address-coded, so a byte read from a wrong place shows as a
// wrong colour. Surfaces are larger than the output and filled with a
// canary: nothing may be written outside the output, and whatever the mode
// does not draw keeps the canary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "machine/atm.h"
#include "machine/main_cpu.h"
#include "mode_model.h"
#include "screen/frame.h"
#include "screen/renderers.h"
#include "screen_fixture.h"

using namespace screen_test;

namespace {

using namespace mode_model;

// ---- the case table ------------------------------------------------------

using CaseParams = std::tuple<Mode, unsigned, unsigned, bool, bool>;  // mode, border, depth, fastlines, Update

// Builds the test name from the tuple, border being an index into the frame sizes: 1 gives
// "320x240". The two flags add "_fast" and "_update" only when set, which keeps the names of all
// combinations distinct, as GoogleTest requires.
std::string case_name(const ::testing::TestParamInfo<CaseParams>& info) {
  static const char* const frames[] = {"256x192", "320x240", "384x300"};
  const auto& p = info.param;
  return std::string(mode_names[unsigned(std::get<0>(p))]) + "_" + frames[std::get<1>(p)] + "_" +
         depths[std::get<2>(p)].name + (std::get<3>(p) ? "_fast" : "") + (std::get<4>(p) ? "_update" : "");
}

class ExtraModes : public ::testing::TestWithParam<CaseParams> {};

// The order matters: the machine is set up and the mode selected before the model is derived from
// that state, and the scroll counters are loaded into both before drawing. Page 7 is shown when
// exactly one of the two flags is set, so each mode, size and depth is tried with both pages.
TEST_P(ExtraModes, EveryOutputPixelFollowsTheModel) {
  const auto [m, border, depth, fastlines, update] = GetParam();
  set_up(m, border, depths[depth], fastlines, update);
  // Half the cases show page 7 (7FFD bit 3); the 16-colour cases scroll.
  const bool page7 = fastlines != update;
  select_mode(m, page7);
  ModelState model = model_for(m, fastlines, update, page7);
  if (m == Mode::pent16_1x || m == Mode::pent16_2x) {
    // One assignment feeds the machine's counter and the model, so they cannot drift apart.
    // Counter 0 shifts rows and counter 2 shifts bytes.
    eff7_counters[0] = model.rows_shift = 200;
    eff7_counters[2] = model.bytes_shift = 127;
  }
  model.frame_start_lines(m);
  // The model works from a copy of the picture buffer taken just before the renderer runs.
  model.cells.assign(video_buffer, video_buffer + picture_bytes());
  CanarySurface out(temp.out_width, temp.out_height, temp.out_bpp);
  renderer_of(m)(out.origin(), out.pitch());
  expect_model(out, model, HostColours{}, mode_names[unsigned(m)]);
  if (m == Mode::pent16_1x || m == Mode::pent16_2x) {
    // Drawing moves counter 0 to 1 and counter 2 to 3, then clears the sources. A second draw
    // without reloading them would therefore be unscrolled.
    EXPECT_EQ(eff7_counters[0], 0);
    EXPECT_EQ(eff7_counters[2], 0);
    EXPECT_EQ(eff7_counters[1], 200) << "latched for the next picture";
    EXPECT_EQ(eff7_counters[3], 127);
  }
}

// 9 modes x 3 frame sizes x 5 depths x 2 x 2 flags make 540 cases.
INSTANTIATE_TEST_SUITE_P(ModesSizesDepths, ExtraModes,
                         ::testing::Combine(::testing::Values(Mode::pent16_1x, Mode::pent16_2x, Mode::pent512,
                                                              Mode::atm_ega_1x, Mode::atm_ega_2x, Mode::atm_hires,
                                                              Mode::atm_text, Mode::atm_mode7, Mode::profi),
                                            ::testing::Values(1u, 2u, 0u), ::testing::Range(0u, 5u), ::testing::Bool(),
                                            ::testing::Bool()),
                         case_name);

}  // namespace

namespace {

// Runs one case of a mode and compares the whole surface with the model.
struct ModeRun {
  Mode mode;
  // Both are indexes, not sizes: border 1 is the 320x240 frame, and depth 4 picks an entry of
  // depths, the one used with 32-bit surfaces below.
  unsigned border = 1, depth = 4;
  bool fastlines = false, update = true, page7 = false, flip = false;
};

// Returns a model that matches the machine at this moment. A test that changes the machine's state
// afterwards must make the matching change in the model or in HostColours.
ModelState prepare(const ModeRun& r) {
  set_up(r.mode, r.border, depths[r.depth], r.fastlines, r.update);
  select_mode(r.mode, r.page7);
  ModelState model = model_for(r.mode, r.fastlines, r.update, r.page7);
  model.frame_start_lines(r.mode);
  return model;
}

// The buffer is copied here rather than in prepare(), so changes made to it in between count. The
// flip flag acts only here, through the origin and pitch the surface hands out.
void draw_and_compare(const ModeRun& r, ModelState& model, const HostColours& colours, const std::string& name) {
  model.cells.assign(video_buffer, video_buffer + picture_bytes());
  CanarySurface out(temp.out_width, temp.out_height, temp.out_bpp, r.flip);
  renderer_of(r.mode)(out.origin(), out.pitch());
  expect_model(out, model, colours, name);
}

TEST(Pentagon16Colour, NoFlicBlendsWithTheSavedPagesAndKeepsTheNewOnes) {
  for (unsigned depth : {0u, 1u, 4u}) {
    const ModeRun r{Mode::pent16_2x, 1, depth};
    ModelState model = prepare(r);
    config.noflic = 1;
    // noflic was switched on after prepare(), so the palette is built again for it.
    build_palette();
    // The previous picture: other bytes, drawn with other counters.
    for (unsigned i = 0; i < 2 * PAGE_SIZE; ++i) frame_ring[i] = coded(99, i);
    // The copy has to precede drawing, which replaces the ring's first two pages with pages 4 and
    // 5.
    model.previous.assign(frame_ring, frame_ring + 2 * PAGE_SIZE);
    eff7_counters[0] = model.rows_shift = 3;
    eff7_counters[2] = model.bytes_shift = 5;
    // Slots 1 and 3 hold the previous picture's scroll. The values 17 and 100 differ from the
    // current 3 and 5, so using the wrong pair would show.
    eff7_counters[1] = model.previous_rows_shift = 17;
    eff7_counters[3] = model.previous_bytes_shift = 100;
    HostColours colours;
    colours.noflic = true;
    draw_and_compare(r, model, colours, std::string("NoFlic ") + depths[depth].name);
    EXPECT_EQ(0, std::memcmp(frame_ring, ram_page(4), 2 * PAGE_SIZE)) << "pages 4 and 5 kept for the next picture";
  }
}

TEST(Pentagon16Colour, ByteRulesAndPlacementOfThePartsExamples) {
  const ModeRun r{Mode::pent16_1x, 1, 4};
  prepare(r);
  std::memset(ram_page(4), 0, 2 * PAGE_SIZE);
  // 0x47 has bits 0, 1, 2 and 6 set. These four make up the left pixel, index 15, and the clear
  // bits leave the right pixel at index 0.
  ram_page(4)[0] = 0x47;  // first byte of row 0: bright white, black
  CanarySurface out(temp.out_width, temp.out_height, 32);
  render_normal(out.origin(), out.pitch());
  const unsigned x0 = CanarySurface::MX + 32, y0 = CanarySurface::MY + temp.border_top;
  EXPECT_EQ(out.at(x0, y0), rgb_of_index(15));
  EXPECT_EQ(out.at(x0 + 1, y0), rgb_of_index(0));
  EXPECT_EQ(out.at(x0 - 1, y0), rgb_of_index(index_at(video_buffer, 31, temp.border_top))) << "border";
}

TEST(Pentagon512x192, BothEff7BitsShow512x192AtDoubleAnd16ColoursAtNormalSize) {
  for (Mode m : {Mode::pent512, Mode::pent16_1x}) {
    const ModeRun r{m, 2, 1};
    ModelState model = prepare(r);
    // Sets both bits over the single mode chosen by prepare(). The latch is then the same in both
    // runs, and only the renderer's size decides which picture is expected.
    comp.latch_eff7 = 3;
    draw_and_compare(r, model, HostColours{}, mode_names[unsigned(m)]);
  }
}

TEST(AtmPicture, UsePaletteAppliesPendingPaletteWritesFirst) {
  // A 16-colour frame and a ZX-screen frame, at both sizes.
  for (Mode m : {Mode::atm_ega_2x, Mode::atm_ega_1x, Mode::atm_hires}) {
    for (bool zx_frame : {false, true}) {
      const ModeRun r{m, 2, 4};
      ModelState model = prepare(r);
      config.use_palette = 1;
      config.filter_index = at_double_size(m) ? 1 : 0;
      apply_video_filter();  // the machine palette's render flags and tables
      // Writes through the palette port: colour i (border i) gets value 0x10 + 7 i.
      for (unsigned i = 0; i < 16; ++i) {
        // A palette write goes to the entry numbered by the current border colour, so the border
        // steps through 0 to 15. Entry 15 gets 0x10 + 105 = 0x79.
        comp.border_attr = uint8_t(i);
        write_atm_palette(uint8_t(0x10 + 7 * i));
      }
      comp.border_attr = 0;
      // The writes only mark the palette as pending. Drawing has to apply them and clear the flag,
      // which is checked at the end of the loop.
      ASSERT_EQ(temp.palette_dirty, 1);
      if (zx_frame) comp.latch_77 = 3;
      HostColours colours;
      colours.machine_palette = true;
      if (zx_frame) {
        model.cells.assign(video_buffer, video_buffer + picture_bytes());
        model.atm_lines_model.clear();
        ModelState zx = model;
        // The ZX picture is modelled at the scale of the renderer in use, and zx_screen() is asked
        // for each pixel directly. An empty answer means the pixel is not drawn and must keep the
        // canary.
        zx.scale = at_double_size(m) ? 2 : 1;
        CanarySurface out(temp.out_width, temp.out_height, temp.out_bpp);
        renderer_of(m)(out.origin(), out.pitch());
        unsigned bad = 0;
        // Both loops stop after three mismatches, so a broken frame does not flood the log.
        for (unsigned y = 0; y < temp.out_height && bad < 3; ++y)
          for (unsigned x = 0; x < temp.out_width && bad < 3; ++x) {
            const Expected e = zx.zx_screen(x, y);
            const uint32_t want = e ? colours.value(*e, x) : out.canary();
            if (out.at(x + out.MX, y + out.MY) != want) ++bad, ADD_FAILURE() << "ZX frame (" << x << "," << y << ")";
          }
      } else {
        draw_and_compare(r, model, colours, std::string("palette ") + mode_names[unsigned(m)]);
      }
      EXPECT_EQ(temp.palette_dirty, 0);
    }
  }
}

TEST(AtmPicture, MidFrameSwitchFrom16ColoursToTextAtLine100) {
  const ModeRun r{Mode::atm_ega_2x, 2, 1};
  ModelState model = prepare(r);
  // Port 77 written before line 100's fetch begins.
  cpu.t = (56 + 100) * 224;
  // Only the low three bits, the mode, change; the latch's other bits are written back as they
  // were.
  write_atm_port77(comp.atm_77_addr, uint8_t((comp.latch_77 & ~7) | 6));
  cpu.t = 0;
  for (unsigned l = 0; l < 200; ++l) {
    const AtmLine& e = atm_lines[56 + l];
    ASSERT_EQ(e.mode, l < 100 ? 0u : 6u) << l;
    // The model takes each line's offset from the recorded table, so the comparison tests how
    // lines are drawn from those offsets, not how the offsets arise.
    model.atm_lines_model[l] = {l < 100 ? Mode::atm_ega_2x : Mode::atm_text, e.offset};
  }
  draw_and_compare(r, model, HostColours{}, "0 then 6");
}

TEST(AtmPicture, LinesOfModesThatAreNotDrawnKeepTheirRows) {
  const ModeRun r{Mode::atm_ega_2x, 1, 4};
  ModelState model = prepare(r);
  for (unsigned l = 50; l < 200; l += 3) {
    // Every third line from 50 to 197 is altered, which leaves drawn lines on both sides of each
    // gap. An empty mode in the model means the row keeps the canary.
    atm_lines[56 + l].mode = 5;
    model.atm_lines_model[l].mode.reset();
  }
  draw_and_compare(r, model, HostColours{}, "mode 5 lines");
}

TEST(AtmPicture, Atm450ShowsItsControlLatchModes) {
  // Mode 2 draws only the border; 0 and 1 the 16-colour and hi-res lines.
  for (unsigned mode : {2u, 0u, 1u}) {
    ModeRun r{Mode::atm_ega_2x, 2, 4};
    // prepare() is not used here: the model number and control latch must be in place before
    // begin_video_frame() starts the frame, and the screen page is set by hand.
    set_up(r.mode, r.border, depths[r.depth], false, true);
    config.model = MODEL_ATM450;
    build_palette();
    temp.screen_page = ram_page(5);
    // The mode sits from bit 5 upwards: mode 1 is 0x20 and mode 2 is 0x40.
    comp.atm450_ctrl[0] = uint8_t(mode << 5);
    begin_video_frame();
    ModelState model = model_for(r.mode, false, true, false);
    model.frame_start_lines(mode == 0   ? std::optional(Mode::atm_ega_2x)
                            : mode == 1 ? std::optional(Mode::atm_hires)
                                        : std::nullopt);
    draw_and_compare(r, model, HostColours{}, "ATM450 mode " + std::to_string(mode));
  }
}

TEST(AtmPicture, Mode7CharactersFlashWithTheFlashPhase) {
  const ModeRun r{Mode::atm_mode7, 1, 1};
  ModelState model = prepare(r);
  comp.frames = 16;  // the phase with ink and paper swapped
  // The frame is begun again because prepare() ran before the frame count changed, and the flash
  // phase has to follow the new count.
  begin_video_frame();
  model.flash_phase = true;
  draw_and_compare(r, model, HostColours{}, "flash phase");
  unsigned flashing = 0;
  // Bit 7 of an attribute is its flash flag, so the shift adds 1 for each flashing one. Without
  // enough of them the comparison would pass with the phase ignored.
  for (unsigned i = 0; i < 192; ++i) flashing += coded(5, 0x1840 + i) >> 7;
  EXPECT_GT(flashing, 40u) << "the coded memory has flashing attributes";
}

TEST(AtmText, SgenRomGlyphsTakeTheFilesLayout) {
  const ModeRun r{Mode::atm_text, 2, 4};
  ModelState model = prepare(r);
  // The font is a global array that other tests read, so it is saved here and copied back at the
  // end.
  const std::vector<uint8_t> saved(atm_font, atm_font + sizeof atm_font);
  char dir[] = "/tmp/vantor_sgen_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::vector<uint8_t> file(2048);
  for (unsigned i = 0; i < file.size(); ++i) file[i] = coded(77, i);
  std::ofstream(std::string(dir) + "/SGEN.ROM", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), 2048);
  const std::filesystem::path before = std::filesystem::current_path();
  // The loader finds SGEN.ROM through the current directory. The old directory is restored before
  // the temporary one is deleted, so the process is not left in a removed directory.
  std::filesystem::current_path(dir);
  load_external_atm_font();
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
  // The model reads the file's own bytes rather than atm_font, so a glyph row the loader puts in
  // the wrong place shows up. The vector must outlive the comparison.
  model.font = file.data();
  model.sgen_layout = true;
  draw_and_compare(r, model, HostColours{}, "SGEN.ROM");
  std::memcpy(atm_font, saved.data(), saved.size());
}

TEST(ProfiScreen, MonochromeShowsTheBorderColourOnItsComplement) {
  // In three bits 1 and 6 are complements of each other, so ink and paper swapped by mistake would
  // show in either case.
  for (uint8_t border : {uint8_t(0), uint8_t(1), uint8_t(6)}) {
    const ModeRun r{Mode::profi, 2, 0};
    ModelState model = prepare(r);
    config.profi_monochrome = 1;
    comp.border_attr = border;
    draw_and_compare(r, model, HostColours{}, "monochrome " + std::to_string(border));
  }
}

TEST(ExtraModesSurface, BottomUpSurfacesWithANegativePitch) {
  for (Mode m : {Mode::pent16_1x, Mode::pent16_2x, Mode::pent512, Mode::atm_ega_1x, Mode::atm_text, Mode::atm_mode7,
                 Mode::profi}) {
    ModeRun r{m, 2, 4};
    r.flip = true;
    // The text mode alone runs with fastlines on, so that path also meets a negative pitch.
    r.fastlines = m == Mode::atm_text;
    ModelState model = prepare(r);
    draw_and_compare(r, model, HostColours{}, std::string("flipped ") + mode_names[unsigned(m)]);
  }
}

TEST(ExtraModesSurface, OtherDepthsDrawNothing) {
  for (Mode m : {Mode::pent16_1x, Mode::pent16_2x, Mode::pent512, Mode::atm_ega_1x, Mode::atm_hires, Mode::atm_mode7,
                 Mode::profi}) {
    prepare(ModeRun{m, 1, 4});
    // The depth changes only after a normal setup, so it is the renderer itself that must turn it
    // down. The check covers the whole buffer, margins included.
    temp.out_bpp = 24;
    CanarySurface out(temp.out_width, temp.out_height, 8);
    renderer_of(m)(out.origin(), int32_t(temp.out_width * 3));
    EXPECT_TRUE(std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == 0xA5; }))
        << mode_names[unsigned(m)];
  }
}

}  // namespace
