// "Select file": the dialog layer's box, a numbered list on the terminal where
// no dialog can be shown, the script's answers in tests.
#include "host/select_file_dialog.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "config/file_dialog.h"
#include "host/dialogs.h"

SelectFileScript select_file_script;

int select_file_dialog(const std::vector<std::string> &names) {
  if (names.empty()) return -1;
  if (select_file_script.active) {
    select_file_script.shown.push_back(names);
    if (select_file_script.choices.empty()) return -1;
    const int choice = select_file_script.choices.front();
    select_file_script.choices.pop_front();
    return choice >= 0 && size_t(choice) < names.size() ? choice : -1;
  }
  // Shown by the dialog layer when it can be; the terminal otherwise.
  if (dialogs_can_show()) return run_select_archive_file(names);
  std::printf("Select file:\n");
  for (size_t i = 0; i < names.size(); ++i) std::printf("  %zu: %s\n", i + 1, names[i].c_str());
  if (!isatty(STDIN_FILENO)) return 0;
  std::printf("number (empty cancels): ");
  std::fflush(stdout);
  char line[32];
  if (!std::fgets(line, sizeof line, stdin)) return -1;
  const long n = std::strtol(line, nullptr, 10);
  return n >= 1 && size_t(n) <= names.size() ? int(n - 1) : -1;
}
