// Where the host thread's time goes at real time, for the real-time
// benchmark (bench/realtime_bench): the main thread's CPU time split into
// the stages of a frame, next to the whole process's CPU time (the sound
// device's thread included), its wake-ups, the emulated frames and the
// bytes the sound device has taken.
//
// The environment variable VANTOR_STAGE_TIMES names the file that receives
// the running totals, rewritten once per emulated second (through a
// temporary file, so that a reader never sees half of one). Without it the
// meter is off and a stage switch costs one test.
#pragma once

#include <cstdint>

enum class Stage : uint8_t {
  Other,         // the loop itself, dialogs, everything not named below
  Emulation,     // the CPU frame and the devices it drives
  Picture,       // the painter's finish, the indicators, the filter's drawing
  Presentation,  // getting the drawn picture onto the window
  Sound,         // the frame's mix and the hand-over to the output
  Waiting,       // the pacing wait of the sound output (or the host clock)
  Input,         // the host's event queue, keyboard, mouse, hot keys
};
inline constexpr unsigned STAGE_COUNT = 7;

extern bool stage_meter_on;

// Reads VANTOR_STAGE_TIMES (from init_host); starts the clocks when set.
void start_stage_meter();
// The CPU time since the last switch goes to the stage that ran; `next`
// runs from now. Returns the stage that ran.
Stage switch_stage_metered(Stage next);
inline Stage switch_stage(Stage next) { return stage_meter_on ? switch_stage_metered(next) : next; }

// A stage for the length of a block; the stage that ran before resumes.
class StageScope {
 public:
  explicit StageScope(Stage s) : previous_(switch_stage(s)) {}
  ~StageScope() { switch_stage(previous_); }
  StageScope(const StageScope &) = delete;
  StageScope &operator=(const StageScope &) = delete;

 private:
  Stage previous_;
};

// After every emulated frame: counts it and, once per `frames_per_second`
// frames, writes the totals.
void stage_frame_done(uint32_t frames_per_second);
