// Live parameter keys: step a ULA timing value or a sound and colour choice
// while the machine runs, and the list dialogs that switch the display
// filter and the render driver. Changes go to `config` only.
#pragma once

#include <cstdint>

class Dialog;
struct DialogEvent;

enum : uint8_t { LIVE_TIMING = 0, LIVE_SOUND = 1, LIVE_NONE = 0xFF };

struct LiveParams {
  uint8_t mode = LIVE_NONE;
  uint8_t timing_param = 0;  // frame, line, paper, border only, hardware multicolour
  uint8_t sound_param = 0;   // stereo preset, digital chip, volume table, palette
  int32_t step_big = 1000;
  int32_t step_small = 100;
};
extern LiveParams live_params;

void select_timing_param();            // "main.selectfix"
void select_sound_param();             // "main.selectsnd"
void increase_param_big();             // "main.incfix10"
void decrease_param_big();             // "main.decfix10"
void increase_param();                 // "main.incfix"
void decrease_param();                 // "main.decfix"
void adjust_live_param(int32_t step);  // 0 only shows the value

void select_video_filter();   // "main.selectfilter"
void select_render_driver();  // "main.selectdriver"

// Dialog 137: parameter 0 lists the filters, 1 the render drivers; ends
// with the chosen row or -1.
intptr_t list_choice_dialog_proc(Dialog& dialog, const DialogEvent& event);
