// Test support: a temporary program folder that the settings code is pointed
// at, files written into it, and a run of the built program inside it, so
// that nothing lands in the build or source tree.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TestFolder {
 public:
  TestFolder() {
    char pattern[] = "/tmp/vantor-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) {
      std::perror("mkdtemp");
      std::abort();  // never fall back to a shared folder that the destructor would empty
    }
    path_ = made;
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder &) = delete;
  TestFolder &operator=(const TestFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

  void write(const std::string &name, const std::string &text) const {
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    std::ofstream out(file(name), std::ios::binary);
    out << text;
  }

  std::string read(const std::string &name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

struct RunResult {
  std::string output;  // standard output and error together
  int exit_code = -1;  // -1 when the program did not exit normally
};

// Runs a shell command line and collects what it prints.
inline RunResult run_command(const std::string &command) {
  RunResult result;
  std::FILE *pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

inline long long monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Runs `program` with `arguments` in `folder` and collects its output. A
// program that is still running once its output shows `ready` gets one
// Ctrl+C (SIGINT), the user's way to end it; one that is still running after
// `limit_ms` is killed and reported with exit code -1.
inline RunResult run_until_interrupted(const std::string &folder, const std::string &program,
                                       const std::vector<std::string> &arguments, const std::string &ready,
                                       long long limit_ms = 30000) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // Headless, whatever the machine running the tests has: no window, no
    // sound card.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  bool interrupted = false, open_pipe = true;
  long long start = monotonic_ms();
  int status = 0;
  for (;;) {
    if (open_pipe) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, size_t(n));
        else open_pipe = false;
      }
    } else {
      usleep(20000);
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (!interrupted && result.output.find(ready) != std::string::npos) {
      kill(pid, SIGINT);
      interrupted = true;
    }
    if (monotonic_ms() - start > limit_ms) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(out[0]);
      result.output += "\n[killed after the time limit]";
      return result;
    }
  }
  char buffer[4096];
  ssize_t n;
  while (open_pipe && (n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, size_t(n));
  close(out[0]);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}
