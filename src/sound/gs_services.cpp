// Stand-in General Sound services: no card CPU runs yet.
#include "sound/gs_services.h"

void init_gs() {}
void gs_reset() {}
void gs_hle_reset() {}
void gs_catch_up() {}
void vs_stop_worker() {}
void release_gs_library() {}
