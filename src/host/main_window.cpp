// Host start-up and shut-down and the main window's events.
#include "host/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/filter_names.h"
#include "config/settings.h"
#include "host/console.h"
#include "host/host_input.h"
#include "host/host_services.h"
#include "host/present.h"
#include "host/screenshot.h"
#include "host/sound_out.h"
#include "host/stage_meter.h"
#include "host/temp_state.h"
#include "host/video_mode.h"
#include "machine/exit_path.h"
#include "machine/zx_input.h"
#include "platform/sdl_input.h"
#include "platform/sdl_video.h"
#include "screen/ray.h"
#include "screen/status.h"

// Starts and stops the host, keeps the window's geometry in temp and handles the events that the
// input poll passes on. init_host computes the picture size before it opens the window, because
// the window is sized from it. Afterwards window_layout_changed derives the image offset from the
// real client size; focus gain, moves, resizes and scale changes go through it too, and it also
// renews the mouse clip and makes the presenter draw afresh.
uint8_t window_active;
char dropped_file_name[512];

namespace {

// The cursor state last requested, so that window_show_cursor is called only on a change.
bool mouse_hidden;

unsigned filter_factor(uint32_t f) {
  if (f & RF_2X) return 2;
  if (f & RF_3X) return 3;
  if (f & RF_4X) return 4;
  return 1;
}

void list_joysticks() {
  const size_t n = joystick_count();
  for (size_t i = 0; i < n; ++i) {
    int axes = 0, buttons = 0, hats = 0;
    joystick_counts(i, axes, buttons, hats);
    const bool selected = i == config.joy;
    set_console_color(CON_VALUE);
    std::printf("%cjoy(%u): %s (%d axes, %d buttons, %d POVs)\n", selected ? '*' : ' ', unsigned(i), joystick_name(i),
                axes, buttons, hats);
    if (selected && !joystick_open(i)) print_dx_error("SDL_JoystickOpen()", video_last_error());
  }
  set_console_color(CON_NORMAL);
}

// JoyMouse: the pointer's zone of the 3 x 3 grid as Kempston direction bits.
constexpr uint8_t joymouse_zone_bits[9] = {10, 8, 9, 2, 0, 1, 6, 4, 5};

}  // namespace

// An index past the table falls back to row 0, as in selected_renderer, so the sizes belong to the
// renderer that will draw.
void compute_output_size() {
  const size_t rows = filter_row_count();
  const FilterRecord &row = filters[config.filter_index < rows ? config.filter_index : 0];
  uint32_t f = row.flags;
  if (row.renderer == render_advmame) {
    if (config.scale == 2) f |= RF_2X;
    if (config.scale == 3) f |= RF_3X;
    if (config.scale == 4) f |= RF_4X;
  }
  if ((f & RF_USE_DRIVER) && config.driver_index < RENDER_DRIVER_COUNT) f |= render_drivers[config.driver_index].flags;
  temp.render_flags = f;
  compute_picture_size(f);
}

void init_host() {
  if (!video_start()) {
    // No display to open a window on: run without one rather than not at
    // all (the console, sound and capture still work).
    if (!std::getenv("SDL_VIDEODRIVER")) {
      set_console_color(CON_WARNING);
      std::printf("warning: no display (%s), running without a window\n", video_error());
      set_console_color(CON_NORMAL);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    if (!video_start()) {
      print_dx_error("SDL_Init(video)", video_error());
      exit_emulator(EXIT_FATAL);
    }
  }
  const VideoRect work = desktop_work_area();
  compute_output_size();
  const unsigned scale = temp.winscale >= 1 && temp.winscale <= 4 ? temp.winscale : 1;
  const int w = int(temp.out_width * scale), h = int(temp.out_height * scale);
  // Centres the window in the work area: a width of 640 in a work area 1920 wide starts 640 from
  // its left edge.
  const int x = work.x + (work.w - w) / 2, y = work.y + (work.h - h) / 2;
  if (!window_open("VantorPlimby", x, y, w, h)) {
    print_dx_error("SDL_CreateWindow()", video_last_error());
    exit_emulator(EXIT_FATAL);
  }
  // Set here so that input is read and the mouse clip worked out before any focus event has
  // arrived.
  window_active = 1;
  load_key_script_from_environment();
  start_stage_meter();

  set_console_color(CON_LABEL);
  std::printf("gfx: ");
  set_console_color(CON_VALUE);
  std::printf("%s%s video\n", config.detect_model ? "display driver " : "", video_driver_name());
  set_console_color(CON_NORMAL);

  enumerate_display_modes();
  init_sound_output();
  list_joysticks();
  window_layout_changed();
}

// Sound stops first; the video objects and the renderer go before the window they draw to, and the
// window before the video system.
void release_host() {
  stop_sound();
  release_sound_output();
  release_video_objects();
  joystick_close();
  renderer_close();
  window_close();
  video_stop();
  free_libpng();
}

void window_layout_changed() {
  int cw = 0, ch = 0, x = 0, y = 0;
  window_client_size(cw, ch);
  window_position(x, y);
  // An empty client area keeps the blitter and Direct3D paths from presenting and puts every wheel
  // position outside the client.
  if (temp.minimized) cw = ch = 0;
  temp.client = {x, y, x + cw, y + ch};
  temp.client_width = uint32_t(cw);
  temp.client_height = uint32_t(ch);
  // Half the spare width: a client of 800 with a picture of 640 gives 80. The test keeps the
  // unsigned subtraction from wrapping when the picture is larger.
  temp.image_x = temp.client_width > temp.out_width ? (temp.client_width - temp.out_width) / 2 : 0;
  temp.image_y = temp.client_height > temp.out_height ? (temp.client_height - temp.out_height) / 2 : 0;
  update_mouse_clip();
  // Two frames, so that a driver flipping between front and back buffers clears both.
  clear_frames = 2;
  forget_shown_picture();
}

void update_mouse_clip() {
  // With JoyMouse the pointer's position is the input, so it stays visible unless the mouse is
  // locked or the screen is full.
  const bool hide = (!config.joy_mouse && window_active) || config.full_scr || config.mouse_locked;
  if (hide != mouse_hidden) {
    window_show_cursor(!hide);
    mouse_hidden = hide;
  }
  const bool clip = window_active && config.mouse_locked;
  window_grab_mouse(clip);
  set_mouse_relative(clip || (config.full_scr && window_active));
}

void toggle_mouse_lock() {
  config.mouse_locked ^= 1;
  update_mouse_clip();
  std::snprintf(status_text, sizeof status_text, "mouse %slocked", config.mouse_locked ? "" : "un");
  status_frames = 30;
}

void set_window_scale(unsigned n) {
  if (config.full_scr) {
    std::snprintf(status_text, sizeof status_text, "impossible in fullscreen mode");
    status_frames = 50;
    return;
  }
  if (n == 0) {
    window_maximize();
  } else {
    window_restore();
    // `n` multiplies a picture the filter may already have enlarged, so the status text multiplies
    // both: n = 2 with a 2x filter shows "scale: 4x".
    window_set_client_size(int(n * temp.out_width), int(n * temp.out_height));
    std::snprintf(status_text, sizeof status_text, "scale: %ux", n * filter_factor(temp.render_flags));
  }
  status_frames = 50;
  window_layout_changed();
}

void apply_window_scale() {
  // The corrected value is written back, and a stored 0 becomes 1 here instead of reaching
  // set_window_scale as a request to maximise.
  const unsigned n = temp.winscale >= 2 && temp.winscale <= 4 ? temp.winscale : 1;
  temp.winscale = n;
  set_window_scale(n);
}

void save_client_area() {
  // The window keeps its last picture by itself; nothing to copy.
}

bool handle_window_event(const HostEvent &e) {
  switch (e.kind) {
    case HostEventKind::FocusGained:
      window_active = 1;
      // Makes load_host_palette set the palette again even when its colours are unchanged.
      host_video.palette_loaded = false;
      // Keys still held from switching to this window are kept from the machine for these polls.
      host_input.kbd_ignore = 20;
      window_layout_changed();
      return true;
    case HostEventKind::FocusLost:
      window_active = 0;
      // The lock does not return with the focus; it has to be taken again.
      config.mouse_locked = 0;
      update_mouse_clip();
      return true;
    case HostEventKind::MouseMove:
      if (config.joy_mouse && temp.client_width && temp.client_height) {
        // In a client 300 wide, x = 150 falls in column 1, while x = 300 would give 3 and is held
        // to 2 below.
        const unsigned col = unsigned(e.x) * 3 / temp.client_width, row = unsigned(e.y) * 3 / temp.client_height;
        const uint8_t bits = joymouse_zone_bits[(row > 2 ? 2 : row) * 3 + (col > 2 ? 2 : col)];
        // Only the four direction bits are replaced; bit 4, set by the left button, survives the
        // move.
        input.joymouse_bits = uint8_t((input.joymouse_bits & ~0x0F) | bits);
        input.kjoy = uint8_t((input.kjoy & ~0x0F) | bits);
      }
      return false;
    case HostEventKind::ButtonDown:
    case HostEventKind::ButtonUp:
      if (config.joy_mouse) {
        if (e.button == 1) {
          const bool down = e.kind == HostEventKind::ButtonDown;
          input.joymouse_bits = uint8_t(down ? input.joymouse_bits | 16 : input.joymouse_bits & ~16);
          input.kjoy = uint8_t(down ? input.kjoy | 16 : input.kjoy & ~16);
        }
      } else if (e.kind == HostEventKind::ButtonDown && e.button == 1 && !config.mouse_locked && !config.full_scr) {
        // The click that takes the lock is not passed to the emulated mouse, which stays unread
        // for these polls.
        host_input.mouse_ignore = 20;
        toggle_mouse_lock();
      }
      return false;
    case HostEventKind::Moved:
    case HostEventKind::Resized:
    case HostEventKind::Exposed: window_layout_changed(); return true;
    case HostEventKind::Minimized:
      temp.minimized = 1;
      window_layout_changed();
      return true;
    case HostEventKind::Restored:
      temp.minimized = 0;
      window_layout_changed();
      return true;
    case HostEventKind::CloseRequest:
      if (confirm_exit()) request_exit();
      return true;
    case HostEventKind::Quit:
      // Follows the close request of the last window; that one decided.
      return true;
    case HostEventKind::DropFile:
      std::strncpy(dropped_file_name, e.file, sizeof dropped_file_name - 1);
      // strncpy writes no terminator when the name fills the space, so a long path is cut to 511
      // characters here.
      dropped_file_name[sizeof dropped_file_name - 1] = 0;
      return true;
    default: return false;
  }
}
