// The "Emulation Settings" property sheet: its frame (opening, the pages in
// their order, the copy-back and the re-apply after closing) and the pages
// MEMORY, VIDEO, ULA, HDD, EFF7, AY, SOUND, INPUT, TAPE, Beta128 and LEDS,
// with the frame resampler's settings dialog. Pages edit config_edit; OK
// copies it into config and apply_config makes it live. A few controls act
// on the running machine at once and no Cancel takes them back: the EFF7
// latch, the tape's next block, the floppy drives' Load, Remove and Save,
// and the saving of the General Sound module. Nothing is written to the INI
// file: a change lasts for the run.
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
#include "sound/gs_services.h"

class Dialog;
struct DialogEvent;

extern uint8_t settings_applied;        // a page saw PSN_APPLY
extern const char *settings_last_page;  // title of the page last shown; the next opening starts there
extern Dialog *settings_page_window;    // the page handling the current message

// "main.settings" and "mon.settings" (which then restores the monitor's
// 640 x 480 picture).
void open_settings();
void open_settings_from_monitor();

intptr_t memory_page_proc(Dialog &page, const DialogEvent &event);
intptr_t video_page_proc(Dialog &page, const DialogEvent &event);
intptr_t ula_page_proc(Dialog &page, const DialogEvent &event);
intptr_t hdd_page_proc(Dialog &page, const DialogEvent &event);
intptr_t eff7_page_proc(Dialog &page, const DialogEvent &event);
intptr_t ay_page_proc(Dialog &page, const DialogEvent &event);
intptr_t sound_page_proc(Dialog &page, const DialogEvent &event);
intptr_t input_page_proc(Dialog &page, const DialogEvent &event);
intptr_t tape_page_proc(Dialog &page, const DialogEvent &event);
intptr_t beta128_page_proc(Dialog &page, const DialogEvent &event);
intptr_t leds_page_proc(Dialog &page, const DialogEvent &event);
intptr_t resampler_dialog_proc(Dialog &dialog, const DialogEvent &event);

// What a page does at each step of the protocol; run_settings_page is the
// page procedure's shared body (settings_page_window, the notices, the
// filling flag, the remembered title).
// Null hooks do nothing; a page without a filling flag is never filling.
struct SettingsPage {
  const char *title;                                   // remembered when the page is shown
  void (*fill)(Dialog &page);                          // Init: the lists
  void (*load)(Dialog &page);                          // PSN_SETACTIVE: the controls from config_edit
  void (*store)(Dialog &page);                         // PSN_KILLACTIVE: the controls into config_edit
  void (*command)(Dialog &page, const DialogEvent &);  // commands, ignored while *filling
  const bool *filling = nullptr;
  int (*apply)(Dialog &page) = nullptr;                      // PSN_APPLY: PSNRET_*; a refusal keeps the sheet open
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

// A radio group and the values its buttons stand for.
struct RadioValue {
  int id;
  uint8_t value;
};
void check_by_value(Dialog &page, std::span<const RadioValue> group, uint8_t value);
// None checked keeps the value.
void store_checked(Dialog &page, std::span<const RadioValue> group, uint8_t &value);

// MEMORY page helpers.
// Whether ROM set `name` ("ROM.<name>") names the four paths config_edit
// has (compared without regard to case).
bool romset_matches(const char *name);
// "Select ROM": true with the chosen file in `path` (PATH_LEN characters);
// rom_dialog_folder follows the choice.
bool choose_rom_file(char *path);

// SOUND page helpers. The loaded General Sound module comes from
// gs_loaded_module (tests put a module of their own in its place).
extern GsModule (*gs_module_source)();
// The file name a module title proposes: control bytes and the characters
// no file name may hold become blanks; trailing blanks go.
std::string module_file_name(const uint8_t *title, size_t length);

// INPUT page helpers. "NONE", then "COM%d:" for every host port with a UART
// (COMn is /dev/ttyS(n-1)) and the port the modem holds.
void list_com_ports(Dialog &page, int combo);
// The port of the entry chosen in `combo`: 0 for "NONE" or a text that is
// not "COM%d"; with none chosen, config_edit's port.
uint32_t com_port_of(Dialog &page, int combo);

// HDD page helpers (on settings_page_window).
void show_hdd_device(int device);
void choose_hdd_device(int device);
// "- 1,048,576 bytes" for 2048 sectors of 512 bytes.
std::string byte_count_text(uint64_t sectors);
void format_byte_count(int control, uint64_t sectors);
