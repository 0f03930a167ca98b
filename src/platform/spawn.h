// Running an outside program without a shell: the arguments go to it as
// they are, so no file name can ever be read as shell syntax.
#pragma once

#include <string>
#include <vector>

// Splits a configured command line at blanks into arguments; "%s" standing
// alone or inside an argument is replaced by `path` as part of that one
// argument. Double quotes group blanks into one argument (and are removed).
std::vector<std::string> split_command_line(const char *command, const char *path);

// Starts argv[0] (searched in PATH) in `folder` with stdin from /dev/null
// and the program's own stdout and stderr, waits for it and returns its exit
// code; -1 when it cannot be started, 128 + the signal when one killed it.
int run_program(const std::vector<std::string> &argv, const char *folder);

// A fresh private folder under the system's temporary folder ("" on failure).
std::string make_private_temp_folder();
// Removes `folder` and everything below it (never follows symbolic links).
void remove_folder_tree(const std::string &folder);
