// load_any_file and the archive unpacking. An archiver is an outside
// program named in [ARC]; it runs without a shell (the archive name is one
// argument, whatever characters it holds) in a private folder that is
// removed afterwards.
#include "storage/file_loader.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "config/settings.h"
#include "host/console.h"
#include "host/dialog_stubs.h"
#include "host/host_input.h"
#include "host/select_file_dialog.h"
#include "platform/spawn.h"
#include "storage/disk_images.h"
#include "storage/disk_writers.h"
#include "storage/snapshots.h"
#include "storage/tape_image.h"
#include "storage/wd1793.h"

namespace fs = std::filesystem;

int32_t load_drive = -1;
uint8_t drive_loaded[4];
std::vector<std::string> archive_members;
std::string archive_choice;

namespace {

// Archives inside archives are unpacked, but only this deep.
constexpr int MAX_ARCHIVE_DEPTH = 3;
int archive_depth = 0;

// The key or click that closed a box must not reach the emulated machine.
// Bounded, so a key that keeps repeating cannot hold the loader here.
void drain_input() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 100 && pump_messages(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool skipped_member(const char *name) {
  for (const char *mask = skip_file_masks; *mask; mask += std::strlen(mask) + 1)
    if (match_wildcard(name, mask)) return true;
  return false;
}

// One archiver attempt: 0 not taken (try the next archiver), 1 a member
// loaded, -1 the archive was handled but nothing loaded.
int run_archiver(const char *command, const char *name) {
  const std::string folder = make_private_temp_folder();
  if (folder.empty()) {
    print_error("cannot create a folder to unpack the archive in");
    return 0;
  }
  std::error_code ec;
  const std::string archive = fs::absolute(name, ec).string();
  set_console_color(CON_NORMAL);
  int result = 0;
  const int code = run_program(split_command_line(command, ec ? name : archive.c_str()), folder.c_str());
  bool go_on = code >= 0;
  if (code > 0 && message_box("Broken archive", "", Buttons::OkCancel, BoxIcon::Error) == ANSWER_CANCEL) go_on = false;
  if (go_on) {
    archive_members = list_archive_members(folder);
    int chosen = -1;
    if (archive_members.size() == 1) chosen = 0;
    else if (archive_members.size() > 1) chosen = select_file_dialog(archive_members);
    else message_box("Empty archive!", "", Buttons::Ok, BoxIcon::Error);
    result = -1;
    if (chosen >= 0) {
      archive_choice = (fs::path(folder) / archive_members[size_t(chosen)]).string();
      const std::string path = archive_choice;
      const uint8_t r = load_any_file(path.c_str());
      if (r) result = r;
      else message_box("loading error", path.c_str(), Buttons::Ok, BoxIcon::Error);
    }
    archive_choice.clear();
  }
  remove_folder_tree(folder);
  return result;
}

uint8_t load_disk(const char *name, FileType t) {
  int32_t d = load_drive;
  if (d < 0 || d > 3) {
    int last = -1;
    for (int i = 0; i < 4; ++i)
      if (drive_loaded[i]) last = i;
    if (last < 0) d = 0;
    else d = t == FT_HOBETA ? last : (last + 1) % 4;
    load_drive = d;
  }
  for (int x = 0; x < 4; ++x) {
    if (x == d || strcasecmp(fdc.drives[x].file_name, name) != 0) continue;
    char text[] = "This disk image is already loaded to drive X:\nDo you still want to load it to drive Y:?";
    *std::strchr(text, 'X') = char('A' + x);
    *std::strchr(text, 'Y') = char('A' + d);
    if (message_box(text, "Warning", Buttons::YesNo, BoxIcon::Warning) == ANSWER_NO) return 1;
  }
  if (confirm_save_disk(d) == 0) return 0;
  const uint8_t r = load_disk_image(d, t);
  if (!r) return 0;
  if (config.boot[0]) add_boot_file(fdc.drives[d]);
  std::snprintf(fdc.drives[d].file_name, sizeof fdc.drives[d].file_name, "%s", name);
  if (access(name, W_OK) != 0) config.write_protect[d] = 1;
  drive_loaded[d] = 1;
  fdc.drives[d].save_format = t == FT_SCL || t == FT_HOBETA ? FT_TRD : t;
  const char *slash = std::strrchr(name, '/');
  const std::string title = std::string(slash ? slash + 1 : name) + " - VantorPlimby";
  set_main_window_title(title.c_str());
  return r;
}

}  // namespace

std::vector<std::string> list_archive_members(const std::string &folder) {
  std::vector<std::string> members;
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
    // Folders, links (which could point anywhere) and anything odd are passed over.
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    const std::string member = entry.path().filename().string();
    if (!skipped_member(member.c_str())) members.push_back(member);
  }
  return members;
}

int unpack_archive(const char *name) {
  const char *dot = std::strrchr(name, '.');
  if (dot && std::strchr(dot, '/')) dot = nullptr;  // a dot in a folder name is no extension
  if (!dot) return 0;
  if (archive_depth >= MAX_ARCHIVE_DEPTH) {
    print_errorf("archives nested deeper than %d are not unpacked", MAX_ARCHIVE_DEPTH);
    return 0;
  }
  const char *ext = dot + 1;
  for (const char *p = archiver_commands; *p;) {
    const char *key = p;
    const char *command = key + std::strlen(key) + 1;
    p = command + std::strlen(command) + 1;
    if (strcasecmp(key, ext) != 0) continue;
    ++archive_depth;
    const int r = run_archiver(command, name);
    --archive_depth;
    drain_input();
    if (r) return r > 0 ? 1 : 0;
  }
  drain_input();
  return 0;
}

uint8_t load_any_file(const char *name) {
  if (unpack_archive(name)) return 1;
  return load_detected_file(name, read_and_detect(name));
}

uint8_t load_detected_file(const char *name, FileType t) {
  switch (t) {
    case FT_SP: return load_sp() ? 1 : 0;
    case FT_SNA48: return load_sna48() ? 1 : 0;
    case FT_SNA128: return load_sna128() ? 1 : 0;
    case FT_Z80: return load_z80() ? 1 : 0;
    case FT_TAP: return load_tap() ? 1 : 0;
    case FT_TZX: return load_tzx() ? 1 : 0;
    case FT_CSW: return load_csw() ? 1 : 0;
    case FT_CANT_OPEN:
    case FT_UNKNOWN:
    case FT_TOO_BIG: return 0;
    default: return load_disk(name, t);
  }
}
