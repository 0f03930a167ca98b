// The General Sound card as the machine core drives it: start-up, reset with
// the machine, and catching the card's CPU up to the main CPU's time for the
// DMA stream. The card is not built yet; these bodies keep the calls in place.
#pragma once

void init_gs();
void gs_reset();      // the Z80-level card
void gs_hle_reset();  // the high-level (library) model
void gs_catch_up();
void vs_stop_worker();  // the VS1001 stream thread
void release_gs_library();  // frees the playback library when it was loaded
