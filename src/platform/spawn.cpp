// posix_spawn with a chdir action, so the emulator's own current folder is
// never changed; mkdtemp for the private unpack folder.
#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

// Turns a command template into an argument vector, runs such a vector as a child process and
// waits for it, and makes and deletes scratch folders. The result of split_command_line can go
// straight to run_program, which takes the first element as the program to start and refuses an
// empty vector.
extern char **environ;

std::vector<std::string> split_command_line(const char *command, const char *path) {
  std::vector<std::string> args;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (const char *p = command;; ++p) {
    const char c = *p;
    // The terminating zero takes the same path as an unquoted blank, so the last argument is
    // pushed before the loop ends, even when its closing quote is missing.
    if (!c || (!quoted && (c == ' ' || c == '\t'))) {
      if (in_arg) args.push_back(cur);
      cur.clear();
      in_arg = false;
      if (!c) break;
      continue;
    }
    // Set before the quote test, so that a bare pair of quotes still yields an argument, an empty
    // one.
    in_arg = true;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '%' && p[1] == 's') {
      cur += path;
      ++p;
    } else {
      cur += c;
    }
  }
  return args;
}

int run_program(const std::vector<std::string> &argv, const char *folder) {
  if (argv.empty()) return -1;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (folder && *folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; without the retry the child's exit code would be lost.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) {
    // A failed exec inside the child (chdir refused) shows as 127.
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string make_private_temp_folder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp overwrites the six X in place, so this string then holds the real name.
  std::string pattern = (base / "vpXXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::string();
  return pattern;
}

void remove_folder_tree(const std::string &folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // remove_all does not follow links
}
