// The high-level General Sound; see gshlbass.h.
#include "sound/gshlbass.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "config/settings.h"
#include "host/console.h"
#include "host/temp_state.h"
#include "machine/exit_path.h"
#include "machine/memory.h"
#include "sound/bass.h"
#include "sound/gs.h"
#include "sound/gs_services.h"
#include "sound/sound_sources.h"

// Turns port writes into sample and module playback through the sound library. gs_hle_command
// sends each byte either to command_byte, which sets up replies, uploads and parameters in gs_hle,
// or to data_byte, which stores upload bytes, drives the converter or completes a play command. A
// play fills one of four channel records under channel_guard, then starts that channel's stream,
// and gs_hle_stream_proc pulls card memory through the record on the library's thread. The library
// must be loaded and note_rates built before a sample plays; the device and the streams are opened
// on first use.
GsHle gs_hle;
// Set once a device, real or silent, is open, and never cleared here, so gs_hle_init_bass can be
// called before every library use at no cost.
uint8_t hle_bass_started;

namespace {

// Held by the stream callback for a whole fill and by the interpreter
// while it changes a channel record (never while it calls the library).
std::mutex channel_guard;

constexpr uint32_t GS_RAM_BYTES = GS_RAM_PAGES * PAGE_SIZE;
// The largest value the three bytes of command 0x48 can give. It lies beyond the 4 MB of card
// memory, so the callback's test loop < end fails and the sample plays once.
constexpr uint32_t NO_LOOP = 0xFFFFFF;
constexpr uint32_t MUSIC_FLAGS = BASS_LAYER_MUSIC_POSITION_RESET | BASS_LAYER_MUSIC_RAMP | BASS_LAYER_MUSIC_LOOP;
constexpr uint32_t SAMPLE_RATE = 11025;

// Reading the word byte by byte gives the least significant byte first only on a little-endian
// host.
inline uint8_t *reply_bytes() { return reinterpret_cast<uint8_t *>(&gs_hle.reply); }
// Replaces the low byte alone. With reply_count at 0, every read of port 0xB3 returns this byte
// until the next command.
inline void reply_byte(uint32_t b) { gs_hle.reply = (gs_hle.reply & ~0xFFu) | (b & 0xFF); }

// Sample d, or the current sample for 0; -1 outside the table (ignored).
int sample_of(uint8_t d) {
  const uint32_t s = d ? d : gs_hle.current_sample;
  return s < 64 ? int(s) : -1;
}

// The module's volume: at most 1.0 (a volume byte above 64, or [SOUND]
// BASSVol above 8000, would ask for more).
float music_gain(uint32_t v) {
  // 512000 is 8000 x 64, so a setting of 8000 with volume 64 gives exactly 1.0, and 4000 with
  // volume 32 gives 0.25.
  const float x = float(config.bass_vol * v) / 512000.0f;
  return x > 1.0f ? 1.0f : x;
}

inline float sample_gain(uint32_t volume) { return float(config.gs_vol * volume) / 512000.0f; }

// A failure that the emulated program's data caused (a module the library
// cannot read, an order the module does not have): reported as fail_bass
// reports, but the emulation goes on.
void report_bass(const char *name) {
  set_console_color(CON_ERROR);
  std::printf("BASS library reports error in %s\n", name);
  set_console_color(CON_SYSERR);
  std::printf("error code is 0x%04X\n", bass.BASS_ErrorGetCode ? unsigned(bass.BASS_ErrorGetCode()) & 0xFFFF : 0);
  set_console_color(CON_NORMAL);
  std::fflush(stdout);
}

// Plays the channel's stream with the given volume, rate and pan; the
// failure names are those of the channels (and of the dialog's preview).
void play_stream(uint32_t stream, uint32_t volume, uint32_t rate, float pan) {
  // The attributes are set before the play call, so the sound does not begin with the volume, rate
  // or side of the channel's previous sample.
  if (!bass.BASS_ChannelSetAttribute(stream, BASS_LAYER_ATTRIB_VOL, sample_gain(volume)))
    fail_bass("BASS_ChannelSetAttribute() [vol]");
  if (!bass.BASS_ChannelSetAttribute(stream, BASS_LAYER_ATTRIB_FREQ, float(rate)))
    fail_bass("BASS_ChannelSetAttribute() [freq]");
  if (!bass.BASS_ChannelSetAttribute(stream, BASS_LAYER_ATTRIB_PAN, pan)) fail_bass("BASS_ChannelSetAttribute() [pan]");
  if (!bass.BASS_ChannelPlay(stream, 0)) fail_bass("BASS_ChannelPlay()");
}

// The record's address goes to the callback as its user pointer, so the record must stay in place
// until the stream is freed. The result is never 0, because fail_bass does not return.
uint32_t create_stream(GsHleChannel *record) {
  const uint32_t s = bass.BASS_StreamCreate(SAMPLE_RATE, 1, BASS_LAYER_STREAM_8BIT, gs_hle_stream_proc, record);
  if (!s) fail_bass("BASS_StreamCreate()");
  return s;
}

void start_sample(int s, unsigned c, uint32_t volume, uint32_t note) {
  if (s < 0) return;
  const GsHleSample &smp = gs_hle.samples[s];
  {
    // The scope ends before gs_hle_play_channel, which calls the library. The record gets its own
    // copy of the sample's bounds, so later edits of the sample table do not touch a sound already
    // playing; stream and paused keep their values.
    std::lock_guard<std::mutex> hold(channel_guard);
    GsHleChannel &ch = gs_hle.channels[c];
    ch.start = smp.start;
    ch.loop = smp.loop;
    ch.end = smp.end;
    ch.offset = 0;
    ch.volume = volume;
    ch.rate = gs_hle.note_rates[note & 0xFF];
  }
  // Channels 0 and 1 play fully left, 2 and 3 fully right.
  gs_hle_play_channel(c, c < 2 ? -1.0f : 1.0f);
}

void start_sample_own(int s, unsigned c) {
  if (s < 0) return;
  start_sample(s, c, gs_hle.samples[s].volume, gs_hle.samples[s].note);
}

// Command 0x39: the highest idle channel, else the one furthest into its
// sample (the lower one on equal offsets).
unsigned choose_channel() {
  std::lock_guard<std::mutex> hold(channel_guard);
  for (int c = 3; c >= 0; --c)
    if (!gs_hle.channels[c].start) return unsigned(c);
  // With all four busy at offsets 100, 500, 500 and 20, channel 1 is chosen and its sample is cut
  // off.
  unsigned best = 0;
  for (unsigned c = 1; c < 4; ++c)
    if (gs_hle.channels[c].offset > gs_hle.channels[best].offset) best = c;
  return best;
}

void set_all_paused(uint8_t paused) {
  std::lock_guard<std::mutex> hold(channel_guard);
  // The streams themselves keep running: a paused record makes the callback deliver silence
  // without moving offset, so the sample resumes where it stopped.
  for (GsHleChannel &ch : gs_hle.channels) ch.paused = paused;
  gs_hle.all_paused = paused;
}

void end_upload() {
  GsHle &h = gs_hle;
  if (h.state == GS_HLE_MODULE_UPLOAD) {
    // Must precede gs_hle_load_music, which passes this size to the library.
    h.module_size = h.upload_size;
    gs_hle_load_music();
  } else if ((h.state == GS_HLE_SAMPLE_UPLOAD || h.state == GS_HLE_SAMPLE_UPLOAD_3E) && h.sample_count < 64) {
    // The old count is the index whose start command 0x38 or 0x3E has set. The defaults below
    // overwrite loop, end, volume and note, so a program's own values must come after the upload
    // has ended.
    GsHleSample &s = h.samples[h.sample_count++];
    s.end = h.upload_size;
    s.loop = NO_LOOP;
    s.volume = 0x40;
    s.note = 0x3C;
  } else {
    return;
  }
  // Memory is claimed only here. An upload never closed by 0xD2 leaves mem_used alone, and the
  // next one starts at the same address.
  h.mem_used += h.upload_size;
  h.state = GS_HLE_IDLE;
}

void command_byte(uint8_t c) {
  GsHle &h = gs_hle;
  h.status = 0x7E;
  h.reply_ptr = reply_bytes();
  h.reply_count = 0;
  h.data_ptr = h.data;
  h.data_count = 0;
  h.command = c;
  // Any command ends converter mode, but an upload state survives, so 0xD1 may come between 0x38
  // and 0xD2.
  if (h.state == GS_HLE_DAC) h.state = GS_HLE_IDLE;
  // The argument is the data byte written before the command; resetting data_ptr above does not
  // clear it.
  const uint8_t d = h.data[0];
  switch (c) {
    case 0x00:
    case 0x08:
    case 0xD1: break;
    case 0x0E: h.state = GS_HLE_DAC; break;
    case 0x20:
    case 0x21:
      h.reply = c == 0x20 ? GS_HLE_MEMORY : GS_HLE_MEMORY - h.mem_used;
      // reply_count is the number of steps after the first byte, so 2 offers three bytes. For
      // 0x74000 the reads give 0x00, 0x40, 0x07, and further reads repeat 0x07.
      h.reply_count = 2;
      h.status = 0xFE;
      break;
    case 0x23: reply_byte(0x0E); break;
    case 0x2A:
    case 0x35:
      // The reply is the volume in force before this command, so it is taken before the new one is
      // stored.
      reply_byte(h.music_volume);
      h.music_volume = d;
      if (h.music) gs_hle_set_music_volume(d);
      break;
    case 0x2B:
    case 0x3D:
      reply_byte(h.fx_volume);
      h.fx_volume = d;
      build_gs_voltab(d);
      break;
    case 0x2E:
      // A larger number is ignored, which keeps current_sample a valid index for commands 0x40 to
      // 0x49.
      if (d < 64) h.current_sample = d;
      break;
    case 0x30:
      // Comes first because it sets mem_used to 0, frees the old module and leaves its own reply;
      // the address, reply and state set below would otherwise be wrong or lost.
      gs_hle_reset();
      h.upload_base = h.module = gs_ram + h.mem_used;
      h.upload_size = 0;
      reply_byte(1);
      h.state = GS_HLE_MODULE_UPLOAD;
      break;
    case 0x31:
      if (h.music) gs_hle_start_music(0);
      break;
    case 0x32:
      h.music_playing = 0;
      gs_hle_pause_music();
      break;
    case 0x33:
      if (h.module) {
        h.music_playing = 1;
        gs_hle_play_music();
      }
      break;
    case 0x36: reply_byte(0xFF); break;
    case 0x38:
    case 0x3E: {
      if (h.sample_count >= 64) break;
      const uint32_t n = h.sample_count;
      reply_byte(n);
      h.state = c == 0x38 ? GS_HLE_SAMPLE_UPLOAD : GS_HLE_SAMPLE_UPLOAD_3E;
      h.current_sample = n;
      h.upload_base = h.samples[n].start = gs_ram + h.mem_used;
      h.upload_size = 0;
      break;
    }
    case 0x39: start_sample_own(sample_of(d), choose_channel()); break;
    case 0x3A: {
      std::lock_guard<std::mutex> hold(channel_guard);
      // Only the record is marked idle; the callback sees the null start at its next fill and ends
      // the stream itself.
      for (unsigned i = 0; i < 4; ++i)
        if (d & (1u << i)) h.channels[i].start = nullptr;
      break;
    }
    case 0x40: h.samples[h.current_sample].note = d; break;
    case 0x41: h.samples[h.current_sample].volume = d; break;
    case 0x48:
    case 0x49: {
      // The three low bytes arrive least significant first: one from the data register, two
      // written by parameter_byte straight into the field through data_ptr. Register 0x34 followed
      // by 0x12 and 0x00 gives 0x1234. The top byte is left as it was.
      uint32_t &field = c == 0x48 ? h.samples[h.current_sample].loop : h.samples[h.current_sample].end;
      uint8_t *bytes = reinterpret_cast<uint8_t *>(&field);
      bytes[0] = d;
      h.data_ptr = bytes + 1;
      h.data_count = 2;
      break;
    }
    case 0x60: reply_byte(gs_hle_music_position() & 0xFF); break;
    case 0x61: reply_byte(gs_hle_music_position() >> 16); break;
    case 0x62: {
      const uint32_t p = gs_hle_music_position();
      // Packs the low two bits of the order above the low six of the row: order 5, row 20 gives
      // 0x40 | 0x14 = 0x54.
      reply_byte(((p >> 16) & 0x3F) | (p << 6));
      break;
    }
    case 0x63:
      h.reply_count = 3;
      h.status = 0xFE;
      break;
    case 0x64:
      h.reply = 0;
      h.reply_count = 3;
      h.status = 0xFE;
      break;
    case 0x65:
      if (h.music) gs_hle_start_music(d);
      break;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83: start_sample_own(sample_of(d), c & 3); break;
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x90:
    case 0x91:
    case 0x92:
    case 0x93:
      // data[0] already holds the sample number, so the parameter goes behind it and
      // parameter_byte starts the sample once it has arrived.
      h.data_ptr = &h.data[1];
      h.data_count = 1;
      break;
    case 0x98:
    case 0x99:
    case 0x9A:
    case 0x9B:
      h.data_ptr = &h.data[1];
      h.data_count = 2;
      break;
    case 0xD2: end_upload(); break;
    case 0xF3:
    case 0xF4: gs_hle_reset(); break;
    case 0xF5: set_all_paused(1); break;
    case 0xF6: set_all_paused(0); break;
    default: h.unhandled[c] = 1; break;
  }
}

// A data byte with no upload and no converter: the data register or a
// parameter; the play commands 0x88-0x9F play on it.
void parameter_byte(uint8_t b) {
  GsHle &h = gs_hle;
  *h.data_ptr = b;
  if (h.data_count > 0) {
    ++h.data_ptr;
    if (--h.data_count > 0) return;
  }
  const int s = sample_of(h.data[0]);
  const unsigned c = h.command & 3;
  if (s >= 0) {
    const GsHleSample &smp = h.samples[s];
    // A parameter of 0xFF stands for the sample's own value. With 5 in the register, command 0x9A
    // followed by 60 and 0xFF plays sample 5 on channel 2 at note 60 with its own volume.
    switch (h.command & 0xF8) {
      case 0x88: start_sample(s, c, smp.volume, h.data[1] == 0xFF ? smp.note : h.data[1]); break;
      case 0x90: start_sample(s, c, h.data[1] == 0xFF ? smp.volume : h.data[1], smp.note); break;
      case 0x98:
        start_sample(s, c, h.data[2] == 0xFF ? smp.volume : h.data[2], h.data[1] == 0xFF ? smp.note : h.data[1]);
        break;
      default: break;
    }
  }
  h.data_ptr = h.data;
}

void data_byte(uint8_t b) {
  GsHle &h = gs_hle;
  switch (h.state) {
    case GS_HLE_MODULE_UPLOAD:
    case GS_HLE_SAMPLE_UPLOAD:
    case GS_HLE_SAMPLE_UPLOAD_3E:
      // Card memory ends at 4 MB: the rest of a longer upload is dropped.
      if (h.upload_base + h.upload_size < gs_ram + GS_RAM_BYTES) h.upload_base[h.upload_size++] = b;
      break;
    case GS_HLE_DAC:
      dac_covox_fb = config.gs_vol * b / 256;
      if (!temp.sound_off) update_dac_levels();
      break;
    default: parameter_byte(b); break;
  }
}

}  // namespace

void gs_hle_command(uint32_t port, uint8_t value) {
  if ((port & 0xFF) == 0xB3) data_byte(value);
  else command_byte(value);
}

uint8_t gs_hle_read_port(uint32_t port) {
  GsHle &h = gs_hle;
  switch (port & 0xFF) {
    case 0xBB: return h.status;
    case 0xB3: {
      // The pointer is null until the first command or reset has run.
      const uint8_t v = h.reply_ptr ? *h.reply_ptr : 0xFF;
      if (h.reply_count > 0) {
        ++h.reply_ptr;
        --h.reply_count;
      }
      return v;
    }
    default: return 0xFF;
  }
}

void gs_hle_reset() {
  GsHle &h = gs_hle;
  h.music_volume = h.fx_volume = 63;
  build_gs_voltab(63);
  h.data_ptr = h.data;
  h.music_playing = 0;
  h.mem_used = 0;
  h.module = nullptr;
  h.module_size = 0;
  h.all_paused = 0;
  if (h.music) bass.BASS_MusicFree(h.music);
  h.music = 0;
  uint32_t streams[4];
  {
    std::lock_guard<std::mutex> hold(channel_guard);
    // Entry 0 stays reserved, since number 0 means the current sample in sample_of; the first
    // upload becomes sample 1.
    h.sample_count = 1;
    std::memset(h.samples, 0, sizeof h.samples);
    // The handles are saved before the records are cleared and freed after the guard is dropped:
    // the callback takes the same guard, so holding it across a library call could deadlock.
    for (unsigned i = 0; i < 4; ++i) streams[i] = h.channels[i].stream;
    std::memset(h.channels, 0, sizeof h.channels);
  }
  // The next play creates four new streams; the old ones are not left
  // playing (or taking callbacks) behind the records' backs.
  for (uint32_t s : streams)
    if (s) bass.BASS_StreamFree(s);
  // Leaves the interpreter as after a real command 0x23: status 0x7E, reply 0x0E and the data
  // pointer at the register.
  command_byte(0x23);
}

void gs_hle_build_note_rates() {
  double p = 6848.0;
  for (unsigned i = 0; i < 96; ++i) {
    gs_hle.note_rates[i] = uint32_t(3546894.5 / p);
    // The factor is one semitone, so twelve steps double the rate: note 0 gives 517, note 12 gives
    // 1035 and note 60 gives 16574.
    p *= 0.943874312682;
  }
  // Any note byte is thus a usable index.
  for (unsigned i = 96; i < 256; ++i) gs_hle.note_rates[i] = gs_hle.note_rates[95];
}

void gs_hle_read_levels() {
  auto level_of = [](uint32_t handle) {
    const uint32_t v = bass.BASS_ChannelGetLevel(handle);
    return v == BASS_LAYER_NO_LEVEL ? 0u : v;
  };
  const uint32_t m = gs_hle.music ? level_of(gs_hle.music) : 0;
  // The library packs the left peak in the low word and the right in the high word; the shift
  // scales 16384 to 8 pixels.
  gs_levels[0] = {(m >> 11) & 0x1F, 13};
  gs_levels[1] = {m >> 27, 13};
  for (unsigned i = 0; i < 4; ++i) {
    const uint32_t s = gs_hle.channels[i].stream;
    uint32_t level = 0;
    if (s) {
      const uint32_t c = level_of(s);
      // One bar serves both sides, so the louder one is shown.
      level = (c & 0xFFFF) < (c >> 16) ? c >> 27 : (c >> 11) & 0x1F;
    }
    gs_levels[2 + i] = {level, 15};
  }
}

void gs_hle_init_bass() {
  if (hle_bass_started) return;
  if (bass.BASS_Init(BASS_LAYER_DEVICE_DEFAULT, config.sound_fq, BASS_LAYER_INIT_LATENCY, nullptr, nullptr)) {
    const uint32_t update = bass.BASS_GetConfig(BASS_LAYER_CONFIG_UPDATE_PERIOD);
    BassInfo info{};
    bass.BASS_GetInfo(&info);
    // The buffer has to last from one update to the next plus the device's own minimum: 100 ms and
    // 30 ms give 130 ms.
    const uint32_t latency = update + info.min_buffer;
    bass.BASS_SetConfig(BASS_LAYER_CONFIG_BUFFER, latency);
    set_console_color(CON_LABEL);
    std::fputs("BASS device latency is ", stdout);
    set_console_color(CON_VALUE);
    std::printf("%dms\n", int(latency));
    set_console_color(CON_NORMAL);
  } else {
    set_console_color(CON_WARNING);
    std::fputs("warning: can't use default BASS device, trying silence\n", stdout);
    set_console_color(CON_NORMAL);
    if (!bass.BASS_Init(BASS_LAYER_DEVICE_NO_SOUND, SAMPLE_RATE, 0, nullptr, nullptr)) fatal_error("can't init BASS");
  }
  hle_bass_started = 1;
  gs_hle.music = 0;
  std::lock_guard<std::mutex> hold(channel_guard);
  for (GsHleChannel &ch : gs_hle.channels) ch.stream = 0;
}

void gs_hle_create_streams() {
  gs_hle_init_bass();
  // The four handles are created and cleared together, so the first one answers for all.
  if (gs_hle.channels[0].stream) return;
  for (GsHleChannel &ch : gs_hle.channels) {
    const uint32_t s = create_stream(&ch);
    std::lock_guard<std::mutex> hold(channel_guard);
    ch.stream = s;
  }
}

void gs_hle_play_channel(unsigned c, float pan) {
  gs_hle_create_streams();
  const GsHleChannel &ch = gs_hle.channels[c];
  play_stream(ch.stream, ch.volume, ch.rate, pan);
}

void gs_hle_load_music() {
  gs_hle_init_bass();
  if (gs_hle.music) bass.BASS_MusicFree(gs_hle.music);
  gs_hle.music = bass.BASS_MusicLoad(1, gs_hle.module, 0, gs_hle.module_size, MUSIC_FLAGS, 0);
  // A failed load leaves the handle 0, and the music commands that test it then do nothing.
  if (!gs_hle.music) report_bass("BASS_MusicLoad()");
}

void gs_hle_play_music() {
  if (!hle_bass_started) return gs_hle_init_bass();
  if (gs_hle.music && !bass.BASS_ChannelPlay(gs_hle.music, 1)) fail_bass("BASS_ChannelPlay() [music]");
}

void gs_hle_pause_music() {
  if (!hle_bass_started) return gs_hle_init_bass();
  // Pausing a channel that is not playing would be an error to the library, and fail_bass would
  // end the program for it.
  if (gs_hle.music && bass.BASS_ChannelIsActive(gs_hle.music) == BASS_LAYER_PLAYING &&
      !bass.BASS_ChannelPause(gs_hle.music))
    fail_bass("BASS_ChannelPause() [music]");
}

uint32_t gs_hle_music_position() {
  gs_hle_init_bass();
  return uint32_t(bass.BASS_ChannelGetPosition(gs_hle.music, BASS_LAYER_POS_MUSIC_ORDER));
}

void gs_hle_set_music_volume(uint32_t v) {
  gs_hle_init_bass();
  if (!bass.BASS_ChannelSetAttribute(gs_hle.music, BASS_LAYER_ATTRIB_VOL, music_gain(v)))
    fail_bass("BASS_ChannelSetAttribute() [music volume]");
}

void gs_hle_start_music(uint32_t order) {
  const uint32_t music = gs_hle.music;
  // The handle must not be 0; command_byte checks it. The row half of the position is 0, so the
  // order plays from its top.
  if (!bass.BASS_ChannelSetPosition(music, order, BASS_LAYER_POS_MUSIC_ORDER)) {
    report_bass("BASS_ChannelSetPosition() [music]");
    return;
  }
  if (!bass.BASS_ChannelFlags(music, MUSIC_FLAGS, 0xFFFFFFFFu)) fail_bass("BASS_ChannelFlags() [music]");
  bass.BASS_Start();
  if (!bass.BASS_ChannelPlay(music, 0)) fail_bass("BASS_ChannelPlay() [music]");
  gs_hle.music_playing = 1;
}

uint32_t gs_hle_stream_proc(uint32_t, void *buffer, uint32_t length, void *channel) {
  GsHleChannel &ch = *static_cast<GsHleChannel *>(channel);
  uint8_t *out = static_cast<uint8_t *>(buffer);
  std::lock_guard<std::mutex> hold(channel_guard);
  if (!ch.start) return BASS_LAYER_STREAM_END;
  if (ch.paused) {
    // Unsigned 8-bit: 0x80 is silence (zero bytes would be the lowest level).
    std::memset(out, 0x80, length);
    return length;
  }
  // A sample ends at `end`, or where card memory ends; a loop point at or
  // past the end is no loop.
  const uint32_t room = uint32_t(gs_ram + GS_RAM_BYTES - ch.start);
  const uint32_t end = ch.end < room ? ch.end : room;
  const bool loops = ch.loop < end;
  for (uint32_t i = 0; i < length; ++i) {
    // Tested before each byte, so an empty sample yields no data. With loop 100 and end 300,
    // offset 300 goes back to 100 and 200 bytes repeat.
    if (ch.offset >= end) {
      if (!loops) {
        ch.start = nullptr;
        return i | BASS_LAYER_STREAM_END;
      }
      ch.offset = ch.loop;
    }
    out[i] = ch.start[ch.offset++];
    // Frees the channel with its last byte. Without this, a sample that exactly fills the buffer
    // would look busy to choose_channel until the next fill.
    if (ch.offset >= end && !loops) {
      ch.start = nullptr;
      return (i + 1) | BASS_LAYER_STREAM_END;
    }
  }
  return length;
}

void gs_hle_preview_sample(uint32_t n) {
  if (n >= gs_hle.sample_count || n >= 64) return;
  const GsHleSample &smp = gs_hle.samples[n];
  // Lives until its stream is freed below.
  static GsHleChannel preview;
  {
    std::lock_guard<std::mutex> hold(channel_guard);
    preview = GsHleChannel{};
    preview.start = smp.start;
    preview.loop = smp.loop;
    preview.end = smp.end;
    preview.volume = 64;
    preview.rate = gs_hle.note_rates[smp.note == 60 ? 50 : smp.note];
  }
  gs_hle_init_bass();
  const uint32_t stream = create_stream(&preview);
  gs_hle_create_streams();
  play_stream(stream, preview.volume, preview.rate, 0.0f);
  // A looping sample never goes idle by itself, so only the step limit ends it, after about 4.9
  // seconds; other samples get up to about 10.
  const bool looping = smp.loop < smp.end;
  for (unsigned step = 0; step < (looping ? 19u : 39u); ++step) {
    {
      // Held for the test alone: sleeping with the guard would block the callback that has to
      // finish the sample.
      std::lock_guard<std::mutex> hold(channel_guard);
      if (!preview.start) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(256));
  }
  bass.BASS_StreamFree(stream);
}

GsModule gs_loaded_module() {
  // During an upload the address is set but the size is still 0, so a partly received module is
  // not handed out.
  if (!gs_hle.module || !gs_hle.module_size) return {};
  return {gs_hle.module, gs_hle.module_size};
}

void fail_bass(const char *name) {
  report_bass(name);
  exit_emulator(EXIT_FATAL);
}
