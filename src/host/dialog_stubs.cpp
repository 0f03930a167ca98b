// Dialog layer stand-ins: scripted answers for tests, terminal questions
// otherwise.
#include "host/dialog_stubs.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

// Answers message boxes and save dialogs without any window. While dialog_script is active,
// answers are taken from the front of its queues and the terminal is left alone; otherwise the
// question is printed and a line is read from standard input. Each box text is recorded in the
// script's list in both cases, so the list grows with every box.
DialogScript dialog_script;

namespace {

char window_title[600];

int default_answer(Buttons buttons) {
  return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? ANSWER_OK : ANSWER_YES;
}

// Fails when standard input is no terminal or is at its end, and callers then fall back to a
// default. A line longer than the buffer leaves its rest for the next read.
bool read_terminal_line(char* line, size_t size) {
  if (!isatty(STDIN_FILENO)) return false;
  if (!std::fgets(line, int(size), stdin)) return false;
  line[std::strcspn(line, "\r\n")] = 0;
  return true;
}

}  // namespace

int message_box(const char* text, const char* caption, Buttons buttons, BoxIcon) {
  dialog_script.shown.push_back(std::string(caption) + ": " + text);
  if (dialog_script.active) {
    // An exhausted script declines: Cancel if the box has that button, else No.
    if (dialog_script.answers.empty())
      return buttons == Buttons::YesNoCancel || buttons == Buttons::OkCancel ? ANSWER_CANCEL : ANSWER_NO;
    int a = dialog_script.answers.front();
    dialog_script.answers.pop_front();
    return a;
  }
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
    return default_answer(buttons);
  }
  if (buttons == Buttons::OkCancel) return line[0] == 'c' || line[0] == 'C' ? ANSWER_CANCEL : ANSWER_OK;
  // Only the first letter is looked at, and anything unrecognised, an empty line included, counts
  // as Yes.
  if (line[0] == 'n' || line[0] == 'N') return ANSWER_NO;
  if (buttons == Buttons::YesNoCancel && (line[0] == 'c' || line[0] == 'C')) return ANSWER_CANCEL;
  return ANSWER_YES;
}

bool save_file_dialog(SaveDialogRequest& request, uint32_t* error) {
  if (error) *error = 0;
  if (dialog_script.active) {
    // Recorded before the scripted name and filter are written into the request, so a test sees
    // what the caller proposed.
    dialog_script.requests.push_back(request);
    if (dialog_script.saves.empty()) return false;
    ScriptedSave s = dialog_script.saves.front();
    dialog_script.saves.pop_front();
    if (!s.ok) return false;
    // An empty scripted name or a filter index of 0 leaves the caller's proposal in place.
    if (!s.name.empty()) std::snprintf(request.name, sizeof request.name, "%s", s.name.c_str());
    if (s.filter_index) request.filter_index = s.filter_index;
    return request.name[0] != 0;
  }
  // On a terminal: the proposed name (the filter's extension is added by the
  // caller), or the name typed; "-" cancels.
  if (request.filter_index < 1 || request.filter_index > request.filters.size()) return false;
  // filter_index counts from 1, so index 1 shows filters[0]; the check above keeps the subtraction
  // in range.
  std::printf("%s [%s] (%s): ", request.title, request.name,
              request.filters[request.filter_index - 1].text.c_str());
  std::fflush(stdout);
  char line[512];
  if (read_terminal_line(line, sizeof line)) {
    if (!std::strcmp(line, "-")) return false;
    // An empty line accepts the proposed name, as does having no terminal to read from. The dialog
    // fails if the name is still empty at the end.
    if (line[0]) std::snprintf(request.name, sizeof request.name, "%s", line);
  } else {
    std::printf("\n");
  }
  return request.name[0] != 0;
}

void set_main_window_title(const char* text) {
  std::snprintf(window_title, sizeof window_title, "%s", text);
}

const char* main_window_title() { return window_title; }
