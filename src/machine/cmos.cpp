// CMOS clock and SMUC NVRAM. The clock never keeps time of its own: the clock
// registers always show the host's local time, and writes to them only land
// in the memory behind. The EEPROM follows the master's clock and data lines
// edge by edge; the byte the SMUC port reads is `nvram_state.data_out`.
#include "machine/cmos.h"

#include <cstdio>
#include <ctime>

#include "config/settings.h"
#include "machine/clock_source.h"
#include "machine/machine_state.h"
#include "machine/program_files.h"

NvramState nvram_state = {0, 0, 0, NVRAM_IDLE, 1, 0, 0, 0, 0xFF};

namespace {
std::tm host_time;
int previous_seconds = -1;
uint8_t update_ended;

uint8_t cmos_index() {
  if (config.cmos == CMOS_512BU1) comp.cmos_index &= 0x3F;
  return comp.cmos_index;
}

void read_host_time() {
  host_time = cmos_host_time();
  if (host_time.tm_sec != previous_seconds) {
    update_ended = 1;
    previous_seconds = host_time.tm_sec;
  }
}

// Writes `size` bytes to `name` in the program folder; quietly gives up when
// the file cannot be written.
void write_program_file(const char* name, const uint8_t* data, size_t size) {
  char path[PATH_LEN];
  if (!program_file_path(path, sizeof path, name)) return;
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}
}  // namespace

uint8_t to_cmos_bcd(unsigned v) {
  if (cmos_ram[11] & 4) return uint8_t(v);
  return uint8_t((v % 10) + 16 * ((v / 10) % 10));
}

uint8_t read_cmos() {
  const uint8_t i = cmos_index();
  switch (i) {
    case 0:
    case 2:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12: read_host_time(); break;
    default: break;
  }
  switch (i) {
    case 0: return to_cmos_bcd(unsigned(host_time.tm_sec));
    case 2: return to_cmos_bcd(unsigned(host_time.tm_min));
    case 4: return to_cmos_bcd(unsigned(host_time.tm_hour));
    case 6: return uint8_t((host_time.tm_wday - config.cmos + 8) % 7 + 1);
    case 7: return to_cmos_bcd(unsigned(host_time.tm_mday));
    case 8: return to_cmos_bcd(unsigned(host_time.tm_mon + 1));
    case 9: return to_cmos_bcd(unsigned(host_time.tm_year % 100));
    case 10: return uint8_t((cmos_ram[10] & 0x0F) | 0x20);
    case 11: return uint8_t((cmos_ram[11] & 4) | 2);
    case 12: {
      uint8_t value = update_ended ? 0x10 : 0;
      update_ended = 0;
      return value;
    }
    case 13: return 0x80;
    default: return cmos_ram[i];
  }
}

void write_cmos(uint8_t value) { cmos_ram[cmos_index()] = value; }

void write_nvram_port(uint8_t v) {
  NvramState& s = nvram_state;
  const uint8_t clk = (v >> 6) & 1, d = (v >> 4) & 1;
  const uint8_t old_clk = (s.prev_port >> 6) & 1, old_d = (s.prev_port >> 4) & 1;
  const uint8_t echo = d ? 0xFF : 0xBF;
  const bool receiving = s.phase >= NVRAM_DEVICE && s.phase <= NVRAM_DATA;

  if (clk != old_clk) {
    if (clk) {
      if (receiving) {
        if (s.listening) {
          s.shift = uint8_t(s.shift * 2 + d);
          s.bit_count++;
          s.data_out = echo;
        }
      } else if (s.phase == NVRAM_SENT) {
        if (d) {  // no acknowledge: the master is done reading
          s.phase = NVRAM_IDLE;
          s.listening = 1;
        } else {
          s.out_byte = nvram[s.address];
          s.address = (s.address + 1) & 0x7FF;
          s.send_count = 0;
          s.phase = NVRAM_SENDING;
        }
      }
    } else if (receiving && s.bit_count == 8) {
      s.bit_count = 0;
      bool acknowledge = true;
      switch (s.phase) {
        case NVRAM_DEVICE:
          if ((s.shift & 0xF0) != 0xA0) {  // not us
            s.phase = NVRAM_IDLE;
            s.listening = 1;
            s.data_out = echo;
            acknowledge = false;
            break;
          }
          s.address = (s.address & 0xFF) | (uint32_t(s.shift >> 1) & 7) << 8;
          if (s.shift & 1) {
            s.out_byte = nvram[s.address];
            s.address = (s.address + 1) & 0x7FF;
            s.send_count = 0;  // a second read must not inherit the last count
            s.phase = NVRAM_SENDING;
          } else {
            s.phase = NVRAM_ADDRESS;
          }
          break;
        case NVRAM_ADDRESS:
          s.address = (s.address & 0x700) | s.shift;
          s.phase = NVRAM_DATA;
          break;
        default:  // NVRAM_DATA: 16-byte write pages wrap within the page
          nvram[s.address] = s.shift;
          s.address = (s.address & 0x7F0) | ((s.address + 1) & 0x0F);
          break;
      }
      if (acknowledge) {
        s.data_out = 0xBF;
        s.listening = 0;
      }
    } else if (s.phase == NVRAM_SENDING) {
      if (s.send_count == 8) {
        s.phase = NVRAM_SENT;
        s.listening = 1;
      } else {
        s.data_out = (s.out_byte & 0x80) ? 0xFF : 0xBF;
        s.out_byte = uint8_t(s.out_byte << 1);
        s.send_count++;
        s.listening = 0;
      }
    } else {
      s.listening = 1;
    }
  } else if (clk && d != old_d) {
    if (d) {
      s.phase = NVRAM_IDLE;  // STOP
    } else {
      s.phase = NVRAM_DEVICE;  // START
      s.bit_count = 0;
    }
    s.listening = 1;
  }

  if (s.listening) s.data_out = echo;
  s.prev_port = v;
}

void save_cmos_nvram() {
  if (cmos_file_ok) write_program_file("CMOS", cmos_ram, sizeof cmos_ram);
  if (nvram_file_ok) write_program_file("NVRAM", nvram, sizeof nvram);
}
