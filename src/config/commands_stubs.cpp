// Stand-ins for the commands of units that are not built yet (the memory
// search, the monitor). Each tells the user so
// on the status line instead of doing nothing. Whoever writes the unit
// deletes its stand-in here.
#include "config/commands.h"

void monitor_action() { report_not_available("monitor"); }
