// The loaded tape in its one common form: a table of at most 256 pulse
// durations (t-states of the 3.5 MHz tape clock), a stream of one-byte codes
// indexing it, and the block list the browser and the LOAD indicator show.
// The loaders build a new image aside and replace `tape_image` only when the
// whole file was read, so a refused file leaves the old tape in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t TAPE_STOP_MARKER = 0xFFFFFFFFu;
inline constexpr uint32_t TAPE_MS = 3500;  // t-states per millisecond
inline constexpr unsigned TAPE_DESCRIPTION_SIZE = 280;

struct TapeBlock {
  char description[TAPE_DESCRIPTION_SIZE];
  uint32_t stream_offset;
  uint32_t duration;  // sum of its codes' durations (32-bit, wrapping)
};

struct TapeImage {
  uint32_t pulses[256];
  uint32_t pulse_count = 0;
  uint8_t table_full_shown = 0;
  std::vector<uint8_t> stream;
  std::vector<TapeBlock> blocks;
  uint8_t pulse_set = 0;  // the last entry may stand for pulse blocks that follow

  void clear();
  uint8_t find_pulse_code(uint32_t duration);
  void add_pulse(uint32_t duration) { stream.push_back(find_pulse_code(duration)); }
  // Pulses of one data block; pilot_count -1 = no pilot and no sync pulses.
  void add_data_block(const uint8_t *data, uint32_t n, uint32_t pilot, uint32_t sync1, uint32_t sync2, uint32_t zero,
                      uint32_t one, int32_t pilot_count, uint32_t pause_ms, unsigned last_bits);
  void append_block();
  void add_text_entry(const char *text, uint32_t n = 0);
  void add_pulse_set_entry();
  void add_hardware_info_entries(const uint8_t *data);
  void sum_block_times();
  uint32_t duration_of(uint8_t code) const { return pulses[code]; }
};

extern TapeImage tape_image;

// Description of a standard data block (flag byte first, checksum last).
void describe_tape_block(const uint8_t *data, uint32_t n, char *text);

// The loaders read snbuf (snapsize bytes). True when the file was read to
// its exact end; otherwise a console message says why and the old tape and
// player stay as they were.
bool load_tap();
bool load_tzx();
bool load_csw();
// Same, on a caller's buffer (the tests).
bool load_tap_from(const uint8_t *data, uint32_t size);
bool load_tzx_from(const uint8_t *data, uint32_t size);
bool load_csw_from(const uint8_t *data, uint32_t size);

// Name of a TZX hardware type / id ("??" beyond the table).
const char *tzx_hardware_type_name(unsigned type);
const char *tzx_hardware_id_name(unsigned type, unsigned id);

// The pulse table and block list as text, one line each (for tools and tests).
std::string format_tape_image(const TapeImage &image);
