// The program in a real X window: under an Xvfb of its own (on a free display
// number) vantor shows OpenSE BASIC, keys typed with xdotool reach it
// ("PRINT 2+2" gives 4), and the close box asks "Exit ?" and ends the program
// on Yes. Skipped where Xvfb, xdotool or Xlib are missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../config/test_folder.h"

#ifdef VANTOR_UI_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

namespace fs = std::filesystem;

bool on_path(const char *program) {
  return run_command(std::string("command -v ") + program + " >/dev/null").exit_code == 0;
}

bool wait_for(const std::function<bool()> &ready, int limit_ms) {
  for (int waited = 0; waited < limit_ms; waited += 50) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &dir,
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
int wait_exit(pid_t pid, int limit_ms) {
  int status = 0;
  const bool ended = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit_ms);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Asks first (Xvfb removes its socket and lock file on SIGTERM), then forces.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (wait_exit(pid, 3000) != -1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

#ifdef VANTOR_UI_X11

// Starts Xvfb on a display number it picks itself (so parallel runs never
// share one); the number, or -1.
int start_xvfb(pid_t &pid) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
              "", "");
  close(fds[1]);
  std::string number;
  char c;
  // Xvfb writes the number and a newline once it accepts connections.
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

// The platform may replace the program's X window (SDL re-creates it to give
// it a renderer): a window that vanished between the search and its use is
// no error here, the next search finds its successor.
int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

Window find_window(Display *d, Window w, const char *name) {
  // The name may be stored as UTF-8 text, which XFetchName does not return.
  XTextProperty title{};
  if (XGetWMName(d, w, &title) && title.value) {
    const bool match = std::strcmp(reinterpret_cast<const char *>(title.value), name) == 0;
    XFree(title.value);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = find_window(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> xrgb;
  uint32_t at(int x, int y) const { return xrgb[size_t(y) * width + x]; }
};

Capture capture(Display *d, Window w) {
  Capture c;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return c;
  XImage *img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return c;
  c.width = a.width;
  c.height = a.height;
  c.xrgb.resize(size_t(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) c.xrgb[size_t(y) * a.width + x] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF;
  XDestroyImage(img);
  return c;
}

void press_close_box(Display *d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

bool dark(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 64; }

class XWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    const int n = start_xvfb(xvfb);
    ASSERT_GE(n, 0) << "Xvfb did not start";
    display_name = ":" + std::to_string(n);
    ASSERT_TRUE(wait_for([&] { return (display = XOpenDisplay(display_name.c_str())) != nullptr; }, 10000))
        << "Xvfb did not start on " << display_name;
    XSetErrorHandler(ignore_x_errors);
  }
  void TearDown() override {
    stop(vantor);
    if (display) XCloseDisplay(display);
    stop(xvfb);
  }
  void start_vantor(const std::string &ini_changes_from, const std::string &ini_changes_to) {
    fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    std::string ini(std::istreambuf_iterator<char>(in), {});
    const size_t at = ini.find(ini_changes_from);
    ASSERT_NE(std::string::npos, at);
    ini.replace(at, ini_changes_from.size(), ini_changes_to);
    folder.write("vantor.ini", ini);
    vantor = spawn({"./vantor"}, {"DISPLAY=" + display_name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, folder.path(),
                   folder.file("out.txt"));
    ASSERT_TRUE(wait_for([&] { return (window = find_window(display, DefaultRootWindow(display), "VantorPlimby")); },
                         15000))
        << folder.read("out.txt");
  }
  Window main_window() {
    const Window w = find_window(display, DefaultRootWindow(display), "VantorPlimby");
    if (w) window = w;
    return window;
  }
  void xdotool(const std::string &args) {
    run_command("DISPLAY=" + display_name + " xdotool " + args);
  }
  // Held for several frames so that a poll sees it on a busy host, and
  // released well before the ROM's key repeat starts (35 frames).
  void type(std::initializer_list<const char *> keys) {
    for (const char *k : keys) {
      xdotool(std::string("keydown ") + k);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      xdotool(std::string("keyup ") + k);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  std::string display_name;
  pid_t xvfb = -1, vantor = -1;
  Display *display = nullptr;
  Window window = 0;
  TestFolder folder;
};

TEST_F(XWindow, TypedPrintShowsItsAnswerAndTheCloseBoxAsksBeforeExiting) {
  start_vantor("ConfirmExit=0", "ConfirmExit=1");
  // OpenSE BASIC is up once its start-up line is shown.
  Capture shown;
  auto ink_pixels = [&] {
    shown = capture(display, main_window());
    size_t ink = 0;
    for (uint32_t p : shown.xrgb) ink += dark(p);
    return ink;
  };
  ASSERT_TRUE(wait_for([&] { return ink_pixels() > 500; }, 20000)) << "no start-up line\n" << folder.read("out.txt");
  ASSERT_EQ(640, shown.width) << "Double size with the small border";
  ASSERT_EQ(480, shown.height);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  xdotool("windowfocus --sync " + std::to_string(main_window()));
  // Regaining the focus ignores the keyboard for 20 polls (the key that
  // switched windows must not reach the machine), and a busy host may take a
  // while to see the focus at all: the first key is pressed until the
  // start-up line gives way to the typed line.
  Capture before;
  ASSERT_TRUE(wait_for([&] { return (before = capture(display, main_window())).width == 640; }, 5000));
  auto bottom_line_changed = [&] {
    const Capture now = capture(display, main_window());
    if (now.width != before.width || now.height != before.height) return false;
    for (int y = 48 + 23 * 16; y < 48 + 24 * 16; ++y)
      for (int x = 0; x < now.width; ++x)
        if (dark(now.at(x, y)) != dark(before.at(x, y))) return true;
    return false;
  };
  bool taken = false;
  for (int attempt = 0; attempt < 10 && !taken; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    type({"p"});
    taken = wait_for(bottom_line_changed, 1000);
  }
  ASSERT_TRUE(taken) << "no key reached the machine";
  type({"r", "i", "n", "t", "space", "2"});
  xdotool("keydown ctrl");  // Symbol Shift + K is '+'
  type({"k"});
  xdotool("keyup ctrl");
  type({"2", "Return"});

  // "4" in the top-left character cell of the paper (32 x 24 border pixels
  // at twice the size), one ZX pixel per 2 x 2 window pixels.
  std::ifstream rom("/usr/share/spectrum-roms/opense.rom", std::ios::binary);
  const std::string font(std::istreambuf_iterator<char>(rom), {});
  ASSERT_GE(font.size(), 0x4000u) << "OpenSE ROM not installed";
  auto cell_rows = [&] {
    shown = capture(display, main_window());
    std::vector<uint8_t> rows;
    for (int row = 0; row < 8 && shown.width == 640; ++row) {
      uint8_t bits = 0;
      for (int col = 0; col < 8; ++col) bits = uint8_t(bits << 1 | (dark(shown.at(64 + 2 * col, 48 + 2 * row)) ? 1 : 0));
      rows.push_back(bits);
    }
    return rows;
  };
  const std::vector<uint8_t> four(font.begin() + 0x3D00 + ('4' - 0x20) * 8, font.begin() + 0x3D00 + ('4' - 0x20) * 8 + 8);
  wait_for([&] { return cell_rows() == four; }, 10000);
  EXPECT_EQ(four, cell_rows()) << "the answer of PRINT 2+2";

  press_close_box(display, main_window());
  Window question = 0;
  ASSERT_TRUE(wait_for([&] { return (question = find_window(display, DefaultRootWindow(display), "Vantor")); }, 10000))
      << "no \"Exit ?\" box; exit " << wait_exit(vantor, 0) << "\n" << folder.read("out.txt");
  EXPECT_EQ(-1, wait_exit(vantor, 300)) << "still running while it asks";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xdotool("windowfocus --sync " + std::to_string(question));
  xdotool("key --window " + std::to_string(question) + " Return");  // Yes is the default button
  const int code = wait_exit(vantor, 10000);
  if (code != -1) vantor = -1;
  EXPECT_EQ(0, code) << folder.read("out.txt");
  EXPECT_NE(std::string::npos, folder.read("out.txt").find("see you later!"));
}

#else

TEST(XWindow, NeedsXlib) { GTEST_SKIP() << "built without Xlib"; }

#endif

}  // namespace
