// The one instance of the run-time state record; zero at program start.
#include "host/temp_state.h"

TempState temp;
