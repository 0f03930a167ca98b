// The emulator's main commands, run from their hot keys between two
// emulated frames: pause, full screen, indicators, maximum speed, the tape,
// resets and NMIs into a chosen ROM, quick snapshots, the save dialog,
// sticky keys, autofire, the ATM PC-keyboard mode, pasted text and the
// window sizes. Each reports on the status line.
#pragma once

#include <cstdint>
#include <string>

// Set while pause_emulation waits for a key; the window ignores focus
// changes meanwhile.
extern uint8_t pause_active;

void enter_monitor();
void pause_emulation();
void toggle_fullscreen();
void toggle_leds();
void toggle_max_speed();
// "Max speed: YES" or "NO" on the status line, as [SOUND] Enabled stands.
void show_max_speed_status();
void toggle_tape();

void reset_to_basic128();
void reset_to_service();
void reset_to_basic48_locked();
void reset_to_basic();
void reset_to_dos();
void reset_to_cache();
void nmi_in_place();
void nmi_to_dos();
void nmi_to_cache();
// The common steps: "Reset to <ROM>" and a reset into ROM mode `kind`; an
// NMI into ROM mode `kind` (0 keeps the paging).
void reset_to_rom(int kind);
void nmi_to_rom(int kind);

// The settings sheet at its TAPE page.
void open_tape_browser();
void save_with_dialog();
void load_with_dialog();

// Writes the machine as an SNA to `name` in the program folder. The old
// file is replaced only once the new one is complete.
void quick_save_to(const char *name);
void quick_save1();
void quick_save2();
void quick_save3();
void quick_load1();
void quick_load2();
void quick_load3();

void toggle_keystick();
void toggle_autofire();
void toggle_xt_keyboard();
void paste_text();
void copy_clipboard_to_typer();

void set_window_single();
void set_window_double();
void maximize_window();

// Where the commands read the host's clipboard text and the pause its
// input events; tests replace them.
extern bool (*clipboard_text_source)(std::string &text);
extern uint32_t (*pause_event_source)();

// Status line: "<what>: not available" for a command whose unit is missing.
void report_not_available(const char *what);
