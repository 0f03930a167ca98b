// The VS1001 MP3 decoder; see vs1001.h.
#include "sound/vs1001.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "host/console.h"
#include "sound/bass.h"

// Plays the MP3 data an emulated card sends by feeding it to a BASS stream. Data bytes enter a
// locked FIFO, which the library's threads empty through the file callbacks, while control bytes
// drive a small state machine that reads and writes the chip's registers. Creating the stream
// blocks until data arrives, so it runs on its own thread and publishes the handle atomically; a
// handle of 0 means no stream yet. A soft reset must stop the readers and see the old stream
// closed before it clears the FIFO and starts a new thread.
Vs1001 mp3_chip;
// Set once vs_reset has started the first stream thread; later card resets then leave the running
// stream alone.
uint8_t mp3_started;
uint8_t skip_leading_zeros = 1;

namespace {

// This also clears `stop`, so soft_reset joins the thread first; a reader still waiting could
// otherwise miss its stop.
void fifo_reset(Vs1001Fifo &f) {
  std::lock_guard<std::mutex> hold(f.lock);
  f.WrPos = f.RdPos = f.Count = 0;
  f.room.store(1);
  f.stop = 0;
}

// Reset by the card: the registers, the serial control and the FIFO.
void reset_chip(Vs1001 &chip) {
  for (unsigned r = 0; r < 15; ++r) chip.regs[r] = 0;
  chip.state = ST_IDLE;
  chip.sci_reg = 0;
  chip.sci_msb = chip.sci_lsb = 0xFF;
  chip.sci_deselected = 1;
  fifo_reset(chip.fifo);
}

// One slot is always left unused, so 33 free bytes mean that 32 more can be written.
inline uint8_t room_for(uint32_t count) { return Vs1001Fifo::Size - count >= 33 ? 1 : 0; }

void fifo_write(Vs1001Fifo &f, uint8_t b) {
  {
    std::lock_guard<std::mutex> hold(f.lock);
    // A card that ignores `room` loses the byte that would fill the FIFO.
    if (f.Count >= Vs1001Fifo::Size - 1) return;
    f.buffer[f.WrPos] = b;
    f.WrPos = (f.WrPos + 1) & (Vs1001Fifo::Size - 1);
    ++f.Count;
    f.room.store(room_for(f.Count));
  }
  f.data_event.notify_all();
}

// The user file's callbacks, on the library's threads.
uint32_t file_read(void *buffer, uint32_t length, void *) {
  return vs_fifo_read(static_cast<uint8_t *>(buffer), length);
}

// The flag is set under the lock that soft_reset waits with, so the wake-up cannot fall between
// its test and its sleep.
void file_close(void *user) {
  Vs1001 &chip = *static_cast<Vs1001 *>(user);
  {
    std::lock_guard<std::mutex> hold(chip.closed_lock);
    chip.closed = true;
  }
  chip.closed_event.notify_all();
}

// The card feeds bytes with no known end, so the length is given as 0 and seeking is refused.
uint64_t file_length(void *) { return 0; }
int file_seek(uint64_t, void *) { return 0; }

const BassFileProcs file_procs = {file_close, file_length, file_read, file_seek};

void stream_thread(Vs1001 *chip) {
  // Waits in the read callback until the card has fed the stream's first
  // frame, or a stop makes the creation fail (0).
  const uint32_t handle = bass.BASS_StreamCreateFileUser(
      BASS_LAYER_FILE_BUFFERED, BASS_LAYER_FILE_FLOAT | BASS_LAYER_FILE_BLOCK, &file_procs, chip);
  chip->stream.store(handle, std::memory_order_release);
}

// The previous thread must have been joined, because assigning to a std::thread that is still
// joinable ends the program.
void start_stream_thread() { mp3_chip.thread = std::thread(stream_thread, &mp3_chip); }

uint32_t current_stream() { return mp3_chip.stream.load(std::memory_order_acquire); }

void print_line(const char *text) {
  set_console_color(CON_ERROR);
  std::fputs(text, stdout);
  set_console_color(CON_NORMAL);
}

void apply_volume(uint16_t v) {
  const uint32_t s = current_stream();
  // Half-decibel steps of attenuation: the low byte right, the high byte left.
  const float right = std::pow(10.0f, -(float(v & 0xFF) * 0.5f) / 10.0f);
  // BASS takes one volume and one balance, so the two sides are converted: 0x0014 gives right 0.1
  // and left 1, hence volume 0.55 and pan -0.9, towards the left.
  const float left = std::pow(10.0f, -(float(v >> 8) * 0.5f) / 10.0f);
  if (!bass.BASS_ChannelSetAttribute(s, BASS_LAYER_ATTRIB_VOL, (right + left) * 0.5f))
    print_line("BASS_ChannelSetAttribute() [vol]\n");
  if (!bass.BASS_ChannelSetAttribute(s, BASS_LAYER_ATTRIB_PAN, right - left))
    print_line("BASS_ChannelSetAttribute() [pan]\n");
}

void soft_reset() {
  // Stopping first wakes a blocked read callback and joins the creating thread, so the handle read
  // next is final.
  vs_stop_worker();
  if (const uint32_t s = current_stream()) {
    if (!bass.BASS_ChannelStop(s) || !bass.BASS_StreamFree(s)) {
      print_line("BASS_ChannelStop()\n");
      fatal_errorf("assertion failed: false (vs1001, line %d)", __LINE__);
    }
    std::unique_lock<std::mutex> hold(mp3_chip.closed_lock);
    // The close callback shows that the library has finished with the file; only then may the FIFO
    // be cleared for the next stream.
    mp3_chip.closed_event.wait(hold, [] { return mp3_chip.closed; });
    mp3_chip.closed = false;
    hold.unlock();
    mp3_chip.stream.store(0, std::memory_order_release);
  }
  fifo_reset(mp3_chip.fifo);
  skip_leading_zeros = 1;
  start_stream_thread();
}

void write_reg(uint32_t r, uint16_t v) {
  switch (r) {
    case 0:
      mp3_chip.regs[0] = v;
      if (v & 4) soft_reset();
      break;
    case 1: mp3_chip.regs[1] = v & 0x0F; break;
    case 3:
    case 6:
    case 7:
    case 10:
    case 13:
    case 14: mp3_chip.regs[r] = v; break;
    case 11:
      mp3_chip.regs[11] = v;
      if (current_stream()) apply_volume(v);
      break;
    default: break;  // 2, 4, 5, 8, 9, 12 and above 14
  }
}

uint16_t read_reg(uint32_t r) {
  switch (r) {
    case 2:
    case 6:
    case 7:
    case 12: return 0xFFFF;
    case 4: {
      // Decode time: whole seconds played.
      const uint32_t s = current_stream();
      if (!s) return 0;
      const double seconds = bass.BASS_ChannelBytes2Seconds(s, bass.BASS_ChannelGetPosition(s, BASS_LAYER_POS_BYTE));
      // A negative result, as BASS gives on an error, reads as 0; the count wraps after 65535
      // seconds.
      return seconds > 0 ? uint16_t(uint64_t(seconds)) : 0;
    }
    // Only 15 registers exist, so a higher index from the card must not reach the array.
    default: return r > 14 ? 0xFFFF : mp3_chip.regs[r];
  }
}

}  // namespace

Vs1001::Vs1001() { reset_chip(*this); }

Vs1001::~Vs1001() {
  // The exit path has stopped the readers already; a program that ends
  // otherwise (a test) must not leave one waiting on the FIFO it destroys.
  {
    std::lock_guard<std::mutex> hold(fifo.lock);
    fifo.stop = 1;
  }
  fifo.data_event.notify_all();
  if (thread.joinable()) thread.join();
}

void vs_reset() {
  reset_chip(mp3_chip);
  if (config.gs_type != GS_Z80 || mp3_started || !bass_loaded()) return;
  // Its result is not looked at: without a device the stream still decodes.
  bass.BASS_Init(BASS_LAYER_DEVICE_DEFAULT, config.sound_fq, BASS_LAYER_INIT_LATENCY, nullptr, nullptr);
  start_stream_thread();
  mp3_started = 1;
}

void vs_set_select(uint8_t deselect) {
  mp3_chip.sci_deselected = deselect;
  // Deselecting drops an unfinished transfer: a register write with only its high byte received
  // changes nothing.
  if (deselect) mp3_chip.state = ST_IDLE;
}

// Takes one byte of a transfer: an opcode, a register number, then for a write the high and low
// bytes. The bytes 2, 11, 0x00, 0x14 write 0x0014 to register 11; after 3 and 4, two calls of
// vs_read_sci fetch register 4.
void vs_sci_write(uint8_t b) {
  Vs1001 &c = mp3_chip;
  if (c.sci_deselected) return;
  switch (c.state) {
    case ST_IDLE: c.state = b == 3 ? ST_RD_IDX : b == 2 ? ST_WR_IDX : ST_IDLE; break;
    case ST_RD_IDX:
      c.sci_reg = b;
      c.state = ST_RD_MSB;
      break;
    case ST_WR_IDX:
      c.sci_reg = b;
      c.state = ST_WR_MSB;
      break;
    case ST_RD_MSB:
    // Bytes sent during a read are ignored; vs_read_sci moves these states on.
    case ST_RD_LSB: break;
    case ST_WR_MSB:
      c.sci_msb = b;
      c.state = ST_WR_LSB;
      break;
    case ST_WR_LSB:
      c.sci_lsb = b;
      c.state = ST_IDLE;
      write_reg(c.sci_reg, uint16_t(c.sci_msb << 8 | b));
      break;
    default: c.state = ST_IDLE; break;
  }
}

uint8_t vs_read_sci() {
  Vs1001 &c = mp3_chip;
  if (c.sci_deselected) return 0xFF;
  const uint16_t v = read_reg(c.sci_reg);
  if (c.state == ST_RD_MSB) {
    c.state = ST_RD_LSB;
    return uint8_t(v >> 8);
  }
  if (c.state == ST_RD_LSB) {
    c.state = ST_IDLE;
    return uint8_t(v);
  }
  return 0xFF;
}

void vs_write_data(uint8_t b) {
  // Zeros are dropped only ahead of the first other byte: 00 00 FF FB 00 is stored as FF FB 00.
  if (!current_stream() && skip_leading_zeros) {
    if (!b) return;
    skip_leading_zeros = 0;
  }
  fifo_write(mp3_chip.fifo, b);
}

uint8_t vs_fifo_room() { return mp3_chip.fifo.room.load(); }

uint32_t vs_fifo_read(uint8_t *buffer, uint32_t length) {
  Vs1001Fifo &f = mp3_chip.fifo;
  std::unique_lock<std::mutex> hold(f.lock);
  // Waits for a single byte, not for the full length, so short reads are normal. A stop wins over
  // data still in the FIFO and returns 0.
  f.data_event.wait(hold, [&] { return f.stop || f.Count > 0; });
  if (f.stop) return 0;
  const uint32_t n = f.Count < length ? f.Count : length;
  // The copy is split where the ring wraps: with 25 bytes to take and 10 left before the end, it
  // copies 10, then 15 from the start, and RdPos becomes 15.
  const uint32_t first = n < Vs1001Fifo::Size - f.RdPos ? n : Vs1001Fifo::Size - f.RdPos;
  std::memcpy(buffer, f.buffer + f.RdPos, first);
  std::memcpy(buffer + first, f.buffer, n - first);
  f.RdPos = (f.RdPos + n) & (Vs1001Fifo::Size - 1);
  f.Count -= n;
  f.room.store(room_for(f.Count));
  return n;
}

// `stop` stays set until fifo_reset, so reads by the library's own threads also return 0 from here
// on. It must not run on the stream thread, which it joins.
void vs_stop_worker() {
  {
    std::lock_guard<std::mutex> hold(mp3_chip.fifo.lock);
    mp3_chip.fifo.stop = 1;
  }
  mp3_chip.fifo.data_event.notify_all();
  if (mp3_chip.thread.joinable()) mp3_chip.thread.join();
}

void vs_play_stream() {
  if (const uint32_t s = current_stream()) bass.BASS_ChannelPlay(s, 0);
}
