// The host's local time as the emulated clock chips see it. Tests replace the
// source to read a fixed time.
#pragma once

#include <ctime>

// Current local time (localtime of now) unless a test set another source.
std::tm cmos_host_time();
void set_cmos_time_source(std::tm (*source)());
