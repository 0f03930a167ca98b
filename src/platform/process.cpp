// Process-wide host settings (see process.h).
#include "platform/process.h"

#include <sched.h>

// Threads this one creates later inherit the single-processor mask; those already running keep
// theirs.
bool bind_to_first_processor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  // Processor 0 may be outside the allowed set: with 2 and 3 allowed, the scan binds to 2.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return sched_setaffinity(0, sizeof one, &one) == 0;
    }
  return false;
}
