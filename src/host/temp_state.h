// `temp`: the zero-initialised record of run-time host and render state.
// Its fields belong to the subsystems that set them; each group says whose
// it is. Add fields to your own group.
#pragma once

#include <cstdint>

struct TempState {
  // Host processor (cpu_info): feature bits of cpuid leaf 1, TSC rate.
  uint8_t has_mmx;
  uint8_t has_sse;
  uint8_t has_sse2;
  uint64_t cpu_hz;

  // Host facts and the host loop's per-frame flags (start-up, host loop).
  uint8_t win9x;  // always 0 here
  uint8_t minimized;
  uint8_t frame_skipped;
  uint8_t quiet_frame;
  uint8_t sound_off;
  uint8_t palette_dirty;
  uint8_t png_ok;
  uint32_t skip_frames;  // [VIDEO] SkipFrame, or SkipFrameMaxSpeed while sound is off

  // Window (main window): [VIDEO] winscale, read last by load_config.
  uint32_t winscale;

  // Memory and paging masks (ROM set loader, paging).
  uint8_t ram_mask;
  uint8_t rom_mask;
  uint8_t profrom_mask;
  uint8_t *screen_page;  // displayed ZX screen page
  uint8_t *paint_page;
  uint8_t even_m1;  // [ULA] EvenM1 as applied

  // Sound timing (sound).
  uint32_t sound_frame_t;    // cpu.t at the start of the current sound frame
  uint64_t ticks_per_frame;  // TSC ticks per emulated frame (apply_config)
  uint32_t samples_per_frame_x64;
  uint32_t samples_per_frame;

  // Picture geometry and output format (video mode set-up).
  uint32_t render_flags;  // RF_* bits
  uint32_t src_width, src_height;
  uint32_t border_top, border_left, border_bottom;
  uint32_t out_width, out_height;
  uint32_t out_bpp;  // 8, 16 or 32
  uint32_t pixel16;  // 0 RGB565, 1 RGB555, 2 YUY2

  // Screen generation: border geometry, painter timing, indicator cells,
  // the averaging mask of the NoFlic tables.
  uint32_t border_right;
  uint32_t ray_ahead;     // 6 with [ULA] 4TBorder, else 0
  uint32_t ray_mask;      // 0xFFFFFFFC with [ULA] 4TBorder, else all ones
  uint8_t *led_cells[7];  // cell of each [LEDS] indicator, null when off
  uint32_t half_mask;

  // Host window and display (main window, video mode set-up).
  struct {
    int32_t left, top, right, bottom;
  } client;  // client area in screen coordinates; empty while minimised
  uint32_t client_width, client_height;
  uint32_t image_x, image_y;         // offset of the output image in the client area
  uint32_t refresh;                  // display refresh rate in Hz
  uint32_t surface_x;                // byte offset of the image in a full-screen surface line
  uint32_t surface_y;                // line offset of the image in a full-screen surface
  uint32_t mode_width, mode_height;  // the full-screen display mode

  // Artifact colour table (colour tables from the INI).
  uint32_t atari_colors[256];

  // Debugger: the window scale to go back to when the monitor is left.
  uint32_t winscale_saved;
};

extern TempState temp;
