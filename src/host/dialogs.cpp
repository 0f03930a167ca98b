// Message boxes and the main window's title on the dialog layer, the
// modal-dialog pattern, and the terminal fallback when nothing can show a
// dialog.
#include "host/dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/console.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/present.h"
#include "host/sound_out.h"
#include "platform/dialog_model.h"
#include "platform/dialog_view.h"
#include "sound/sound_frame.h"

DialogScript dialog_script;

namespace {

char window_title[600];

int default_answer(Buttons buttons) {
  return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? ANSWER_OK : ANSWER_YES;
}

// The answer of a box closed without a button: Cancel when it has one, else
// No for a question, OK for a notice.
int closed_answer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return ANSWER_OK;
    case Buttons::YesNo: return ANSWER_NO;
    default: return ANSWER_CANCEL;
  }
}

bool read_terminal_line(char* line, size_t size) {
  if (!isatty(STDIN_FILENO)) return false;
  if (!std::fgets(line, int(size), stdin)) return false;
  line[std::strcspn(line, "\r\n")] = 0;
  return true;
}

int terminal_box(const char* text, const char* caption, Buttons buttons, int preset) {
  std::printf("%s: %s", caption, text);
  if (buttons == Buttons::Ok) {
    std::printf("\n");
    return ANSWER_OK;
  }
  std::printf(buttons == Buttons::YesNo ? " [y/n] " : buttons == Buttons::OkCancel ? " [o/c] " : " [y/n/c] ");
  std::fflush(stdout);
  char line[64];
  if (!read_terminal_line(line, sizeof line)) {
    std::printf("\n");
    return preset ? preset : default_answer(buttons);
  }
  if (!line[0] && preset) return preset;
  if (buttons == Buttons::OkCancel) return line[0] == 'c' || line[0] == 'C' ? ANSWER_CANCEL : ANSWER_OK;
  if (line[0] == 'n' || line[0] == 'N') return ANSWER_NO;
  if (buttons == Buttons::YesNoCancel && (line[0] == 'c' || line[0] == 'C')) return ANSWER_CANCEL;
  return ANSWER_YES;
}

// The box's layout: the text above a row of buttons, sized to the text.
DialogResource box_resource(const char* text, const char* caption, Buttons buttons, BoxIcon icon, int preset) {
  std::vector<std::pair<int, const char*>> row;
  switch (buttons) {
    case Buttons::Ok: row = {{IDOK, "OK"}}; break;
    case Buttons::OkCancel: row = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case Buttons::YesNo: row = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case Buttons::YesNoCancel: row = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
  }
  // About 5 dialog units a character; lines longer than the widest box wrap.
  constexpr int MAX_CHARS = 58;
  int lines = 1, longest = 0, run = 0;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || !*p) {
      lines += std::max(0, run - 1) / MAX_CHARS;
      if (!*p) break;
      ++lines;
      run = 0;
    } else if (*p != '\r') {
      longest = std::max(longest, ++run);
    }
  }
  const int text_w = std::min(MAX_CHARS * 5 + 8, std::max(60, longest * 5 + 8));
  const int width = std::max(text_w + 40, int(row.size()) * 56 + 14);
  const int text_h = lines * 9 + 4;
  static const char* const icon_marks[] = {"(i)", "(?)", "(!)", "(x)"};
  DialogResource res{0, caption, "MS Sans Serif", 8, width, text_h + 36, {}};
  res.controls.push_back({MSGBOX_TEXT - 1, ControlKind::Static, icon_marks[int(icon)], 7, 7, 20, 10});
  res.controls.push_back({MSGBOX_TEXT, ControlKind::Static, text, 30, 7, text_w, text_h});
  int x = width - int(row.size()) * 56 - 7;
  bool preset_known = false;
  for (const auto& button : row) preset_known |= button.first == preset;
  for (size_t i = 0; i < row.size(); ++i, x += 56) {
    const bool is_default = preset_known ? row[i].first == preset : i == 0;
    res.controls.push_back({row[i].first, ControlKind::Button, row[i].second, x, text_h + 14, 50, 14,
                            is_default ? uint32_t(CS_DEFAULT) : 0u});
  }
  return res;
}

}  // namespace

bool dialogs_can_show() { return dialog_runner && (dialog_runner != auto_dialog_runner || dialog_view_usable()); }

// The exit and start-up questions of the console come here.
static bool question_through_box(const char* text, const char* caption, bool* shown) {
  *shown = dialog_script.active || dialogs_can_show();
  if (!*shown) return false;
  return message_box(text, caption ? caption : "", Buttons::YesNo, BoxIcon::Question) == ANSWER_YES;
}
namespace {
const bool question_hook = (host_question_box = question_through_box, true);
// While a dialog runs, an uncovered main window shows its last frame again
// (the picture in video_buffer has not changed meanwhile).
const bool expose_hook = (
    dialog_view_foreign_expose =
        [] {
          forget_shown_picture();
          present_frame();
        },
    true);
}  // namespace

int message_box(const char* text, const char* caption, Buttons buttons, BoxIcon icon, int preset) {
  if (!text) text = "";
  if (!caption) caption = "";
  dialog_script.shown.push_back(std::string(caption) + ": " + text);
  if (dialog_script.active) {
    if (dialog_script.answers.empty())
      return buttons == Buttons::YesNoCancel || buttons == Buttons::OkCancel ? ANSWER_CANCEL : ANSWER_NO;
    int a = dialog_script.answers.front();
    dialog_script.answers.pop_front();
    return a;
  }
  if (!dialogs_can_show()) return terminal_box(text, caption, buttons, preset);
  const DialogResource res = box_resource(text, caption, buttons, icon, preset);
  const intptr_t answer = run_modal_dialog(res, [buttons](Dialog& d, const DialogEvent& e) -> intptr_t {
    if (e.message == DialogMessage::Init) {
      for (const Control& c : d.controls)
        if (c.res.style & CS_DEFAULT) d.set_focus(c.res.id);
    } else if (e.message == DialogMessage::Command && e.code == BN_CLICKED) {
      if (e.id == IDCANCEL) d.end(closed_answer(buttons));
      else if (e.id == IDOK || e.id == IDYES || e.id == IDNO) d.end(e.id);
    }
    return 0;
  });
  // A view that could not open after all: ask on the terminal instead.
  return answer < 0 ? terminal_box(text, caption, buttons, preset) : int(answer);
}

void set_main_window_title(const char* text) { std::snprintf(window_title, sizeof window_title, "%s", text); }

const char* main_window_title() { return window_title; }

void wait_for_input_release() {
  usleep(20000);
  while (pump_messages()) usleep(10000);
}

void run_modal_pattern(void (*body)(void*), void* context) {
  stop_sound();
  body(context);
  wait_for_input_release();
  restart_sound();
}
