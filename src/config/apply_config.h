// Pushes the settings record into every unit that keeps state derived from
// it: the [ULA] timing preset, frame length and host timing, key map, ROMs,
// frame sizes, the video filter, the AY mixer, the process priority. Run at
// start-up and after every settings change; running it twice in a row
// changes nothing.
#pragma once

void apply_config();

// The AY part alone: chip select, stereo and volume presets, the chips'
// volume tables, the sound timings. The machine reset repeats it.
void build_ay_mixer();

// High priority while the emulation keeps the machine's pace with the host
// CPU shared ([MISC] HighPriority and ShareCPU both set), normal at maximum
// speed; with either setting off the priority is left alone.
void set_process_priority();
