// The per-frame indicator pass, drawn into video_buffer after the frame is
// finished and before it is presented, so that every renderer, screenshot
// and video frame carries it: the frame rate (measured on every emulated
// frame), then on displayed frames the status message and, with [LEDS]
// leds, the seven placed indicators (AY, Perf, LOAD, Input, Time, OSW,
// MemBand, later ones over earlier ones), the KBD_AY lock lights and the ZX
// keyboard picture of sticky-key mode. Each indicator has its own unit.
#pragma once

#include <cstdint>
#include <ctime>

void draw_indicators();

// Emulated frames per second plus 0.005 (for "%2.2f"), renewed once a
// second of the time-stamp counter; the counters behind it.
extern double fps;
extern uint32_t fps_frames;  // passes since the last measurement
extern uint64_t fps_tsc;     // counter at the last measurement
// The time-stamp counter read at the start of the current pass.
extern uint64_t indicator_tsc;

// Where the pass reads the time-stamp counter and the Time indicator the
// host's local time. Tests put sources of their own in place; null puts the
// host's back.
void set_indicator_sources(uint64_t (*tsc)(), std::tm (*local_time)());
std::tm indicator_local_time();
