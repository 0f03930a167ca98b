// The dialog view: draws the modal stack with Dear ImGui in a window of its
// own (an SDL renderer window), turns mouse and keyboard into the model's
// user actions and runs until the innermost dialog ends. Nested dialogs share
// the window; the ones below the innermost are drawn disabled.
//
// The main window is left alone meanwhile: nothing is presented into it, so
// it keeps its last frame. Events for other windows are passed to
// dialog_view_foreign_event so the host can repaint that frame on exposure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Dialog;

// The runner installed by default: the view when a display is there,
// otherwise the dialog ends at once with -1.
void auto_dialog_runner(Dialog& dialog);
// True when a real display can show dialogs (not SDL's dummy or offscreen
// drivers, not when video cannot start).
bool dialog_view_usable();
void run_dialog_view(Dialog& dialog);

// Where the view drew a control of the innermost dialog in the last frame,
// in window pixels (a sheet's page controls included; tab i of a tab strip
// and item i of a pop-up menu are listed under the control's id + 1 + i).
struct DialogViewRect {
  int id;
  int x, y, w, h;
};
const std::vector<DialogViewRect>& dialog_view_rects();
// Size of the view's window in pixels, and its place on the screen.
void dialog_view_window_size(int& w, int& h);
void dialog_view_window_position(int& x, int& y);

// Called after every presented frame with the frame number (from 0 for the
// outermost dialog); tests inject input and take screenshots from here.
extern void (*dialog_view_frame_hook)(Dialog& top, unsigned frame);
// Called with an SDL_Event* for any event that belongs to another window.
extern void (*dialog_view_foreign_event)(const void* sdl_event);
// Called when another window (the main window) was uncovered and needs its
// last frame shown again.
extern void (*dialog_view_foreign_expose)();

// Writes the last presented frame as a BMP; false when there is none.
bool dialog_view_screenshot(const char* path);
// The last presented frame as 0xAARRGGBB pixels, row by row.
bool dialog_view_capture(std::vector<uint32_t>& pixels, int& width, int& height);

// Input as the window system would deliver it (queued, one transition per
// frame): typed text, a key by its SDL key name ("Return", "Escape", "Tab",
// "Down"), a left click at window pixels.
void dialog_view_inject_text(const std::string& text);
void dialog_view_inject_key(const char* key_name);
void dialog_view_inject_click(int x, int y, bool double_click = false);
