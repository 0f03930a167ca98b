// The window tests' session: an Xvfb of their own (on a display number it
// picks itself), the built program started in a scratch folder with changes
// to the shipped INI, keys typed into the X server with xdotool as a person
// presses them, and the program's window read back from the X server.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../config/test_folder.h"
#include "../support/child_process.h"

#ifdef VANTOR_UI_PNG
#include <png.h>
#endif
#ifdef VANTOR_UI_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace x_session {

namespace fs = std::filesystem;

inline bool on_path(const char *program) {
  return run_command(std::string("command -v ") + program + " >/dev/null").exit_code == 0;
}

using child_process::sleep_ms;
using child_process::spawn;
using child_process::start_xvfb;
using child_process::stop;
using child_process::wait_exit;
using child_process::wait_for;

inline bool dark(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 64; }

// How a key is pressed: held about 150 ms as a person types, or pressed and
// released at once (`xdotool key`), within one emulated frame.
enum class Press { Held, Tapped };

inline const char *press_name(Press p) { return p == Press::Held ? "held" : "tapped"; }

#ifdef VANTOR_UI_X11

// The platform may replace the program's X window (SDL re-creates it to give
// it a renderer): a window that vanished between the search and its use is
// no error here, the next search finds its successor.
inline int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

inline Window find_window(Display *d, Window w, const char *name) {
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
  bool operator==(const Capture &o) const { return width == o.width && height == o.height && xrgb == o.xrgb; }
};

#ifdef VANTOR_UI_PNG
// A PNG the program wrote (a screenshot), as 0x00RRGGBB pixels; empty when
// it cannot be read.
inline Capture read_png(const std::string &path) {
  Capture c;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return c;
  image.format = PNG_FORMAT_BGRA;
  c.width = int(image.width);
  c.height = int(image.height);
  c.xrgb.resize(size_t(c.width) * c.height);
  if (!png_image_finish_read(&image, nullptr, c.xrgb.data(), 0, nullptr)) return Capture{};
  for (uint32_t &p : c.xrgb) p &= 0xFFFFFF;
  return c;
}
#endif

// What the X server shows in the window, as 0x00RRGGBB pixels.
inline Capture capture(Display *d, Window w) {
  Capture c;
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(d, w, &a)) return c;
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

inline void press_close_box(Display *d, Window w) {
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

class XSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("VANTOR_TESTS_NO_X")) GTEST_SKIP() << "no window tests in this run (VANTOR_TESTS_NO_X)";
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
    vantor = -1;
    if (display) XCloseDisplay(display);
    display = nullptr;
    stop(xvfb);
  }

  // The shipped INI with the first `key=` line of each pair set to its value.
  static std::string shipped_ini(const std::vector<std::pair<std::string, std::string>> &changes) {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/res/vantor.ini", std::ios::binary);
    std::string ini(std::istreambuf_iterator<char>(in), {});
    for (const auto &[key, value] : changes) {
      const size_t at = ini.find("\n" + key + "=");
      EXPECT_NE(std::string::npos, at) << key;
      if (at == std::string::npos) continue;
      const size_t end = ini.find('\n', at + 1);
      ini.replace(at + 1, end - at - 1, key + "=" + value);
    }
    return ini;
  }

  // Starts the program with those INI changes and its sound through
  // `audio_driver` (SDL's name; one that does not exist leaves it without a
  // sound device), and waits for its window.
  void start_vantor(const std::vector<std::pair<std::string, std::string>> &changes,
                    const std::string &audio_driver = "dummy") {
    start_vantor_with(shipped_ini(changes), {}, {"SDL_AUDIODRIVER=" + audio_driver});
  }
  // The program with this INI, these arguments and more environment (which
  // may name another SDL_AUDIODRIVER than the dummy one).
  void start_vantor_with(const std::string &ini, const std::vector<std::string> &args = {},
                         const std::vector<std::string> &env = {}) {
    if (!fs::exists(folder.file("vantor")))
      fs::copy_file(std::string(VANTOR_BIN_DIR) + "/vantor", folder.file("vantor"));
    folder.write("vantor.ini", ini);
    window = 0;
    std::vector<std::string> argv{"./vantor"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment{"DISPLAY=" + display_name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    environment.insert(environment.end(), env.begin(), env.end());  // putenv in order: later entries win
    vantor = spawn(argv, environment, folder.path(), folder.file("out.txt"));
    ASSERT_TRUE(wait_for([&] { return main_window() != 0; }, 15000)) << folder.read("out.txt");
  }
  // Waits for the program's end; its exit code, or -1 when it runs on.
  int program_exit(int limit_ms) {
    const int code = wait_exit(vantor, limit_ms);
    if (code != -1) vantor = -1;
    return code;
  }
  std::string output() const { return folder.read("out.txt"); }

  Window main_window() {
    const Window w = find_window(display, DefaultRootWindow(display), "VantorPlimby");
    if (w) window = w;
    return window;
  }
  Window window_named(const char *name) { return find_window(display, DefaultRootWindow(display), name); }
  Capture shown() { return capture(display, main_window()); }
  bool window_size(int &w, int &h) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, main_window(), &a)) return false;
    w = a.width;
    h = a.height;
    return true;
  }

  void xdotool(const std::string &args) { run_command("DISPLAY=" + display_name + " xdotool " + args); }

  // One key or chord ("F5", "alt+F5", "ctrl+shift+F12") by xdotool's names,
  // then a pause as between a person's presses.
  void press(Press how, const std::string &chord) {
    if (how == Press::Tapped) {
      xdotool("key " + chord);
    } else {
      std::vector<std::string> keys;
      for (size_t at = 0;;) {
        const size_t plus = chord.find('+', at);
        keys.push_back(chord.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
        if (plus == std::string::npos) break;
        at = plus + 1;
      }
      std::string down, up;
      for (const std::string &k : keys) down += " " + k;
      for (auto k = keys.rbegin(); k != keys.rend(); ++k) up += " " + *k;
      xdotool("keydown" + down);
      sleep_ms(150);
      xdotool("keyup" + up);
    }
    sleep_ms(150);
  }
  void type(Press how, std::initializer_list<const char *> keys) {
    for (const char *k : keys) press(how, k);
  }

  // The main window has the focus and takes keys: the first key is pressed
  // until the bottom text line changes (the machine ignores the keyboard for
  // 20 frames after the focus comes, and a busy host may take a while to
  // see the focus at all). The line starts at `line_y`, 8 ZX lines of
  // `scale` window pixels each.
  void focus_and_type_first(Press how, const char *key, int line_y, int scale) {
    xdotool("windowfocus --sync " + std::to_string(main_window()));
    Capture before;
    ASSERT_TRUE(wait_for([&] { return (before = shown()).width > 0; }, 5000));
    auto bottom_line_changed = [&] {
      const Capture now = shown();
      if (now.width != before.width || now.height != before.height) return false;
      for (int y = line_y; y < line_y + 8 * scale; ++y)
        for (int x = 0; x < now.width; ++x)
          if (dark(now.at(x, y)) != dark(before.at(x, y))) return true;
      return false;
    };
    bool taken = false;
    for (int attempt = 0; attempt < 10 && !taken; ++attempt) {
      sleep_ms(500);
      press(how, key);
      taken = wait_for(bottom_line_changed, 1000);
    }
    ASSERT_TRUE(taken) << "no key reached the machine\n" << output();
  }

  std::string display_name;
  pid_t xvfb = -1, vantor = -1;
  Display *display = nullptr;
  Window window = 0;
  TestFolder folder;
};

#endif

}  // namespace x_session
