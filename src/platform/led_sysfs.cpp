// Keyboard lights through /sys/class/leds.
#include "platform/led_sysfs.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

// Takes the three keyboard lock lights over from the kernel and gives them back. Opening records
// each light's trigger and brightness before switching the trigger off; setting writes brightness
// files; closing writes the recorded values back. The shared `lights` array carries this state
// between the calls, and an entry with an empty folder is skipped.
std::string led_class_folder = "/sys/class/leds";

namespace {

struct Light {
  std::string folder;      // empty when not found
  std::string trigger;     // the trigger in force at open
  std::string brightness;  // the brightness at open
};

// Scroll, Num, Caps: the bit order of the indicator flags.
const char *const suffixes[3] = {"::scrolllock", "::numlock", "::capslock"};
// Indexed like `suffixes`, so entry i answers to bit i of the flags.
Light lights[3];
bool held;

std::string read_text(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  std::string t = s.str();
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

bool write_text(const std::string &path, const std::string &text) {
  std::ofstream f(path);
  if (!f) return false;
  f << text;
  // Flushing forces the write now, so that a refusal by the kernel shows in the stream's state.
  f.flush();
  return bool(f);
}

// The trigger file lists every trigger with the active one in brackets.
std::string active_trigger(const std::string &list) {
  // "none [kbd-numlock] timer" gives "kbd-numlock"; a list without brackets gives "none".
  const size_t a = list.find('['), b = list.find(']');
  if (a == std::string::npos || b == std::string::npos || b < a) return "none";
  return list.substr(a + 1, b - a - 1);
}

bool ends_with(const std::string &s, const char *suffix) {
  const std::string t(suffix);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool led_lights_open() {
  // Restores lights that are still held; otherwise the "none" written by the earlier open would be
  // recorded as their trigger.
  led_lights_close();
  std::vector<std::string> names;
  if (DIR *d = opendir(led_class_folder.c_str())) {
    while (dirent *e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  bool any = false;
  for (unsigned i = 0; i < 3; ++i) {
    for (const std::string &n : names) {
      if (!ends_with(n, suffixes[i])) continue;
      const std::string folder = led_class_folder + "/" + n;
      if (access((folder + "/brightness").c_str(), W_OK) != 0) continue;
      lights[i].folder = folder;
      lights[i].trigger = active_trigger(read_text(folder + "/trigger"));
      lights[i].brightness = read_text(folder + "/brightness");
      if (access((folder + "/trigger").c_str(), W_OK) == 0) write_text(folder + "/trigger", "none");
      any = true;
      break;
    }
  }
  held = any;
  return any;
}

bool led_lights_held() { return held; }

void led_lights_set(uint32_t flags) {
  if (!held) return;
  for (unsigned i = 0; i < 3; ++i)
    if (!lights[i].folder.empty()) write_text(lights[i].folder + "/brightness", (flags >> i) & 1 ? "1" : "0");
}

void led_lights_close() {
  for (Light &l : lights) {
    if (l.folder.empty()) continue;
    // Brightness goes first because writing 0 to it makes the kernel drop the active trigger,
    // which would undo a trigger restored earlier.
    if (!l.brightness.empty()) write_text(l.folder + "/brightness", l.brightness);
    if (access((l.folder + "/trigger").c_str(), W_OK) == 0) write_text(l.folder + "/trigger", l.trigger);
    l = Light{};
  }
  held = false;
}
