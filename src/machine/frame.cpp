// The emulated frame. The CPU loop is chosen per frame: the debug loop while
// the debugger needs marks or breakpoints, the fast loop otherwise.
#include "machine/frame.h"

#include <cstdio>

#include "config/settings.h"
#include "host/stage_meter.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "machine/memory.h"
#include "machine/models.h"
#include "machine/zx_input.h"
#include "screen/frame.h"
#include "screen/indicators.h"
#include "screen/status.h"
#include "sound/sound_frame.h"
#include "storage/modem.h"

const char* cpu_stop_message() {
  const bool atm = config.model == MODEL_ATM710 || config.model == MODEL_ATM3;
  // With IFF1 set an interrupt can still come, so there is no message, except on the ATM models
  // while port 77 bit 5 is clear: accept_interrupt refuses it then too.
  if (cpu.iff1 && !(atm && !(comp.latch_77 & 0x20))) return nullptr;
  const uint16_t pc = cpu.pc.w;
  auto byte_at = [](uint16_t a) { return *cpu.get_mem_ptr(a); };
  const char* message = cpu.halted ? "CPU HALTED" : nullptr;
  const uint8_t op = byte_at(pc);
  // A jump to itself, JR -2 or JP to its own address: C3 00 80 at 0x8000 gives 0x00 | 0x80 << 8 ==
  // pc. It replaces the halted message.
  if ((op == 0x18 && byte_at(uint16_t(pc + 1)) == 0xFE) ||
      (op == 0xC3 && (byte_at(uint16_t(pc + 1)) | byte_at(uint16_t(pc + 2)) << 8) == pc))
    message = "CPU STOPPED";
  return message;
}

uint32_t emulate_frame() {
  StageScope frame_stage(Stage::Emulation);
  if (!temp.quiet_frame || input.typer_state) build_key_matrix(input);

  sound_frame_start();
  begin_video_frame();

  if (cpu.debug_path) {
    cpu.mem = cpu.mem_debug;
    run_cpu_frame_debug();
  } else {
    // The idle skip in run_cpu_frame works only with the fast accessors.
    cpu.mem = cpu.mem_fast;
    run_cpu_frame();
  }

  if (modem_port_open()) pump_com_port();

  switch_stage(Stage::Sound);
  flush_sound_frame();

  switch_stage(Stage::Picture);
  if (!temp.frame_skipped) finish_video_frame();
  draw_indicators();
  switch_stage(Stage::Emulation);

  if (const char* message = cpu_stop_message()) {
    std::snprintf(status_text, sizeof status_text, "%s", message);
    status_frames = 10;
  }

  const uint32_t length = cpu.frame_t;
  comp.frame_start_t += length;
  comp.frames++;
  // The last instruction may overshoot the frame end; the excess carries over, so t 70007 with
  // length 70000 leaves 7. ei_t moves equally to keep accept_interrupt's t == ei_t test valid
  // across frames.
  cpu.t -= length;
  cpu.ei_t -= length;
  return length;
}
