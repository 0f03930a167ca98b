// Test and benchmark support: programs run as child processes (the built
// program, Xvfb, outside tools) with their own folder, environment and
// output file, waited for with a limit and stopped politely first.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace child_process {

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool wait_for(const std::function<bool()> &ready, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += 50) {
    if (ready()) return true;
    sleep_ms(50);
  }
  return ready();
}

inline pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &dir,
                   const std::string &log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A test that dies on the way (a crash, a timeout) takes the X server and
  // the program with it instead of leaving them running.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  const int fd = open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, 0);
  for (const std::string &e : env) putenv(strdup(e.c_str()));
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Exit code, or -1 when the process had not ended within the limit.
inline int wait_exit(pid_t pid, int limit_ms) {
  int status = 0;
  const bool ended = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit_ms);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Asks first (Xvfb removes its socket and lock file on SIGTERM), then forces.
inline void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (wait_exit(pid, 3000) != -1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts Xvfb on a display number it picks itself (so parallel runs never
// share one); the number, or -1.
inline int start_xvfb(pid_t &pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, "",
              "");
  close(fds[1]);
  std::string number;
  char c;
  // Xvfb writes the number and a newline once it accepts connections.
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

}  // namespace child_process
