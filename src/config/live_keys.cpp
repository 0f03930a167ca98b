// Live parameter keys and the filter and driver choice.
#include "config/live_keys.h"

#include <cstdio>

#include "config/apply_config.h"
#include "config/settings.h"
#include "host/dialogs.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/machine_state.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "screen/ray.h"
#include "screen/status.h"

// Lets keys change one machine setting at a time while emulation runs and reports the result on
// the status line. The select functions pick a group and parameter in live_params, then call
// adjust_live_param with step 0 to display the value; the increase and decrease functions pass it
// a signed step. The timing or sound branch then alters the setting, runs the matching rebuild and
// writes the text. The filter and driver choices share one list dialog and store the chosen row
// before applying it.
LiveParams live_params;

namespace {

template <class... A>
void show(const char* format, A... args) {
  // A message without arguments goes through %s, so a percent sign in it is printed as it stands.
  if constexpr (sizeof...(A) == 0) std::snprintf(status_text, sizeof status_text, "%s", format);
  else std::snprintf(status_text, sizeof status_text, format, args...);
  status_frames = 50;
}

// (index + direction) wrapped into 0..count-1; false with no presets.
bool step_index(uint32_t& index, int direction, uint32_t count) {
  if (!count) return false;
  // Adding count lets a step of -1 work in unsigned arithmetic: index 0 of 5 becomes 0 - 1 + 5 =
  // 4, and 4 + 1 wraps to 0. A zero direction still brings an index beyond the table back into
  // range.
  index = (index + uint32_t(direction) + count) % count;
  return true;
}

// A negative step converted to unsigned subtracts by wraparound, so a frame of 70000 with step
// -100 gives 69900. The two on/off parameters flip on a nonzero step of either sign.
void adjust_timing(int32_t step) {
  const uint8_t p = live_params.timing_param;
  int32_t shown = 0;
  switch (p) {
    case 0: shown = int32_t(config.frame += uint32_t(step)); break;
    case 1: shown = int32_t(config.line += uint32_t(step)); break;
    case 2: shown = int32_t(config.paper += uint32_t(step)); break;
    case 3:
      if (step) config.border_only ^= 1;
      break;
    case 4:
      if (step) comp.latch_eff7 ^= 0x20;
      break;
  }
  build_raster_table();
  build_ay_mixer();
  switch (p) {
    case 0: show("%d t-states / int", shown); break;
    case 1: show("%d t-states / line", shown); break;
    case 2: show("paper starts at %d", shown); break;
    case 3: show("border only: %d", int(config.border_only)); break;
    case 4: show("hardware mc: %d", (comp.latch_eff7 >> 5) & 1); break;
  }
  // Only a real step touches ula_preset; selecting a parameter just to look at it keeps the preset
  // number.
  if (step) config.ula_preset = 255;
}

void adjust_sound(int32_t step) {
  // Only the sign of the step counts here, so the big and small keys both move by one entry.
  const int direction = step > 0 ? 1 : step < 0 ? -1 : 0;
  // Cleared first so that the early returns for an empty preset table leave a blank text and not
  // the previous message.
  status_text[0] = 0;
  status_frames = 50;
  switch (live_params.sound_param) {
    case 0: {
      uint32_t index = config.stereo_index;
      if (!step_index(index, direction, stereo_preset_count)) return;
      config.stereo_index = uint8_t(index);
      show("Stereo preset: %s", stereo_preset_names[index]);
      build_ay_mixer();
      break;
    }
    case 1:
      if (direction) config.ay_use_samples ^= 1;
      show("Digital Soundchip: %s", config.ay_use_samples ? "yes" : "no");
      build_ay_mixer();
      break;
    case 2: {
      uint32_t index = config.voltab_index;
      if (!step_index(index, direction, voltab_preset_count)) return;
      config.voltab_index = uint8_t(index);
      show("Chip Table: %s", voltab_preset_names[index]);
      build_ay_mixer();
      break;
    }
    case 3:
      if (!step_index(config.palette_index, direction, config.palette_count)) return;
      show("Palette: %s", palette_presets[config.palette_index].name);
      build_palette();
      break;
  }
}

unsigned table_rows(const FilterRecord* table, unsigned max) {
  unsigned n = 0;
  while (n < max && table[n].title) ++n;
  return n;
}

// Runs dialog 137 under the modal-dialog pattern; the chosen row or -1.
int run_list_choice(intptr_t which) {
  intptr_t result = -1;
  under_modal_pattern([&] { result = run_modal_dialog(list_choice_resource, list_choice_dialog_proc, which); });
  return int(result);
}

}  // namespace

// The first press only switches to timing mode and shows the parameter selected last; further
// presses advance it, 4 wrapping to 0. Frame length moves by 1000 or 100, the others by 10 or 1.
void select_timing_param() {
  if (live_params.mode == LIVE_TIMING) live_params.timing_param = uint8_t((live_params.timing_param + 1) % 5);
  live_params.mode = LIVE_TIMING;
  live_params.step_big = live_params.timing_param ? 10 : 1000;
  live_params.step_small = live_params.timing_param ? 1 : 100;
  adjust_live_param(0);
}

void select_sound_param() {
  if (live_params.mode == LIVE_SOUND) live_params.sound_param = uint8_t((live_params.sound_param + 1) % 4);
  live_params.mode = LIVE_SOUND;
  adjust_live_param(0);
}

void increase_param_big() { adjust_live_param(live_params.step_big); }
void decrease_param_big() { adjust_live_param(-live_params.step_big); }
void increase_param() { adjust_live_param(live_params.step_small); }
void decrease_param() { adjust_live_param(-live_params.step_small); }

// With mode LIVE_NONE, as at start, this does nothing, so the step keys have no effect until a
// select function has run.
void adjust_live_param(int32_t step) {
  if (live_params.mode == LIVE_TIMING) adjust_timing(step);
  else if (live_params.mode == LIVE_SOUND) adjust_sound(step);
}

intptr_t list_choice_dialog_proc(Dialog& d, const DialogEvent& e) {
  if (e.message == DialogMessage::Init) {
    const bool drivers = e.param == 1;
    const FilterRecord* table = drivers ? render_drivers : filters;
    const unsigned rows = drivers ? table_rows(render_drivers, RENDER_DRIVER_COUNT) : table_rows(filters, FILTER_COUNT);
    for (unsigned i = 0; i < rows; ++i) d.add_item(IDC_CHOICE_LIST, table[i].title);
    d.set_selection(IDC_CHOICE_LIST, int(drivers ? config.driver_index : config.filter_index));
    if (drivers) d.set_caption("Select driver for rendering");
    // 300 pixels of list width, one line per row.
    Control& list = d.control(IDC_CHOICE_LIST);
    list.w = d.w = 200;
    list.h = d.h = int(rows) * 11 + 4;
    d.set_focus(IDC_CHOICE_LIST);
    return 0;
  }
  if (e.message != DialogMessage::Command) return 0;
  // A negative selection ends the dialog with the same meaning for the callers as Cancel.
  if (e.id == IDOK || (e.id == IDC_CHOICE_LIST && e.code == LBN_DBLCLK)) d.end(d.selection(IDC_CHOICE_LIST));
  else if (e.id == IDCANCEL) d.end(-1);
  return 0;
}

void select_video_filter() {
  const int row = run_list_choice(0);
  if (row < 0) return;
  config.filter_index = uint32_t(row);
  show("Video: %s", filters[row].title);
  apply_video_filter();
  wait_for_input_release();
}

void select_render_driver() {
  if (!(temp.render_flags & RF_USE_DRIVER)) {
    show("Not available for this filter");
    return;
  }
  const int row = run_list_choice(1);
  if (row < 0) return;
  config.driver_index = uint32_t(row);
  show("Render to: %s", render_drivers[row].title);
  apply_video_filter();
  wait_for_input_release();
}
