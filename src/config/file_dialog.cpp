// Load and save file dialog: a folder browser with a filter list, the
// TR-DOS catalogue panel, and the load dialog's drive choice.
#include "config/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "config/settings.h"
#include "host/console.h"
#include "host/dialogs.h"
#include "platform/dialog_model.h"
#include "platform/dialog_resources.h"
#include "storage/file_loader.h"
#include "storage/file_types.h"

namespace fs = std::filesystem;

namespace {

const char* const LOAD_TITLE = "Load Snapshot / Disk / Tape";
const char* const SAVE_TITLE = "Save Snapshot / Disk / Tape as";

// Follows symbolic links, as stat does. An empty path, a missing one or a failed stat all count as
// "not a folder", which choose relies on when folder_of has nothing to return.
bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The root keeps its slash, so that going up from "/a" gives "/" and not an empty string.
// "/a/b.trd" gives "/a", and a bare "b.trd" gives "".
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An absolute name replaces the folder, so a full path typed into the name box works from wherever
// the browser stands. The test for a trailing slash keeps "/" plus "a" from becoming "//a".
std::string join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Tries the masks between semicolons one by one; one match is enough. For "*.sna;*.z80" the first
// mask ends at 5, the second starts at 6 and ends at the string's length 11, and the next start,
// 12, ends the loop. Empty masks, as from a doubled semicolon, match nothing.
bool matches_patterns(const std::string& name, const std::string& patterns) {
  size_t at = 0;
  while (at <= patterns.size()) {
    size_t end = patterns.find(';', at);
    if (end == std::string::npos) end = patterns.size();
    const std::string mask = patterns.substr(at, end - at);
    if (!mask.empty() && match_wildcard(name.c_str(), mask.c_str())) return true;
    at = end + 1;
  }
  return false;
}

// The casts matter: tolower is undefined for negative values, which bytes of UTF-8 names have
// where char is signed.
bool less_nocase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

const char* dialog_title(const FileDialogRequest& request) {
  if (request.title && request.title[0]) return request.title;
  return request.save ? SAVE_TITLE : LOAD_TITLE;
}

// The result is read as the starting folder and written with up to PATH_LEN bytes after a
// successful choice, so a folder buffer supplied by a caller must be that large.
char* request_folder(const FileDialogRequest& request) { return request.folder ? request.folder : file_dialog_folder; }

// The browser's state while it runs.
struct Browser {
  FileDialogRequest* request;
  std::string folder;
  // Row i of IDC_FILE_LIST is entries[i]: selections index this vector directly, so both must be
  // filled together and in the same order. The trailing slash is the only mark that tells a folder
  // from a file.
  std::vector<std::string> entries;  // folders end in '/'
};

// Rebuilds the list for the current folder and the chosen filter. Patterns apply to files only, so
// folders stay reachable under every filter; without a valid filter selection "*" is used.
void list_folder(Dialog& d, Browser& b) {
  std::vector<std::string> folders, files;
  const int f = d.selection(IDC_FILE_TYPES);
  const std::string patterns =
      f >= 0 && f < int(b.request->filters.size()) ? b.request->filters[f].patterns : std::string("*");
  std::error_code ec;
  // The error_code overloads keep an unreadable folder from throwing: the loop ends and the list
  // shows what was read so far, perhaps nothing.
  for (fs::directory_iterator it(b.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names with a leading dot are left out of the list, but one typed into the name box still
    // goes through choose.
    if (name.empty() || name[0] == '.') continue;
    std::error_code ec2;
    if (it->is_directory(ec2)) folders.push_back(name + "/");
    else if (matches_patterns(name, patterns)) files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), less_nocase);
  std::sort(files.begin(), files.end(), less_nocase);
  b.entries = folders;
  b.entries.insert(b.entries.end(), files.begin(), files.end());
  d.clear_items(IDC_FILE_LIST);
  for (const std::string& e : b.entries) d.add_item(IDC_FILE_LIST, e);
  d.set_text(IDC_FILE_FOLDER, b.folder);
  d.clear_rows(IDC_PREVIEW_LIST);
}

void refresh_preview(Dialog& d, Browser& b) {
  d.clear_rows(IDC_PREVIEW_LIST);
  const int i = d.selection(IDC_FILE_LIST);
  if (i < 0 || i >= int(b.entries.size())) return;
  for (auto& row : preview_rows(join(b.folder, b.entries[i]), d.checked(IDC_BASIC_ONLY), d.checked(IDC_SHOW_ERASED)))
    d.add_row(IDC_PREVIEW_LIST, std::move(row));
}

// Resolves links and ".." before listing, so that "/a/b/.." is shown as "/a" and the Up button,
// which just cuts the last component, moves to the real parent. If the path cannot be resolved it
// is used as given.
void enter_folder(Dialog& d, Browser& b, const std::string& folder) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(folder, ec);
  b.folder = ec ? folder : canonical.string();
  list_folder(d, b);
}

// OK: a folder name opens the folder; a file name ends the dialog, after
// the question when a save would replace a file.
void choose(Dialog& d, Browser& b) {
  std::string name = d.text(IDC_FILE_NAME);
  if (name.empty()) {
    const int i = d.selection(IDC_FILE_LIST);
    if (i >= 0 && i < int(b.entries.size()) && b.entries[i].back() == '/')
      enter_folder(d, b, join(b.folder, b.entries[i]));
    return;
  }
  std::string path = join(b.folder, name);
  if (is_folder(path)) {
    d.set_text(IDC_FILE_NAME, "");
    enter_folder(d, b, path);
    return;
  }
  if (b.request->save) {
    // The extension is added before the existence checks, so that the replace question concerns
    // the file that would really be written: "game" with the default "sna" asks about "game.sna".
    // Both strings change together because name goes into the messages and path into the result.
    name = with_default_extension(name, b.request->default_extension);
    path = with_default_extension(path, b.request->default_extension);
  }
  const char* title = dialog_title(*b.request);  // the dialog's own title for its questions
  const bool missing = !is_file(path);
  if (!b.request->save && missing && b.request->file_must_exist && !b.request->create_prompt) {
    message_box((name + "\nFile not found.\nCheck the file name and try again.").c_str(), title, Buttons::Ok,
                BoxIcon::Warning);
    return;
  }
  // A file about to be created needs an existing folder. A load of an existing file skips this
  // test, since its folder must be there.
  if (b.request->save || missing) {
    if (!is_folder(folder_of(path))) {
      message_box((name + "\nPath does not exist.\nCheck the path and try again.").c_str(), title, Buttons::Ok,
                  BoxIcon::Warning);
      return;
    }
  }
  if (!b.request->save && missing && b.request->create_prompt &&
      message_box((name + "\nThis file does not exist.\nDo you want to create it?").c_str(), title, Buttons::YesNo,
                  BoxIcon::Question) != ANSWER_YES)
    return;
  if (b.request->save) {
    std::error_code ec;
    if (fs::exists(path, ec) && message_box((name + " already exists.\nDo you want to replace it?").c_str(), title,
                                            Buttons::YesNo, BoxIcon::Warning) != ANSWER_YES)
      return;
  }
  b.request->name = path;
  // Filter indices in requests count from 1, list selections from 0. A list without a selection
  // (-1) gives 1, the first filter.
  b.request->filter_index = unsigned(std::max(0, d.selection(IDC_FILE_TYPES)) + 1);
  d.end(IDOK);
}

intptr_t browser_proc(Browser& s, Dialog& d, const DialogEvent& e) {
  switch (e.message) {
    case DialogMessage::Init: {
      d.set_caption(dialog_title(*s.request));
      d.set_text(IDOK, s.request->save ? "&Save" : "&Open");
      for (const FileFilter& f : s.request->filters) d.add_item(IDC_FILE_TYPES, f.name);
      // The reverse step of choose: index 2 selects row 1, while 0 or an index beyond the filters
      // selects row 0. The selection must be set before enter_folder below, because list_folder
      // takes its patterns from it.
      const unsigned index = s.request->filter_index ? s.request->filter_index - 1 : 0;
      d.set_selection(IDC_FILE_TYPES, index < s.request->filters.size() ? int(index) : 0);
      d.set_columns(IDC_PREVIEW_LIST, {"Filename", "Ext", "Size"}, {80, 40, 50});
      for (int id : {IDC_PREVIEW_LABEL, IDC_BASIC_ONLY, IDC_SHOW_ERASED, IDC_PREVIEW_LIST})
        d.show(id, s.request->catalogue);
      d.set_text(IDC_FILE_NAME, s.request->name);
      std::error_code ec;
      const char* folder = request_folder(*s.request);
      enter_folder(d, s, folder[0] ? std::string(folder) : fs::current_path(ec).string());
      d.set_focus(IDC_FILE_NAME);
      return 0;
    }
    case DialogMessage::Size: {
      Control& list = d.control(IDC_PREVIEW_LIST);
      list.h = std::max(30, d.h - list.res.y - 6);
      return 0;
    }
    case DialogMessage::Notify: return 0;
    case DialogMessage::Command: break;
    default: return 0;
  }
  switch (e.id) {
    case IDC_FILE_UP:
      // folder_of gives "" for a folder without a slash; the root is opened then. At "/" the
      // button stays there.
      if (e.code == BN_CLICKED) enter_folder(d, s, folder_of(s.folder).empty() ? "/" : folder_of(s.folder));
      break;
    case IDC_FILE_LIST: {
      const int i = d.selection(IDC_FILE_LIST);
      if (i < 0 || i >= int(s.entries.size())) break;
      const bool folder = s.entries[i].back() == '/';
      if (e.code == LBN_SELCHANGE) {
        if (!folder) d.set_text(IDC_FILE_NAME, s.entries[i]);
        refresh_preview(d, s);
      } else if (e.code == LBN_DBLCLK) {
        if (folder) {
          enter_folder(d, s, join(s.folder, s.entries[i]));
        } else {
          d.set_text(IDC_FILE_NAME, s.entries[i]);
          choose(d, s);
        }
      }
      break;
    }
    case IDC_FILE_TYPES:
      if (e.code == CBN_SELCHANGE) list_folder(d, s);
      break;
    case IDC_BASIC_ONLY:
    case IDC_SHOW_ERASED: refresh_preview(d, s); break;
    case IDOK:
      if (e.code == BN_CLICKED) choose(d, s);
      break;
    case IDCANCEL: d.end(IDCANCEL); break;
  }
  return 0;
}

void print_dialog_error(uint32_t code) {
  if (!code) return;
  set_console_color(CON_ERROR);
  std::printf("Error while selecting file. Code is 0x%08X\n", code);
  set_console_color(CON_NORMAL);
}

// The save dialog on a terminal (no display, no script): the proposed name,
// or the name typed; "-" cancels.
bool terminal_save(SaveDialogRequest& request) {
  // The index counts from 1 and is used on the filters in the prompt, so an index out of range
  // cancels the save before it is read.
  if (request.filter_index < 1 || request.filter_index > request.filters.size()) return false;
  std::printf("%s [%s] (%s): ", request.title, request.name, request.filters[request.filter_index - 1].text.c_str());
  std::fflush(stdout);
  char line[512];
  // Input is read only from a real terminal. With redirected input, or at end of file, the
  // proposed name is taken without waiting; an empty line keeps it too.
  if (isatty(0) && std::fgets(line, sizeof line, stdin)) {
    line[std::strcspn(line, "\r\n")] = 0;
    if (!std::strcmp(line, "-")) return false;
    if (line[0]) std::snprintf(request.name, sizeof request.name, "%s", line);
  } else {
    std::printf("\n");
  }
  return request.name[0] != 0;
}

// The chosen name with the request's default extension; false when that
// no longer fits.
bool add_default_extension(SaveDialogRequest& request) {
  const std::string name = with_default_extension(request.name, request.default_extension);
  // A name as long as the buffer is refused as well, since the terminating zero needs a byte.
  // Without this test snprintf would cut the name and the save would go to another file.
  if (name.size() >= sizeof request.name) return false;
  std::snprintf(request.name, sizeof request.name, "%s", name.c_str());
  return true;
}

}  // namespace

// Only the part after the last slash is searched for a dot: "/my.disks/game" gets the extension,
// "/disks/game.v1" stays as it is.
std::string with_default_extension(const std::string& path, const char* extension) {
  if (!extension || !extension[0]) return path;
  const size_t slash = path.rfind('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.find('.') == std::string::npos ? path + "." + extension : path;
}

// Runs the browser until it ends. On success the name is a path joined to the browsed folder, and
// that folder is remembered for the next dialog; a cancel or a name too long for max_name leaves
// the remembered folder alone.
bool run_file_dialog(FileDialogRequest& request) {
  request.error = 0;
  Browser browser{&request, {}, {}};
  const intptr_t result = run_modal_dialog(
      file_dialog_resource, [&browser](Dialog& d, const DialogEvent& e) { return browser_proc(browser, d, e); });
  if (result != IDOK) return false;
  if (request.name.size() >= request.max_name) {
    request.error = FILE_ERROR_BUFFER_TOO_SMALL;
    print_dialog_error(request.error);
    return false;
  }
  std::snprintf(request_folder(request), PATH_LEN, "%s", folder_of(request.name).c_str());
  return true;
}

std::vector<FileFilter> load_dialog_filters() {
  std::string archives;
  // The list is a run of zero-terminated pairs, extension then command, closed by an empty
  // extension. Each extension is added with its semicolon in front, so the result can follow a
  // non-empty pattern list directly: "zip" adds ";*.zip".
  for (const char* p = archiver_commands; *p;) {
    archives += ";*.";
    archives += p;
    p += std::strlen(p) + 1;  // the extension
    p += std::strlen(p) + 1;  // its command
  }
  if (!config.beta128) return {{"ZX files (sna,z80,tap,tzx,csw)", "*.sna;*.z80;*.tap;*.tzx;*.csw" + archives}};
  const std::string disks = "*.trd;*.scl;*.fdi;*.udi;*.td0;*.isd;*.pro;*.$?" + archives;
  // The order is part of the result: load_file_dialog turns the filter's position into the drive
  // number, so "Disk B" must stay second (drive 1) and "Disk D" fourth (drive 3). The first filter
  // stands for drive 0.
  return {
      {"all (sna,z80,sp,tap,tzx,csw,trd,scl,fdi,td0,udi,isd,pro,hobeta)",
       "*.sna;*.z80;*.sp;*.tap;*.tzx;*.csw;*.trd;*.scl;*.td0;*.udi;*.fdi;*.isd;*.pro;*.$?;*.!?" + archives},
      {"Disk B (trd,scl,fdi,td0,udi,isd,pro,hobeta)", disks},
      {"Disk C (trd,scl,fdi,td0,udi,isd,pro,hobeta)", disks},
      {"Disk D (trd,scl,fdi,td0,udi,isd,pro,hobeta)", disks},
  };
}

void load_file_dialog(unsigned filter_index) {
  FileDialogRequest request;
  request.filters = load_dialog_filters();
  request.filter_index = filter_index;
  if (run_file_dialog(request)) {
    // A cancelled dialog leaves load_drive unchanged. With the Beta128 interface off there is one
    // filter, so this gives 0.
    load_drive = int32_t(request.filter_index) - 1;
    if (!load_any_file(request.name.c_str()))
      message_box(request.name.c_str(), "loading error", Buttons::Ok, BoxIcon::Error);
  }
  wait_for_input_release();
}

// Three ways to an answer: the script when it is active, the terminal when no dialog can be shown,
// otherwise the browser. The first two add the default extension here; the browser has already
// done so in choose.
bool save_file_dialog(SaveDialogRequest& request, uint32_t* error) {
  if (error) *error = 0;
  if (dialog_script.active) {
    dialog_script.requests.push_back(request);
    // An active script with no answers left counts as a cancel, and the request has been recorded
    // by then.
    if (dialog_script.saves.empty()) return false;
    ScriptedSave s = dialog_script.saves.front();
    dialog_script.saves.pop_front();
    if (!s.ok) return false;
    if (!s.name.empty()) std::snprintf(request.name, sizeof request.name, "%s", s.name.c_str());
    if (s.filter_index) request.filter_index = s.filter_index;
    return request.name[0] != 0 && add_default_extension(request);
  }
  if (!dialogs_can_show()) return terminal_save(request) && add_default_extension(request);
  FileDialogRequest r;
  r.save = true;
  r.title = request.title;
  r.default_extension = request.default_extension;
  for (const SaveFilter& f : request.filters) r.filters.push_back({f.text, f.pattern});
  r.filter_index = request.filter_index;
  r.name = request.name;
  // This overwrites the shared folder, so the load dialog may start there too, even if this save
  // is cancelled.
  if (request.initial_folder && request.initial_folder[0])
    std::snprintf(file_dialog_folder, sizeof file_dialog_folder, "%s", request.initial_folder);
  if (!run_file_dialog(r)) {
    if (error) *error = r.error;
    return false;
  }
  std::snprintf(request.name, sizeof request.name, "%s", r.name.c_str());
  request.filter_index = r.filter_index;
  return true;
}

std::vector<std::vector<std::string>> catalogue_rows(const uint8_t* table, size_t size, bool basic_only,
                                                     bool show_erased) {
  std::vector<std::vector<std::string>> rows;
  // A catalogue has 16 bytes per file and at most 128 files, 2048 bytes in all. An incomplete
  // entry at the end of a shorter table is not read.
  for (size_t at = 0; at + 16 <= size && at < 2048; at += 16) {
    const uint8_t* e = table + at;
    // In a TR-DOS catalogue a first byte of 0 marks the end and 1 an erased file. Byte 8 is the
    // type letter, 'B' for Basic, and byte 13 the length in sectors, which is what the Size column
    // shows.
    if (e[0] == 0) break;
    if (!show_erased && e[0] == 1) continue;
    if (basic_only && e[8] != 'B') continue;
    rows.push_back(
        {std::string(reinterpret_cast<const char*>(e), 8), std::string(1, char(e[8])), std::to_string(int(e[13]))});
  }
  return rows;
}

bool list_trd_catalogue(const char* path, uint8_t table[2048]) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  // A TRD image begins with the catalogue itself, so its first 2048 bytes are the table. A shorter
  // file is refused.
  const size_t n = std::fread(table, 1, 2048, f);
  std::fclose(f);
  return n == 2048;
}

bool list_scl_catalogue(const char* path, uint8_t table[2048]) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t header[9];
  bool ok = std::fread(header, 1, 9, f) == 9 && !std::memcmp(header, "SINCLAIR", 8);
  std::vector<uint8_t> entries;
  if (ok) {
    // After the signature comes the file count, then 14 bytes for each file: a count of 3 reads 42
    // bytes. A file that ends earlier is refused.
    entries.resize(size_t(header[8]) * 14);
    ok = std::fread(entries.data(), 1, entries.size(), f) == entries.size();
  }
  std::fclose(f);
  if (!ok) return false;
  // SCL entries are the first 14 bytes of TRD entries, so each is copied to a 16-byte step. The
  // zeros put an end mark after the last one, and the limit of 128 keeps a count of up to 255
  // inside the table.
  std::memset(table, 0, 2048);
  for (size_t i = 0; i < header[8] && i < 128; ++i) std::memcpy(table + i * 16, &entries[i * 14], 14);
  return true;
}

std::vector<std::vector<std::string>> preview_rows(const std::string& path, bool basic_only, bool show_erased) {
  if (path.empty() || is_folder(path)) return {};
  const size_t dot = path.find_last_of('.');
  // A slash after the last dot means that the dot belongs to a folder, as in "/my.disks/game", and
  // the file has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  uint8_t table[2048];
  bool ok;
  if (ext == "trd") ok = list_trd_catalogue(path.c_str(), table);
  else if (ext == "scl") ok = list_scl_catalogue(path.c_str(), table);
  else return {};
  if (!ok) return {};
  return catalogue_rows(table, sizeof table, basic_only, show_erased);
}

// The masks lie one after another, each ended by a zero, with an empty one closing the list. An
// empty list therefore keeps every name.
bool is_file_kept(const char* name) {
  for (const char* mask = skip_file_masks; *mask; mask += std::strlen(mask) + 1)
    if (match_wildcard(name, mask)) return false;
  return true;
}

// Ends the dialog with the row of the chosen name, or -1 on cancel. OK without a selection takes
// row 0.
intptr_t select_archive_file_proc(const std::vector<std::string>& names, Dialog& d, const DialogEvent& e) {
  if (e.message == DialogMessage::Init) {
    for (const std::string& n : names) d.add_item(IDC_MEMBER_LIST, n);
    d.set_selection(IDC_MEMBER_LIST, 0);
    d.set_focus(IDC_MEMBER_LIST);
    return 1;
  }
  if (e.message != DialogMessage::Command) return 0;
  if (e.id == IDOK || (e.id == IDC_MEMBER_LIST && e.code == LBN_DBLCLK))
    d.end(std::max(0, d.selection(IDC_MEMBER_LIST)));
  else if (e.id == IDCANCEL) d.end(-1);
  return 0;
}

int run_select_archive_file(const std::vector<std::string>& names) {
  if (names.empty()) return -1;
  const intptr_t chosen = run_modal_dialog(select_file_resource, [&names](Dialog& d, const DialogEvent& e) {
    return select_archive_file_proc(names, d, e);
  });
  // Results outside the list become -1, so callers can index names with whatever is not negative.
  return chosen >= 0 && size_t(chosen) < names.size() ? int(chosen) : -1;
}
