// The modal "Select file" list of archive members. The dialog layer is not
// built yet: tests script the choice; without a script the choice is asked
// on the terminal (with no terminal, the first name is taken).
#pragma once

#include <deque>
#include <string>
#include <vector>

// The chosen index, or -1 when the dialog was cancelled.
int select_file_dialog(const std::vector<std::string> &names);

// Scripted choices, taken from the front (-1 cancels); every list shown is
// logged.
struct SelectFileScript {
  bool active = false;
  std::deque<int> choices;
  std::vector<std::vector<std::string>> shown;
};
extern SelectFileScript select_file_script;
