// HTML help: placeholder expansion into a private copy, shown by the opener.
#include "config/help.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini_reader.h"
#include "config/settings.h"
#include "debugger/debug_services.h"
#include "host/dialogs.h"
#include "host/sound_out.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "platform/sdl_video.h"
#include "platform/spawn.h"
#include "screen/filters.h"
#include "screen/palette.h"
#include "sound/sound_frame.h"

std::string help_opener = "xdg-open %s";

namespace {

void main_window_size(int& width, int& height) {
  width = height = 0;
  if (window_exists()) window_client_size(width, height);
}

std::string help_folder;  // private, made on first use
std::string copy_path;

void remove_help_folder() {
  if (!help_folder.empty()) remove_folder_tree(help_folder);
  help_folder.clear();
  copy_path.clear();
}

bool program_in_path(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string file = dirs.substr(at, end - at) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The [SYSTEM.KEYS] binding of an action as the help shows it: up to a ';'
// comment, trailing blanks dropped, inner blanks as '-'.
std::string binding_text(const std::string& name) {
  char value[256];
  // An unbound name reads "not defined" as it stands, not dashed.
  static const char missing[] = "\x01";
  ini_read_string("SYSTEM.KEYS", name.c_str(), missing, value, sizeof value, ini_path);
  if (!std::strcmp(value, missing)) return "not defined";
  std::string s = value;
  const size_t semicolon = s.find(';');
  if (semicolon != std::string::npos) s.resize(semicolon);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  for (char& c : s)
    if (c == ' ') c = '-';
  return s;
}

}  // namespace

void (*help_window_size)(int&, int&) = main_window_size;

std::string expand_help_text(const std::string& text, int window_width, int window_height) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const char c = text[at++];
    if (c != '{') {
      out += c;
      continue;
    }
    // The name runs to the '}' (dropped), the end, or 255 characters.
    std::string name;
    while (at < text.size() && name.size() < 255) {
      const char n = text[at++];
      if (n == '}') break;
      name += n;
    }
    if (!name.empty() && name[0] == '?') {
      if (name.size() > 1 && name[1] == 'x') out += std::to_string(window_width - 20);
      else if (name.size() > 1 && name[1] == 'y') out += std::to_string(window_height - 20);
    } else {
      out += binding_text(name);
    }
  }
  return out;
}

const std::string& help_copy_path() { return copy_path; }

void show_html_help(const char* anchor) {
  const std::vector<std::string> opener = split_command_line(help_opener.c_str(), "");
  if (opener.empty() || !program_in_path(opener[0])) {
    message_box("Install IE4.0 or higher to view help", "", Buttons::Ok, BoxIcon::Error);
    return;
  }
  FILE* in = std::fopen(help_path, "rb");
  if (!in) return;
  std::string text;
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
  std::fclose(in);

  // A fresh private folder each time, so the copy's name is never one that
  // another user could have prepared.
  remove_help_folder();
  help_folder = make_private_temp_folder();
  if (help_folder.empty()) return;
  static const bool cleanup_at_exit = (std::atexit(remove_help_folder), true);
  (void)cleanup_at_exit;
  copy_path = help_folder + "/vp_help.htm";
  FILE* out = std::fopen(copy_path.c_str(), "wb");
  if (!out) {
    remove_help_folder();
    return;
  }
  int width = 0, height = 0;
  help_window_size(width, height);
  const std::string copy = expand_help_text(text, width, height);
  const bool written = std::fwrite(copy.data(), 1, copy.size(), out) == copy.size();
  if (std::fclose(out) != 0 || !written) {
    remove_help_folder();
    return;
  }

  std::string url = "file://" + copy_path;
  if (anchor) url += std::string("#") + anchor;
  bool switched = false;
  if (!(temp.render_flags & (RF_GDI | RF_BLT | RF_OVERLAY | RF_16BPP | RF_32BPP))) {
    temp.render_flags |= RF_GDI;
    set_video_mode();
    build_palette();
    switched = true;
  }
  std::vector<std::string> argv = split_command_line(help_opener.c_str(), url.c_str());
  if (help_opener.find("%s") == std::string::npos) argv.push_back(url);
  run_program(argv, nullptr);
  if (debug_break) {
    temp.render_flags = RF_GDI | RF_2X | RF_640X480;
    set_video_mode();
    build_palette();
  } else if (switched) {
    apply_video_filter();
  }
  // The opener returns while the browser still reads the copy, so it stays
  // until the next help page or the program's end.
}

void show_help() {
  stop_sound();
  show_html_help(nullptr);
  restart_sound();
}

void show_monitor_help() {
  stop_sound();
  show_html_help("monitor_keys");
  restart_sound();
}

void unload_help_libraries() { remove_help_folder(); }
