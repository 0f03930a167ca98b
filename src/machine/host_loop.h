// The host frame loop: frame skipping and presentation, the resampler's
// cadence of emulated frames, input and hot keys after each frame, the
// frame's sound to the output (which paces the loop), and the reset action.
#pragma once

#include <cstdint>

// Runs until *flag is set and request_exit returns (the user cancelled).
void run_host_loop(volatile uint8_t* flag);

// "main.reset": reset to the [MISC] RESET ROM mode with a status message.
void reset_to_default();

// One pass of the loop (frame skip, the cadence's frames); true when the
// flag is set at its end. Tests drive the loop pass by pass.
bool host_loop_pass(volatile uint8_t* flag);
