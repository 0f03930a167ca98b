// Frame sound flow, mixer and sound timings; see sound_frame.h.
#include "sound/sound_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/ini_reader.h"
#include "config/settings.h"
#include "host/sound_out.h"
#include "host/temp_state.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"
#include "sound/ay_chip.h"
#include "sound/bass.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/gshlbass.h"
#include "sound/saa1099.h"
#include "sound/sound_record.h"
#include "sound/sound_sources.h"
#include "storage/tape_player.h"

uint32_t frame_sample_words[MIX_RING_SIZE];
uint8_t* frame_samples = reinterpret_cast<uint8_t*>(frame_sample_words);
uint32_t spbsize;

namespace {

// DC rejection state: kept for the whole run, never reset.
float dc_out_left, dc_out_right;
int16_t dc_in_left, dc_in_right;

inline uint32_t reject_dc_half(uint32_t half, int16_t& x_prev, float& y) {
  const int16_t x = int16_t(half);
  y = 0.99f * y + 0.995f * float(int32_t(x) - int32_t(x_prev));
  x_prev = x;
  return uint32_t(int32_t(y)) & 0xFFFF;  // no clamping: out-of-range values wrap
}

inline uint32_t reject_dc(uint32_t w) {
  const uint32_t l = reject_dc_half(w & 0xFFFF, dc_in_left, dc_out_left);
  const uint32_t r = reject_dc_half(w >> 16, dc_in_right, dc_out_right);
  return l | r << 16;
}

// The filter over a frame. Fed the input it last had, its output only
// decays; once a decay step leaves it where it is, every sample gives the
// same word and the state stays, so a silent frame costs one scan. That
// point is 0, or (after any sound) a tiny denormal that the decay rounds
// back to itself, so it must be the step itself that says so.
void reject_dc_frame(uint32_t* words, uint32_t count) {
  const uint32_t last = uint32_t(uint16_t(dc_in_left)) | uint32_t(uint16_t(dc_in_right)) << 16;
  int16_t x_left = dc_in_left, x_right = dc_in_right;
  float y_left = dc_out_left, y_right = dc_out_right;
  const uint32_t held_left = reject_dc_half(last & 0xFFFF, x_left, y_left);
  const uint32_t held = held_left | reject_dc_half(last >> 16, x_right, y_right) << 16;
  if (y_left == dc_out_left && y_right == dc_out_right) {
    // One pass over the whole frame, two words at a time into four
    // separate sums, with no early exit.
    const uint64_t pattern = uint64_t(last) * 0x100000001ull;
    uint64_t sum[4] = {};
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t w[4];
      std::memcpy(w, words + i, sizeof w);
      for (unsigned k = 0; k < 4; ++k) sum[k] |= w[k] ^ pattern;
    }
    uint64_t differ = sum[0] | sum[1] | sum[2] | sum[3];
    for (; i < count; ++i) differ |= words[i] ^ last;
    if (!differ) {
      if (count) dc_out_left = y_left, dc_out_right = y_right;
      if (!held) std::memset(words, 0, size_t(count) * 4);
      else std::fill(words, words + count, held);
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) words[i] = reject_dc(words[i]);
}

// PSEUDO: chip 1 plays chip 0's register state one frame late. The writes
// carry time 0, the start of chip 1's next frame; an envelope shape not
// written this frame is not replayed, so chip 1's envelope runs on.
void replay_pseudo_chip() {
  SoundChip& src = ay_chips[0];
  SoundChip& dst = ay_chips[1];
  const unsigned last = src.reg13_written ? 13 : 12;
  for (unsigned j = 0; j <= last; ++j) {
    dst.selected = uint8_t(j);
    ay_write(dst, 0, src.regs[j]);
  }
}

}  // namespace

unsigned active_ay_chips() {
  return config.ay_scheme >= AY_SCHEME_PSEUDO ? 2 : config.ay_scheme >= AY_SCHEME_DEFAULT ? 1 : 0;
}

uint32_t sound_cpu_clock() { return config.int_fq * config.frame; }

void sound_frame_start() {
  temp.sound_frame_t = cpu.t;
  start_renderer_frame(sound_dac);
  start_renderer_frame(sound_tape);
  for (unsigned c = 0; c < active_ay_chips(); ++c) ay_start_frame(ay_chips[c]);
  saa_start_frame();
  gs_frame_start_if_z80();
}

void flush_sound_frame() {
  // The tape runs to now even when the program does not read port FE, so
  // its sound (and its position) go on.
  if (tape_is_playing()) sample_tape_level();

  const uint32_t n = cpu.t - temp.sound_frame_t;
  flush_gs_frame(n);
  if (temp.sound_off) return;

  const unsigned chips = active_ay_chips();
  for (unsigned c = 0; c < chips; ++c) flush_ay_frame(ay_chips[c], n);
  if (config.ay_scheme == AY_SCHEME_PSEUDO) replay_pseudo_chip();
  if (chips && sound_rec.mode == REC_VTX) capture_vtx_frame();

  flush_saa_frame(n);
  end_renderer_frame(sound_dac, n);
  end_renderer_frame(sound_tape, n);

  uint32_t c = renderer_ready(sound_tape);
  auto limit = [&c](const SoundRenderer& r) {
    const uint32_t ready = renderer_ready(r);
    if (ready < c) c = ready;
  };
  limit(sound_dac);
  for (unsigned k = 0; k < chips; ++k) limit(ay_chips[k].renderer);
  limit(saa.renderer);
  if (config.gs_type == GS_Z80) limit(sound_gs);

  const uint32_t r = mix_reader.read_index;
  mix_reader.count = c;
  mix_reader.read_index = (r + c) & MIX_RING_MASK;
  // The frame's words in at most two pieces (the ring wraps), the ring
  // cleared behind them.
  const uint32_t first = c < MIX_RING_SIZE - r ? c : MIX_RING_SIZE - r;
  std::memcpy(frame_sample_words, mix_ring + r, size_t(first) * 4);
  std::memcpy(frame_sample_words + first, mix_ring, size_t(c - first) * 4);
  std::memset(mix_ring + r, 0, size_t(first) * 4);
  std::memset(mix_ring, 0, size_t(c - first) * 4);
  if (config.reject_dc) reject_dc_frame(frame_sample_words, c);
  spbsize = 4 * c;
}

void apply_sound_timings() {
  const uint32_t clock = sound_cpu_clock();
  const uint32_t rate = config.sound_fq;
  set_renderer_timings(sound_dac, clock, rate);
  set_renderer_timings(sound_tape, clock, rate);
  for (unsigned c = 0; c < active_ay_chips(); ++c) ay_set_timings(ay_chips[c], clock, config.ay_fq, rate);
  saa_set_timings(clock, config.saa_fq, rate);
  set_gs_renderer_timings();
  mix_reader.read_index = 0;
  std::memset(mix_ring, 0, sizeof mix_ring);
}

void restart_sound() {
  ds_guard = DS_GUARD_START;
  apply_sound_timings();
}

void apply_gs_timings() {
  if (config.gs_type == GS_Z80) gs.ticks_per_frame = config.int_fq ? GS_CLOCK / config.int_fq : 0;
  if (config.gs_type != GS_BASS) return;
  gs_hle_build_note_rates();
  if (bass_loaded() && gs_hle.music) gs_hle_set_music_volume(gs_hle.music_volume);
}

void read_stereo_preset() {
  char value[128];
  char key[80];
  const char* name = config.stereo_index < stereo_preset_count ? stereo_preset_names[config.stereo_index] : "";
  std::snprintf(key, sizeof key, "STEREO.%s", name ? name : "");
  ini_read_string("AY", key, "100,10,66,66,10,100", value, sizeof value, ini_path);
  // Coefficients that do not scan keep their previous values.
  int32_t* s = config.stereo;
  std::sscanf(value, "%d,%d,%d,%d,%d,%d", &s[0], &s[1], &s[2], &s[3], &s[4], &s[5]);
}
