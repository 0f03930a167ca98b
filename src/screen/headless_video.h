// The picture and output geometry of a video mode without a display, for the
// tools and tests that render into plain memory: what the host's
// set_video_mode computes for the picture, with no window, surface or render
// driver. Put it in place of the host's with `video_mode_setter`.
#pragma once

// Sets temp.src_width/src_height from [VIDEO] Border and temp.out_width/
// out_height from the size bits of temp.render_flags. The depth is that of
// RF_16BPP / RF_32BPP when the row asks for one, else temp.out_bpp as it
// stands (32 when it is not 8, 16 or 32).
void set_headless_video_mode();
