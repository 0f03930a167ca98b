// HTML help: a copy of the help file with every {placeholder} expanded
// (action names into their [SYSTEM.KEYS] bindings, {?x}/{?y} into the
// window size) is written into a private temporary folder and handed to the
// opener program.
#pragma once

#include <string>

// The program that shows the copy, as a command line: "%s" is replaced by
// the page's URL (appended when absent). Tests put a recorder here so no
// browser ever starts.
extern std::string help_opener;
// The owner window's outer size (the main window by default).
extern void (*help_window_size)(int& width, int& height);

void show_html_help(const char* anchor);  // null: no anchor
void show_help();                         // "main.help"
void show_monitor_help();                 // "mon.help": at "monitor_keys"
// Removes the private folder of the copy (the exit path).
void unload_help_libraries();

// The expansion itself, from the help text to the copy's text.
std::string expand_help_text(const std::string& text, int window_width, int window_height);
// Where the last copy was written ("" before the first).
const std::string& help_copy_path();
