// The VS1001 MP3 decoder of the NGS card, as the card's ports 0x11-0x15
// reach it: the serial control with its sixteen registers, and the data
// FIFO from which the sound library (sound/bass.h) decodes the stream. The
// library reads the FIFO through a user file whose read waits for data; as
// creating such a stream already reads, a stream thread creates it and ends.
// The decoded sound does not pass through the emulator's mixer: the library
// plays it, and the host loop keeps the stream playing (vs_play_stream).
//
// Threads: the emulation thread writes data and resets the FIFO; the
// library's decode thread (and the stream thread while it creates the
// stream) reads it. The FIFO is a mutex and a condition variable, `stream`
// is published atomically, and no lock is held while calling the library.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Serial-control states.
enum : uint32_t {
  ST_IDLE = 0,
  ST_RD = 1,  // never entered
  ST_WR = 2,  // never entered
  ST_RD_IDX = 3,
  ST_WR_IDX = 4,
  ST_RD_MSB = 5,
  ST_RD_LSB = 6,
  ST_WR_MSB = 7,
  ST_WR_LSB = 8,
};

struct Vs1001Fifo {
  std::mutex lock;                     // guards every field below
  std::condition_variable data_event;  // data written or a stop requested
  static constexpr uint32_t Size = 4096;
  uint8_t buffer[Size];
  uint32_t WrPos = 0;
  uint32_t RdPos = 0;
  uint32_t Count = 0;  // at most Size - 1
  // 1 while at least 33 bytes are free: card port 0x12 bit 0 (read without
  // the lock by the card).
  std::atomic<uint8_t> room{1};
  uint8_t stop = 0;  // the reader gives up: set by vs_stop_worker
};

struct Vs1001 {
  Vs1001();
  ~Vs1001();
  uint16_t regs[16] = {};
  uint32_t state = ST_IDLE;
  uint8_t sci_deselected = 1;
  uint32_t sci_reg = 0;
  uint8_t sci_msb = 0xFF, sci_lsb = 0xFF;
  Vs1001Fifo fifo;
  // Set by the library's close callback when the stream's file is closed.
  std::mutex closed_lock;
  std::condition_variable closed_event;
  bool closed = false;
  std::thread thread;               // the stream thread (not joinable: none)
  std::atomic<uint32_t> stream{0};  // the decoding stream (0: none)
};

extern Vs1001 mp3_chip;
extern uint8_t mp3_started;         // the library started and the first stream thread launched
extern uint8_t skip_leading_zeros;  // zero data bytes dropped until the first other byte

// Card port 0x11 with bit 2 clear, and the card reset.
void vs_reset();
// Card port 0x11 bit 1: 1 deselects the serial control (back to idle).
void vs_set_select(uint8_t deselect);
// Card port 0x15: serial-control byte written and read.
void vs_sci_write(uint8_t value);
uint8_t vs_read_sci();
// Card port 0x14 OUT: one MP3 data byte into the FIFO.
void vs_write_data(uint8_t value);
// 1 while the data FIFO has room for more bytes (card port 0x12 bit 0).
uint8_t vs_fifo_room();

// The stream thread asked to end (a reader waiting on the FIFO gives up)
// and waited for: by the exit path before the library is freed, and by the
// soft reset.
void vs_stop_worker();
// The host loop's once-a-frame play of the stream while sound is on.
void vs_play_stream();

// The FIFO as the library's read callback takes it: waits for at least one
// byte and returns up to `length`; 0 only when a stop was requested.
uint32_t vs_fifo_read(uint8_t *buffer, uint32_t length);
