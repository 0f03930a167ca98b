// One emulated frame: keyboard matrix, sound and video frame start, the CPU
// frame loop, the modem pump, the frame's sound and picture, the halted/stopped
// CPU message, and the frame clock.
#pragma once

#include <cstdint>

// Runs one frame; returns its length in t-states.
uint32_t emulate_frame();

// The stop message for the CPU state at the end of a frame: "CPU STOPPED",
// "CPU HALTED" or null when interrupts can still come or the CPU runs on.
const char* cpu_stop_message();
