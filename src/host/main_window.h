// The main window: host start-up and shut-down, the window's events (focus,
// mouse, size, close box, dropped files), its geometry in temp, the mouse
// lock and the window scale.
//
// The window is the platform layer's one window ("VantorPlimby"). There is
// no system menu here: the scale and mouse-lock commands are reached through
// their actions.
#pragma once

#include <cstdint>

struct HostEvent;

extern uint8_t window_active;  // the window has the keyboard focus

// Render flags and picture sizes for the configured filter and driver,
// before the window exists.
void compute_output_size();

// Handles one window event (the window procedure). True when the event was
// the window's own business and not input for the poll.
bool handle_window_event(const HostEvent &event);

// Client geometry into temp (client, sizes, image offset), mouse clip,
// clear_frames := 2. Run after every mode set-up and window move or resize.
void window_layout_changed();

void update_mouse_clip();
void toggle_mouse_lock();           // "main.lockmouse"
void set_window_scale(unsigned n);  // 0 maximises
void apply_window_scale();          // the scale of temp.winscale
// Keeps the picture shown while the window is inactive (main.pause).
void save_client_area();
