// Stand-in recorder: toggling stops any recording and starts none.
#include "sound/sound_record.h"

SoundRecording sound_rec;

void toggle_sound_recording() { sound_rec.mode = REC_OFF; }
bool append_wav_frame(const uint8_t*, uint32_t) { return true; }
