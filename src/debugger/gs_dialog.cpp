// The General Sound dialog of the monitor.
#include "debugger/gs_dialog.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/dialogs.h"
#include "platform/monitor_resources.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"

namespace {

// Shows and drives the state held in gs_hle: refresh() rebuilds the rows and the unhandled-command
// text from it on opening, after a reset and after a module toggle. Row numbers carry meaning,
// since play() turns the selected row back into the module or a sample number. It and
// gs_dialog_rows() both ask module_shown() whether row 0 is the module, so their numbering must
// change together.
bool module_shown() { return gs_hle.module && gs_hle.module_size; }

void refresh(Dialog &d) {
  d.clear_items(IDC_GS_LIST);
  for (const std::string &row : gs_dialog_rows()) d.add_item(IDC_GS_LIST, row);
  d.set_text(IDC_GS_UNHANDLED, gs_unhandled_text());
}

void toggle_module() {
  const bool was_playing = gs_hle.music_playing;
  gs_hle.music_playing = !was_playing;
  if (was_playing) gs_hle_pause_music();
  else if (gs_hle.music) gs_hle_start_music(0);
}

void play(Dialog &d) {
  const int row = d.selection(IDC_GS_LIST);
  if (row < 0) return;
  if (row == 0 && module_shown()) {
    toggle_module();
    refresh(d);
    return;
  }
  // With a module on row 0, row n is sample n; without one the list starts at sample 1, so row 0
  // previews sample 1.
  gs_hle_preview_sample(uint32_t(module_shown() ? row : row + 1));
}

intptr_t gs_dialog_proc(Dialog &d, const DialogEvent &e) {
  if (e.message == DialogMessage::Init) {
    refresh(d);
    return 1;
  }
  if (e.message != DialogMessage::Command) return 0;
  if (e.id == IDC_GS_LIST) {
    if (e.code == LBN_DBLCLK) play(d);
    return 0;
  }
  if (e.code != BN_CLICKED) return 0;
  switch (e.id) {
    case IDOK:
    case IDCANCEL: d.end(e.id); break;
    case IDC_GS_CLEAR:
      // The marks are cleared at their source as well as on screen, or the next refresh() would
      // bring the old commands back.
      std::memset(gs_hle.unhandled, 0, sizeof gs_hle.unhandled);
      d.set_text(IDC_GS_UNHANDLED, "");
      break;
    case IDC_GS_RESET:
      gs_hle_reset();
      refresh(d);
      break;
    case IDC_GS_PLAY: play(d); break;
    default: break;
  }
  return 0;
}

}  // namespace

std::vector<std::string> gs_dialog_rows() {
  std::vector<std::string> rows;
  char text[96];
  if (module_shown()) {
    // The title: the module's first 20 bytes up to a zero.
    char title[21] = {};
    std::memcpy(title, gs_hle.module, std::min<uint32_t>(20, gs_hle.module_size));
    std::snprintf(text, sizeof text, "%-.20s (%s)", title, gs_hle.music_playing ? "playing" : "stopped");
    rows.push_back(text);
  }
  // Sample 0 gets no row, and the list stops at sample 63 however many are loaded.
  for (uint32_t i = 1; i < gs_hle.sample_count && i < 64; ++i) {
    const GsHleSample &s = gs_hle.samples[i];
    std::snprintf(text, sizeof text, "%csmp %u: v=%u, n=%u, %u%s", i == gs_hle.current_sample ? '*' : ' ', unsigned(i),
                  unsigned(s.volume), unsigned(s.note), unsigned(s.end), s.end > s.loop ? " (L)" : "");
    rows.push_back(text);
  }
  return rows;
}

std::string gs_unhandled_text() {
  std::string text;
  char one[4];
  for (unsigned c = 0; c < 256; ++c) {
    // A nonzero entry marks command c as met; marks at 0A and F3 give "0A F3 ".
    if (!gs_hle.unhandled[c]) continue;
    std::snprintf(one, sizeof one, "%02X ", c);
    text += one;
  }
  return text;
}

void open_gs_dialog() {
  if (config.gs_type != GS_BASS) {
    message_box("high-level GS emulation\nis not initialized", "Error", Buttons::Ok, BoxIcon::Error);
    return;
  }
  under_modal_pattern([] { run_modal_dialog(gs_resource, gs_dialog_proc); });
}
