// The emulator's side of the dialog layer: message boxes with buttons, the
// save file dialog and the main window's title. A box is a dialog of the
// layer (platform/dialog_model.h), shown by the view or a test's dialog
// steps; without either a question is asked on the terminal (and, with no
// terminal, takes its default answer), and the save dialog accepts the
// proposed name there. The older answer queue `dialog_script` still works
// and, while active, answers before anything is shown.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Answers as the system's message boxes give them.
enum : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7 };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class BoxIcon { Info, Question, Warning, Error };

// `default_answer` names the button Enter presses (0: the first); on a
// terminal it is also the answer to an empty line or no terminal at all.
int message_box(const char* text, const char* caption, Buttons buttons, BoxIcon icon, int default_answer = 0);
// True when a dialog can be shown: the test steps are installed, or the
// view has a display.
bool dialogs_can_show();
// Control ids of a message box: its text (the buttons use the answers' ids).
enum : int { MSGBOX_TEXT = 0xFFFF };

struct SaveFilter {
  std::string text;     // "Disk A (TRD)"
  std::string pattern;  // "*.TRD"
};
struct SaveDialogRequest {
  const char* title = "";
  std::vector<SaveFilter> filters;
  unsigned filter_index = 1;  // 1-based, as the dialog reports it
  char name[512] = {};        // in: the proposed name; out: the chosen path
  const char* initial_folder = "";
  const char* default_extension = nullptr;  // added to a chosen name that has none
};
// True with `name` and `filter_index` set when the user chose a file; false
// when cancelled (`*error` then holds an extended error code, 0 for none).
// Defined with the load dialog (config/file_dialog.cpp).
bool save_file_dialog(SaveDialogRequest& request, uint32_t* error);

// The folder the load and save dialogs open in (file_dialog_folder) is
// config/settings.h's; the save dialog replaces it by the chosen file's.

void set_main_window_title(const char* text);
const char* main_window_title();

// The script: answers are taken from the front; every box and dialog shown
// is logged.
struct ScriptedSave {
  bool ok = true;
  std::string name;           // empty: keep the proposed name
  unsigned filter_index = 0;  // 0: keep the preselected filter
};
struct DialogScript {
  bool active = false;
  std::deque<int> answers;         // for message_box
  std::deque<ScriptedSave> saves;  // for save_file_dialog
  std::vector<std::string> shown;  // "caption: text" per box
  std::vector<SaveDialogRequest> requests;
};
extern DialogScript dialog_script;

// The modal-dialog pattern around `body`: stop the sound, run it, wait until
// the key that closed the dialog is released (20 ms, then 10 ms at a time
// while input events arrive), restart the sound timing.
void run_modal_pattern(void (*body)(void*), void* context);
template <class F>
void under_modal_pattern(F&& body) {
  run_modal_pattern([](void* c) { (*static_cast<F*>(c))(); }, &body);
}
// The wait of the pattern alone (also used after the list and load dialogs).
void wait_for_input_release();
