// Stand-in recorder: toggling stops any recording and starts none, and the
// key says so on the status line.
#include "sound/sound_record.h"

#include "config/commands.h"

SoundRecording sound_rec;

void toggle_sound_recording() {
  if (sound_rec.mode == REC_OFF) report_not_available("sound recording");
  sound_rec.mode = REC_OFF;
}
bool append_wav_frame(const uint8_t*, uint32_t) { return true; }
