// General Sound start-up, reset and frame; see gs_services.h.
#include "sound/gs_services.h"

#include "config/settings.h"
#include "machine/memory.h"
#include "sound/bass.h"
#include "sound/gs.h"
#include "sound/gshlbass.h"
#include "sound/gsz80.h"
#include "sound/vs1001.h"

SoundRenderer sound_gs;
GsLevel gs_levels[8];

void init_gs() {
  // Both kinds need the sound library: the Z80 card for its MP3 decoder.
  if (config.gs_type != GS_NONE && !bass_loaded()) load_bass();
  build_gs_voltab();
  if (config.gs_type == GS_Z80) gs_reset();
  else if (config.gs_type == GS_BASS) gs_hle_reset();
}

void gs_reset() {
  uint8_t* const rom0 = gs_rom;
  uint8_t* const ram3 = gs_ram + 3 * PAGE_SIZE;
  gs.read_map[0] = rom0, gs.read_map[1] = ram3, gs.read_map[2] = rom0, gs.read_map[3] = gs_rom + PAGE_SIZE;
  gs.write_map[0] = trash_page, gs.write_map[1] = ram3, gs.write_map[2] = trash_page, gs.write_map[3] = trash_page;

  reset_z80_control(gscpu);
  gscpu.t = 0;

  // Card time 0 is this moment of the frame: the card neither runs the
  // part of the frame already gone nor hands sound_gs earlier times.
  const uint64_t gone = gs_card_ticks(gs_machine_elapsed());
  gs.time_base = 0;
  gs.frame_base = gs.sync_base = 0 - gone;
  gs.sync_rem = 0;
  gs.mem_config = 0;

  gs.mp3_status = uint8_t((gs_noise_byte() & 0xF8) | 0x03);
  gs.mp3_ctrl = uint8_t((gs_noise_byte() & 0xF0) | 0x01);
  gs.sd_rx = gs.sd_rx_prev = 0xFF;
  gs.sd_rx_ready = 0;
  vs_reset();

  gs.page_hi = 1;
  gs.dma_mode = 0;
  gs.gsdma = 0;
  gs.dma_on = 0;
}

void set_gs_renderer_timings() { set_renderer_timings(sound_gs, GS_CLOCK, config.sound_fq); }

void gs_frame_start_if_z80() {
  if (config.gs_type == GS_Z80) gs_frame_start();
}

void flush_gs_frame(uint32_t frame_ticks) {
  if (config.gs_type == GS_BASS) gs_hle_read_levels();
  if (config.gs_type != GS_Z80) return;
  gs_catch_up();
  end_renderer_frame(sound_gs, uint32_t(gs_card_now() - gs.frame_base));
  // The next frame starts at the exact card time of this frame's end,
  // wherever the card's last instruction took it.
  if (!config.frame) return;
  const uint64_t ticks = uint64_t(frame_ticks) * gs.ticks_per_frame + gs.sync_rem;
  gs.sync_base += ticks / config.frame;
  gs.sync_rem = uint32_t(ticks % config.frame);
}
