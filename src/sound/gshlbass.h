// The high-level General Sound ([SOUND] GSTYPE BASS): no card CPU runs; a
// command interpreter takes the machine's writes to ports 0xB3/0xBB and does
// what the card's firmware would: it takes uploads of one module and up to
// 63 samples into card memory (gs_ram), plays samples on four channels as
// 8-bit streams of the sound library (sound/bass.h), plays the module
// through the library's module player, keeps volumes and answers queries
// through a reply stream. Also the level indicators in this mode, the
// library's error report fail_bass, and the monitor dialog's module start
// and sample preview.
//
// Threads: the interpreter runs on the emulation thread; the channels'
// stream callback runs on the library's mixer thread. A callback's fill and
// the interpreter's change of a channel record never interleave (one guard);
// the interpreter drops the guard before it calls the library.
#pragma once

#include <cstdint>

struct GsHleSample {
  uint8_t *start;  // into gs_ram; entry 0 is never uploaded
  uint32_t loop;   // offsets from start; loop >= end: no loop
  uint32_t end;
  uint8_t volume;
  uint8_t note;
};

struct GsHleChannel {
  uint8_t *start;  // null: idle
  uint32_t loop;
  uint32_t end;
  uint32_t offset;  // next byte to play
  uint32_t volume;
  uint32_t rate;
  uint32_t stream;  // the library's stream handle
  uint8_t paused;
};

struct GsHle {
  uint8_t status;  // port 0xBB: 0x7E, or 0xFE while a reply of several bytes is offered
  uint8_t command;
  uint8_t all_paused;
  uint8_t music_playing;
  uint32_t music_volume;
  uint32_t fx_volume;
  uint32_t mem_used;
  uint8_t *module;
  uint32_t module_size;
  uint32_t sample_count;  // entries in use, entry 0 included
  uint32_t current_sample;
  uint8_t data[3];  // data register and two parameter bytes
  uint32_t reply;   // reply bytes, least significant first
  uint8_t *reply_ptr;
  uint32_t reply_count;
  uint8_t *data_ptr;
  uint32_t data_count;
  uint8_t *upload_base;
  uint32_t upload_size;
  uint8_t state;  // GS_HLE_IDLE ... GS_HLE_DAC
  uint8_t unhandled[256];
  uint32_t note_rates[256];
  GsHleSample samples[64];
  GsHleChannel channels[4];
  uint32_t music;  // the library's module handle (0: none)
};

enum : uint8_t {
  GS_HLE_IDLE = 0,
  GS_HLE_MODULE_UPLOAD = 1,
  GS_HLE_SAMPLE_UPLOAD = 2,     // command 0x38
  GS_HLE_SAMPLE_UPLOAD_3E = 3,  // command 0x3E
  GS_HLE_DAC = 4,
};

// Total card memory as command 0x20 reports it.
constexpr uint32_t GS_HLE_MEMORY = 0x74000;

extern GsHle gs_hle;
extern uint8_t hle_bass_started;

// The machine's port write (whole port address): low byte 0xB3 a data byte,
// anything else a command.
void gs_hle_command(uint32_t port, uint8_t value);
// The machine's read of port 0xBB (status) or 0xB3 (reply stream).
uint8_t gs_hle_read_port(uint32_t port);
// gs_hle_reset is declared with the other General Sound services.

// note_rates: 3546894.5 / p_i with p_0 = 6848 and p_(i+1) = p_i x
// 0.943874312682; 96..255 repeat 95.
void gs_hle_build_note_rates();
// Once per emulated frame: gs_levels 0-1 from the module, 2-5 from the
// channels.
void gs_hle_read_levels();

void gs_hle_init_bass();
void gs_hle_create_streams();
void gs_hle_play_channel(unsigned channel, float pan);
void gs_hle_load_music();
void gs_hle_play_music();
void gs_hle_pause_music();
uint32_t gs_hle_music_position();  // order in bits 0-15, row in 16-31
void gs_hle_set_music_volume(uint32_t volume);
// Commands 0x31 and 0x65 (and the dialog): the module from `order`, row 0.
void gs_hle_start_music(uint32_t order);
// The channels' stream callback (the library's mixer thread).
uint32_t gs_hle_stream_proc(uint32_t handle, void *buffer, uint32_t length, void *channel);
// The monitor dialog's preview of sample n on a stream of its own, played
// while the emulation (and its sound) is stopped; returns when the sample
// has ended or after the longest wait (19 steps of 256 ms for a looping
// sample, 39 otherwise).
void gs_hle_preview_sample(uint32_t n);

// The library's failure report: the failing call, the library's error code,
// then the program ends through exit_emulator.
[[noreturn]] void fail_bass(const char *name);
