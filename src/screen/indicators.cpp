// The indicator pass of a displayed frame.
#include "screen/indicators.h"

#include "host/temp_state.h"
#include "screen/status.h"

void draw_indicators() {
  if (temp.frame_skipped) return;  // skipped frames neither draw nor count
  draw_status_message();
}
