// Host local time for the CMOS clock.
#include "machine/clock_source.h"

namespace {
std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm result{};
  localtime_r(&now, &result);
  return result;
}
std::tm (*time_source)() = local_now;
}  // namespace

std::tm cmos_host_time() { return time_source(); }
void set_cmos_time_source(std::tm (*source)()) { time_source = source ? source : local_now; }
