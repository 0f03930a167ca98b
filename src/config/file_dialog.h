// The load and save file dialog: our own browser on the dialog layer with
// the TR-DOS catalogue panel, the load dialog's filters and drive choice,
// the remembered folder, and the [ARC] SkipFiles test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Dialog;
struct DialogEvent;

struct FileFilter {
  std::string name;      // "Disk B (trd,scl,...)"
  std::string patterns;  // "*.trd;*.scl;..."
};

struct FileDialogRequest {
  bool save = false;
  const char* title = nullptr;  // null or empty: the load or save dialog's usual title
  char* folder = nullptr;       // where it starts and what remembers the chosen folder
                                // (PATH_LEN characters); null: file_dialog_folder
  bool file_must_exist = true;  // open: only an existing file is taken
  bool create_prompt = false;   // open: a missing file in an existing folder is
                                // taken once the user agrees to create it
  size_t max_name = 512;        // the caller's room for the path, NUL included
  bool catalogue = true;        // the TR-DOS catalogue panel (the load and save dialogs)
  std::vector<FileFilter> filters;
  const char* default_extension = nullptr;  // save: added to a chosen name without one
  unsigned filter_index = 1;                // 1-based; 0 shows the first; out: the chosen one
  std::string name;                         // in: the proposed name; out: the chosen path
  uint32_t error = 0;                       // out: an extended error code, 0 for a plain cancel
};

// The common part of every file dialog: title, folder, panel. True with the
// chosen path and filter; on success the request's folder (file_dialog_folder
// unless it names another) becomes the file's folder. A failure with an
// error code prints it on the console.
bool run_file_dialog(FileDialogRequest& request);
// `path` with ".extension" added when its file name has no extension (and
// an extension is given).
std::string with_default_extension(const std::string& path, const char* extension);

// "Load Snapshot / Disk / Tape": loads the chosen file, disk images into the
// drive that follows from the filter. `filter_index` is the filter shown
// first (0 = the first).
void load_file_dialog(unsigned filter_index);
// The load dialog's filters for the current [Beta128] and [ARC] settings.
std::vector<FileFilter> load_dialog_filters();

// The panel's rows ("Filename", "Ext", "Size") for a TR-DOS catalogue of
// 16-byte entries (at most 2048 bytes).
std::vector<std::vector<std::string>> catalogue_rows(const uint8_t* table, size_t size, bool basic_only,
                                                     bool show_erased);
// The rows for an image file by its extension (.trd, .scl); none for
// anything else, a folder, or a malformed image.
std::vector<std::vector<std::string>> preview_rows(const std::string& path, bool basic_only, bool show_erased);
bool list_trd_catalogue(const char* path, uint8_t table[2048]);
bool list_scl_catalogue(const char* path, uint8_t table[2048]);

// Dialog 117 "Select file": the chosen member's index, or -1 when
// cancelled.
int run_select_archive_file(const std::vector<std::string>& names);
intptr_t select_archive_file_proc(const std::vector<std::string>& names, Dialog& dialog, const DialogEvent& event);

// False when `name` matches a mask of [ARC] SkipFiles.
bool is_file_kept(const char* name);

// Error code of a chosen path too long for the caller's buffer.
inline constexpr uint32_t FILE_ERROR_BUFFER_TOO_SMALL = 0x3003;
