// The "Emulation Settings" property sheet: its frame (opening, the pages in
// their order, the copy-back and the re-apply after closing) and the pages
// built so far, MEMORY, VIDEO, ULA and HDD, with the frame resampler's
// settings dialog. Pages edit config_edit only; OK copies it into config and
// apply_config makes it live. Nothing is written to the INI file: a change
// lasts for the run.
//
// Every page follows one protocol: Init fills its lists, PSN_SETACTIVE loads
// the controls from config_edit (a filling flag makes the page ignore the
// change notices of its own loading) and remembers the page's title,
// PSN_KILLACTIVE stores the controls back, PSN_APPLY and PSN_RESET set and
// clear settings_applied.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "config/settings.h"

class Dialog;
struct DialogEvent;

extern uint8_t settings_applied;           // a page saw PSN_APPLY
extern const char *settings_last_page;     // title of the page last shown; the next opening starts there
extern Dialog *settings_page_window;       // the page handling the current message

// "main.settings" and "mon.settings" (which then restores the monitor's
// 640 x 480 picture).
void open_settings();
void open_settings_from_monitor();

intptr_t memory_page_proc(Dialog &page, const DialogEvent &event);
intptr_t video_page_proc(Dialog &page, const DialogEvent &event);
intptr_t ula_page_proc(Dialog &page, const DialogEvent &event);
intptr_t hdd_page_proc(Dialog &page, const DialogEvent &event);
intptr_t resampler_dialog_proc(Dialog &dialog, const DialogEvent &event);

// What a page does at each step of the protocol; run_settings_page is the
// page procedure's shared body (settings_page_window, the notices, the
// filling flag, the remembered title).
struct SettingsPage {
  const char *title;                                  // remembered when the page is shown
  void (*fill)(Dialog &page);                         // Init: the lists
  void (*load)(Dialog &page);                         // PSN_SETACTIVE: the controls from config_edit
  void (*store)(Dialog &page);                        // PSN_KILLACTIVE: the controls into config_edit
  void (*command)(Dialog &page, const DialogEvent &); // commands, ignored while *filling
  const bool *filling;
  int (*apply)(Dialog &page) = nullptr;               // PSN_APPLY: PSNRET_*; a refusal keeps the sheet open
  void (*updown)(Dialog &page, int id, int step) = nullptr;  // whatever the filling flag
};
intptr_t run_settings_page(const SettingsPage &page, Dialog &dialog, const DialogEvent &event);

// A check box that shows and stores a one-byte setting of config_edit.
struct ConfigCheck {
  int id;
  uint8_t ConfigRecord::*field;
};
void load_checks(Dialog &page, std::span<const ConfigCheck> checks);
void store_checks(Dialog &page, std::span<const ConfigCheck> checks);

// MEMORY page helpers.
// Whether ROM set `name` ("ROM.<name>") names the four paths config_edit
// has (compared without regard to case).
bool romset_matches(const char *name);
// "Select ROM": true with the chosen file in `path` (PATH_LEN characters);
// rom_dialog_folder follows the choice.
bool choose_rom_file(char *path);

// HDD page helpers (on settings_page_window).
void show_hdd_device(int device);
void choose_hdd_device(int device);
// "- 1,048,576 bytes" for 2048 sectors of 512 bytes.
std::string byte_count_text(uint64_t sectors);
void format_byte_count(int control, uint64_t sectors);
