// Sound recording (WAV or VTX). Not built yet: nothing ever records.
#pragma once

#include <cstdint>

enum : uint8_t { REC_OFF = 0, REC_WAV = 1, REC_VTX = 2 };

struct SoundRecording {
  uint8_t mode;  // REC_*
};

extern SoundRecording sound_rec;

// Starts a recording when none runs, else stops and finishes the running one.
void toggle_sound_recording();
// Appends the frame's samples to a WAV recording; false on a short write.
bool append_wav_frame(const uint8_t* samples, uint32_t bytes);
