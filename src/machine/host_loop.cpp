// The host frame loop. It does no waiting of its own: with sound on the
// output blocks until its buffer has room (or, when no sound device would
// open, until the frame's time has passed on the host clock); with sound off
// (or a null host) the emulation runs as fast as the host allows, showing
// one frame in skip_frames + 1.
#include "machine/host_loop.h"

#include <cstdio>
#include <cstring>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "filters/resampler.h"
#include "host/console.h"
#include "host/host_services.h"
#include "host/stage_meter.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/frame.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/reset.h"
#include "machine/zx_input.h"
#include "screen/status.h"
#include "screen/video_buffer.h"
#include "sound/sound_frame.h"
#include "sound/sound_record.h"
#include "sound/vs1001.h"
#include "storage/file_loader.h"

namespace {
uint32_t skip_counter;

void after_frame_input() {
  StageScope input_stage(Stage::Input);
  poll_and_dispatch_actions(config.atm_kbd ? xtkbd_actions : main_actions);
}

void after_frame_sound() {
  StageScope sound_stage(Stage::Sound);
  if (sound_rec.mode == REC_WAV && !append_wav_frame(frame_samples, spbsize)) toggle_sound_recording();
  if (config.sound_output) config.sound_output();
  // The MP3 decoder's sound is played by the sound library, not mixed here.
  vs_play_stream();
}
}  // namespace

void reset_to_default() {
  int mode = config.reset_rom;
  std::snprintf(status_text, sizeof status_text, "Reset to %s", rom_mode_name(mode));
  status_frames = 50;
  magic_nmi_pending = 0;
  cpu.nmi_active = 0;
  reset_machine(mode);
}

bool host_loop_pass(volatile uint8_t* flag) {
  if (skip_counter < temp.skip_frames) {
    ++skip_counter;
    temp.frame_skipped = 1;
  } else {
    temp.frame_skipped = 0;
    if (!temp.minimized) {
      StageScope presentation_stage(Stage::Presentation);
      present_frame();
    }
    skip_counter = 0;
  }

  const unsigned frames = resampler.cadence[resampler.position];
  for (unsigned n = 0; n < frames; ++n) {
    temp.sound_off = config.sound_enabled ? 0 : 1;
    temp.quiet_frame = (temp.frame_skipped && config.sound_enabled) ? 1 : 0;
    emulate_frame();
    video_capture_hook();
    if (!temp.quiet_frame) after_frame_input();
    if (!temp.sound_off) after_frame_sound();
    if (resampler.frame_count > 1) {
      std::memcpy(frame_ring_slot(resampler.ring_slot), video_buffer, picture_bytes());
      resampler.ring_slot = (resampler.ring_slot + 1) % resampler.frame_count;
    }
    stage_frame_done(config.int_fq);
  }
  resampler.position = (resampler.position + 1) % resampler.cycle;

  // Ctrl+C: the signal handler only notes it; the question and the flag are
  // taken here, once per pass.
  poll_console_interrupt();
  return *flag != 0;
}

void run_host_loop(volatile uint8_t* flag) {
  skip_counter = 0;
  for (;;) {
    if (host_loop_pass(flag)) {
      request_exit();
      return;
    }
  }
}
