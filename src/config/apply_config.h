// Pushes the settings record into every unit that keeps state derived from
// it: frame length and host timing, key map, ROMs, frame sizes, the video
// filter and the AY mixer. Run at start-up and after every settings change.
#pragma once

void apply_config();

// The AY part alone: chip select, stereo and volume presets, the chips'
// volume tables, the sound timings. The machine reset repeats it.
void build_ay_mixer();
