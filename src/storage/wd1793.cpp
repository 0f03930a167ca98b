// WD1793 state machine: register access, rotation and index timing, head
// stepping, ID search and the byte-by-byte sector and track transfers.
#include "storage/wd1793.h"

#include <cstdlib>

#include "config/settings.h"
#include "host/console.h"
#include "machine/machine_state.h"
#include "machine/main_cpu.h"

FloppyController fdc;

namespace {

// At 3.5 MHz this is 0.2 s, one turn at 300 rpm. SEARCH_LIMIT is five such turns and VERIFY_LIMIT
// six.
constexpr uint64_t REVOLUTION = 700000;
constexpr uint64_t INDEX_PULSE = 14000;
constexpr uint64_t HEAD_LOAD_DELAY = 52500;
constexpr uint64_t TYPE1_DELAY = 3500;
constexpr uint64_t MOTOR_RUN = 7000000;
constexpr uint64_t SEARCH_LIMIT = 3500000;
constexpr uint64_t VERIFY_LIMIT = 4200000;
constexpr uint64_t NOT_READY_DELAY = 700000;
constexpr uint64_t IDLE_PERIOD = 10500000;
// Indexed by the low two command bits: 6, 12, 20 and 30 ms per step.
constexpr uint64_t STEP_RATE[4] = {21000, 42000, 70000, 105000};

FloppyController& f = fdc;

bool fast() { return config.fdc_fast != 0; }
bool has_disk() { return f.drive->track_memory != nullptr; }
// motor_off_t is the time at which the motor stops; zero means it has stopped already.
bool motor_on() { return f.drive->motor_off_t != 0; }
TrackView& view() { return f.drive->view; }
uint32_t byte_time() { return view().t_per_byte; }

// Delays add to the previous event time, not to now, so a late port access does not stretch the
// command. A wait of 0 still matters: it stops the run if the caller has already moved next_t past
// now.
void wait(uint64_t n, uint32_t then) {
  f.next_t += n;
  f.next_state = then;
  f.state = FDC_WAIT;
}

void set_drq() {
  // This is an assignment, so a pending INTRQ is dropped as well.
  f.rqs = FDC_DRQ;
  f.status |= WDS_DRQ;
}

void reselect_track() { select_track(view(), f.drive, f.drive->head_cyl, f.side, 1); }

// The found ID, or null when the list changed under it.
SectorHeader* found_id() {
  TrackView& v = view();
  if (f.found < 0 || uint32_t(f.found) >= v.count) return nullptr;
  return &v.sectors[f.found];
}

// Positions wrap, so a field that crosses the end of the track buffer continues at its start.
void put_byte(uint32_t pos, uint8_t b, bool mark) {
  TrackView& v = view();
  pos %= v.length;
  v.data[pos] = b;
  set_mark(v.marks, pos, mark);
}

// Chooses the ID that will reach the head soonest and parks in FDC_SEARCH_ID until that moment.
// search_id then accepts it or calls back here for the next one.
void find_next_id() {
  // Fast mode puts the head straight onto the cylinder named by the track register.
  if (fast() && f.drive->head_cyl != f.track) f.drive->head_cyl = f.track;
  reselect_track();
  f.found = -1;
  TrackView& v = view();
  if (!motor_on() || !has_disk()) {
    f.next_t = f.now_t + 1;
  } else {
    // This default is longer than both search limits, so a track without IDs runs into the
    // deadline below.
    uint64_t wait_t = MOTOR_RUN;
    if (v.data && v.count) {
      const uint64_t rev = uint64_t(v.length) * v.t_per_byte;
      const uint32_t hp = uint32_t(((f.next_t + f.rotation_phase) % rev) / v.t_per_byte);
      uint32_t best = 0xFFFFFFFFu, best_o = 0;
      for (uint32_t i = 0; i < v.count; ++i) {
        const uint32_t o = uint32_t(v.sectors[i].id - v.data);
        // An ID exactly under the head counts as a full turn away, so it is not found twice in a
        // row. With length 6250 and the head at 6000, an ID at 100 is 350 bytes ahead.
        const uint32_t dist = o > hp ? o - hp : o + v.length - hp;
        if (dist < best) {
          best = dist;
          best_o = o;
          f.found = int32_t(i);
        }
      }
      wait_t = uint64_t(best) * v.t_per_byte;
      if (fast()) {
        // Turns the disk so that at next_t the head stands two bytes past the start of the chosen
        // ID. The next search then moves on to the following ID although hardly any time has
        // passed.
        f.rotation_phase = uint32_t(((best_o + 2) * uint64_t(v.t_per_byte) + rev - f.next_t % rev) % rev);
        wait_t = 100;
      }
    }
    f.next_t += wait_t;
  }
  // An ID that would arrive after the deadline is dropped, and the search wakes at the deadline
  // instead.
  if (has_disk() && f.next_t > f.search_end_t) {
    f.next_t = f.search_end_t;
    f.found = -1;
  }
  wait(0, FDC_SEARCH_ID);
}

// With Fast, a transfer waits for the program to serve DRQ instead of
// losing data (up to the search limit).
bool fast_drq_wait() {
  if (!fast() || !(f.rqs & FDC_DRQ) || f.next_t > f.search_end_t) return false;
  // The state must be saved before FDC_WAIT replaces it, so that the same handler runs again one
  // byte time later.
  f.next_state = f.state;
  f.state = FDC_WAIT;
  f.next_t += byte_time();
  return true;
}

bool is_type1_or_force(uint8_t c) { return !(c & 0x80) || (c & 0xF0) == 0xD0; }

// The caller must have set rw_offset and a rw_count of at least 1, and the track data must exist.
void read_first_byte() {
  TrackView& v = view();
  f.data = v.data[f.rw_offset % v.length];
  f.rw_offset = (f.rw_offset + 1) % v.length;
  f.rw_count--;
  set_drq();
  wait(byte_time(), FDC_READ_BYTE);
}

void search_id() {
  if (!has_disk()) {
    // Without a disk the deadline keeps moving, so the search goes on instead of ending as not
    // found.
    f.search_end_t = f.next_t + SEARCH_LIMIT;
    find_next_id();
    return;
  }
  if (f.next_t >= f.search_end_t || f.found == -1) {
    f.status |= WDS_NOT_FOUND;
    f.state = FDC_IDLE;
    return;
  }
  // Drops the error of an ID passed earlier. The timeout above returns before this, so a failed
  // search still shows the last one.
  f.status &= uint8_t(~WDS_CRC_ERROR);
  reselect_track();
  SectorHeader* s = found_id();
  TrackView& v = view();
  if (!s || !v.data) {
    find_next_id();
    return;
  }
  if (!(f.cmd & 0x80)) {  // type I verify
    if (s->c != f.track) find_next_id();
    else if (!s->id_ok) {
      f.status |= WDS_CRC_ERROR;
      find_next_id();
    } else f.state = FDC_IDLE;
    return;
  }
  if ((f.cmd & 0xF0) == 0xC0) {  // Read Address
    f.rw_offset = uint32_t(s->id - v.data);
    // The six bytes are C, H, R, N and the two CRC bytes.
    f.rw_count = 6;
    read_first_byte();
    return;
  }
  // Command bit 1 turns the side check on and bit 3 gives the wanted side: 0x8A needs an odd H,
  // 0x88 takes either.
  const bool side_ok = !(f.cmd & 0x02) || (s->h & 1) == ((f.cmd >> 3) & 1);
  if (s->c != f.track || s->r != f.sector || !side_ok) {
    find_next_id();
    return;
  }
  if (!s->id_ok) {
    f.status |= WDS_CRC_ERROR;
    find_next_id();
    return;
  }
  if ((f.cmd & 0xE0) == 0xA0) {  // Write Sector
    f.rqs |= FDC_DRQ;
    f.status |= WDS_DRQ;
    // The program has nine byte times to supply the first byte; write_start gives up if DRQ is
    // still set then.
    wait(9 * uint64_t(byte_time()), FDC_WRITE_START);
    return;
  }
  if (!s->data) {
    find_next_id();
    return;
  }
  // Waits for the data field to come round under the head; fast mode skips the gap.
  if (!fast()) f.next_t += uint64_t(s->data - s->id) * byte_time();
  wait(0, FDC_READ_START);
}

void command() {
  const uint8_t c = f.cmd;
  if (((c & 0xE0) == 0xA0 || (c & 0xF0) == 0xF0) && config.write_protect[f.drive_no]) {
    f.status |= WDS_WRITE_PROTECT;
    f.state = FDC_IDLE;
    return;
  }
  // Matches Read Sector and Write Sector (0x80 to 0xBF) and Read Address (0xC0 to 0xC7), which all
  // need an ID first.
  if ((c & 0xC0) == 0x80 || (c & 0xF8) == 0xC0) {
    f.search_end_t = f.next_t + SEARCH_LIMIT;
    find_next_id();
    return;
  }
  if ((c & 0xF8) == 0xF0) {
    reselect_track();
    set_drq();
    wait(3 * uint64_t(byte_time()), FDC_FORMAT_START);
    return;
  }
  if ((c & 0xF8) == 0xE0) {
    reselect_track();
    TrackView& v = view();
    f.rw_offset = 0;
    f.rw_count = v.data ? int32_t(v.length) : 0;
    if (!fast() && v.data) {
      const uint64_t rev = uint64_t(v.length) * v.t_per_byte;
      // Waits for the start of the track: at 150000 in a turn of 700000 this adds 550000.
      f.next_t += rev - (f.next_t + f.rotation_phase) % rev;
    }
    // No ID is searched for here, but the deadline also bounds fast_drq_wait.
    f.search_end_t = f.next_t + SEARCH_LIMIT;
    wait(0, FDC_READ_BYTE);
    return;
  }
  f.state = FDC_IDLE;
}

// Common start of one data byte: wait out a pending DRQ in fast mode, then
// the track under the head; none (no disk, no track) ends the command.
TrackView* transfer_track() {
  if (fast_drq_wait()) return nullptr;
  reselect_track();
  TrackView& v = view();
  if (!v.data) {
    f.status |= WDS_NOT_FOUND;
    f.state = FDC_IDLE;
    return nullptr;
  }
  return &v;
}

void read_byte() {
  TrackView* t = transfer_track();
  if (!t) return;
  TrackView& v = *t;
  if (f.rw_count > 0) {
    fdc_led_read = 16;
    if (f.rqs & FDC_DRQ) f.status |= WDS_LOST_DATA;
    f.data = v.data[f.rw_offset % v.length];
    f.rw_offset = (f.rw_offset + 1) % v.length;
    f.rw_count--;
    set_drq();
    f.next_t += byte_time();
    // One tick past now ends this run, so each port access in fast mode can fetch at most one new
    // byte.
    if (fast()) f.next_t = f.now_t + 1;
    wait(0, FDC_READ_BYTE);
    return;
  }
  // The count reaches zero one call before this, so the last byte gets its full time before the
  // command ends.
  if ((f.cmd & 0xE0) == 0x80) {
    SectorHeader* s = found_id();
    if (!s || !s->data_ok) f.status |= WDS_CRC_ERROR;
    // Multi-sector commands return to FDC_COMMAND for the next number with a fresh deadline, and
    // end when no such ID is found.
    if (f.cmd & 0x10) {
      f.sector++;
      f.state = FDC_COMMAND;
    } else f.state = FDC_IDLE;
  } else if ((f.cmd & 0xF0) == 0xC0) {
    SectorHeader* s = found_id();
    if (!s || !s->id_ok) f.status |= WDS_CRC_ERROR;
    f.state = FDC_IDLE;
  } else f.state = FDC_IDLE;
}

void write_start() {
  reselect_track();
  TrackView& v = view();
  SectorHeader* s = found_id();
  if (f.rqs & FDC_DRQ) {
    f.status |= WDS_LOST_DATA;
    f.state = FDC_IDLE;
    return;
  }
  if (!v.data || !s) {
    f.status |= WDS_NOT_FOUND;
    f.state = FDC_IDLE;
    return;
  }
  f.drive->modified |= 1;
  const uint8_t n = s->n;
  // Skips the six ID bytes and 22 bytes of gap, then writes a fresh sync field and data mark.
  uint32_t pos = uint32_t(s->id - v.data) + 28;
  for (int k = 0; k < 12; ++k) put_byte(pos++, 0x00, false);
  for (int k = 0; k < 3; ++k) put_byte(pos++, 0xA1, true);
  // The CRC range begins at the mark byte, after the three sync bytes; write_byte relies on this
  // position.
  f.crc_start = pos % v.length;
  put_byte(pos++, (f.cmd & 1) ? 0xF8 : 0xFB, false);
  v.parsed = 0;
  f.rw_offset = pos % v.length;
  // The size comes from the low two bits of N: 1 gives 256 bytes, 3 gives 1024.
  f.rw_count = int32_t(128u << (n & 3));
  // No wait here: the first byte is already in data and is written in the same run.
  f.state = FDC_WRITE_BYTE;
}

void write_byte() {
  TrackView* t = transfer_track();
  if (!t) return;
  TrackView& v = *t;
  uint8_t b = f.data;
  // If the program was late, a zero is written and the transfer carries on with the error flagged.
  if (f.rqs & FDC_DRQ) {
    b = 0;
    f.status |= WDS_LOST_DATA;
  }
  fdc_led_write = 16;
  put_byte(f.rw_offset, b, false);
  f.rw_offset = (f.rw_offset + 1) % v.length;
  f.rw_count--;
  v.parsed = 0;
  if (f.rw_count > 0) {
    if (!fast()) f.next_t += byte_time();
    wait(0, FDC_WRITE_BYTE);
    set_drq();
    return;
  }
  // CRC over the mark and the data, in track order with wrap-around.
  uint16_t crc = MFM_CRC_PRESET;
  uint32_t p = f.crc_start;
  while (p != f.rw_offset) {
    crc = mfm_crc(&v.data[p], 1, crc);
    p = (p + 1) % v.length;
  }
  put_byte(f.rw_offset, uint8_t(crc >> 8), false);
  put_byte(f.rw_offset + 1, uint8_t(crc), false);
  put_byte(f.rw_offset + 2, 0xFF, false);
  f.rw_offset = (f.rw_offset + 3) % v.length;
  if (f.cmd & 0x10) {
    f.sector++;
    f.state = FDC_COMMAND;
  } else f.state = FDC_IDLE;
}

void format_start() {
  if (f.rqs & FDC_DRQ) {
    f.status |= WDS_LOST_DATA;
    f.state = FDC_IDLE;
    return;
  }
  f.drive->modified |= 2;
  f.crc_start = 0;
  reselect_track();
  TrackView& v = view();
  if (!fast() && v.data) {
    const uint64_t rev = uint64_t(v.length) * v.t_per_byte;
    f.next_t += rev - (f.next_t + f.rotation_phase) % rev;
  }
  f.rw_offset = 0;
  f.rw_count = v.data ? int32_t(v.length) : 0;
  f.search_end_t = f.next_t + SEARCH_LIMIT;
  wait(0, FDC_FORMAT_BYTE);
}

void format_byte() {
  if (fast_drq_wait()) return;
  fdc_led_format = 16;
  if (f.rqs & FDC_DRQ) {
    f.status |= WDS_LOST_DATA;
    f.data = 0;
  }
  select_track(view(), f.drive, f.drive->head_cyl, f.side, 0);
  TrackView& v = view();
  v.parsed = 0;
  if (!v.data) {
    f.state = FDC_IDLE;
    return;
  }
  // Unlike put_byte this stops at the end of the track, so formatting ends there and never
  // overwrites the beginning.
  auto put = [&](uint8_t b, bool mark) {
    if (f.rw_count <= 0 || f.rw_offset >= v.length) return;
    v.data[f.rw_offset] = b;
    set_mark(v.marks, f.rw_offset, mark);
    f.rw_offset++;
    f.rw_count--;
  };
  switch (f.data) {
    case 0xF5:
      put(0xA1, true);
      // Moves with each 0xF5, so after a run of them the CRC starts behind the last one.
      f.crc_start = f.rw_offset;
      break;
    case 0xF6: put(0xC2, true); break;
    // One byte from the program becomes two on the track, covering everything since the last sync
    // byte.
    case 0xF7: {
      uint16_t crc = MFM_CRC_PRESET;
      if (f.crc_start < f.rw_offset) crc = mfm_crc(v.data + f.crc_start, f.rw_offset - f.crc_start);
      put(uint8_t(crc >> 8), false);
      put(uint8_t(crc), false);
      break;
    }
    default: put(f.data, false);
  }
  if (f.rw_count <= 0) {
    f.state = FDC_IDLE;
    return;
  }
  if (!fast()) f.next_t += byte_time();
  wait(0, FDC_FORMAT_BYTE);
  set_drq();
}

void type1_start() {
  // The mask keeps not ready, head loaded, track 0 and busy, and clears the other bits left by the
  // last command.
  f.status = uint8_t((f.status | WDS_BUSY) & 0xA5);
  if (config.write_protect[f.drive_no]) f.status |= WDS_WRITE_PROTECT;
  f.rqs = 0;
  f.drive->motor_off_t = f.next_t + MOTOR_RUN;
  // Step In and Step Out set the direction; a plain Step (0x20) reuses the last one.
  if ((f.cmd & 0xE0) == 0x40) f.step_dir = 1;
  else if ((f.cmd & 0xE0) == 0x60) f.step_dir = -1;
  if (!fast()) f.next_t += TYPE1_DELAY;
  wait(0, (f.cmd & 0xE0) ? FDC_STEP : FDC_SEEK_INIT);
}

// Runs before each step, so a seek from 10 to 13 steps three times and goes to verify on the
// fourth comparison.
void seek_compare() {
  if (f.data == f.track) {
    f.state = FDC_VERIFY;
    return;
  }
  f.step_dir = f.data < f.track ? -1 : 1;
  f.state = FDC_STEP;
}

void step() {
  fdc_led_seek = 16;
  const bool restore_or_seek = (f.cmd & 0xE0) == 0;
  // Restore ends when the head itself reaches cylinder 0, whatever the track register holds.
  if ((f.cmd & 0xF0) == 0 && f.drive->head_cyl == 0) {
    f.track = 0;
    f.state = FDC_VERIFY;
    return;
  }
  int head = int(f.drive->head_cyl) + f.step_dir;
  if (head < 0) head = 0;
  if (head > int(MAX_CYLS)) head = MAX_CYLS;
  f.drive->head_cyl = uint8_t(head);
  // Step commands change the track register only when bit 4 is set; Restore and Seek always do.
  if (restore_or_seek || (f.cmd & 0x10)) f.track = uint8_t(f.track + f.step_dir);
  invalidate_view(view());
  // [Beta128] Noise: there is no host speaker click here.
  if (!fast()) f.next_t += STEP_RATE[f.cmd & 3];
  wait(0, restore_or_seek ? FDC_SEEK_COMPARE : FDC_VERIFY);
}

void verify() {
  if (f.cmd & 0x04) {
    f.search_end_t = f.next_t + VERIFY_LIMIT;
    reselect_track();
    find_next_id();
    return;
  }
  // Keeps BUSY visible for this access; the command ends at a later one.
  f.next_t = f.now_t + 1;
  f.idle_end_t = f.now_t + 1 + IDLE_PERIOD;
  wait(0, FDC_IDLE);
}

}  // namespace

FloppyController::FloppyController() {
  for (int i = 0; i < 4; ++i) {
    drives[i].number = uint8_t(i);
    invalidate_view(drives[i].view);
  }
  drive = &drives[0];
  std::atexit(free_all_drives);
}

uint64_t fdc_now() { return comp.frame_start_t + cpu.t; }

void fdc_reset_state() {
  for (FloppyDrive& d : f.drives) {
    d.motor_off_t = 0;
    d.head_cyl = 0;
    invalidate_view(d.view);
  }
  f.next_t = f.now_t = 0;
  f.idle_end_t = FDC_NO_IDLE_END;
  f.drive = &f.drives[0];
  f.rotation_phase = 0;
  f.state = f.next_state = FDC_IDLE;
  f.cmd = f.data = f.track = f.sector = 0;
  f.rqs = f.status = 0;
  f.drive_no = f.side = 0;
  f.step_dir = 0;
  f.system = 0;
  f.idle_count = 0;
  f.search_end_t = 0;
  f.found = -1;
  f.rw_offset = 0;
  f.rw_count = 0;
  f.crc_start = 0;
}

void fdc_run() {
  const uint64_t now = fdc_now();
  f.now_t = now;
  FloppyDrive* d = f.drive;
  // The motor can time out only while bit 3 of the system register is set.
  if (d->motor_off_t && d->motor_off_t < now && (f.system & 0x08)) d->motor_off_t = 0;
  if (has_disk()) f.status &= uint8_t(~WDS_NOT_READY);
  else f.status |= WDS_NOT_READY;
  // Status bits 1 and 2 mean index and track 0 only after these commands; after others they carry
  // DRQ and lost data and must not be touched.
  if (is_type1_or_force(f.cmd)) {
    f.status &= uint8_t(~WDS_INDEX);
    if (f.state != FDC_IDLE) {
      f.status &= uint8_t(~WDS_TRACK0);
      if (d->head_cyl == 0) f.status |= WDS_TRACK0;
      if (motor_on() && (f.system & 0x08)) f.status |= WDS_HEAD_LOADED;
    }
    if (has_disk() && motor_on() && (now + f.rotation_phase) % REVOLUTION < INDEX_PULSE &&
        (f.state != FDC_IDLE || now < f.idle_end_t))
      f.status |= WDS_INDEX;
  }
  for (;;) {
    switch (f.state) {
      case FDC_IDLE:
        f.status &= uint8_t(~WDS_BUSY);
        // The drive drops to not ready after 15 counted system-bit changes or when the idle period
        // ends. Pinning the count keeps it so until something resets it.
        if (f.idle_count >= 15 || now > f.idle_end_t) {
          f.idle_count = 15;
          f.status = WDS_NOT_READY;
          d->motor_off_t = 0;
        }
        f.rqs = FDC_INTRQ;
        return;
      case FDC_WAIT:
        // Besides idling, this is the only way out of the loop.
        if (now < f.next_t) return;
        f.state = f.next_state;
        break;
      case FDC_PRE_DELAY:
        if (!fast() && (f.cmd & 0x04)) f.next_t += HEAD_LOAD_DELAY;
        f.status = uint8_t(WDS_BUSY | (f.status & (WDS_NOT_READY | WDS_CRC_ERROR)));
        wait(0, FDC_COMMAND);
        break;
      case FDC_COMMAND: command(); break;
      case FDC_SEARCH_ID: search_id(); break;
      case FDC_READ_START: {
        SectorHeader* s = found_id();
        if (!s || !s->data || !view().data) {
          f.status |= WDS_NOT_FOUND;
          f.state = FDC_IDLE;
          break;
        }
        if (s->data[-1] == 0xF8) f.status |= WDS_HEAD_LOADED;
        else f.status &= uint8_t(~WDS_HEAD_LOADED);
        f.rw_offset = uint32_t(s->data - view().data);
        f.rw_count = int32_t(128u << (s->n & 3));
        read_first_byte();
        break;
      }
      case FDC_READ_BYTE: read_byte(); break;
      case FDC_WRITE_START: write_start(); break;
      case FDC_WRITE_BYTE: write_byte(); break;
      case FDC_FORMAT_START: format_start(); break;
      case FDC_FORMAT_BYTE: format_byte(); break;
      case FDC_TYPE1_START: type1_start(); break;
      case FDC_STEP: step(); break;
      case FDC_SEEK_INIT:
        // Restore is run as a seek from 255 to 0, so it steps outward until step finds the head at
        // cylinder 0.
        if (!(f.cmd & 0x10)) {
          f.track = 0xFF;
          f.data = 0;
        }
        seek_compare();
        break;
      case FDC_SEEK_COMPARE: seek_compare(); break;
      case FDC_VERIFY: verify(); break;
      default: fatal_error("WD1793 in wrong state");
    }
  }
}

void fdc_port_write(uint8_t port, uint8_t v) {
  // Catches up first, so the write acts on the state the controller has reached by now.
  fdc_run();
  const uint64_t now = f.now_t;
  if (port & 0x80) {
    f.drive_no = v & 3;
    f.side = (v & 0x10) ? 0 : 1;
    f.drive = &f.drives[f.drive_no];
    invalidate_view(f.drive->view);
    // Bit 2 low resets the controller: the command is abandoned and the motor stops.
    if (!(v & 0x04)) {
      f.status = WDS_NOT_READY;
      f.rqs = FDC_INTRQ;
      f.drive->motor_off_t = 0;
      f.state = FDC_IDLE;
      f.idle_count = 0;
    } else if (((v ^ f.system) & 0x08) && !(f.status & WDS_BUSY)) {
      f.idle_count++;
    }
    f.system = v;
    return;
  }
  switch (port) {
    case 0x1F:
      // Force Interrupt is accepted even while busy; other commands are ignored until BUSY clears.
      if ((v & 0xF0) == 0xD0) {
        f.next_t = now;
        f.idle_end_t = now + IDLE_PERIOD;
        f.idle_count = 0;
        f.cmd = v;
        f.state = FDC_IDLE;
        f.status &= uint8_t(~WDS_BUSY);
        f.rqs = (v & 0x0F) ? FDC_INTRQ : 0;
        return;
      }
      if (f.status & WDS_BUSY) return;
      f.cmd = v;
      f.rqs = 0;
      f.idle_count = 0;
      f.status |= WDS_BUSY;
      f.next_t = now;
      f.idle_end_t = FDC_NO_IDLE_END;
      if (!(v & 0x80)) {
        f.state = FDC_TYPE1_START;
      } else if (f.status & WDS_NOT_READY) {
        f.state = FDC_WAIT;
        f.next_state = FDC_IDLE;
        f.next_t = now + NOT_READY_DELAY;
        f.rqs = FDC_INTRQ;
      } else {
        // A stopped motor is not restarted here except in fast mode, so the ID search will then
        // fail.
        if (f.drive->motor_off_t || fast()) f.drive->motor_off_t = now + MOTOR_RUN;
        f.state = FDC_PRE_DELAY;
      }
      return;
    case 0x3F: f.track = v; return;
    case 0x5F: f.sector = v; return;
    case 0x7F:
      f.data = v;
      f.rqs &= uint8_t(~FDC_DRQ);
      f.status &= uint8_t(~WDS_DRQ);
      return;
    default: return;
  }
}

uint8_t fdc_port_read(uint8_t port) {
  fdc_run();
  if (port & 0x80) return f.rqs | 0x3F;
  switch (port) {
    case 0x1F: {
      f.rqs &= uint8_t(~FDC_INTRQ);
      uint8_t r = f.status;
      // Head loaded is hidden while bit 3 of the system register is low.
      if (!(f.system & 0x08)) r &= uint8_t(~0x20);
      return r;
    }
    case 0x3F: return f.track;
    case 0x5F: return f.sector;
    case 0x7F:
      f.rqs &= uint8_t(~FDC_DRQ);
      f.status &= uint8_t(~WDS_DRQ);
      return f.data;
    default: return 0xFF;
  }
}
