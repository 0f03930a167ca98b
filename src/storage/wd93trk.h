// Floppy drives and their raw MFM tracks: the drive record, the track
// memory, the parsed view of one track (TrackView with its SectorHeader
// list), the parser select_track, the track builder format_track and the
// operations that give a drive a blank disk or take its disk away.
//
// A track is the byte image the controller sees under the head (gaps, syncs,
// marks, IDs, data, CRCs) plus a bitmap, one bit per byte (bit i%8 of byte
// i/8), marking the sync bytes written with a missing clock (A1, C2).
#pragma once

#include <cstdint>

constexpr unsigned MAX_CYLS = 86;
constexpr unsigned MAX_SECTORS = 256;     // IDs a view lists per track
constexpr uint32_t STD_TRACK_LEN = 6250;  // one 200 ms revolution at 250 kbit/s
constexpr uint32_t STD_MARKS_LEN = (STD_TRACK_LEN + 7) / 8;
constexpr uint32_t TRACK_SLOT = STD_TRACK_LEN + STD_MARKS_LEN;  // 7032
constexpr uint16_t MFM_CRC_PRESET = 0xCDB4;                     // 0xFFFF after three A1 syncs

// format_track's CRC modes (the id_ok / data_ok bytes of its input).
enum : uint8_t { CRC_COMPUTED = 0, CRC_STORED = 1, CRC_BAD = 2 };

struct FloppyDrive;

struct SectorHeader {
  uint8_t c, h, r, n;
  uint16_t id_crc;    // the two bytes behind the ID, first byte in the low half
  uint8_t id_ok;      // parsed: ID CRC right; format_track input: CRC mode
  uint8_t data_ok;    // parsed: data CRC right; format_track input: CRC mode
  uint8_t* data;      // first data byte; null = no data field; input only: ZERO_DATA
  uint8_t* id;        // the c byte in the track (parsing only)
  uint32_t data_len;  // 128 << (n & 3) with a data field, else 0
  uint32_t data_crc;  // format_track input for CRC_STORED
};

// format_track input: a data field of zeros.
inline uint8_t* const ZERO_DATA = reinterpret_cast<uint8_t*>(1);

struct TrackView {
  FloppyDrive* drive = nullptr;
  uint32_t cyl = 0, side = 0;
  uint32_t length = 0;
  uint8_t* data = nullptr;  // null: no disk, cylinder beyond the disk, or empty track
  uint8_t* marks = nullptr;
  uint32_t t_per_byte = 112;
  uint32_t parsed = 0;
  uint32_t count = 0;
  uint8_t overflow = 0;  // the track held more IDs than MAX_SECTORS; the rest are not listed
  SectorHeader sectors[MAX_SECTORS];
};

struct FloppyDrive {
  uint8_t number = 0;        // 0-3, A-D
  uint64_t motor_off_t = 0;  // 0 = motor stopped
  uint8_t head_cyl = 0;
  uint8_t* track_memory = nullptr;  // null = no disk
  uint32_t track_memory_size = 0;
  uint32_t cylinders = 0, sides = 0;
  uint32_t track_len[MAX_CYLS][2] = {};
  uint8_t* track_data[MAX_CYLS][2] = {};
  uint8_t* track_marks[MAX_CYLS][2] = {};
  uint8_t modified = 0;     // bit 0 sector written, bit 1 track formatted
  uint8_t save_format = 0;  // FileType
  TrackView view;
  char file_name[512] = {};
  char description[512] = {};
};

// Activity timers (frames) that the LOAD indicator counts down.
extern uint8_t fdc_led_seek, fdc_led_format, fdc_led_write, fdc_led_read;

// CRC-CCITT (0x1021, MSB first, no final inversion) continued from `crc`.
uint16_t mfm_crc(const uint8_t* p, uint32_t n, uint16_t crc = MFM_CRC_PRESET);

inline bool mark_bit(const uint8_t* marks, uint32_t i) { return (marks[i >> 3] >> (i & 7)) & 1; }
inline void set_mark(uint8_t* marks, uint32_t i, bool on) {
  if (on) marks[i >> 3] |= uint8_t(1u << (i & 7));
  else marks[i >> 3] &= uint8_t(~(1u << (i & 7)));
}

void invalidate_view(TrackView& view);
// Points `view` at (cyl, side) of `drive`; with `parse` lists its IDs. A
// repeated call for the same track and parse flag returns at once.
void select_track(TrackView& view, FloppyDrive* drive, unsigned cyl, unsigned side, int parse);
// Bytes format_track needs for the first `count` sectors of `view`.
uint32_t formatted_length(const TrackView& view);
// Rebuilds the track `view` shows from its first `count` sectors. False,
// with the track untouched, when they do not fit its length.
bool format_track(TrackView& view);
// Gives `drive` zeroed track memory for cylinders x sides standard tracks
// (after eject_disk). False when the memory cannot be had or the geometry is
// out of range.
bool insert_blank_disk(FloppyDrive& drive, unsigned cylinders, unsigned sides);
void eject_disk(FloppyDrive& drive);
void free_all_drives();
unsigned drive_index(const FloppyDrive& drive);
// Moves the disk of `from` into `to` (after eject_disk(to)); `from` is left
// without disk. The drive numbers stay.
void move_disk(FloppyDrive& to, FloppyDrive& from);
// Diagnostic print of a view on the console.
void dump_track(const TrackView& view);
