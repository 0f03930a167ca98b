// The process's scheduling priority: raised while the emulation runs at the
// machine's pace, normal otherwise.
#pragma once

// True when the host took the request. Raising the priority needs the right
// to do so; without it the process simply stays at its priority.
bool set_high_process_priority(bool high);
