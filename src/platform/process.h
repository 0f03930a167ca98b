// Process-wide host settings made at start-up.
#pragma once

// Binds the calling thread to the first processor it may run on, so that
// every time-stamp counter reading comes from one processor. False when the
// host refuses (the program goes on unbound).
bool bind_to_first_processor();
