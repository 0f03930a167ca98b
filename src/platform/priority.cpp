// Process priority through the nice value: -10 stands for high, 0 normal.
#include "platform/priority.h"

#include <sys/resource.h>

bool set_high_process_priority(bool high) { return setpriority(PRIO_PROCESS, 0, high ? -10 : 0) == 0; }
