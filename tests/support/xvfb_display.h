// Test support: an Xvfb of the test's own on a display number it picks
// itself, with SDL pointed at it for the rest of the test (and pointed back
// when it ends).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Starts Xvfb on a display it picks itself (-displayfd) and points SDL at it.
class XvfbDisplay {
 public:
  bool start() {
    // The sanitizer run has no window tests (see scripts/test.sh).
    if (std::getenv("VANTOR_TESTS_NO_X")) return false;
    if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      // Ends with the test program, whatever way that ends, and holds none
      // of its output.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != fds[1]) close(fd);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    const char* old_display = std::getenv("DISPLAY");
    const char* old_driver = std::getenv("SDL_VIDEODRIVER");
    saved_display_ = old_display ? old_display : "";
    saved_driver_ = old_driver ? old_driver : "";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      restore("DISPLAY", saved_display_);
      restore("SDL_VIDEODRIVER", saved_driver_);
    }
  }

 private:
  static void restore(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  pid_t pid_ = -1;
  std::string saved_display_, saved_driver_;
};
