// The drive activity indicator ([LEDS] LOAD): while the floppy controller
// formats, writes or reads, a disk picture in a colour per operation with
// the head's track; after a head step the track alone; while a tape plays,
// a cassette and the time left in the current block. The controller and
// the tape player only start timers and move positions; the timers run
// down here, one per displayed frame, and here the tape's current block is
// reckoned afresh when its time has run out.
#pragma once

void draw_load_led();
