// The VIDEO page: filter, render driver, palette and the picture options,
// showing only the controls that matter for the filter selected; and the
// frame resampler's settings dialog and the Font Searcher it opens.
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "config/settings_sheet.h"
#include "host/video_mode.h"
#include "platform/dialog_model.h"
#include "platform/settings_resources.h"
#include "screen/filters.h"

namespace {

// Edits the picture settings in config_edit, the copy that the settings sheet works on. One
// callback fills the lists and picks their rows, one loads the other controls, one writes
// everything back, and one answers clicks. Filling and loading both end in update_visibility,
// which reads the controls and not config_edit, so the page follows choices that are not stored
// yet. The resampler dialog edits the same copy but writes to it by itself, and only on OK.
const char *const font_entries[] = {"5pix, scroll", "6pix, scroll", "7pix, scroll", "8pix, scroll", "8pix, fixed"};
// Rows 0 to 3 are heights 5 to 8 with scrolling, so the height is row + 5; row 4 repeats height 8
// and needs a case of its own.
constexpr int FONT_FIXED = 4;
const char *const screenshot_kinds[] = {"scr", "bmp", "png"};

const RadioValue border_radios[] = {{IDC_VID_BORDER_NONE, 0}, {IDC_VID_BORDER_SMALL, 1}, {IDC_VID_BORDER_FULL, 2}};
const RadioValue chunk_radios[] = {{IDC_VID_CHUNK_2, 2}, {IDC_VID_CHUNK_4, 4}, {IDC_VID_CHUNK_AUTO, 0}};

const ConfigCheck check_boxes[] = {
    {IDC_VID_VSYNC, &ConfigRecord::vsync},           {IDC_VID_UPDATE, &ConfigRecord::update},
    {IDC_VID_FLASH, &ConfigRecord::flash_color},     {IDC_VID_NOFLIC, &ConfigRecord::noflic},
    {IDC_VID_ALT_NOFLIC, &ConfigRecord::alt_noflic}, {IDC_VID_FASTLINES, &ConfigRecord::fastlines},
};

// With no filter selected the flags are 0 and the renderer is null, which leaves the border group
// and the flash box showing and hides the other controls handled here.
void update_visibility(Dialog &d) {
  const int row = d.selection(IDC_VID_FILTER);
  const uint32_t f = row >= 0 ? filters[row].flags : 0;
  const RendererFn r = row >= 0 ? filters[row].renderer : nullptr;
  // The chunk group and the border group exclude each other: exactly one of them shows.
  const bool chunky_group = f & (RF_CHUNKY_SURFACE | RF_CHUNKY_OVERLAY);
  for (int id : {IDC_VID_CHUNK_LABEL, IDC_VID_CHUNK_2, IDC_VID_CHUNK_4, IDC_VID_CHUNK_AUTO}) d.show(id, chunky_group);
  for (int id : {IDC_VID_BORDER_LABEL, IDC_VID_BORDER_NONE, IDC_VID_BORDER_SMALL, IDC_VID_BORDER_FULL})
    d.show(id, !chunky_group);
  d.show(IDC_VID_FLASH, !(f & RF_CHUNKY));
  // Two renderers get the box by name, whatever their flags; other filters need a driver and must
  // be neither the resampler nor a text filter.
  const bool noflic =
      ((f & RF_USE_DRIVER) && !(f & (RF_RESAMPLER | RF_TEXT64))) || r == render_tv_emulation || r == render_advmame;
  d.show(IDC_VID_NOFLIC, noflic);
  // This depends on two other check boxes, which is why a click on either must run the whole
  // function again.
  d.show(IDC_VID_ALT_NOFLIC, noflic && d.checked(IDC_VID_NOFLIC) && (f & RF_2X) && !d.checked(IDC_VID_FASTLINES));
  for (int id : {IDC_VID_FONT, IDC_VID_FONT_LABEL, IDC_VID_FONT_SETUP}) d.show(id, f & RF_TEXT64);
  for (int id : {IDC_VID_DRIVER, IDC_VID_DRIVER_LABEL}) d.show(id, f & RF_USE_DRIVER);
  d.show(IDC_VID_FIR_SETUP, r == render_frame_resampler);
  d.show(IDC_VID_FASTLINES, (f & RF_2X) && (f & (RF_USE_DRIVER | RF_CHUNKY_SURFACE)));
  for (int id : {IDC_VID_SCALE, IDC_VID_SCALE_LABEL, IDC_VID_SCALE_1X, IDC_VID_SCALE_4X})
    d.show(id, r == render_advmame);
}

// Both tables end in an entry with a null pointer, and rows are added in table order, so a row
// number is also the table index that config_edit holds.
void fill_lists(Dialog &d) {
  for (size_t i = 0; filters[i].renderer; ++i) d.add_item(IDC_VID_FILTER, filters[i].title);
  d.set_selection(IDC_VID_FILTER, int(config_edit.filter_index));
  for (size_t i = 0; render_drivers[i].title; ++i) d.add_item(IDC_VID_DRIVER, render_drivers[i].title);
  d.set_selection(IDC_VID_DRIVER, int(config_edit.driver_index));
  // The second test caps the list at MAX_PALETTES even if the stored count is larger.
  for (uint32_t i = 0; i < config_edit.palette_count && i < MAX_PALETTES; ++i)
    d.add_item(IDC_VID_PALETTE, palette_presets[i].name);
  d.set_selection(IDC_VID_PALETTE, int(config_edit.palette_index));
  for (const char *entry : font_entries) d.add_item(IDC_VID_FONT, entry);
  // The reverse of the split in store_controls: height 6 selects row 1, height 8 selects row 3
  // with scrolling and row 4 without.
  d.set_selection(IDC_VID_FONT, config_edit.font_height == 8 && !config_edit.pixel_scroll
                                    ? FONT_FIXED
                                    : int(config_edit.font_height) - 5);
  for (const char *kind : screenshot_kinds) d.add_item(IDC_VID_SCRSHOT, kind);
  d.set_selection(IDC_VID_SCRSHOT, int(config_edit.scr_shot));
  update_visibility(d);
}

void load_controls(Dialog &d) {
  d.set_text(IDC_VID_SKIP, std::to_string(config_edit.skip_frame));
  d.set_text(IDC_VID_SKIP_MAX, std::to_string(config_edit.skip_frame_max_speed));
  d.set_text(IDC_VID_MIN_RES, std::to_string(config_edit.min_res));
  d.set_text(IDC_VID_SCAN, std::to_string(config_edit.scan_intens));
  d.set_selection(IDC_VID_SCRSHOT, int(config_edit.scr_shot));
  load_checks(d, check_boxes);
  d.set_range(IDC_VID_SCALE, 1, 4);
  d.set_position(IDC_VID_SCALE, config_edit.scale);
  check_by_value(d, border_radios, config_edit.border);
  check_by_value(d, chunk_radios, config_edit.chunk_size);
  // Has to follow load_checks, because the visibility depends on the boxes just set.
  update_visibility(d);
}

// Text that does not begin with a number gives 0, so an emptied box stores 0.
uint32_t number(Dialog &d, int id) { return uint32_t(std::atoi(d.text(id).c_str())); }

// A list without a selection reports a negative row and leaves its setting as it was; cast to
// unsigned, that row would become a huge index. The font row sets two fields at once: row 1 gives
// height 6 with scrolling on.
void store_controls(Dialog &d) {
  const int font = d.selection(IDC_VID_FONT);
  if (font == FONT_FIXED) {
    config_edit.font_height = 8;
    config_edit.pixel_scroll = 0;
  } else if (font >= 0) {
    config_edit.font_height = uint32_t(font) + 5;
    config_edit.pixel_scroll = 1;
  }
  if (d.selection(IDC_VID_FILTER) >= 0) config_edit.filter_index = uint32_t(d.selection(IDC_VID_FILTER));
  if (d.selection(IDC_VID_DRIVER) >= 0) config_edit.driver_index = uint32_t(d.selection(IDC_VID_DRIVER));
  if (d.selection(IDC_VID_PALETTE) >= 0) config_edit.palette_index = uint32_t(d.selection(IDC_VID_PALETTE));
  // Both skip counts are one byte wide: 300 is kept as 44.
  config_edit.skip_frame = uint8_t(number(d, IDC_VID_SKIP));
  config_edit.skip_frame_max_speed = uint8_t(number(d, IDC_VID_SKIP_MAX));
  config_edit.min_res = number(d, IDC_VID_MIN_RES);
  config_edit.scan_intens = number(d, IDC_VID_SCAN);
  if (d.selection(IDC_VID_SCRSHOT) >= 0) config_edit.scr_shot = uint32_t(d.selection(IDC_VID_SCRSHOT));
  store_checks(d, check_boxes);
  store_checked(d, border_radios, config_edit.border);
  store_checked(d, chunk_radios, config_edit.chunk_size);
  config_edit.scale = uint8_t(d.position(IDC_VID_SCALE));
}

// The three controls tested first are the ones update_visibility reads. A list reports a change
// with a different code from a button, so the code is checked along with the id.
void command(Dialog &d, const DialogEvent &e) {
  if ((e.id == IDC_VID_FILTER && e.code == CBN_SELCHANGE) ||
      ((e.id == IDC_VID_NOFLIC || e.id == IDC_VID_FASTLINES) && e.code == BN_CLICKED))
    update_visibility(d);
  else if (e.id == IDC_VID_FONT_SETUP && e.code == BN_CLICKED) run_font_searcher();
  else if (e.id == IDC_VID_FIR_SETUP && e.code == BN_CLICKED)
    run_modal_dialog(resampler_dialog_resource, resampler_dialog_proc);
}

// The position in this array is the value of rsm_mode, so reordering it would change what a stored
// mode means.
const int mode_radios[] = {IDC_RSM_SIMPLE, IDC_RSM_FIR, IDC_RSM_FIR_2C, IDC_RSM_FIR_3C};

// The simple mode always blends two frames.
void enable_frame_count(Dialog &d) {
  const bool blends = !d.checked(IDC_RSM_SIMPLE);
  d.enable(IDC_RSM_FRAMES, blends);
  d.enable(IDC_RSM_FRAMES_GROUP, blends);
}

}  // namespace

intptr_t video_page_proc(Dialog &d, const DialogEvent &e) {
  // The page stores nothing on a command, so it needs no filling flag.
  static const SettingsPage page = {"VIDEO", fill_lists, load_controls, store_controls, command};
  return run_settings_page(page, d, e);
}

// Nothing reaches config_edit before OK, so Cancel has nothing to undo.
intptr_t resampler_dialog_proc(Dialog &d, const DialogEvent &e) {
  if (e.message == DialogMessage::Init) {
    for (int i = 0; i < 4; ++i) d.set_check(mode_radios[i], config_edit.rsm_mode == i);
    d.set_range(IDC_RSM_FRAMES, 2, 8);
    d.set_position(IDC_RSM_FRAMES, config_edit.rsm_frames);
    // Reads the simple-mode button, so the mode must be shown first.
    enable_frame_count(d);
    return 1;
  }
  if (e.message != DialogMessage::Command || e.code != BN_CLICKED) return 0;
  if (e.id == IDOK) {
    for (int i = 0; i < 4; ++i)
      if (d.checked(mode_radios[i])) config_edit.rsm_mode = uint8_t(i);
    // Stored in simple mode too, where the slider is disabled but still holds its position.
    config_edit.rsm_frames = uint8_t(d.position(IDC_RSM_FRAMES));
    d.end(IDOK);
  } else if (e.id == IDCANCEL) {
    d.end(IDCANCEL);
  } else {
    for (int id : mode_radios)
      if (e.id == id) enable_frame_count(d);
  }
  return 0;
}
